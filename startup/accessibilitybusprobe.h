#pragma once

#include <chrono>

class QByteArray;
struct ApplicationIdentity;

// Qt's accessibility bridge waits without a bound for the accessibility bus it finds (a stopped bus daemon
// holds back the first widget for good), and for the launcher that tells it where that bus is and the
// registry on it (25 s a call). Asked before the first widget exists, each of them gets a short time to
// answer; when one does not, this run goes without accessibility. A working bus on a loaded machine answers
// in a few milliseconds, far within the bound.
constexpr std::chrono::milliseconds AccessibilityAnswerBound{400};

// Asks what the bridge would ask, where it would: AT_SPI_BUS_ADDRESS alone when set; otherwise the launcher
// on the session bus, when it runs, and the address the display publishes (displayAddress, the root
// window's AT_SPI_BUS; empty when none). Call once the application object exists, before any widget does.
void skipFrozenAccessibilityBus(const ApplicationIdentity &identity, const QByteArray &displayAddress);
