/*
 * Checks that the canvas keeps its minimum size equal to the extent of its controls as these move,
 * resize, hide and show. A row names one control and one change; the test applies it to a fresh,
 * shown canvas and compares the result with the worked size and with controlsExtent().
 */
#include "forms/clientcanvas.h"

#include <QTest>

// Three controls on a shown canvas: A at (0, 0) 10x10, B at (20, 5) 10x10, which holds the width, and C at
// (5, 30) 10x10, which holds the height. The canvas's minimum size is their extent after each change.
class ClientCanvasTest : public QObject
{
    Q_OBJECT

private slots:
    void extent_data()
    {
        QTest::addColumn<int>("control"); // 0 A, 1 B, 2 C
        QTest::addColumn<QString>("change");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QSize>("expected");
        // B's right edge falls from 30 to 12, so C's, at 5 + 10 = 15, now sets the width; the
        // height stays C's 40.
        QTest::newRow("the widest moved in") << 1 << "geometry" << QRect(2, 5, 10, 10) << QSize(15, 40);
        QTest::newRow("the widest made narrower") << 1 << "geometry" << QRect(20, 5, 2, 10) << QSize(22, 40);
        QTest::newRow("the tallest moved up") << 2 << "geometry" << QRect(5, 0, 10, 10) << QSize(30, 15);
        // A passes both holders at once: 50 + 10 = 60 wide, 60 + 10 = 70 high.
        QTest::newRow("another moved out") << 0 << "geometry" << QRect(50, 60, 10, 10) << QSize(60, 70);
        QTest::newRow("another made larger") << 0 << "geometry" << QRect(0, 0, 40, 10) << QSize(40, 40);
        QTest::newRow("another moved within") << 0 << "geometry" << QRect(3, 3, 10, 10) << QSize(30, 40);
        // A hidden control does not count, so the width falls back to C's 15.
        QTest::newRow("the widest hidden") << 1 << "hide" << QRect() << QSize(15, 40);
        // The move happens while B is hidden, so showing it must take in the new place: 70 + 10 =
        // 80.
        QTest::newRow("the widest hidden, moved out, shown")
            << 1 << "hide, move, show" << QRect(70, 5, 10, 10) << QSize(80, 40);
    }

    void extent()
    {
        QFETCH(int, control);
        QFETCH(QString, change);
        QFETCH(QRect, bounds);
        QFETCH(QSize, expected);
        ClientCanvas canvas;
        QWidget *controls[3] = {new QWidget(&canvas), new QWidget(&canvas), new QWidget(&canvas)};
        controls[0]->setGeometry(0, 0, 10, 10);
        controls[1]->setGeometry(20, 5, 10, 10);
        controls[2]->setGeometry(5, 30, 10, 10);
        canvas.show();
        QCOMPARE(canvas.minimumSize(), QSize(30, 40));
        QWidget *changed = controls[control];
        if (change == "geometry") {
            changed->setGeometry(bounds);
        } else if (change == "hide") {
            changed->hide();
        } else {
            changed->hide();
            changed->setGeometry(bounds);
            changed->show();
        }
        // No event loop runs between the change and this line, so the canvas must have updated its
        // minimum within the call itself.
        QCOMPARE(canvas.minimumSize(), expected);
        QCOMPARE(canvas.minimumSize(), canvas.controlsExtent());
    }
};

QTEST_MAIN(ClientCanvasTest)
#include "clientcanvas_test.moc"
