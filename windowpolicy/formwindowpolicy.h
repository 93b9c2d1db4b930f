#pragma once

#include "windowpolicy/timings.h"

#include "windowpolicy/windowstatememory.h"

#include <QMargins>
#include <QRect>
#include <QSize>

#include <chrono>
#include <optional>
#include <vector>

// What one form does about the window manager, as events in and requests out: the taskbar entry it has,
// when it is withdrawn and mapped anew, the state it goes back to when shown again and the frame it adopts.
// Plain Qt Core: the form carries the requests out and feeds back what it hears, each with its time, so a
// recorded sequence replays exactly. Why each rule: docs/window-managers.md.
class FormWindowPolicy
{
public:
    using Time = Timings::Clock::time_point;

    // The waits the policy asks the form to time (their lengths: windowpolicy/timings.h).
    enum class Timer {
        Relist,              // the next turn of the event loop, once Qt has seen the minimise through
        ActionsSettle,       // the manager has done publishing the actions it offers
        SkipFlagFollowed,    // the entry asked for is read back
        ManagerStateSettles, // a restore just after a minimised mapping anew is believed
        ManagerLetsGo,       // a withdrawn window is mapped again whatever the manager said
    };

    // The form's taskbar entry.
    enum class Entry {
        Listed, // its settings give it one
        Shared, // the main form's stands for it; one of its own only while minimised
        Own,    // its own while shown, for the rest of the run: the manager offers less without one
    };

    // Withdrawn for the manager to read a hint anew (or a panel to list it anew), then mapped again.
    enum class Relisting {
        None,
        AwaitingLetGo, // withdrawn; mapped again only once the manager has let go
        MappingAgain,  // the mapping anew is under way
    };

    // What is known of the running window manager, read anew before each showing.
    struct Manager
    {
        quint32 id = 0;                         // the window it names itself on: another one draws its own frame
        bool takesMinimiseWithoutEntry = false; // known by name to take minimising from a window without an entry
        bool keepsOutOfTaskbar = false;         // it supports the skip flag at all
    };

    struct Request
    {
        enum class Kind {
            SetInTaskbar,        // flag: with an entry of its own
            SetInitialState,     // flag: iconic; the hint for the next mapping
            SetState,            // states
            PlaceNormal,         // placement: the frame's corner and the inside's size, for the next mapping
            WatchMapping,        // say mapped() once the window is next mapped
            WatchAllowedActions, // say actionsChanged() each time the manager publishes them
            WatchFrameExtents,   // say frameKnown() each time the manager publishes the frame
            Map,                 // go on with the showing asked for
            Withdraw,            // hide the window and say withdrawn() once the manager has let go
            MapAgain,            // flag: with the activation (else without taking it); raise: as Show() does
            CheckActions,        // say actionsFewer() with what the manager offers now
            CheckEntry,          // say entryChecked() with the entry the manager has given
            ResizeForFrame,      // frame: size the form for it
            StartTimer,          // timer, duration; restarted if running
            StopTimer,           // timer
        };
        Kind kind;
        bool flag = false;
        bool raise = false;
        Qt::WindowStates states = {};
        QRect placement = {};
        QMargins frame = {};
        Timer timer = Timer::Relist;
        std::chrono::milliseconds duration{0};

        bool operator==(const Request &) const = default;
    };
    using Requests = std::vector<Request>;

    explicit FormWindowPolicy(bool inTaskbar);

    Entry entry() const { return entry_; }

    // Read before each showing and before a state change or frame is handed on.
    void managerIdentified(const Manager &manager) { manager_ = manager; }
    // Shown (the form was not): Map among the requests unless the showing waits for the manager to let go.
    Requests showRequested(Time now);
    // Qt has made the form visible.
    void shown(Time now);
    // The visible form is being hidden, with its state and places then.
    void hidden(Qt::WindowStates states, const QRect &geometry, const QRect &frameGeometry);
    // Hidden again while not shown: a showing held for a relisting is called off.
    void hideRequested() { mapWhenLetGo_ = false; }
    // Each move and resize, and each change of state before stateChanged().
    void geometryChanged(Qt::WindowStates states, const QRect &geometry, const QRect &frameGeometry);
    Requests stateChanged(Time now, Qt::WindowStates states);
    void activated() { active_ = true, relisted_ = false; }
    void deactivated() { active_ = false; }
    Requests mapped(Time now);
    // The size the form was given and the frame it was worked out for.
    void sized(QMargins frame, QSize size) { sizedFor_ = frame, appliedSize_ = size; }
    Requests frameKnown(Time now, QMargins frame, QSize size);
    Requests actionsChanged(Time now);
    Requests actionsFewer(Time now, bool fewer);
    Requests entryChecked(Time now, bool inTaskbar, bool offersFewerActions);
    Requests withdrawn(Time now);
    Requests timerExpired(Time now, Timer timer);

private:
    Requests restoreState();
    Requests settleEntry() const;
    Requests withdrawAndMapAgain();
    Requests mapAgain();
    bool minimised() const { return states_.testFlag(Qt::WindowMinimized); }
    static bool recently(std::optional<Time> at, Time now);

    Entry entry_;
    Relisting relisting_ = Relisting::None;
    Manager manager_;
    WindowStateMemory stateMemory_;
    Qt::WindowStates states_;
    bool visible_ = false;
    bool active_ = false;
    bool relisted_ = false; // once per minimise: activation makes the next minimise list it again
    bool activeWhenWithdrawn_ = false;
    bool showAsked_ = false;    // a caller's showing held while withdrawn
    bool mapWhenLetGo_ = false; // false: hidden by a caller meanwhile
    bool stamping_ = false;     // shown() stamps the mapping anew
    std::optional<Time> mappedAnew_, mappedAnewMinimised_;
    std::optional<Qt::WindowStates> stateOnMapping_;
    QMargins sizedFor_;
    QSize appliedSize_;
    bool frameSettled_ = false;
    quint32 frameSettledUnder_ = 0;
};
