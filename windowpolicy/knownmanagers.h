#pragma once

#include <string_view>

// What the program knows of a window manager before it maps a window, by the name the manager gives itself
// on the root window (the _NET_WM_NAME of its check window). Plain C++: the X11 side reads the name.
namespace KnownManagers {

// Whether the manager takes minimising away from a window mapped without a taskbar entry (the skip flag).
bool takesMinimiseWithoutEntry(std::string_view name);

// Whether the manager lists the frame request among what it supports but never answers it: asking would only
// hold back the first paint for the whole bound.
bool leavesFrameRequestUnanswered(std::string_view name);

} // namespace KnownManagers
