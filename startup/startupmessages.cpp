#include "startup/startupmessages.h"

#include "startup/applicationidentity.h"

#include <QString>
#include <QtMessageHandler>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray category, file, function; // null where the context had none: Qt prints those differently
    int line;
    QString text;
};

const char *orNull(const QByteArray &bytes)
{
    return bytes.isNull() ? nullptr : bytes.constData();
}

// Qt's X event thread logs as well while the application object connects to the display.
std::mutex heldLock;
std::vector<HeldMessage> held;
bool holding = false;
QtMessageHandler previousHandler = nullptr;
ApplicationIdentity heldFor{};

// What Qt's platform plugins say when the display they were given does not answer.
bool saysNoDisplay(const QString &text)
{
    return text.startsWith(QLatin1String("could not connect to display"))   // X11
        || text.startsWith(QLatin1String("Failed to create wl_display")); // Wayland
}

// What Qt says when the Wayland platform, a package the program only recommends, is not installed.
bool saysNoWaylandPlugin(const QString &text)
{
    return text.startsWith(QLatin1String("Could not find the Qt platform plugin \"wayland\""));
}

// Straight to the handler that was there before: called from inside a message handler, Qt's own output
// would print the bare text.
void passOn(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    previousHandler(type, context, text);
}

// With heldLock held.
void passOnHeld()
{
    holding = false;
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(orNull(message.file), message.line, orNull(message.function),
                                         orNull(message.category));
        passOn(message.type, context, message.text);
    }
    held.clear();
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::unique_lock lock(heldLock);
    if (!holding) { // released while this one was on its way
        lock.unlock();
        passOn(type, context, text);
        return;
    }
    if (type != QtFatalMsg) {
        held.push_back({type, context.category, context.file, context.function, context.line, text});
        return;
    }
    // Qt would print a page of advice and abort. Without a display, or without the Wayland plugin that a
    // Wayland session needs, the user gets one line; any other failure is Qt's to explain, in its own words.
    const auto heard = [](bool (*says)(const QString &)) {
        return std::any_of(held.begin(), held.end(), [says](const HeldMessage &m) { return says(m.text); });
    };
    const char *line = heard(saysNoWaylandPlugin) ? heldFor.noWaylandMessage
                       : heard(saysNoDisplay)     ? heldFor.noDisplayMessage
                                                  : nullptr;
    if (line) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(programFileTitle(heldFor)), line);
    } else {
        passOnHeld();
        passOn(type, context, text);
    }
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

QString programFileTitle(const ApplicationIdentity &identity)
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty())
        return QString::fromUtf8(identity.programName);
    return QString::fromStdString(executable.stem().string());
}

void StartupMessages::hold(const ApplicationIdentity &identity)
{
    const std::lock_guard lock(heldLock);
    heldFor = identity;
    holding = true;
    previousHandler = qInstallMessageHandler(holdMessage);
}

void StartupMessages::release()
{
    const std::lock_guard lock(heldLock);
    if (holding)
        passOnHeld();
}
