/*
 * Queues Qt's messages in a static list between hold and release, then replays them in order
 * through the handler installed before. A fatal message is not queued but ends the process.
 * release relies on an earlier hold, which saves the handler it puts back.
 */
#include "forms/startupmessages.h"

#include "forms/applicationidentity.h"

#include <QString>
#include <QtMessageHandler>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

struct HeldMessage
{
    QtMsgType type;
    // Copies, because the context's pointers need not outlive the handler call.
    QByteArray category, file, function;
    int line;
    QString text;
};

std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;
ApplicationIdentity heldFor{};

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // Without a display Qt would print a page of advice and abort.
        std::fprintf(stderr, "%s: %s\n", qPrintable(programFileTitle(heldFor)), heldFor.noDisplayMessage);
        // _Exit may leave streams unflushed, so the line is pushed out first.
        std::fflush(stderr);
        std::_Exit(1);
    }
    held.push_back({type, context.category, context.file, context.function, context.line, text});
}

} // namespace

QString programFileTitle(const ApplicationIdentity &identity)
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty())
        return QString::fromUtf8(identity.programName);
    // A link to /opt/app/forms.bin gives "forms".
    return QString::fromStdString(executable.stem().string());
}

void StartupMessages::hold(const ApplicationIdentity &identity)
{
    heldFor = identity;
    previousHandler = qInstallMessageHandler(holdMessage);
}

void StartupMessages::release()
{
    // Restored before the loop, so that replayed messages reach it instead of growing the list
    // being walked.
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}
