/*
 * Drives the two real windows with simulated mouse clicks and checks what Form2 shows for a button
 * pressed in Form1. Both forms live in globals that are rebuilt around every test, so each test
 * and each data row starts from the placeholders. Where a whole element is compared, click() is
 * followed by verifyShows(), which takes the expected lines from ElementTable; a few literal texts
 * check the table itself. PaintRecorder joins in where the question is what was painted on the
 * way, not what stands there at the end.
 */
#include "catalogue/elementtable.h"
#include "forms/captionlabel.h"
#include "forms/formbutton.h"
#include "tests/support/texts.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Records the text every slot shows whenever it is painted, and counts resizes.
class PaintRecorder : public QObject
{
public:
    // The filter goes on each label and not on the form, because paint and resize events are
    // delivered to the widget they concern. A recorder may be a local of a test: Qt drops an event
    // filter when its object is destroyed.
    explicit PaintRecorder(TForm2 *form)
    {
        for (int slot = 1; slot <= TForm2::SlotCount; ++slot)
            form->label(slot)->installEventFilter(this);
    }
    QStringList painted;
    int resizes = 0;

protected:
    // Runs before the label handles the event, so the caption noted is the one about to be drawn.
    // Only CaptionLabel objects get this filter, which makes the static_cast valid. Returning
    // false passes the event on; true would keep the label from painting.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted << static_cast<CaptionLabel *>(watched)->caption();
        resizes += event->type() == QEvent::Resize;
        return false;
    }
};

} // namespace

class SelectionTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and data row, and cleanup() afterwards even if
    // a check failed. Form2 is created but not shown, since showing it is the first click's work.
    void init()
    {
        Form1 = new TForm1;
        Form2 = new TForm2;
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    void cleanup()
    {
        delete Form2;
        delete Form1;
        Form1 = nullptr;
        Form2 = nullptr;
    }

    void placeholdersBeforeTheFirstClick();
    void firstClickShowsHydrogen();
    void everyButtonSelectsItsElement();
    void nextClickReplacesAllLines();
    void lineTenKeepsItsBlanks_data();
    void lineTenKeepsItsBlanks();
    void sameButtonTwiceTouchesNoSlot();
    void clickAfterCloseShowsAgain();
    void noPlaceholderOrStaleLineIsPainted();
    void slotsFitAndNeverOverlap();
    void smallWindowScrollsItsSlots();
    void userBoundsSurviveClicks();
    void screenReaderReadsTheLines_data();
    void screenReaderReadsTheLines();

private:
    // QTest delivers press and release before it returns, so what the button's handler does
    // directly can be checked on the next line. Painting and the window system's answers still
    // need a wait.
    void click(int number) { QTest::mouseClick(Form1->button(number), Qt::LeftButton); }
    // Every line the catalogue holds for the element, each in its own slot, and no slot more.
    void verifyShows(int number)
    {
        // The count is compared first, so a missing slot fails before label() is asked for it. A
        // failing QCOMPARE leaves only this helper: the test is marked failed, yet its remaining
        // lines still run.
        const DetailLines &lines = ElementTable[number].Lines;
        QCOMPARE(Form2->findChildren<CaptionLabel *>().size(), std::distance(lines.begin(), lines.end()));
        int slot = 1;
        for (std::string_view line : lines)
            QCOMPARE(Form2->label(slot++)->caption(), QString::fromUtf8(line));
    }
};

void SelectionTest::placeholdersBeforeTheFirstClick()
{
    // The tops are uneven, 20 to 26 pixels apart, so they are listed and not computed. With slots
    // 13 high, even the closest pair (1 and 21) leaves 7 pixels free.
    const int tops[] = {1, 21, 45, 69, 93, 118, 142, 168, 192, 215, 237, 261, 282, 303, 326};
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form2->windowTitle(), QStringLiteral("Form2"));
    QCOMPARE(Form2->findChildren<QLabel *>().size(), 15);
    for (int slot = 1; slot <= 15; ++slot) {
        CaptionLabel *label = Form2->label(slot);
        QCOMPARE(label->objectName(), QStringLiteral("Label%1").arg(slot));
        // Slots 1 to 12 all start as "Label1" whatever their object name; slot 13 starts as
        // "Label13", and so on.
        QCOMPARE(label->caption(), slot <= 12 ? QStringLiteral("Label1") : QStringLiteral("Label%1").arg(slot));
        QCOMPARE(label->pos(), QPoint(0, tops[slot - 1]));
        QCOMPARE(label->size(), QSize(label->fontMetrics().horizontalAdvance(label->caption()), 13));
    }
}

void SelectionTest::firstClickShowsHydrogen()
{
    click(1);
    QVERIFY(Form2->isVisible());
    // Literal texts here, because verifyShows() compares with ElementTable and would not notice a
    // wrong entry in it.
    QCOMPARE(Form2->label(1)->caption(), QStringLiteral("Nome do elemento = Hidrogênio"));
    QCOMPARE(Form2->label(15)->caption(), QStringLiteral("Calor de Fusão (kJ_mol) = 0,05868"));
    verifyShows(1);
    QVERIFY(QTest::qWaitForWindowActive(Form2));
}

void SelectionTest::everyButtonSelectsItsElement()
{
    // The forms are not rebuilt between clicks, so each element also has to replace the one before
    // it.
    for (int number = 1; number <= 109; ++number) {
        click(number);
        verifyShows(number);
        QCOMPARE(Form2->windowTitle(), QStringLiteral("Form2"));
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Form1"));
    }
}

void SelectionTest::nextClickReplacesAllLines()
{
    click(1);
    click(61);
    QCOMPARE(Form2->label(1)->caption(), QStringLiteral("Nome do elemento ="));
    QCOMPARE(Form2->label(4)->caption(), QStringLiteral("Período ="));
    for (int line = 1; line <= 15; ++line) {
        const QString hydrogenValue = lineOf(1, line).section(u'=', 1).trimmed();
        QVERIFY(!Form2->label(line)->caption().contains(hydrogenValue));
    }
    verifyShows(61);
}

void SelectionTest::lineTenKeepsItsBlanks_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    // Both texts end in a blank and only the first begins with one, so trimming either end would
    // show.
    QTest::newRow("8") << 8 << " Supercondutividade (K)= ";
    QTest::newRow("102") << 102 << "Supercondutividade (K)= ";
}

void SelectionTest::lineTenKeepsItsBlanks()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    click(number);
    QCOMPARE(Form2->label(10)->caption(), text);
    QCOMPARE(Form2->label(10)->width(), Form2->label(10)->fontMetrics().horizontalAdvance(text));
}

void SelectionTest::sameButtonTwiceTouchesNoSlot()
{
    click(8);
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    // Lets the paints of the first showing pass before the recorder is attached; they would
    // otherwise be counted against the second click.
    QTest::qWait(50);
    PaintRecorder recorder(Form2);
    click(8);
    QTest::qWait(50);
    QCOMPARE(recorder.painted, QStringList());
    QCOMPARE(recorder.resizes, 0);
    QVERIFY(Form2->isVisible());
    verifyShows(8);
}

void SelectionTest::clickAfterCloseShowsAgain()
{
    click(1);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QVERIFY(Form2->close());
    QVERIFY(!Form2->isVisible());
    verifyShows(1); // the lines stay while it is hidden
    click(5);
    QVERIFY(Form2->isVisible());
    verifyShows(5);
    QVERIFY(Form2->close());
    // Closing a window that is already hidden must succeed as well.
    QVERIFY(Form2->close());
    QVERIFY(Form1->isVisible());
}

void SelectionTest::noPlaceholderOrStaleLineIsPainted()
{
    // Attached before the click that shows the form, so even the very first paint is caught.
    PaintRecorder recorder(Form2);
    click(1);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QTRY_VERIFY(recorder.painted.size() >= 15);
    QStringList hydrogen;
    for (int line = 1; line <= 15; ++line)
        hydrogen << lineOf(1, line);
    for (const QString &text : recorder.painted)
        QVERIFY2(hydrogen.contains(text), qPrintable(text));

    recorder.painted.clear();
    click(61);
    QTRY_VERIFY(!recorder.painted.isEmpty());
    // The first paint ends the wait above; the other slots get a little longer to paint before the
    // texts are judged.
    QTest::qWait(20);
    for (const QString &text : recorder.painted)
        QVERIFY2(!hydrogen.contains(text), qPrintable(text));
}

void SelectionTest::slotsFitAndNeverOverlap()
{
    // Hydrogen comes last again, so the slots must also widen after shorter texts.
    for (int number : {1, 2, 8, 61, 102, 1}) {
        click(number);
        for (int slot = 1; slot <= 15; ++slot) {
            CaptionLabel *label = Form2->label(slot);
            QCOMPARE(label->x(), 0);
            QCOMPARE(label->width(), label->fontMetrics().horizontalAdvance(label->caption()));
            for (int other = slot + 1; other <= 15; ++other)
                QVERIFY(!label->geometry().intersects(Form2->label(other)->geometry()));
        }
    }
    // Hydrogen's line 12 is its longest; entry 61's is shorter, and the slot narrows with it.
    click(61);
    const int narrow = Form2->label(12)->width();
    click(1);
    QVERIFY(Form2->label(12)->width() > narrow);
    QCOMPARE(Form2->label(12)->pos(), QPoint(0, 261));
}

void SelectionTest::smallWindowScrollsItsSlots()
{
    click(1);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    auto *area = Form2->findChild<QScrollArea *>();
    QTRY_VERIFY(!area->verticalScrollBar()->isVisible());
    Form2->resize(150, 120);
    QTRY_VERIFY(area->verticalScrollBar()->isVisible());
    QVERIFY(area->horizontalScrollBar()->isVisible());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    // A label's position is relative to the widget that is scrolled, so scrolling to the end
    // leaves it unchanged.
    QCOMPARE(Form2->label(15)->pos(), QPoint(0, 326));
    QCOMPARE(area->verticalScrollBar()->maximum() + area->viewport()->height(), 339); // 326 + 13
}

void SelectionTest::userBoundsSurviveClicks()
{
    click(1);
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    Form2->move(300, 250);
    Form2->resize(400, 300);
    QTRY_COMPARE(Form2->size(), QSize(400, 300));
    // Read only after the new size has arrived, since a window manager may apply moves and resizes
    // late.
    const QPoint where = Form2->pos();
    for (int number : {2, 3, 109}) {
        click(number);
        QCOMPARE(Form2->pos(), where);
        QCOMPARE(Form2->size(), QSize(400, 300));
    }
    QVERIFY(Form2->close());
    click(4);
    QCOMPARE(Form2->pos(), where);
    QCOMPARE(Form2->size(), QSize(400, 300));
}

void SelectionTest::screenReaderReadsTheLines_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("H, every line with a value") << 1;
    QTest::newRow("Fe, most lines without one") << 26;
}

// The detail window has no control to take the focus: a screen reader hears its lines only as the texts of
// a dialog, read out as it opens, labels that label nothing else. The table window stays a frame.
void SelectionTest::screenReaderReadsTheLines()
{
    QFETCH(int, number);
    click(number);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(Form1);
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Window);
    QAccessibleInterface *detail = QAccessible::queryAccessibleInterface(Form2);
    QVERIFY(detail);
    QCOMPARE(detail->role(), QAccessible::Dialog);
    QCOMPARE(detail->text(QAccessible::Name), QStringLiteral("Form2"));
    QCOMPARE(detail->state().focusable, 0);

    QStringList read;
    // A breadth-first walk from the dialog: children join the end of the queue, so sibling labels
    // are read in child order, which has to be the order of the table.
    QList<QAccessibleInterface *> nodes = {detail};
    while (!nodes.isEmpty()) {
        QAccessibleInterface *node = nodes.takeFirst();
        QVERIFY2(!node->state().focusable || node == detail, qPrintable(node->text(QAccessible::Name)));
        if (node->role() == QAccessible::StaticText) {
            QVERIFY(node->relations().isEmpty());
            read << node->text(QAccessible::Name);
        }
        for (int i = 0; i < node->childCount(); ++i)
            nodes << node->child(i);
    }
    QStringList lines;
    for (std::string_view line : ElementTable[number].Lines)
        lines << QString::fromUtf8(line);
    QCOMPARE(read, lines);
}

QTEST_MAIN(SelectionTest)
#include "selection_test.moc"
