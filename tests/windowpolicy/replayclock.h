#pragma once

#include <chrono>
#include <map>

// A replay's clock: milliseconds since the recording began, and the timers a policy has asked for, each due
// at its time.
template <class Timer> class ReplayClock
{
public:
    int now() const { return now_; }
    std::chrono::steady_clock::time_point time() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now_));
    }
    void advanceTo(int at) { now_ = at; }

    void start(Timer timer, std::chrono::milliseconds duration) { due_[timer] = now_ + int(duration.count()); }
    void stop(Timer timer) { due_.erase(timer); }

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
