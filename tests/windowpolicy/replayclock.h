#pragma once

#include "windowpolicy/timings.h"

#include <chrono>
#include <map>

// A replay's clock: milliseconds since the recording began, and the timers a policy has asked for, each due
// at its time.
template <class Timer> class ReplayClock
{
public:
    int now() const { return now_; }
    Timings::Clock::time_point time() const { return Timings::Clock::time_point(std::chrono::milliseconds(now_)); }

    void start(Timer timer, std::chrono::milliseconds duration) { due_[timer] = now_ + int(duration.count()); }
    void stop(Timer timer) { due_.erase(timer); }

    // Each step at its time, after the timers due before it; then the waits still asked for, up to 5 s on.
    template <class Steps, class Apply, class OnExpiry> void play(const Steps &steps, Apply apply, OnExpiry onExpiry)
    {
        for (const auto &step : steps) {
            expireUntil(step.at, onExpiry);
            now_ = step.at;
            apply(step);
        }
        expireUntil(now_ + 5000, onExpiry);
    }

    // The timers due by then expire, the earliest first, the clock at each one's time; an expiry may start more.
    template <class OnExpiry> void expireUntil(int until, OnExpiry onExpiry)
    {
        while (!due_.empty()) {
            auto next = due_.begin();
            for (auto timer = due_.begin(); timer != due_.end(); ++timer)
                if (timer->second < next->second)
                    next = timer;
            if (next->second > until)
                return;
            const Timer timer = next->first;
            now_ = next->second;
            due_.erase(next);
            onExpiry(timer);
        }
    }

private:
    int now_ = 0;
    std::map<Timer, int> due_;
};
