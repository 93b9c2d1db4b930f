#pragma once

class QString;
struct ApplicationIdentity;

// Holds back Qt's messages while the application object connects to the display. If that fails, the user
// gets one line saying so and exit status 1 instead of the toolkit's abort; otherwise the messages are
// passed on unchanged.
namespace StartupMessages {

void hold(const ApplicationIdentity &identity);
void release();

} // namespace StartupMessages

// The program file's name without its extension, read from the running executable.
QString programFileTitle(const ApplicationIdentity &identity);
