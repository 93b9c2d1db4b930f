#pragma once

struct ApplicationIdentity;

// Qt's X11 platform draws only into the visuals it knows: on an 8-bit screen (PseudoColor, and the other
// 8-bit classes an X server offers beside it) every window stays black and each paint says so. Asked of
// Qt itself, with a window that is never shown: false, and the user told in one line, when it cannot.
// Call once the application object exists.
bool requireDrawableScreen(const ApplicationIdentity &identity);
