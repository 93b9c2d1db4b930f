#pragma once

#include "windowpolicy/timings.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>

// The time each event is handed to a policy with.
inline Timings::Clock::time_point policyNow()
{
    return Timings::Clock::now();
}

// One single-shot timer for each wait a policy names, which hands its expiry back to the policy.
template <class Name> class PolicyTimers
{
public:
    PolicyTimers(QObject *owner, std::function<void(Name)> expired) : owner_(owner), expired_(std::move(expired)) {}

    void start(Name name, std::chrono::milliseconds duration)
    {
        QTimer *&timer = timers_[name];
        if (!timer) {
            timer = new QTimer(owner_);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, owner_, [this, name] { expired_(name); });
        }
        timer->start(duration);
    }

    void stop(Name name)
    {
        if (const auto timer = timers_.find(name); timer != timers_.end())
            timer->second->stop();
    }

private:
    QObject *owner_;
    std::function<void(Name)> expired_;
    std::map<Name, QTimer *> timers_;
};
