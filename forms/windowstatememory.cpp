/*
 * Remembers where a window sat while it was in its normal state, so that a place can be found for
 * it once it is maximised and hidden. Geometry reports feed a short list, oldest first; hiding
 * notes the state and the maximised rectangle, against which the lookup then judges the list.
 */
#include "forms/windowstatememory.h"

namespace {

constexpr Qt::WindowStates NotNormal = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;
constexpr std::size_t Kept = 4;

} // namespace

void WindowStateMemory::noteGeometry(Qt::WindowStates state, const QRect &geometry, const QRect &frameGeometry)
{
    if (hidden_ || (state & NotNormal))
        return;
    const Placement placement{geometry, frameGeometry.topLeft()};
    if (!recentNormal_.empty() && recentNormal_.back().geometry == geometry
        && recentNormal_.back().frameCorner == placement.frameCorner)
        return;
    if (recentNormal_.size() == Kept)
        recentNormal_.erase(recentNormal_.begin());
    recentNormal_.push_back(placement);
}

void WindowStateMemory::noteHidden(Qt::WindowStates state, const QRect &geometry)
{
    hidden_ = true;
    stateWhenHidden_ = state & NotNormal;
    if (state & Qt::WindowMaximized)
        maximised_ = geometry;
}

std::optional<WindowStateMemory::Placement> WindowStateMemory::normalPlacement(bool framed) const
{
    for (auto recent = recentNormal_.rbegin(); recent != recentNormal_.rend(); ++recent) {
        const QRect &geometry = recent->geometry;
        const bool acrossOneWay = (geometry.left() == maximised_.left() && geometry.width() == maximised_.width())
                               || (geometry.top() == maximised_.top() && geometry.height() == maximised_.height());
        // With a maximised rectangle of 1920x1053 at (0, 27), a record of 800x600 at (0, 27)
        // shares its corner and one of 1920x500 at (0, 300) its left edge and width: both are
        // passed over for an older 800x600 at (100, 80).
        if (geometry.topLeft() != maximised_.topLeft() && geometry.size() != maximised_.size() && !acrossOneWay
            && (geometry.topLeft() != QPoint(0, 0) || !framed))
            return *recent;
    }
    return std::nullopt;
}
