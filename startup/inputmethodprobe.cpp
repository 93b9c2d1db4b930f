#include "startup/inputmethodprobe.h"

#include "startup/applicationidentity.h"
#include "startup/sessionbusprobe.h"
#include "startup/startupmessages.h"

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>

#include <csignal>

QString ibusAddressFile(const InputMethodSession &session, const QString &configDirectory, const QByteArray &machineId)
{
    if (!session.addressFile.isNull())
        return QString::fromLocal8Bit(session.addressFile);
    QByteArray host = "unix";
    QByteArray display;
    if (!session.waylandDisplay.isNull()) {
        display = session.waylandDisplay;
    } else {
        // "host:number.screen"; the screen is not part of the name.
        const QByteArray &name = session.x11Display;
        const qsizetype colon = name.indexOf(':');
        if (colon > 0)
            host = name.left(colon);
        const qsizetype from = colon + 1;
        const qsizetype dot = name.indexOf('.', from);
        display = dot > 0 ? name.mid(from, dot - from) : name.mid(from);
    }
    return configDirectory + QLatin1String("/ibus/bus/") + QString::fromLatin1(machineId) + QLatin1Char('-')
           + QString::fromLocal8Bit(host) + QLatin1Char('-') + QString::fromLocal8Bit(display);
}

IbusBus readIbusBus(const QByteArray &file)
{
    IbusBus bus;
    for (const QByteArray &raw : file.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("IBUS_ADDRESS="))
            bus.address = line.mid(qsizetype(sizeof "IBUS_ADDRESS=") - 1);
        else if (line.startsWith("IBUS_DAEMON_PID="))
            bus.daemonPid = line.mid(qsizetype(sizeof "IBUS_DAEMON_PID=") - 1).toInt();
    }
    return bus;
}

namespace {

// In a sandbox, or told to, the plugin asks ibus's portal on the session bus instead: calls there end after
// D-Bus's own 25 s, and this probe leaves them alone.
bool throughPortal()
{
    return qEnvironmentVariableIsSet("IBUS_USE_PORTAL")
           || QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1String("/flatpak-info"));
}

} // namespace

void skipSilentInputMethod(const ApplicationIdentity &identity)
{
    if (qgetenv("QT_IM_MODULE").compare("ibus", Qt::CaseInsensitive) != 0 || throughPortal())
        return;
    // Without the daemon installed the plugin does not look for its bus.
    if (QStandardPaths::findExecutable(QStringLiteral("ibus-daemon")).isEmpty())
        return;
    const auto variable
        = [](const char *name) { return qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray(); };
    QFile file(ibusAddressFile({variable("IBUS_ADDRESS_FILE"), variable("WAYLAND_DISPLAY"), qgetenv("DISPLAY")},
                               QStandardPaths::writableLocation(QStandardPaths::ConfigLocation),
                               QDBusConnection::localMachineId()));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const IbusBus bus = readIbusBus(file.readAll());
    // The plugin connects only to the bus of a daemon that is still there.
    if (bus.address.isEmpty() || bus.daemonPid < 0 || ::kill(bus.daemonPid, 0) != 0)
        return;
    if (probeBus(bus.address.toStdString(), InputMethodAnswerBound) != BusAnswer::Silent)
        return;
    qunsetenv("QT_IM_MODULE"); // Qt's default input context, the compose keys'
    qWarning("%s: %s", qPrintable(programFileTitle(identity)), identity.noInputMethodMessage);
}
