/*
 * Keeps a short history of a form's normal places and, at hiding, its state and maximised place; a
 * search back from the newest, measured against that maximised place, finds where the form returns
 * to.
 */
#include "windowpolicy/windowstatememory.h"

namespace {

constexpr Qt::WindowStates NotNormal = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;
// Room for the most steps a manager was seen to take towards a maximised place, and more
// (docs/window-managers.md).
constexpr std::size_t Kept = 8;

} // namespace

void WindowStateMemory::noteGeometry(Qt::WindowStates state, const QRect &geometry, const QRect &frameGeometry)
{
    if (hidden_ || (state & NotNormal))
        return;
    const Placement placement{geometry, frameGeometry};
    // Only the newest is compared: repeated events for one place must not push older places out of
    // the history.
    if (!recentNormal_.empty() && recentNormal_.back() == placement)
        return;
    if (recentNormal_.size() == Kept)
        recentNormal_.erase(recentNormal_.begin());
    recentNormal_.push_back(placement);
}

void WindowStateMemory::noteHidden(Qt::WindowStates state, const QRect &geometry, const QRect &frameGeometry)
{
    hidden_ = true;
    // The mask drops Qt::WindowActive, which may be set too.
    stateWhenHidden_ = state & NotNormal;
    if (state & Qt::WindowMaximized)
        maximised_ = {geometry, frameGeometry};
}

std::optional<WindowStateMemory::Placement> WindowStateMemory::normalPlacement(bool framed) const
{
    for (auto recent = recentNormal_.rbegin(); recent != recentNormal_.rend(); ++recent) {
        const QRect &geometry = recent->geometry, &frame = recent->frame;
        // With a maximised inside of 1920x1050, a frame of 1000x1050 is passed over for its
        // height, one of 800x600 is not. Before any maximised hiding the inside is 0x0, so every
        // real frame spans it and nothing is returned.
        const bool maximisedOneWay
            = frame.width() >= maximised_.geometry.width() || frame.height() >= maximised_.geometry.height();
        if (geometry.topLeft() != maximised_.geometry.topLeft() && !maximisedOneWay
            && (geometry.topLeft() != QPoint(0, 0) || !framed))
            return *recent;
    }
    return std::nullopt;
}
