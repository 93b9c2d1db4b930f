#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a signal of the event loop: the handler only writes a byte to a
// socket. A start-up or a loop that stalls must still end: a second termination signal, or one the loop
// has not taken within UnhandledBoundSeconds, ends the process with the signal's default action.
// A signal the process was started with ignored (nohup, a background job) stays ignored; one the parent
// left blocked is unblocked.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    static constexpr unsigned UnhandledBoundSeconds = 2;

    // Catches the signals from now on; call at the very start of the process. What arrives before a
    // TerminationSignals object exists waits in the socket for the event loop.
    // cannotCatchMessage is said where the signals cannot be caught.
    static void catchEarly(const char *cannotCatchMessage);

    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Points the signals at the socket again when the loop starts, in case a library took them since.
    void install();

signals:
    void received();

private:
    QSocketNotifier *notifier_ = nullptr;
};
