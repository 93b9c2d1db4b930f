/*
 * Replays conversations with window managers against FormWindowPolicy, without a window or a
 * display. A data row holds Steps, each with its millisecond, and the requests expected in answer.
 * Replay feeds the steps to the policy, carries out what it returns on a small model of the window
 * (visible, states, listed in the taskbar) and reports the results back, so one step can set off a
 * chain of requests. Waits run on ReplayClock, and their expiry enters through timerExpired().
 * Each request is written down before it is carried out and the whole list is compared, so order
 * and times count too.
 */
#include "windowpolicy/formwindowpolicy.h"

#include "replayclock.h"

#include <QStringList>
#include <QTest>

#include <map>
#include <vector>

namespace {

using Policy = FormWindowPolicy;
using Request = Policy::Request;
using Kind = Request::Kind;
using Timer = Policy::Timer;
using std::chrono::milliseconds;

// What Form2 hears, at the millisecond given, from the manager, the user and its callers; and what the
// manager would answer then (its facts). The waits the policy asks for expire on the replay's clock.
struct Step
{
    // Inside Step this name hides the Kind declared above, which is the policy's kind of request.
    // The two kinds marked as facts tell the policy nothing when they are played; they only change
    // what Replay answers later.
    enum Kind {
        Identify,     // manager
        Show,         // a caller's show
        Hide,         // a caller's hide
        State,        // states: the manager's or the user's change
        Activate,     // the form gets the keyboard
        Deactivate,   // it loses it
        Mapped,       // the X server says it is mapped
        Frame,        // frame, size: the manager publishes the frame
        Actions,      // the manager publishes the allowed actions
        Withdrawn,    // the manager lets go of the withdrawn window
        FewerActions, // fact: what the manager offers now is less than Form1's (flag)
        FollowsSkip,  // fact: the manager follows a skip-flag request for a mapped window (flag)
        Placed,       // states, frame's corner: the form moved, as its normal place
    } kind;
    // Milliseconds on the replay's clock. A step not passed through at(), such as the identify()
    // that opens a row, stays at 0.
    int at = 0;
    Policy::Manager manager = {};
    Qt::WindowStates states = {};
    QMargins frame = {};
    QSize size = {};
    bool flag = false;
};

using Steps = std::vector<Step>;

// Takes the step by value, so shared constants such as show can be used at several times without
// being changed.
Step at(int ms, Step step)
{
    step.at = ms;
    return step;
}

Step identify(Policy::Manager manager)
{
    return {.kind = Step::Identify, .manager = manager};
}

Step state(Qt::WindowStates states)
{
    return {.kind = Step::State, .states = states};
}

Step frame(QMargins published, QSize size)
{
    return {.kind = Step::Frame, .frame = published, .size = size};
}

Step fact(Step::Kind kind, bool flag)
{
    return {.kind = kind, .flag = flag};
}

Step event(Step::Kind kind)
{
    return {.kind = kind};
}

const Step show = event(Step::Show), hide = event(Step::Hide), activate = event(Step::Activate),
           deactivate = event(Step::Deactivate), mapped = event(Step::Mapped), actions = event(Step::Actions),
           withdrawn = event(Step::Withdrawn);
const Qt::WindowStates normal = Qt::WindowNoState, minimised = Qt::WindowMinimized, maximised = Qt::WindowMaximized;

// The managers as the X side reads them (docs/window-managers.md).
const Policy::Manager xfwm4{1, true, true}, metacity{2, true, true}, mutter{3, true, true}, openbox{4, false, true},
    fvwm{5, false, true}, blackbox{6, false, true}, marco{7, false, true}, wmaker{8, false, true},
    fluxbox{9, false, true}, ctwm{10, false, false}, xfwm4Unnamed{11, false, true};

// The size the policy is told it was given. A Frame step that reports this same size means nobody
// has resized the form since; another size means somebody has.
const QSize applied(544, 339);

QString statesText(Qt::WindowStates states)
{
    // Minimised is tested first, so a window that is both minimised and maximised reads as
    // minimised.
    if (states & Qt::WindowMinimized)
        return QStringLiteral("minimised");
    return states & Qt::WindowMaximized ? QStringLiteral("maximised") : QStringLiteral("normal");
}

QString timerText(Timer timer)
{
    // There is no default case, so a compiler can warn when a timer is added and not named here.
    // The empty text after the switch is only for values outside the enumeration.
    switch (timer) {
    case Timer::Relist:
        return QStringLiteral("Relist");
    case Timer::ActionsSettle:
        return QStringLiteral("ActionsSettle");
    case Timer::SkipFlagFollowed:
        return QStringLiteral("SkipFlagFollowed");
    case Timer::ManagerStateSettles:
        return QStringLiteral("ManagerStateSettles");
    case Timer::ManagerLetsGo:
        return QStringLiteral("ManagerLetsGo");
    }
    return {};
}

QString text(const Request &request)
{
    // The one flag has a meaning for each kind: listed or not for SetInTaskbar, iconic or not for
    // SetInitialState, with the keyboard or not for MapAgain. These words are what the expected
    // lists below are written in, so changing one means changing the rows.
    switch (request.kind) {
    case Kind::SetInTaskbar:
        return request.flag ? QStringLiteral("in taskbar") : QStringLiteral("out of taskbar");
    case Kind::SetInitialState:
        return request.flag ? QStringLiteral("initial iconic") : QStringLiteral("initial normal");
    case Kind::SetState:
        return QStringLiteral("state ") + statesText(request.states);
    case Kind::PlaceNormal:
        return QStringLiteral("place %1,%2").arg(request.placement.x()).arg(request.placement.y());
    case Kind::WatchMapping:
        return QStringLiteral("watch mapping");
    case Kind::WatchAllowedActions:
        return QStringLiteral("watch actions");
    case Kind::WatchFrameExtents:
        return QStringLiteral("watch frame");
    case Kind::Map:
        return QStringLiteral("map");
    case Kind::Withdraw:
        return QStringLiteral("withdraw");
    case Kind::MapAgain:
        // The two additions are independent: flag and raise together give "map again active
        // raised", neither gives plain "map again".
        return QStringLiteral("map again") + (request.flag ? QStringLiteral(" active") : QString())
               + (request.raise ? QStringLiteral(" raised") : QString());
    case Kind::CheckActions:
        return QStringLiteral("check actions");
    case Kind::CheckEntry:
        return QStringLiteral("check entry");
    case Kind::ResizeForFrame:
        return QStringLiteral("resize %1,%2,%3,%4")
            .arg(request.frame.left())
            .arg(request.frame.top())
            .arg(request.frame.right())
            .arg(request.frame.bottom());
    case Kind::StartTimer:
        return QStringLiteral("start ") + timerText(request.timer);
    case Kind::StopTimer:
        return QStringLiteral("stop ") + timerText(request.timer);
    }
    return {};
}

// Plays the steps to the policy and carries its requests out as Form does, at once where Form does (the
// showing, the hiding, Qt's own state change, the manager's answers), the waits on the replay's clock.
// Each request is said with the millisecond it was made at.
class Replay
{
public:
    // Sized before the manager's frame was known (a late answer).
    Replay() { policy_.sized({}, applied); }

    QStringList play(const Steps &steps)
    {
        // An expired wait is handled like a step: what timerExpired() returns is carried out and
        // recorded at that moment. Waits still pending after the last step run out too, so a row
        // may expect requests later than its last step.
        clock_.play(
            steps, [this](const Step &step) { apply(step); },
            [this](Timer timer) { carryOut(policy_.timerExpired(time(), timer)); });
        return said_;
    }

private:
    Policy::Time time() const { return clock_.time(); }

    void apply(const Step &step)
    {
        switch (step.kind) {
        case Step::Identify:
            policy_.managerIdentified(step.manager);
            break;
        case Step::Show:
            // A show of a visible form is no event for the policy. During a relisting the form is
            // already hidden here, so a caller's show does get through, as in the row that asks
            // for one at 1005.
            if (!visible_)
                carryOut(policy_.showRequested(time()));
            break;
        case Step::Hide:
            // Hiding a visible form reports its last states and geometry through hidden(). If it
            // is already withdrawn there is nothing to hide, and the policy only learns that the
            // caller wants it to stay away.
            if (visible_)
                hideNow();
            else
                policy_.hideRequested();
            break;
        case Step::State:
            setState(step.states);
            break;
        case Step::Activate:
            policy_.activated();
            break;
        case Step::Deactivate:
            policy_.deactivated();
            break;
        case Step::Mapped:
            carryOut(policy_.mapped(time()));
            break;
        case Step::Frame:
            carryOut(policy_.frameKnown(time(), step.frame, step.size));
            break;
        case Step::Actions:
            carryOut(policy_.actionsChanged(time()));
            break;
        case Step::Withdrawn:
            carryOut(policy_.withdrawn(time()));
            break;
        case Step::FewerActions:
            fewerActions_ = step.flag;
            break;
        case Step::FollowsSkip:
            followsSkip_ = step.flag;
            break;
        case Step::Placed:
            // The first rectangle is the form without its frame, the second with it. The frame
            // adds 37 pixels at the top only: 142 + 37 = 179, and the height grows from 339 to
            // 376.
            policy_.geometryChanged(step.states, QRect(QPoint(194, 179), applied),
                                    QRect(QPoint(194, 142), applied + QSize(0, 37)));
            break;
        }
    }

    void setState(Qt::WindowStates states)
    {
        // Stored before the policy is told, because its answer may contain a Withdraw, and
        // hideNow() then reads states_. Minimised at 1000, the form is thus hidden as minimised.
        states_ = states;
        carryOut(policy_.stateChanged(time(), states));
    }

    void hideNow()
    {
        // A maximised form reports the geometry it has on the screen, not its normal place. The
        // same 37 pixels separate the two rectangles: 24 + 37 = 61 and 939 + 37 = 976.
        if (states_ & Qt::WindowMaximized)
            policy_.hidden(states_, QRect(0, 61, 1280, 939), QRect(0, 24, 1280, 976));
        else
            policy_.hidden(states_, QRect(QPoint(194, 179), applied), QRect(QPoint(194, 142), applied + QSize(0, 37)));
        visible_ = false;
    }

    void carryOut(const Policy::Requests &requests)
    {
        // Works depth first: when a request makes the policy answer with more requests, those are
        // recorded and carried out before the rest of this list. That is why "map again" is
        // followed directly by the requests of a whole new showing.
        for (const Request &request : requests) {
            said_ << QString::number(clock_.now()) + QLatin1Char(' ') + text(request);
            switch (request.kind) {
            case Kind::SetInTaskbar:
                // A hidden form's flag takes effect as it is mapped, so it always counts; for a
                // mapped one it depends on the manager. With followsSkip_ false, "out of taskbar"
                // at 3000 leaves listed_ true, the check at 3500 finds the entry still there, and
                // the policy withdraws the form. Asked again at 3510, while it is hidden, the flag
                // is taken.
                if (!visible_ || followsSkip_)
                    listed_ = request.flag;
                break;
            case Kind::SetState:
                setState(request.states);
                break;
            case Kind::Map:
                // visible_ is set before shown() is called, and from here on a SetInTaskbar is
                // subject to followsSkip_.
                visible_ = true;
                policy_.shown(time());
                break;
            case Kind::Withdraw:
                // Only the form's side of the withdrawal happens here. That the manager has let go
                // is a step of its own, or the ManagerLetsGo wait runs out instead.
                hideNow();
                break;
            case Kind::MapAgain:
                // Goes to the policy directly and not through a Show step, so the new showing gets
                // its hints, watches and Map in the same millisecond.
                carryOut(policy_.showRequested(time()));
                break;
            case Kind::CheckActions:
                // Answered at once from the fact set by the row. In the row with fewer actions
                // this turns "check actions" at 280 into "in taskbar" in the same millisecond.
                carryOut(policy_.actionsFewer(time(), fewerActions_));
                break;
            case Kind::CheckEntry:
                // Both facts are passed. In that same row the form is listed as asked at 780, yet
                // the actions are still fewer, and the policy maps it anew.
                carryOut(policy_.entryChecked(time(), listed_, fewerActions_));
                break;
            case Kind::ResizeForFrame:
                // The frame is new but the size reported stays the same, so a later frame from
                // another manager still finds the size untouched by the user.
                policy_.sized(request.frame, applied);
                break;
            case Kind::StartTimer:
                // Starting a running timer replaces its wait. ActionsSettle is started at 10 and
                // again at 30 and runs out once, at 280, which is 250 ms after the second start.
                clock_.start(request.timer, request.duration);
                break;
            case Kind::StopTimer:
                clock_.stop(request.timer);
                break;
            // The remaining kinds, the watches, the initial state and the normal place, are only
            // recorded. What a watch would bring in comes from the row's own steps.
            default:
                break;
            }
        }
    }

    Policy policy_{false};
    bool visible_ = false;
    Qt::WindowStates states_;
    // Whether the taskbar shows an entry for the form, as far as the requests have taken effect.
    // Only carryOut() changes it; steps cannot.
    bool listed_ = false;
    bool fewerActions_ = false;
    // True unless a row says otherwise, so only rows about managers that ignore the flag need the
    // fact.
    bool followsSkip_ = true;
    ReplayClock<Timer> clock_;
    QStringList said_;
};

// Splits at a semicolon and one blank, so a literal continued on the next line must keep both at
// its end. Separate lists are joined with + after splitting and need no separator between them.
QStringList said(const char *requests)
{
    return QString::fromLatin1(requests).split(QStringLiteral("; "));
}

// Only appends and does not sort, so the second part has to carry on from where the first ends.
// The + binds tighter than <<, which lets a row join its steps without brackets.
Steps operator+(Steps first, const Steps &then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

} // namespace

// Lets a test data column hold Steps. The macro specialises a Qt template and so has to stand
// outside every namespace.
Q_DECLARE_METATYPE(Steps)

class FormWindowPolicyTest : public QObject
{
    Q_OBJECT

private slots:
    // Form2 (no taskbar entry of its own by its settings) on each manager, as recorded there.
    void replay_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("requests");

        // Sized before any frame was known, then the frame published for the mapped window.
        const auto shownUnder = [](Policy::Manager manager, QMargins published) {
            // The frame arrives at 20 with the size still as applied, which is the condition for
            // the resize that these rows expect.
            return Steps{identify(manager), at(0, show), at(5, activate), at(20, frame(published, applied))};
        };
        // The minimise at 2000 and the restore at 4000 add nothing to the expected list: the entry
        // asked for before the first mapping serves both.
        QTest::newRow("xfwm4 known by name: its own entry before the first mapping")
            << shownUnder(xfwm4, {5, 29, 5, 5})
                   + Steps{at(2000, deactivate), at(2000, state(minimised)), at(4000, activate),
                           at(4000, state(normal))}
            << said("0 initial normal; 0 in taskbar; 0 watch frame; 0 map; 20 resize 5,29,5,5");
        // Maximising at 2000 brings no request either, unlike under the managers further down,
        // where the skip flag is set again.
        QTest::newRow("metacity known by name")
            << shownUnder(metacity, {5, 42, 5, 5}) + Steps{at(2000, state(maximised))}
            << said("0 initial normal; 0 in taskbar; 0 watch frame; 0 map; 20 resize 5,42,5,5");
        QTest::newRow("mutter known by name") << shownUnder(mutter, {0, 37, 0, 0})
                                              << said("0 initial normal; 0 in taskbar; 0 watch frame; 0 map; "
                                                      "20 resize 0,37,0,0");

        // xfwm4 under a name not known: the actions, published in steps, are compared once quiet; it works
        // them out only as it maps a window, so it is mapped anew, without the keyboard the user took back.
        QTest::newRow("an unknown manager that offers fewer actions")
            << Steps{identify(xfwm4Unnamed), at(0, show),
                     at(5, activate),        at(10, fact(Step::FewerActions, true)),
                     at(10, actions),        at(30, actions),
                     at(400, deactivate),    at(800, withdrawn)}
            << said("0 initial normal; 0 out of taskbar; 0 watch actions; 0 watch frame; 0 map; "
                    "10 start ActionsSettle; 30 start ActionsSettle; 280 check actions; 280 in taskbar; "
                    "280 start SkipFlagFollowed; 780 check entry; 780 withdraw; 780 start ManagerLetsGo; "
                    "800 stop ManagerLetsGo; 800 map again; 800 initial normal; 800 in taskbar; "
                    "800 watch frame; 800 map");

        // The panel reads the skip flag of an iconified window only as the list of windows changes: withdrawn
        // and mapped again once per minimise; the user's activation lists it again on the next.
        const Steps minimisedUnder
            = {at(0, show), at(5, activate), at(1000, deactivate), at(1000, state(minimised)), at(1020, withdrawn)};
        // One full relisting: the flag is set while the form is mapped, the form is withdrawn, and
        // once the manager lets go at 1020 it is mapped again as iconic, so that it does not pop
        // up in front of the user.
        const char *relisted = "0 initial normal; 0 out of taskbar; 0 watch actions; 0 watch frame; 0 map; "
                               "1000 in taskbar; 1000 start Relist; 1000 withdraw; 1000 start ManagerLetsGo; "
                               "1020 stop ManagerLetsGo; 1020 map again; 1020 initial iconic; 1020 in taskbar; "
                               "1020 watch actions; 1020 watch frame; 1020 map";
        // The minimised state reported at 1030 sets the flag again but causes no second
        // withdrawal. After the activation at 3000 the check at 3500 finds no entry and asks
        // nothing, and the minimise at 4000 may withdraw the form once more.
        QTest::newRow("tint2: listed anew once per minimise, again after the activation")
            << Steps{identify(openbox)} + minimisedUnder + Steps{at(1030, state(minimised)), at(3000, activate),
                                                                 at(3000, state(normal)),    at(4000, deactivate),
                                                                 at(4000, state(minimised)), at(4030, withdrawn)}
            << said(relisted)
                   + said("1030 in taskbar; 1030 start Relist; 3000 out of taskbar; "
                          "3000 start SkipFlagFollowed; 3500 check entry; 4000 in taskbar; "
                          "4000 start Relist; 4000 withdraw; 4000 start ManagerLetsGo; "
                          "4030 stop ManagerLetsGo; 4030 map again; 4030 initial iconic; "
                          "4030 in taskbar; 4030 watch actions; 4030 watch frame; 4030 map");
        // The normal state at 1021 only starts a wait, where a restore by the user would ask "out
        // of taskbar" at once. The minimised state follows 1 ms later, so the form keeps its
        // entry.
        QTest::newRow("Window Maker's normal for 1 ms as it maps the window iconified")
            << Steps{identify(wmaker)} + minimisedUnder + Steps{at(1021, state(normal)), at(1022, state(minimised))}
            << said(relisted) + said("1021 start ManagerStateSettles; 1022 in taskbar; 1022 start Relist");
        QTest::newRow("fluxbox hands the withdrawn window back to the root, still marked iconic")
            << Steps{identify(fluxbox)} + minimisedUnder << said(relisted);

        // A restore's skip flag not followed for the mapped window: mapped anew with the hint.
        const char *restoredUnfollowed
            = "3000 out of taskbar; 3000 start SkipFlagFollowed; 3500 check entry; 3500 withdraw; "
              "3500 start ManagerLetsGo; 3510 stop ManagerLetsGo; 3510 map again active; 3510 initial normal; "
              "3510 out of taskbar; 3510 watch actions; 3510 watch frame; 3510 map";
        // Activated at 3000 and not left since, the form is mapped again as active. The manager's
        // minimise at 3600 is therefore answered with "state normal" and not with a relisting, and
        // the check at 4100 finds no entry, which ends the chain.
        QTest::newRow("fvwm: mapped anew, then iconified by the manager: put back")
            << Steps{identify(fvwm), at(0, fact(Step::FollowsSkip, false))} + minimisedUnder
                   + Steps{at(3000, activate), at(3000, state(normal)), at(3510, withdrawn), at(3600, state(minimised))}
            << said(relisted) + said(restoredUnfollowed)
                   + said("3600 state normal; 3600 out of taskbar; 3600 start SkipFlagFollowed; 4100 check entry");
        // Differs from the marco row below in its deactivation at 3200: the form comes back
        // without "active", so it does not take the keyboard from Form1.
        QTest::newRow("blackbox: restored, the flag not followed; the user is on Form1 meanwhile")
            << Steps{identify(blackbox), at(0, fact(Step::FollowsSkip, false))} + minimisedUnder
                   + Steps{at(3000, activate), at(3000, state(normal)), at(3200, deactivate), at(3510, withdrawn)}
            << said(relisted)
                   + said("3000 out of taskbar; 3000 start SkipFlagFollowed; 3500 check entry; "
                          "3500 withdraw; 3500 start ManagerLetsGo; 3510 stop ManagerLetsGo; "
                          "3510 map again; 3510 initial normal; 3510 out of taskbar; "
                          "3510 watch actions; 3510 watch frame; 3510 map");
        QTest::newRow("marco: restored, the flag not followed")
            << Steps{identify(marco), at(0, fact(Step::FollowsSkip, false))} + minimisedUnder
                   + Steps{at(3000, activate), at(3000, state(normal)), at(3510, withdrawn)}
            << said(relisted) + said(restoredUnfollowed);

        // The hints for the first mapping are still set, but minimising and restoring ask for
        // nothing.
        QTest::newRow("ctwm supports no skip flag: nothing asked")
            << Steps{identify(ctwm), at(0, show), at(5, activate), at(1000, state(minimised)), at(3000, state(normal))}
            << said("0 initial normal; 0 out of taskbar; 0 watch actions; 0 watch frame; 0 map");

        // A caller's show or hide while the manager still holds the withdrawn window.
        const Steps relisting = {identify(openbox), at(0, show), at(1000, state(minimised))};
        const char *withdrawing = "0 initial normal; 0 out of taskbar; 0 watch actions; 0 watch frame; 0 map; "
                                  "1000 in taskbar; 1000 start Relist; 1000 withdraw; 1000 start ManagerLetsGo";
        // Nothing is said at 1005: the show is remembered and takes effect at 1020, where it adds
        // "active raised".
        QTest::newRow("a show asked during a relisting: mapped as shown once the manager lets go")
            << relisting + Steps{at(1005, show), at(1020, withdrawn)}
            << said(withdrawing)
                   + said("1020 stop ManagerLetsGo; 1020 map again active raised; "
                          "1020 initial iconic; 1020 in taskbar; 1020 watch actions; "
                          "1020 watch frame; 1020 map");
        // The wait is stopped as usual, but no "map again" follows, because the hide at 1005
        // cancelled it.
        QTest::newRow("a hide asked during a relisting: not mapped again")
            << relisting + Steps{at(1005, hide), at(1020, withdrawn)}
            << said(withdrawing) + said("1020 stop ManagerLetsGo");
        // No Withdrawn step comes, so the wait started at 1000 runs out at 2000, and the policy
        // goes on as if the manager had let go.
        QTest::newRow("a manager that never lets go: mapped again after a while")
            << relisting
            << said(withdrawing)
                   + said("2000 stop ManagerLetsGo; 2000 map again; 2000 initial iconic; 2000 in taskbar; "
                          "2000 watch actions; 2000 watch frame; 2000 map");

        // The frame, adopted once for each manager while the size is still the one worked out.
        QTest::newRow("blackbox's drawn frame, read each mapping: the size corrected once")
            << Steps{identify(blackbox), at(0, show), at(20, frame({1, 23, 1, 10}, applied)),
                     at(30, frame({1, 23, 1, 10}, applied))}
            << said("0 initial normal; 0 out of taskbar; 0 watch actions; 0 watch frame; 0 map; "
                    "20 resize 1,23,1,10");
        // Each manager's frame is adopted once. The change of manager at 5000 asks nothing by
        // itself, but it lets the frame at 5100 lead to a second resize.
        QTest::newRow("openbox replaced by xfwm4: the new frame adopted")
            << Steps{identify(openbox), at(0, show), at(20, frame({1, 20, 1, 5}, applied)), at(5000, identify(xfwm4)),
                     at(5100, frame({5, 29, 5, 5}, applied))}
            << said("0 initial normal; 0 out of taskbar; 0 watch actions; 0 watch frame; 0 map; "
                    "20 resize 1,20,1,5; 5100 resize 5,29,5,5");
        // The narrower frame at 900 comes with the applied size and a state that is still normal.
        // It is left alone because this manager's frame was already adopted at 20.
        QTest::newRow("fluxbox drops its border on the way to maximised, before the state says so: kept")
            << Steps{identify(fluxbox), at(0, show), at(20, frame({1, 20, 1, 4}, applied)),
                     at(900, frame({0, 20, 0, 0}, applied)), at(901, state(maximised))}
            << said("0 initial normal; 0 out of taskbar; 0 watch actions; 0 watch frame; 0 map; "
                    "20 resize 1,20,1,4; 901 out of taskbar; 901 start SkipFlagFollowed; 1401 check entry");
        // The reported size is 554 by 339 and not 544 by 339, so the frame leads to no resize.
        QTest::newRow("sized by the user before the frame is known: kept")
            << Steps{identify(openbox), at(0, show), at(20, frame({1, 20, 1, 5}, applied + QSize(10, 0)))}
            << said("0 initial normal; 0 out of taskbar; 0 watch actions; 0 watch frame; 0 map");
        // Here the size still matches, and the maximised state set at 10 is what prevents the
        // resize.
        QTest::newRow("maximised before the frame is known: kept")
            << Steps{identify(openbox), at(0, show), at(10, state(maximised)), at(20, frame({1, 20, 1, 5}, applied))}
            << said("0 initial normal; 0 out of taskbar; 0 watch actions; 0 watch frame; 0 map; "
                    "10 out of taskbar; 10 start SkipFlagFollowed; 510 check entry");

        // Closed maximised: mapped at its normal place, maximised once mapped.
        QTest::newRow("shown again after closed maximised")
            << Steps{identify(openbox),
                     at(0, show),
                     at(20, frame({1, 20, 1, 5}, applied)),
                     at(100, {.kind = Step::Placed, .states = normal}),
                     at(900, state(maximised)),
                     at(2000, hide),
                     at(3000, show),
                     at(3050, mapped)}
            << said("0 initial normal; 0 out of taskbar; 0 watch actions; 0 watch frame; 0 map; "
                    "20 resize 1,20,1,5; 900 out of taskbar; 900 start SkipFlagFollowed; 1400 check entry; "
                    "3000 state normal; 3000 place 194,142; 3000 watch mapping; 3000 initial normal; "
                    "3000 out of taskbar; 3000 watch actions; 3000 map; 3050 state maximised; "
                    "3050 out of taskbar; 3050 start SkipFlagFollowed; 3550 check entry");
    }

    void replay()
    {
        QFETCH(Steps, steps);
        QFETCH(QStringList, requests);

        // A new Replay for each row, so no policy state, fact or running timer carries over.
        QCOMPARE(Replay().play(steps), requests);
    }
};

// Only an application object without a GUI is created, which is enough because the policy works on
// plain values.
QTEST_GUILESS_MAIN(FormWindowPolicyTest)
#include "formwindowpolicy_test.moc"
