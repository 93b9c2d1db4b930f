#pragma once

#include <chrono>

// Every wait the program takes for a window manager, each with what it was measured on
// (docs/window-managers.md has the runs).
namespace Timings {

using namespace std::chrono_literals;

// The clock the policies are told the time by.
using Clock = std::chrono::steady_clock;

// The frame's answer for the throw-away window: icewm, jwm, metacity, marco, mutter, openbox and xfwm4 answered in
// 0.4-21 ms (15 cores, load 9), fluxbox never; one that never answers must not hold back the first paint.
inline constexpr auto FrameAnswerBound = 75ms;
inline constexpr auto FrameAnswerPoll = 200us;

// Allowed actions are compared once the manager has been quiet this long: xfwm4 and metacity publish them in steps.
inline constexpr auto ActionsSettle = 250ms;

// A skip-flag request not followed by then is not followed at all (fvwm, blackbox, marco): the window is mapped anew.
inline constexpr auto SkipFlagFollowed = 500ms;

// Window Maker calls a window it maps iconified normal for about 1 ms: a restore must still hold after this.
inline constexpr auto ManagerStateSettles = 100ms;

// A withdrawn window is mapped again after this even where the manager never says it has let go.
inline constexpr auto ManagerLetsGo = 1s;

// A state change this soon after the window was mapped anew is the mapping's, not the user's.
inline constexpr auto MappedAnewRecently = 1s;

// jwm, fluxbox and fvwm hand the activation to Form2 as they iconify Form1: no user's choice stands this briefly.
inline constexpr auto ActivationStands = 300ms;

// blackbox may focus a form mapped on restore 1-5 ms after the activation the program asked for.
inline constexpr auto RestoreSettles = 100ms;

} // namespace Timings
