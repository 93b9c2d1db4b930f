#pragma once

#include "windowpolicy/timings.h"

#include <chrono>
#include <cstdint>
#include <vector>

// Which form has the activation when the program comes back from being minimised: the others go and come back
// with the main form, and the one that was active is activated again once they are mapped. Events in, requests
// out, forms named by an opaque id (0 is none), so a recorded sequence replays exactly. Why: docs/window-managers.md.
class RestorePolicy
{
public:
    using Time = Timings::Clock::time_point;
    using FormId = std::uintptr_t;

    enum class Timer {
        ActivationStands, // another form's activation counts once it has stood this long
        RestoreSettles,   // a manager's late focus after the restore is answered until then
    };

    struct Request
    {
        enum class Kind {
            Hide,            // form: hidden with the main form
            MapRestored,     // form, batch: shown again; say restoredMapped(batch) once it is mapped
            Activate,        // form: Show() it
            ActivateIfShown, // form: Show() it from the event loop, if it is still shown
            CheckActivation, // form: say activationChecked() with whether it is still active and the main
                             // form on the screen
            StartTimer,      // timer, duration; restarted if running
            StopTimer,       // timer
        };
        Kind kind;
        FormId form = 0;
        int batch = 0;
        Timer timer = Timer::ActivationStands;
        std::chrono::milliseconds duration{0};

        bool operator==(const Request &) const = default;
    };
    using Requests = std::vector<Request>;

    explicit RestorePolicy(FormId mainForm) : mainForm_(mainForm) {}

    Requests activated(Time now, FormId form);
    Requests activationChecked(Time now, FormId form, bool stands);
    // The main form was minimised; shown: the other forms shown then.
    Requests mainFormMinimised(Time now, const std::vector<FormId> &shown);
    Requests mainFormRestored(Time now);
    Requests restoredMapped(Time now, int batch);
    Requests timerExpired(Time now, Timer timer);

private:
    Requests activateRestored(FormId form);

    struct Batch
    {
        int id;
        FormId active;
        std::size_t pending;
    };

    FormId mainForm_;
    FormId activeForm_ = 0;     // the form activated last
    FormId activating_ = 0;     // another form's activation, counted once it has stood a while
    FormId restoredActive_ = 0; // the one activated as the program came back
    bool restoreSettling_ = false;
    FormId activeWhenMinimised_ = 0;
    std::vector<FormId> hiddenWithMainForm_;
    std::vector<Batch> batches_; // restores whose forms are still being mapped
    int lastBatch_ = 0;
};
