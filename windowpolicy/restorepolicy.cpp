#include "windowpolicy/restorepolicy.h"

#include "windowpolicy/timings.h"

#include <algorithm>
#include <utility>

namespace {

using Request = RestorePolicy::Request;
using Kind = Request::Kind;
using Timer = RestorePolicy::Timer;

Request stopTimer(Timer timer)
{
    return {.kind = Kind::StopTimer, .timer = timer};
}

} // namespace

// Some managers hand the activation to another form as they minimise the main form, before they take the main
// form away: no user's choice stands so briefly.
RestorePolicy::Requests RestorePolicy::activated(Time /*now*/, FormId form)
{
    Requests requests;
    // A manager may focus a form the program has just mapped again, right after the activation asked for as
    // the program came back: asked once more.
    if (restoreSettling_ && restoredActive_ && form != restoredActive_ && form != mainForm_) {
        restoreSettling_ = false;
        requests.push_back(stopTimer(Timer::RestoreSettles));
        requests.push_back({.kind = Kind::ActivateIfShown, .form = restoredActive_});
    }
    if (form == mainForm_) {
        activeForm_ = mainForm_;
    } else {
        activating_ = form;
        requests.push_back(
            {.kind = Kind::StartTimer,
             .timer = Timer::ActivationStands,
             .duration = std::chrono::duration_cast<std::chrono::milliseconds>(Timings::ActivationStands)});
    }
    return requests;
}

RestorePolicy::Requests RestorePolicy::activationChecked(Time /*now*/, FormId form, bool stands)
{
    if (form == activating_ && stands)
        activeForm_ = form;
    activating_ = 0;
    return {};
}

RestorePolicy::Requests RestorePolicy::timerExpired(Time /*now*/, Timer timer)
{
    if (timer == Timer::RestoreSettles) {
        restoreSettling_ = false;
        return {};
    }
    if (!activating_)
        return {};
    return {{.kind = Kind::CheckActivation, .form = activating_}};
}

RestorePolicy::Requests RestorePolicy::mainFormMinimised(Time /*now*/, const std::vector<FormId> &shown)
{
    activating_ = 0;
    restoreSettling_ = false;
    Requests requests{stopTimer(Timer::ActivationStands), stopTimer(Timer::RestoreSettles)};
    if (hiddenWithMainForm_.empty())
        activeWhenMinimised_ = activeForm_;
    for (const FormId form : shown)
        if (form != mainForm_) {
            hiddenWithMainForm_.push_back(form);
            requests.push_back({.kind = Kind::Hide, .form = form});
        }
    return requests;
}

// The others are mapped as any window shown now; the one that was active is activated once they are.
RestorePolicy::Requests RestorePolicy::mainFormRestored(Time /*now*/)
{
    const FormId active = activeWhenMinimised_ ? activeWhenMinimised_ : mainForm_;
    activeWhenMinimised_ = 0;
    const std::vector<FormId> restored = std::exchange(hiddenWithMainForm_, {});
    Requests requests;
    Batch batch{++lastBatch_, active, 0};
    for (const FormId form : restored)
        if (form != active) {
            ++batch.pending;
            requests.push_back({.kind = Kind::MapRestored, .form = form, .batch = batch.id});
        }
    if (batch.pending > 0)
        batches_.push_back(batch);
    if (active && (active == mainForm_ || std::find(restored.begin(), restored.end(), active) != restored.end())) {
        const Requests activation = activateRestored(active);
        requests.insert(requests.end(), activation.begin(), activation.end());
    }
    return requests;
}

RestorePolicy::Requests RestorePolicy::restoredMapped(Time /*now*/, int batchId)
{
    const auto batch
        = std::find_if(batches_.begin(), batches_.end(), [batchId](const Batch &b) { return b.id == batchId; });
    if (batch == batches_.end() || --batch->pending > 0)
        return {};
    const FormId active = batch->active;
    batches_.erase(batch);
    return active ? activateRestored(active) : Requests{};
}

RestorePolicy::Requests RestorePolicy::activateRestored(FormId form)
{
    restoredActive_ = form;
    restoreSettling_ = true;
    return {{.kind = Kind::Activate, .form = form},
            {.kind = Kind::StartTimer,
             .timer = Timer::RestoreSettles,
             .duration = std::chrono::duration_cast<std::chrono::milliseconds>(Timings::RestoreSettles)}};
}
