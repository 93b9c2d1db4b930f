#include "startup/startupmessages.h"

#include "startup/applicationidentity.h"

#include <QString>
#include <QtMessageHandler>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray category, file, function;
    int line;
    QString text;
};

std::vector<HeldMessage> held;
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

void passOnHeld()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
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
        std::fprintf(stderr, "%s\n", qPrintable(text));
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
    heldFor = identity;
    previousHandler = qInstallMessageHandler(holdMessage);
}

void StartupMessages::release()
{
    passOnHeld();
}
