#pragma once

// What the forms and window suites share: an application identity, a plain form and the running application.

#include "forms/form.h"
#include "forms/formsapplication.h"


inline const ApplicationIdentity TestIdentity = {
    .programName = "forms-test",
    .iconResource = ":/MAINICON.ico",
    .noDisplayMessage = "no display",
    .noWaylandMessage = "no Wayland plugin",
    .unknownErrorMessage = "unknown error",
    .language = "pt_BR",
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
