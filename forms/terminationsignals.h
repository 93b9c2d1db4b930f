#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a signal of the event loop: the handler only writes a byte to a pipe.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Points the three signals at the pipe; again when the loop starts, in case a library took them since.
    void install();

signals:
    void received();

private:
    QSocketNotifier *notifier_ = nullptr;
};
