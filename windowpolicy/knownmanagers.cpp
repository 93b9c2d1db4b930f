#include "windowpolicy/knownmanagers.h"

#include <algorithm>
#include <array>

namespace {

// The managers that take minimising away from a window without a taskbar entry, by their names exactly
// (marco calls itself "Metacity (Marco)" and keeps it). Measured: docs/window-managers.md, one line each.
constexpr std::array<std::string_view, 6> minimiseNeedsEntry = {
    "Xfwm4",           // xfwm4 4.18, bare and in Xfce: decided at mapping only
    "Metacity",        // metacity 3.46, bare and in GNOME Flashback
    "Mutter",          // mutter 43 --x11, bare and with GNOME's settings
    "GNOME Shell",     // GNOME Shell 43 on X11 and on XWayland
    "Mutter (Muffin)", // muffin 5.6, bare and in Cinnamon
    "Mutter(Budgie)",  // budgie-wm 10.7 in Budgie
};

// fluxbox 1.3.7: no answer within 300 ms in 10 of 10 starts, while every other manager that lists the request
// answered within 22 ms.
constexpr std::array<std::string_view, 1> frameRequestUnanswered = {"Fluxbox"};

bool listed(auto names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool KnownManagers::leavesFrameRequestUnanswered(std::string_view name)
{
    return listed(frameRequestUnanswered, name);
}

bool KnownManagers::takesMinimiseWithoutEntry(std::string_view name)
{
    return listed(minimiseNeedsEntry, name);
}
