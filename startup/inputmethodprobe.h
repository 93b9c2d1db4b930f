#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

struct ApplicationIdentity;

// Qt's ibus input context connects to ibus's own bus while the application object is made, and waits
// for it without a bound: a stopped ibus-daemon holds back the window for good. Asked first, it gets a
// short time to answer; when it does not, this run goes without the input method (the keys still work,
// through Qt's default input context).
constexpr std::chrono::milliseconds InputMethodAnswerBound{300};

// Where the plugin reads ibus's address: the file IBUS_ADDRESS_FILE names, or the one ibus-daemon writes
// for the session's display, Wayland's before X11's.
struct InputMethodSession
{
    QByteArray addressFile;    // IBUS_ADDRESS_FILE
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray x11Display;     // DISPLAY
};
QString ibusAddressFile(const InputMethodSession &session, const QString &configDirectory, const QByteArray &machineId);

// What that file says: the bus's address and the daemon's process id (-1 when it names none).
struct IbusBus
{
    QByteArray address;
    int daemonPid = -1;
};
IbusBus readIbusBus(const QByteArray &file);

// When QT_IM_MODULE asks for ibus and the bus the plugin would connect to is silent, QT_IM_MODULE is
// unset for this process and the user is told in one line. Call before the application object exists.
void skipSilentInputMethod(const ApplicationIdentity &identity);
