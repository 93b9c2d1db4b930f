#include "forms/windowstatememory.h"

namespace {

constexpr Qt::WindowStates NotNormal = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;
constexpr std::size_t Kept = 4;

} // namespace

void WindowStateMemory::noteGeometry(Qt::WindowStates state, const QRect &geometry)
{
    if (hidden_ || (state & NotNormal))
        return;
    if (!recentNormal_.empty() && recentNormal_.back() == geometry)
        return;
    if (recentNormal_.size() == Kept)
        recentNormal_.erase(recentNormal_.begin());
    recentNormal_.push_back(geometry);
}

void WindowStateMemory::noteHidden(Qt::WindowStates state, const QRect &geometry)
{
    hidden_ = true;
    stateWhenHidden_ = state & NotNormal;
    if (state & Qt::WindowMaximized)
        maximised_ = geometry;
}

QRect WindowStateMemory::normalGeometry(bool framed) const
{
    for (auto recent = recentNormal_.rbegin(); recent != recentNormal_.rend(); ++recent)
        if (recent->topLeft() != maximised_.topLeft() && recent->size() != maximised_.size()
            && (recent->topLeft() != QPoint(0, 0) || !framed))
            return *recent;
    return {};
}
