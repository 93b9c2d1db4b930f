/*
 * Finds out, before Qt's accessibility bridge starts, whether something the bridge would wait for
 * is frozen, and if so warns and turns the bridge away through the environment. The search goes
 * from the environment's address, or else the session bus and its accessibility launcher, to the
 * daemon and registry of each bus found. Each D-Bus question waits for a bounded time, and the
 * first silence ends the search, so that a frozen peer costs about one wait rather than one for
 * each question.
 */
#include "startup/accessibilitybusprobe.h"

#include "startup/applicationidentity.h"
#include "startup/sessionbusprobe.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace {

constexpr QLatin1String BusService("org.freedesktop.DBus");
constexpr QLatin1String BusPath("/org/freedesktop/DBus");
constexpr QLatin1String LauncherService("org.a11y.Bus");
constexpr QLatin1String LauncherPath("/org/a11y/bus");
constexpr QLatin1String RegistryService("org.a11y.atspi.Registry");

// The reply, an error included; nothing when none came within the bound.
std::optional<QDBusMessage> askWithin(const QDBusConnection &bus, const QString &service, const QString &path,
                                      const QString &interface, const QString &method,
                                      const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    // Qt reports an expired wait as a NoReply error, which alone counts as silence. Another error,
    // such as an unknown method, still shows that the other side is alive, and is returned as a
    // reply.
    const QDBusMessage reply = bus.call(call, QDBus::Block, int(AccessibilityAnswerBound.count()));
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        return std::nullopt;
    return reply;
}

// False for an error reply, and for a reply without arguments too: value(0) then gives an invalid
// QVariant.
bool firstArgumentTrue(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

// What does not answer on the accessibility bus at address: its daemon, or the registry there. A bus that
// refuses the connection, or one of a transport the probe does not speak, is the bridge's to find out.
std::optional<QString> silentOn(const ApplicationIdentity &identity, const QByteArray &address)
{
    const QString bus = QString::fromUtf8(identity.accessibilityBusName).arg(QString::fromLatin1(address));
    // Asked before connectToBus, which takes no time limit: a daemon found silent here is never
    // connected to.
    const BusAnswer daemon = probeBus(address.toStdString(), AccessibilityAnswerBound);
    if (daemon != BusAnswer::Answers)
        return daemon == BusAnswer::Silent ? std::optional(bus) : std::nullopt;
    const QString name = QStringLiteral("accessibility-bus-probe");
    std::optional<QString> silent;
    {
        // The connection is reference counted: this handle has to go out of scope before
        // disconnectFromBus, or the connection would stay open past that call.
        const QDBusConnection connection = QDBusConnection::connectToBus(QString::fromLatin1(address), name);
        if (connection.isConnected()) {
            const auto registered = askWithin(connection, BusService, BusPath, BusService,
                                              QStringLiteral("NameHasOwner"), {RegistryService});
            if (!registered)
                silent = bus;
            // One that is not there yet is started by the bus when the bridge first calls it.
            else if (firstArgumentTrue(*registered)
                     && !askWithin(connection, RegistryService, QStringLiteral("/org/a11y/atspi/registry"),
                                   QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")))
                silent = QString::fromUtf8(identity.accessibilityRegistryName).arg(RegistryService);
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return silent;
}

std::optional<QString> firstSilent(const ApplicationIdentity &identity, const QByteArray &displayAddress)
{
    // An address set here is the only one looked at, whatever the session bus or the display say.
    // A variable set to nothing counts as unset.
    const QByteArray fromEnvironment = qgetenv("AT_SPI_BUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return silentOn(identity, fromEnvironment);

    std::vector<QByteArray> addresses;
    const QString launcher = QString::fromUtf8(identity.accessibilityLauncherName).arg(LauncherService);
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        // The bus daemon answers this itself, so silence here is the session bus's own. Asking it,
        // rather than the launcher, also avoids starting a launcher that is not running.
        const auto running
            = askWithin(session, BusService, BusPath, BusService, QStringLiteral("NameHasOwner"), {LauncherService});
        if (!running)
            return QString::fromUtf8(identity.sessionBusName);
        if (firstArgumentTrue(*running)) {
            // The bridge asks the launcher whether accessibility is on, unless it is told it always is.
            bool enabled = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
            if (!enabled) {
                const auto status = askWithin(session, LauncherService, LauncherPath,
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("GetAll"), {QStringLiteral("org.a11y.Status")});
                if (!status)
                    return launcher;
                // An error reply holds no map: the cast gives an empty one, both properties read
                // as false, and the launcher is not asked for an address.
                const auto properties = qdbus_cast<QVariantMap>(status->arguments().value(0));
                enabled = properties.value(QStringLiteral("IsEnabled")).toBool()
                          || properties.value(QStringLiteral("ScreenReaderEnabled")).toBool();
            }
            if (enabled) {
                const auto address
                    = askWithin(session, LauncherService, LauncherPath, LauncherService, QStringLiteral("GetAddress"));
                if (!address)
                    return launcher;
                addresses.push_back(address->arguments().value(0).toString().toLatin1());
            }
        }
    }
    if (!addresses.empty() && addresses.front() == displayAddress)
        addresses.clear(); // the same bus, asked once
    addresses.push_back(displayAddress);
    // The launcher's address comes before the display's. With neither known, the list holds one
    // empty entry, which is skipped, and nothing is reported silent.
    for (const QByteArray &address : addresses)
        if (!address.isEmpty())
            if (std::optional<QString> silent = silentOn(identity, address))
                return silent;
    return std::nullopt;
}

} // namespace

void skipFrozenAccessibilityBus(const ApplicationIdentity &identity, const QByteArray &displayAddress)
{
    // When nothing is silent the environment stays as it was, and the bridge looks for its bus in
    // its usual way.
    const std::optional<QString> silent = firstSilent(identity, displayAddress);
    if (!silent)
        return;
    qWarning(
        "%s",
        qPrintable(
            QString::fromUtf8(identity.silentAccessibilityMessage).arg(*silent).arg(AccessibilityAnswerBound.count())));
    // An address of no known transport: the bridge takes it instead of looking elsewhere, and fails at once.
    qputenv("AT_SPI_BUS_ADDRESS", "disabled:");
}
