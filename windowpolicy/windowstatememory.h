#pragma once

#include <QRect>

#include <optional>
#include <vector>

// What a form must remember of its window state while it is hidden. Some window managers forget the state
// of a window they no longer manage, so a form closed minimised or maximised is put back as it went; a
// maximised one is mapped at its normal place, which the window manager maximises it from.
class WindowStateMemory
{
public:
    // Each move, resize and change of state of the form. Passed over from the time it is hidden until it is
    // shown again: a window manager that lets go of a maximised window may say it is back at its normal
    // size, at a place of the manager's, and nobody chose that.
    // frameGeometry: the same with the window manager's frame.
    void noteGeometry(Qt::WindowStates state, const QRect &geometry, const QRect &frameGeometry);
    // The form is being hidden.
    void noteHidden(Qt::WindowStates state, const QRect &geometry, const QRect &frameGeometry);
    // The form is being shown again.
    void noteShown() { hidden_ = false; }

    // Minimised, maximised or full screen when last hidden.
    Qt::WindowStates stateWhenHidden() const { return stateWhenHidden_; }

    struct Placement
    {
        QRect geometry; // the inside, as Qt places it
        QRect frame;    // with the window manager's frame then

        bool operator==(const Placement &) const = default;
    };

    // Where a form hidden maximised goes back to; nothing when nothing is known. The window manager may move
    // and size a window towards its maximised place, in a few steps, before it says it is maximised: those
    // steps share the position of the maximised window, or their frame spans its width or height (some give
    // the height first, and a border that changes on the way: docs/window-managers.md), and are passed over.
    // Until a frame is known, Qt's passing origin while the window is reparented is passed over too.
    std::optional<Placement> normalPlacement(bool framed) const;

private:
    std::vector<Placement> recentNormal_; // the last few while neither maximised nor minimised
    Placement maximised_;                 // when last hidden maximised
    Qt::WindowStates stateWhenHidden_;
    bool hidden_ = false;
};
