#pragma once

#include <chrono>
#include <string_view>

struct ApplicationIdentity;

// A session bus that takes the connection and never answers (a hung desktop session, a stopped bus
// daemon) would hold the program's first use of it, the menu bar's and the accessibility bridge's, for
// good. Asked before the application object exists, it gets a short time to answer.

enum class BusAnswer {
    Answers,     // it replied
    Silent,      // it took the connection and said nothing in time
    Unreachable, // no address took the connection, or it was closed at once: the toolkit fails fast there
    NotProbed,   // no address, or a transport this probe does not speak
};

constexpr std::chrono::milliseconds SessionBusAnswerBound{300};

// Connects to the first of the D-Bus addresses that takes a connection, as libdbus does, and asks it for
// its authentication mechanisms: every bus daemon answers that before anything else.
BusAnswer probeBus(std::string_view addresses, std::chrono::milliseconds bound);

// When the session bus is silent, this run goes without it (the process's own environment is changed).
void skipSilentSessionBus(const ApplicationIdentity &identity);
