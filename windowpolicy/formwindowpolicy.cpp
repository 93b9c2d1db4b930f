#include "windowpolicy/formwindowpolicy.h"

#include "windowpolicy/timings.h"

#include <chrono>

namespace {

using Request = FormWindowPolicy::Request;
using Kind = Request::Kind;
using Timer = FormWindowPolicy::Timer;

Request request(Kind kind, bool flag = false)
{
    return {.kind = kind, .flag = flag};
}

Request startTimer(Timer timer, std::chrono::milliseconds duration)
{
    return {.kind = Kind::StartTimer, .timer = timer, .duration = duration};
}

} // namespace

FormWindowPolicy::FormWindowPolicy(bool inTaskbar) : entry_(inTaskbar ? Entry::Listed : Entry::Shared) {}

bool FormWindowPolicy::recently(std::optional<Time> at, Time now)
{
    return at && now - *at <= Timings::MappedAnewRecently;
}

FormWindowPolicy::Requests FormWindowPolicy::showRequested(Time /*now*/)
{
    if (relisting_ == Relisting::AwaitingLetGo) {
        showAsked_ = mapWhenLetGo_ = true; // mapped once the manager has let go
        return {};
    }
    stamping_ = relisting_ == Relisting::MappingAgain;
    relisting_ = Relisting::None;
    stateMemory_.noteShown();
    Requests requests = restoreState();
    requests.push_back(request(Kind::SetInitialState, minimised()));
    if (entry_ != Entry::Listed) {
        // Decided before the mapping, for the actions to be there from the first showing, with no blink.
        if (manager_.takesMinimiseWithoutEntry)
            entry_ = Entry::Own;
        requests.push_back(request(Kind::SetInTaskbar, entry_ == Entry::Own || minimised())); // forgotten once hidden
        if (entry_ != Entry::Own)
            requests.push_back(request(Kind::WatchAllowedActions));
    }
    if (!frameSettled_)
        requests.push_back(request(Kind::WatchFrameExtents));
    requests.push_back(request(Kind::Map));
    return requests;
}

// A maximised window mapped at its maximised size would have nothing else to go back to: it is mapped at its
// normal place, by its frame's corner, and maximised once mapped, as a user would.
FormWindowPolicy::Requests FormWindowPolicy::restoreState()
{
    const Qt::WindowStates state = stateMemory_.stateWhenHidden();
    const auto normal = stateMemory_.normalPlacement(!sizedFor_.isNull());
    if ((state & Qt::WindowMaximized) && normal) {
        states_ = Qt::WindowNoState;
        stateOnMapping_ = state;
        return {{.kind = Kind::SetState, .states = Qt::WindowNoState},
                {.kind = Kind::PlaceNormal, .placement = QRect(normal->frame.topLeft(), normal->geometry.size())},
                request(Kind::WatchMapping)};
    }
    if (state && states_ != state) {
        states_ = state;
        return {{.kind = Kind::SetState, .states = state}};
    }
    return {};
}

void FormWindowPolicy::shown(Time now)
{
    visible_ = true;
    if (std::exchange(stamping_, false))
        (minimised() ? mappedAnewMinimised_ : mappedAnew_) = now;
}

void FormWindowPolicy::hidden(Qt::WindowStates states, const QRect &geometry, const QRect &frameGeometry)
{
    states_ = states;
    stateMemory_.noteHidden(states, geometry, frameGeometry);
    visible_ = false;
}

void FormWindowPolicy::geometryChanged(Qt::WindowStates states, const QRect &geometry, const QRect &frameGeometry)
{
    states_ = states;
    stateMemory_.noteGeometry(states, geometry, frameGeometry);
}

// A minimised form without a taskbar entry could not be got back from the panel: it has one for exactly as
// long as it is minimised. Where the manager lists every window there is nothing to ask.
FormWindowPolicy::Requests FormWindowPolicy::stateChanged(Time now, Qt::WindowStates states)
{
    states_ = states;
    if (entry_ != Entry::Shared || !visible_ || !manager_.keepsOutOfTaskbar)
        return {};
    if (minimised() && recently(mappedAnew_, now)) // iconified by the manager as it maps it anew: put back
        return {{.kind = Kind::SetState, .states = states & ~Qt::WindowMinimized}};
    if (minimised())
        return {request(Kind::SetInTaskbar, true), startTimer(Timer::Relist, std::chrono::milliseconds(0))};
    // Perhaps the manager's normal moment as it maps a window iconified: taking the entry away then would lose
    // it for good, since a panel may never list an iconic window again.
    if (recently(mappedAnewMinimised_, now))
        return {startTimer(Timer::ManagerStateSettles, Timings::ManagerStateSettles)};
    return settleEntry();
}

// Asks for the entry the shown form is to have, and reads it back: a manager may not follow the request for
// a mapped window.
FormWindowPolicy::Requests FormWindowPolicy::settleEntry() const
{
    return {request(Kind::SetInTaskbar, entry_ == Entry::Own),
            startTimer(Timer::SkipFlagFollowed, Timings::SkipFlagFollowed)};
}

FormWindowPolicy::Requests FormWindowPolicy::mapped(Time /*now*/)
{
    const auto state = std::exchange(stateOnMapping_, std::nullopt);
    if (state && visible_ && !minimised())
        return {{.kind = Kind::SetState, .states = *state}};
    return {};
}

// Once per manager, when it first publishes the frame of the mapped window: a frame that differs from the one
// the size was worked out for corrects the size, unless the user has sized or maximised the window meanwhile.
FormWindowPolicy::Requests FormWindowPolicy::frameKnown(Time /*now*/, QMargins frame, QSize size)
{
    if ((frameSettled_ && manager_.id == frameSettledUnder_) || !visible_)
        return {};
    frameSettled_ = true;
    frameSettledUnder_ = manager_.id;
    if (frame != sizedFor_ && size == appliedSize_ && states_ == Qt::WindowNoState)
        return {{.kind = Kind::ResizeForFrame, .frame = frame}};
    return {};
}

FormWindowPolicy::Requests FormWindowPolicy::actionsChanged(Time /*now*/)
{
    return {startTimer(Timer::ActionsSettle, Timings::ActionsSettle)};
}

// A manager that offers a window without an entry less than the main form: the form has an entry of its own.
FormWindowPolicy::Requests FormWindowPolicy::actionsFewer(Time /*now*/, bool fewer)
{
    if (!fewer || entry_ != Entry::Shared || !visible_ || minimised())
        return {};
    entry_ = Entry::Own;
    return settleEntry();
}

FormWindowPolicy::Requests FormWindowPolicy::entryChecked(Time /*now*/, bool inTaskbar, bool offersFewerActions)
{
    const bool own = entry_ == Entry::Own;
    if (!visible_ || minimised() || (inTaskbar == own && !(own && offersFewerActions)))
        return {};
    // Not followed: mapped anew with the hint, which some managers read only as they map a window.
    if (relisting_ != Relisting::None)
        return {};
    return withdrawAndMapAgain();
}

FormWindowPolicy::Requests FormWindowPolicy::timerExpired(Time /*now*/, Timer timer)
{
    switch (timer) {
    case Timer::Relist:
        // A panel may read the skip flag of an iconified window only as the list of windows changes.
        if (!minimised() || !visible_ || relisted_)
            return {};
        relisted_ = true;
        return withdrawAndMapAgain();
    case Timer::ActionsSettle:
        if (entry_ != Entry::Shared || !visible_ || minimised())
            return {};
        return {request(Kind::CheckActions)};
    case Timer::SkipFlagFollowed:
        if (!visible_ || minimised())
            return {};
        return {request(Kind::CheckEntry)};
    case Timer::ManagerStateSettles:
        if (!visible_ || minimised())
            return {};
        return settleEntry();
    case Timer::ManagerLetsGo:
        return mapAgain();
    }
    return {};
}

FormWindowPolicy::Requests FormWindowPolicy::withdrawAndMapAgain()
{
    relisting_ = Relisting::AwaitingLetGo;
    activeWhenWithdrawn_ = active_;
    showAsked_ = false;
    mapWhenLetGo_ = true;
    return {request(Kind::Withdraw), startTimer(Timer::ManagerLetsGo, Timings::ManagerLetsGo)};
}

FormWindowPolicy::Requests FormWindowPolicy::withdrawn(Time /*now*/)
{
    return mapAgain();
}

// A window the user has left for another meanwhile does not take the keyboard back as it is mapped anew; one
// a caller showed meanwhile is shown as asked.
FormWindowPolicy::Requests FormWindowPolicy::mapAgain()
{
    if (relisting_ != Relisting::AwaitingLetGo)
        return {};
    relisting_ = Relisting::None;
    Requests requests{{.kind = Kind::StopTimer, .timer = Timer::ManagerLetsGo}};
    if (visible_ || !mapWhenLetGo_)
        return requests;
    relisting_ = Relisting::MappingAgain;
    requests.push_back({.kind = Kind::MapAgain, .flag = activeWhenWithdrawn_ || showAsked_, .raise = showAsked_});
    return requests;
}
