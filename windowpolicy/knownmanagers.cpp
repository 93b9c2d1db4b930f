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

} // namespace

bool KnownManagers::takesMinimiseWithoutEntry(std::string_view name)
{
    return std::find(minimiseNeedsEntry.begin(), minimiseNeedsEntry.end(), name) != minimiseNeedsEntry.end();
}
