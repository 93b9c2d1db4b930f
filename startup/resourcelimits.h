#pragma once

#include <cstdint>

struct ApplicationIdentity;

// Below these the program cannot start: a library fails in the middle of it instead (measured: with 11
// descriptors the first click freezes, with 8 GLib traps; with 96 KB of stack it overflows; it ran with 12 and
// 100 KB). The floors leave room for what differs between desktops (an input method, more fonts).
constexpr std::uint64_t DescriptorsNeeded = 16;
constexpr std::uint64_t StackNeeded = std::uint64_t{256} * 1024;

// Says which limit is too low, in one line, and exits with status 1; returns when the limits allow a start.
// Call before Qt starts.
void requireResourceLimits(const ApplicationIdentity &identity);
