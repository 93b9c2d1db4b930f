#pragma once

// What the forms and window suites share: an application identity, a plain form and the running application.

#include "forms/form.h"
#include "forms/formsapplication.h"

#include <QTimer>

#include <chrono>
#include <optional>

inline const ApplicationIdentity TestIdentity = {
    .programName = "forms-test",
    .iconResource = ":/MAINICON.ico",
    .noDisplayMessage = "no display",
    .noWaylandMessage = "no Wayland plugin",
    .unknownErrorMessage = "unknown error",
    .language = "pt_BR",
    .noInputMethodMessage = "no input method",
    .undrawableScreenMessage = "cannot draw at %1 bits",
    .displayLostMessage = "display lost",
    .unknownPlatformMessage = "no platform %1 of %2",
    .fewDescriptorsMessage = "few descriptors: %1 of %2",
    .smallStackMessage = "small stack: %1 of %2 KB",
    .cannotCatchSignalsMessage = "signals not caught",
    .silentSessionBusMessage = "session bus %1 silent for %2 ms",
    .silentAccessibilityMessage = "%1 silent for %2 ms",
    .accessibilityBusName = "accessibility bus %1",
    .accessibilityRegistryName = "registry %1",
    .accessibilityLauncherName = "launcher %1",
    .sessionBusName = "session bus",
};

// A form with nothing of its own.
class PlainForm : public Form
{
public:
    PlainForm() : Form({QStringLiteral("PlainForm"), QStringLiteral("Plain"), {10, 10}, {200, 100}}) {}
};

inline FormsApplication *app()
{
    return static_cast<FormsApplication *>(qApp);
}

// Run(), with the loop ended from outside once the bound has passed: nothing is returned then, and a test
// waiting for the program to end fails at once instead of at CTest's timeout.
inline std::optional<int> runBounded(std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    bool ended = true;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&ended] {
        ended = false;
        app()->Terminate();
    });
    guard.start(bound);
    const int status = app()->Run();
    return ended ? std::optional(status) : std::nullopt;
}
