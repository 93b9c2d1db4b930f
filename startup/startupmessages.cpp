#include "startup/startupmessages.h"

#include "startup/applicationidentity.h"

#include <QString>
#include <QStringList>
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
std::vector<HeldMessage> held; // clazy:exclude=non-pod-global-static (the message handler's, from the first line on)
bool holding = false;
QtMessageHandler previousHandler = nullptr;
ApplicationIdentity heldFor{};

// What Qt's platform plugins say when the display they were given does not answer.
bool saysNoDisplay(const QString &text)
{
    return text.startsWith(QLatin1String("could not connect to display"))    // X11
           || text.startsWith(QLatin1String("Failed to create wl_display")); // Wayland
}

// What Qt says when the Wayland platform, a package the program only recommends, is not installed.
bool saysNoWaylandPlugin(const QString &text)
{
    return text.startsWith(QLatin1String("Could not find the Qt platform plugin \"wayland\""));
}

// What Qt's platform plugin loader says of a name it has no plugin for, and where the name is.
const QLatin1String NoPlatformPlugin("Could not find the Qt platform plugin \"");

bool saysNoPlatformPlugin(const QString &text)
{
    return text.startsWith(NoPlatformPlugin);
}

// What Qt's X11 platform says as it ends the process when the X server has gone (and exits with status 1).
bool saysDisplayLost(const QString &text)
{
    return text.startsWith(QLatin1String("The X11 connection broke"));
}

// Straight to the handler that was there before: called from inside a message handler, Qt's own output
// would print the bare text.
void passOn(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    previousHandler(type, context, text);
}

void sayLine(const QString &line)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(programFileTitle(heldFor)), qPrintable(line));
    std::fflush(stderr);
}

// Once the display answers: Qt's messages as they are, but for its last words on a display that has gone.
void passOnConnected(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (saysDisplayLost(text))
        sayLine(QString::fromUtf8(heldFor.displayLostMessage));
    else
        passOn(type, context, text);
}

// The names the user asked for, each as Qt quotes it, and the plugins Qt lists at the end of its fatal text.
QString unknownPlatformLine(const QString &fatalText)
{
    QStringList names;
    for (const HeldMessage &message : held)
        if (saysNoPlatformPlugin(message.text)) {
            const qsizetype from = NoPlatformPlugin.size();
            names << message.text.mid(from, message.text.indexOf(QLatin1Char('"'), from) - from);
        }
    const QLatin1String listed("Available platform plugins are:");
    const qsizetype at = fatalText.indexOf(listed);
    QString available = at < 0 ? QString() : fatalText.mid(at + listed.size()).trimmed();
    if (available.endsWith(QLatin1Char('.')))
        available.chop(1);
    return QString::fromUtf8(heldFor.unknownPlatformMessage).arg(names.join(QLatin1String("\", \"")), available);
}

// With heldLock held.
void passOnHeld()
{
    holding = false;
    qInstallMessageHandler(passOnConnected);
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
    // Qt would print a page of advice and abort. Without a display, without the Wayland plugin that a
    // Wayland session needs, or for a platform Qt has no plugin for, the user gets one line; any other
    // failure is Qt's to explain, in its own words.
    const auto heard = [](bool (*says)(const QString &)) {
        return std::any_of(held.begin(), held.end(), [says](const HeldMessage &m) { return says(m.text); });
    };
    if (heard(saysNoWaylandPlugin)) {
        sayLine(QString::fromUtf8(heldFor.noWaylandMessage));
    } else if (heard(saysNoDisplay)) {
        sayLine(QString::fromUtf8(heldFor.noDisplayMessage));
    } else if (heard(saysNoPlatformPlugin)) {
        sayLine(unknownPlatformLine(text));
    } else {
        passOnHeld();
        passOn(type, context, text);
        std::fflush(stderr);
    }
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
    const QtMessageHandler before = qInstallMessageHandler(holdMessage);
    if (before != passOnConnected) // held again: the handler to pass on to stays the one before the first
        previousHandler = before;
}

void StartupMessages::release()
{
    const std::lock_guard lock(heldLock);
    if (holding)
        passOnHeld();
}
