#pragma once

#include <QElapsedTimer>

class QWidget;

// Some panels (tint2) look at the skip flag of an iconified window only when the window manager's list of
// windows changes, so a window given a taskbar entry as it is minimised would not be shown. It is withdrawn
// and mapped again, iconified, for the list to change: once each time it is minimised and used again.
class PanelRelisting
{
public:
    explicit PanelRelisting(QWidget *window) : window_(window) {}

    // The window has just been minimised and given its taskbar entry.
    void relist();
    // Withdraws the window and maps it again: for a window manager that reads a hint only when it maps
    // a window.
    void mapAnew();
    // While it is being listed again the window is mapped only by this, once the window manager has let go.
    bool holdsMapping() const { return relisting_; }
    // It was mapped anew, not minimised, within the last second.
    bool mappedAnewJustNow() const { return mappedAnew_.isValid() && !mappedAnew_.hasExpired(1000); }
    // It was mapped anew minimised within the last second: a manager may call it normal for a moment.
    bool mappedAnewMinimisedJustNow() const
    {
        return mappedAnewMinimised_.isValid() && !mappedAnewMinimised_.hasExpired(1000);
    }
    // The window is in use again (activated): the next minimise lists it again.
    void reset() { relisted_ = false; }

private:
    void withdrawAndMapAgain();
    void mapAgain();

    QWidget *window_;
    bool relisting_ = false;
    bool relisted_ = false;
    bool activeWhenWithdrawn_ = false;
    QElapsedTimer mappedAnew_;
    QElapsedTimer mappedAnewMinimised_;
};
