#pragma once

#include <QtMessageHandler>
#include <QString>

#include <vector>

// Holds back Qt's messages while the application object connects to the display. If that fails, the user
// gets one line saying so and exit status 1 instead of the toolkit's abort; otherwise the messages are
// passed on unchanged.
class StartupMessages
{
public:
    StartupMessages();
    void release();

private:
    struct Held
    {
        QtMsgType type;
        QByteArray category, file, function;
        int line;
        QString text;
    };
    static void hold(QtMsgType type, const QMessageLogContext &context, const QString &text);

    static inline std::vector<Held> held_;
    static inline QtMessageHandler previous_ = nullptr;
};

// The program file's name without its extension, read from the running executable.
QString programFileTitle();
