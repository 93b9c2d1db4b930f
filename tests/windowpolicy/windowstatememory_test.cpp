/*
 * Feeds a WindowStateMemory the geometries a form hears while its window is maximised and hidden,
 * then checks which normal placement it has kept. Each row lists the steps in order, without
 * times, and the geometry and frame corner expected. The hard part is that managers reach the
 * maximised size by stages still reported as normal, and may move the window again after it is
 * hidden; neither may replace the place the user left it at.
 */
#include "windowpolicy/windowstatememory.h"

#include <QTest>

#include <vector>

namespace {

// What the form hears, in order: a move, resize or change of state (geometry and frame), its hiding, its
// showing again.
struct Step
{
    enum Kind { Noted, Hidden, Shown } kind;
    // As reported at that moment, so a window already on its way to maximised can still have no
    // state.
    Qt::WindowStates state;
    QRect geometry;
    // The geometry with its decorations: 544x339 at y 179 in a frame 376 high at y 142 has 37
    // pixels above it.
    QRect frame;
};

using Steps = std::vector<Step>;

// Makes the half-way stages too, since they carry no state of their own.
Step normal(QRect geometry, QRect frame)
{
    return {Step::Noted, Qt::WindowNoState, geometry, frame};
}

Step maximised(QRect geometry, QRect frame)
{
    return {Step::Noted, Qt::WindowMaximized, geometry, frame};
}

// Each row needs one of these, as the test expects the state when hidden to be maximised.
Step hiddenMaximised(QRect geometry, QRect frame)
{
    return {Step::Hidden, Qt::WindowMaximized, geometry, frame};
}

// Only the kind is read; the state and rectangles are fillers.
const Step shown{Step::Shown, Qt::WindowNoState, {}, {}};

} // namespace

Q_DECLARE_METATYPE(Steps)

class WindowStateMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    // Sequences measured on the managers named, with the frames they published.
    void normalPlacement_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QRect>("geometry"); // invalid: nothing known
        // Only the corner is compared, not the frame's size. It goes unread where nothing is
        // known.
        QTest::addColumn<QPoint>("frameCorner");

        const QRect inside(194, 179, 544, 339), frame(194, 142, 544, 376);
        const QRect metacityMaximised(0, 61, 1280, 939), metacityMaximisedFrame(0, 24, 1280, 976);
        // The last two places come after the hiding and before any showing, so neither may be
        // learnt, normal though they look.
        QTest::newRow("metacity with its desktop's settings lets go at a place of its own")
            << Steps{normal(inside, frame), maximised(metacityMaximised, metacityMaximisedFrame),
                     hiddenMaximised(metacityMaximised, metacityMaximisedFrame),
                     normal({0, 61, 544, 339}, {0, 24, 544, 376}), normal({26, 47, 544, 339}, {26, 10, 544, 376})}
            << inside << frame.topLeft();
        // Showing ends that: the place at 300,237 counts, and must replace the first one.
        QTest::newRow("learnt again once shown")
            << Steps{normal(inside, frame), hiddenMaximised(metacityMaximised, metacityMaximisedFrame), shown,
                     normal({300, 237, 544, 339}, {300, 200, 544, 376}),
                     hiddenMaximised(metacityMaximised, metacityMaximisedFrame)}
            << QRect(300, 237, 544, 339) << QPoint(300, 200);

        const QRect wmakerInside(195, 164, 542, 344), wmakerFrame(194, 142, 544, 375);
        // The second step has the old width, 542, but already the maximised top and height, 22 and
        // 963, so it is a stage and not a place.
        QTest::newRow("Window Maker gives the height first")
            << Steps{normal(wmakerInside, wmakerFrame), normal({195, 22, 542, 963}, {194, 0, 544, 994}),
                     maximised({1, 22, 1278, 963}, {0, 0, 1280, 994}),
                     hiddenMaximised({1, 22, 1278, 963}, {0, 0, 1280, 994})}
            << wmakerInside << wmakerFrame.topLeft();

        const QRect fluxboxInside(195, 162, 542, 351), fluxboxFrame(194, 142, 544, 375);
        // The stages' inner height, 970, isn't the final 972, while their frames are already 994
        // high like the maximised one. The left edge even passes through -1.
        QTest::newRow("fluxbox gives the height, then the place")
            << Steps{normal(fluxboxInside, fluxboxFrame),
                     normal({195, 162, 542, 970}, {194, 142, 544, 994}),
                     normal({1, 162, 542, 970}, {0, 142, 544, 994}),
                     normal({0, 161, 1278, 970}, {-1, 141, 1280, 994}),
                     maximised({0, 19, 1280, 972}, {0, 0, 1280, 994}),
                     hiddenMaximised({0, 19, 1280, 972}, {0, 0, 1280, 994})}
            << fluxboxInside << fluxboxFrame.topLeft();
        // Mapped, framed, then four steps: more than the last few places a form keeps, had it kept four.
        const auto fluxboxFourSteps = [&](Step height, Step top, Step width) {
            // The last normal step has the full maximised geometry before the state follows, so
            // size must tell what the state doesn't yet.
            const QRect maximisedInside(0, 19, 1280, 972), maximisedFrame(0, 0, 1280, 994);
            return Steps{normal({194, 142, 544, 375}, {194, 142, 544, 375}),
                         normal({195, 162, 544, 375}, {194, 142, 546, 399}),
                         normal(fluxboxInside, fluxboxFrame),
                         height,
                         top,
                         width,
                         normal(maximisedInside, maximisedFrame),
                         maximised(maximisedInside, maximisedFrame),
                         hiddenMaximised(maximisedInside, maximisedFrame)};
        };
        QTest::newRow("fluxbox gives the height, the top, the width and the left") << fluxboxFourSteps(
            normal({195, 162, 542, 970}, {194, 142, 544, 994}), normal({195, 20, 542, 970}, {194, 0, 544, 994}),
            normal({195, 20, 1280, 972}, {195, 1, 1280, 994})) << fluxboxInside << fluxboxFrame.topLeft();
        // Without the border the frame starts at 195 instead of 194 and is 992 high, 2 short of
        // the maximised 994, though the window itself hasn't moved. An exact match of frames would
        // take this stage for a place.
        QTest::newRow("fluxbox drops its border on the way, and Qt's frame with it") << fluxboxFourSteps(
            normal({195, 162, 542, 970}, {195, 143, 542, 992}), normal({194, 19, 542, 970}, {194, 0, 542, 992}),
            normal({194, 19, 1280, 972}, {194, 0, 1280, 994})) << fluxboxInside << fluxboxFrame.topLeft();

        // The size is still the normal one, but the frame's corner, 0,24, is the maximised one's;
        // no maximised step comes before the hiding to help.
        QTest::newRow("moved to the maximised place, then sized")
            << Steps{normal(inside, frame), normal({0, 61, 544, 339}, {0, 24, 544, 376}),
                     hiddenMaximised(metacityMaximised, metacityMaximisedFrame)}
            << inside << frame.topLeft();
        // The counterpart: a frame at 400,300 shares no edge position or size with the maximised
        // one, so it must be kept.
        QTest::newRow("the user's last place")
            << Steps{normal(inside, frame), normal({400, 337, 544, 339}, {400, 300, 544, 376}),
                     maximised(metacityMaximised, metacityMaximisedFrame),
                     hiddenMaximised(metacityMaximised, metacityMaximisedFrame)}
            << QRect(400, 337, 544, 339) << QPoint(400, 300);
        // The normal step follows the hiding, so it can't fill the gap and no placement is
        // expected.
        QTest::newRow("never normal") << Steps{maximised(metacityMaximised, metacityMaximisedFrame),
                                               hiddenMaximised(metacityMaximised, metacityMaximisedFrame),
                                               normal({26, 47, 544, 339}, {26, 10, 544, 376})}
                                      << QRect() << QPoint();
    }

    void normalPlacement()
    {
        QFETCH(Steps, steps);
        QFETCH(QRect, geometry);
        QFETCH(QPoint, frameCorner);

        WindowStateMemory memory;
        for (const Step &step : steps) {
            if (step.kind == Step::Noted)
                memory.noteGeometry(step.state, step.geometry, step.frame);
            else if (step.kind == Step::Hidden)
                memory.noteHidden(step.state, step.geometry, step.frame);
            else
                memory.noteShown();
        }
        // Asked after all the steps, so normal geometries heard while hidden must not have changed
        // it. QCOMPARE wants one type on both sides, hence the explicit flags.
        QCOMPARE(memory.stateWhenHidden(), Qt::WindowStates(Qt::WindowMaximized));
        const auto placement = memory.normalPlacement(true);
        // Compared first, so that a missing placement fails here and the block below reads only
        // one that exists.
        QCOMPARE(placement.has_value(), geometry.isValid());
        if (placement) {
            QCOMPARE(placement->geometry, geometry);
            QCOMPARE(placement->frame.topLeft(), frameCorner);
        }
    }
};

// Rectangles, points and state flags need no display, so a core application is enough.
QTEST_GUILESS_MAIN(WindowStateMemoryTest)
#include "windowstatememory_test.moc"
