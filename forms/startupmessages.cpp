#include "startupmessages.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

QString programFileTitle()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty())
        return QStringLiteral("tabela-periodica");
    return QString::fromStdString(executable.stem().string());
}

StartupMessages::StartupMessages()
{
    previous_ = qInstallMessageHandler(&StartupMessages::hold);
}

void StartupMessages::release()
{
    qInstallMessageHandler(previous_);
    for (const Held &message : held_) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    held_.clear();
}

void StartupMessages::hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // Without a display Qt would print a page of advice and abort.
        std::fprintf(stderr, "%s: não foi possível abrir a tela: nenhum servidor X nem compositor Wayland "
                             "respondeu (DISPLAY ou WAYLAND_DISPLAY)\n",
                     qPrintable(programFileTitle()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    held_.push_back({type, context.category, context.file, context.function, context.line, text});
}
