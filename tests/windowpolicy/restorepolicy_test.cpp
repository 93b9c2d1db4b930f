/*
 * Replays scripted window events against a RestorePolicy and compares the requests it makes, as
 * lines of text, with those expected. Each data row pairs a list of timed steps with such lines;
 * Replay feeds the steps to the policy, carries out the requests that bear on later answers, and
 * notes each one. Time is only counted, by ReplayClock, so no test waits and the milliseconds
 * compare exactly. Steps must stand in ascending order of time, as the clock is simply set to each
 * one's.
 */
#include "windowpolicy/restorepolicy.h"

#include "replayclock.h"

#include <QStringList>
#include <QTest>

#include <map>
#include <vector>

namespace {

using Policy = RestorePolicy;
using Request = Policy::Request;
using Kind = Request::Kind;
using Timer = Policy::Timer;
using std::chrono::milliseconds;

// 0 is left to mean no form: steps that aren't activations carry it, and no form is active until
// the first activation.
constexpr Policy::FormId Form1 = 1, Form2 = 2;

// What the application hears at the millisecond given, and what the X server would say then.
struct Step
{
    enum Kind {
        Activated, // form: Qt says it is active (the fact follows)
        Minimised, // Form1 minimised, with Form2 shown
        Restored,  // Form1 back
        Mapped,    // the forms restored are mapped: the last restore's batch
        OffScreen, // fact: Form1 iconic, as the X server has it
    } kind;
    int at = 0;
    Policy::FormId form = 0;
};

using Steps = std::vector<Step>;

Step activated(int at, Policy::FormId form)
{
    return {Step::Activated, at, form};
}

Step step(int at, Step::Kind kind)
{
    return {kind, at, 0};
}

// Any id but Form1 reads as Form2, 0 included.
QString formText(Policy::FormId form)
{
    return form == Form1 ? QStringLiteral("Form1") : QStringLiteral("Form2");
}

QString text(const Request &request)
{
    // Worked out for each request but said for the two timer kinds alone. The duration isn't said;
    // it shows in when the expiry's requests come, as a start at 1000 and a check at 1300.
    const QString timer = request.timer == Timer::ActivationStands ? QStringLiteral("ActivationStands")
                                                                   : QStringLiteral("RestoreSettles");
    switch (request.kind) {
    case Kind::Hide:
        return QStringLiteral("hide ") + formText(request.form);
    case Kind::MapRestored:
        return QStringLiteral("map ") + formText(request.form);
    case Kind::Activate:
        return QStringLiteral("activate ") + formText(request.form);
    case Kind::ActivateIfShown:
        return QStringLiteral("activate ") + formText(request.form) + QStringLiteral(" if shown");
    case Kind::CheckActivation:
        return QStringLiteral("check ") + formText(request.form);
    case Kind::StartTimer:
        return QStringLiteral("start ") + timer;
    case Kind::StopTimer:
        return QStringLiteral("stop ") + timer;
    }
    return {};
}

// Plays the steps as FormsApplication hears them, its waits on the replay's clock; each request said with
// the millisecond it was made at.
class Replay
{
public:
    // What is said and known builds up in the members, so each sequence needs a Replay of its own.
    // A timer due at the very millisecond of a step expires before it.
    QStringList play(const Steps &steps)
    {
        clock_.play(
            steps, [this](const Step &step) { apply(step); },
            [this](Timer timer) { carryOut(policy_.timerExpired(time(), timer)); });
        return said_;
    }

private:
    Policy::Time time() const { return clock_.time(); }

    // The facts change before the policy is told, because its answer may be a check that
    // carryOut() settles from them at once.
    void apply(const Step &step)
    {
        switch (step.kind) {
        case Step::Activated:
            active_ = step.form;
            carryOut(policy_.activated(time(), step.form));
            break;
        case Step::Minimised:
            mainOnScreen_ = false;
            carryOut(policy_.mainFormMinimised(time(), {Form1, Form2}));
            break;
        case Step::Restored:
            mainOnScreen_ = true;
            carryOut(policy_.mainFormRestored(time()));
            break;
        case Step::Mapped:
            // The number the last map request carried, handed back: in the first row the restore
            // at 3000 sets it and this step at 3010 returns it.
            carryOut(policy_.restoredMapped(time(), batch_));
            break;
        case Step::OffScreen:
            // The policy isn't told. It finds out only if it asks for a check, which then fails.
            mainOnScreen_ = false;
            break;
        }
    }

    void carryOut(const Policy::Requests &requests)
    {
        for (const Request &request : requests) {
            // Said before it is carried out, so that a check stands ahead of whatever its answer
            // brings.
            said_ << QString::number(clock_.now()) + QLatin1Char(' ') + text(request);
            switch (request.kind) {
            case Kind::MapRestored:
                batch_ = request.batch;
                break;
            case Kind::CheckActivation:
                // The answer can bring further requests, carried out here before the rest of the
                // outer list. It is yes only if the form is still the active one and Form1 is on
                // screen.
                carryOut(policy_.activationChecked(time(), request.form, active_ == request.form && mainOnScreen_));
                break;
            case Kind::StartTimer:
                // Starting a timer that runs moves its due time: RestoreSettles started at 3000
                // and again at 3010 expires once, counted from 3010.
                clock_.start(request.timer, request.duration);
                break;
            case Kind::StopTimer:
                clock_.stop(request.timer);
                break;
            // Hiding and activating change nothing here, so a row whose activation succeeds must
            // script the activated step itself.
            default:
                break;
            }
        }
    }

    Policy policy_{Form1};
    Policy::FormId active_ = 0;
    bool mainOnScreen_ = true;
    int batch_ = 0;
    ReplayClock<Timer> clock_;
    QStringList said_;
};

// Each piece of a literal but the last must end in "; ", or two requests run together as one.
QStringList said(const char *requests)
{
    return QString::fromLatin1(requests).split(QStringLiteral("; "));
}

} // namespace

Q_DECLARE_METATYPE(Steps)

class RestorePolicyTest : public QObject
{
    Q_OBJECT

private slots:
    // Form1 and Form2 shown; the program minimised and restored, as the managers named did it.
    void replay_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("requests");

        const char *minimisedOnForm1 = "1000 start ActivationStands; 1010 stop ActivationStands; "
                                       "1010 stop RestoreSettles; 1010 hide Form2";
        // Fits only rows that restore at 3000 and map at 3010.
        const char *backOnForm1 = "3000 map Form2; 3000 activate Form1; 3000 start RestoreSettles; "
                                  "3010 activate Form1; 3010 start RestoreSettles";
        QTest::newRow("jwm hands the activation to Form2 as it iconifies Form1")
            << Steps{activated(0, Form1), activated(1000, Form2), step(1010, Step::Minimised),
                     step(3000, Step::Restored), step(3010, Step::Mapped)}
            << said(minimisedOnForm1) + said(backOnForm1);
        // 250 ms after the activation, so still ahead of the check that would come at 1300; Form1
        // is the one to activate on return.
        QTest::newRow("fvwm hands it over 0.25 s before, on a loaded machine")
            << Steps{activated(0, Form1), activated(1000, Form2), step(1250, Step::Minimised),
                     step(3000, Step::Restored), step(3010, Step::Mapped)}
            << said("1000 start ActivationStands; 1250 stop ActivationStands; 1250 stop RestoreSettles; "
                    "1250 hide Form2")
                   + said(backOnForm1);
        // The check at 1300 finds Form2 active but Form1 off screen, so the answer is no and Form1
        // is activated after the restore.
        QTest::newRow("fluxbox hands it over once Form1 is iconic, minimised a moment later")
            << Steps{activated(0, Form1),         step(1000, Step::OffScreen), activated(1000, Form2),
                     step(1400, Step::Minimised), step(3000, Step::Restored),  step(3010, Step::Mapped)}
            << said("1000 start ActivationStands; 1300 check Form2; 1400 stop ActivationStands; "
                    "1400 stop RestoreSettles; 1400 hide Form2")
                   + said(backOnForm1);
        // The same check with Form1 still on screen answers yes, so Form2 is the form activated at
        // 3000.
        QTest::newRow("the user's choice of Form2 stands")
            << Steps{activated(0, Form1), activated(1000, Form2), step(2000, Step::Minimised),
                     step(3000, Step::Restored)}
            << said("1000 start ActivationStands; 1300 check Form2; "
                    "2000 stop ActivationStands; 2000 stop RestoreSettles; 2000 hide Form2; "
                    "3000 activate Form2; 3000 start RestoreSettles");
        // Form2 comes 4 ms after the settling was started afresh at 3010, so Form1 is asked for
        // again. By the check at 3314 Form1 has been active since 3015, and the answer is no.
        QTest::newRow("blackbox focuses the mapped Form2 just after the activation asked for")
            << Steps{activated(0, Form1),      step(1010, Step::Minimised), step(3000, Step::Restored),
                     step(3010, Step::Mapped), activated(3011, Form1),      activated(3014, Form2),
                     activated(3015, Form1)}
            << said("1010 stop ActivationStands; 1010 stop RestoreSettles; "
                    "1010 hide Form2; 3000 map Form2; 3000 activate Form1; 3000 start RestoreSettles; "
                    "3010 activate Form1; 3010 start RestoreSettles; 3014 stop RestoreSettles; "
                    "3014 activate Form1 if shown; 3014 start ActivationStands; 3314 check Form2");
        // Here Form2 comes 490 ms after 3010, and the row passes only if the settling is over by
        // then: no timer to stop, no call for Form1, just the usual wait and check.
        QTest::newRow("the user's click on Form2 after the restore has settled")
            << Steps{activated(0, Form1),      step(1010, Step::Minimised), step(3000, Step::Restored),
                     step(3010, Step::Mapped), activated(3011, Form1),      activated(3500, Form2)}
            << said("1010 stop ActivationStands; 1010 stop RestoreSettles; "
                    "1010 hide Form2; 3000 map Form2; 3000 activate Form1; 3000 start RestoreSettles; "
                    "3010 activate Form1; 3010 start RestoreSettles; 3500 start ActivationStands; "
                    "3800 check Form2");
    }

    void replay()
    {
        QFETCH(Steps, steps);
        QFETCH(QStringList, requests);

        // The clock runs on 5 s past the last step, so requests from late timers, as the check at
        // 3800, are compared too.
        QCOMPARE(Replay().play(steps), requests);
    }
};

QTEST_GUILESS_MAIN(RestorePolicyTest)
#include "restorepolicy_test.moc"
