#pragma once

class QString;
struct ApplicationIdentity;

// Holds back Qt's messages while the application object connects to the display. If no display answers, or
// QT_QPA_PLATFORM names a platform Qt has no plugin for, the user gets one line saying so; if the platform
// fails otherwise, Qt's own messages in full. Either way exit status 1 instead of the toolkit's abort. Once
// connected, the messages are passed on unchanged, but for Qt's line on an X server that has gone, which
// becomes one line of the program's (Qt still ends the process, with status 1).
namespace StartupMessages {

void hold(const ApplicationIdentity &identity);
void release();

} // namespace StartupMessages

// The program file's name without its extension, read from the running executable.
QString programFileTitle(const ApplicationIdentity &identity);
