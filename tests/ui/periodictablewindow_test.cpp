/*
 * Drives the real main window, Form1, and the element window, Form2, with simulated keys, clicks
 * and events. The first tests compare the grid of 109 buttons with a table of positions written
 * out here and with the separate element list; the later ones follow the keyboard focus through
 * buttons, menu bar and scrolled view. Both windows are made anew for each test and reached
 * through global pointers, so no focus, size or scroll position carries over. Tests that depend on
 * focus first show the window and wait until it is active.
 */
#include "forms/captionlabel.h"
#include "forms/clientcanvas.h"
#include "forms/formbutton.h"
#include "tests/support/writtenelements.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAction>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Elements first to last, both included, side by side at steps of 30 pixels. {5, 10, 360} puts
// element 10 at 360 + 30 * 5 = 510.
struct Run
{
    int first;
    int last;
    int left;
};
struct Row
{
    // Tops and lefts are in the coordinates of the client area, as the buttons' own geometry is.
    // Together the runs name each number from 1 to 109 once; 57 to 70 and 89 to 102 stand in the
    // two rows at the bottom.
    int top;
    std::vector<Run> runs;
};

// The table as it reads: each row's top, and its runs of consecutive elements with the first one's left.
const std::vector<Row> Rows = {
    {50, {{1, 1, 0}, {2, 2, 510}}},
    {80, {{3, 4, 0}, {5, 10, 360}}},
    {110, {{11, 12, 0}, {13, 18, 360}}},
    {140, {{19, 36, 0}}},
    {170, {{37, 54, 0}}},
    {200, {{55, 56, 0}, {71, 86, 60}}},
    {230, {{87, 88, 0}, {103, 109, 60}}},
    {300, {{57, 70, 70}}},
    {330, {{89, 102, 70}}},
};

} // namespace

class PeriodicTableWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The globals have to be set before a test runs, as the tests and their helpers reach both
        // windows through them.
        Form1 = new TForm1;
        Form2 = new TForm2;
    }
    void cleanup()
    {
        // Deleted in the reverse order of creation, then cleared so that no pointer to a deleted
        // window is left between tests.
        delete Form2;
        delete Form1;
        Form1 = nullptr;
        Form2 = nullptr;
    }

    void irregularCells_data();
    void irregularCells();
    void everyButtonFollowsTheRule();
    void gridExtentAndNoOverlap();
    void fonts();
    void onlyButtonsTakeTheFocus();
    void firstActivationFocusesButton1();
    void focusMoves_data();
    void focusMoves();
    void keysClickTheFocusedButton_data();
    void keysClickTheFocusedButton();
    void escapeDoesNothing();
    void focusedButtonIsDrawnAsDefault();
    void menuItems();
    void menuItemsDoNothing_data();
    void menuItemsDoNothing();
    void smallWindowScrolls();
    void keyboardModeShowsTheSelectedItem_data();
    void keyboardModeShowsTheSelectedItem();
    void menuBarGivesTheKeyboardBack_data();
    void menuBarGivesTheKeyboardBack();
    void keyboardModeOutlivesTheScreenReadersCopies();
    void pageKeysKeepTheFocusInView_data();
    void pageKeysKeepTheFocusInView();

private:
    void showAndActivate()
    {
        // Qt gives the keyboard focus to widgets of the active window, so a key test has to wait
        // here before it checks focusWidget().
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

    // Which of the menu bar's items look different in now than in before.
    QList<int> itemsDrawnDifferently(const QImage &before, const QImage &now) const
    {
        // Compares the two pictures item by item, using the places the items have now. The
        // pictures must therefore show the bar at the same size and with the same items.
        QList<int> changed;
        const QList<QAction *> items = Form1->MainMenu1->actions();
        for (int i = 0; i < items.size(); ++i) {
            const QRect r = Form1->MainMenu1->actionGeometry(items[i]);
            if (before.copy(r) != now.copy(r))
                changed << i;
        }
        return changed;
    }
    // Rendered from the widget itself, so other windows on the screen cannot cover it.
    QImage menuBarImage() const { return Form1->MainMenu1->grab().toImage(); }
};

// Cells at the edges of the runs, where a plain count of columns would go wrong, with positions
// written as numbers instead of worked out. Lu follows Ba at once at 60, although its number is 15
// higher, and Yb ends the lower row at 70 + 30 * 13 = 460.
void PeriodicTableWindowTest::irregularCells_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("H") << 1 << "H" << QPoint(0, 50);
    QTest::newRow("He") << 2 << "He" << QPoint(510, 50);
    QTest::newRow("Be") << 4 << "Be" << QPoint(30, 80);
    QTest::newRow("B") << 5 << "B" << QPoint(360, 80);
    QTest::newRow("Mg") << 12 << "Mg" << QPoint(30, 110);
    QTest::newRow("Al") << 13 << "Al" << QPoint(360, 110);
    QTest::newRow("Ba") << 56 << "Ba" << QPoint(30, 200);
    QTest::newRow("Lu") << 71 << "Lu" << QPoint(60, 200);
    QTest::newRow("La") << 57 << "La" << QPoint(70, 300);
    QTest::newRow("Ra") << 88 << "Ra" << QPoint(30, 230);
    QTest::newRow("Lr") << 103 << "Lr" << QPoint(60, 230);
    QTest::newRow("Ac") << 89 << "Ac" << QPoint(70, 330);
    QTest::newRow("Une") << 109 << "Une" << QPoint(240, 230);
    QTest::newRow("Yb") << 70 << "Yb" << QPoint(460, 300);
    QTest::newRow("No") << 102 << "No" << QPoint(460, 330);
    QTest::newRow("Unq") << 104 << "Unq" << QPoint(90, 230);
}

void PeriodicTableWindowTest::irregularCells()
{
    QFETCH(int, number);
    QFETCH(QString, caption);
    QFETCH(QPoint, position);
    FormButton *button = Form1->button(number);
    // Ties the number given to button() to the object name, which the next test uses to look the
    // buttons up.
    QCOMPARE(button->objectName(), QStringLiteral("Button%1").arg(number));
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->geometry(), QRect(position, QSize(30, 30)));
}

// Goes through the whole table and then shows that nothing is left over: 109 different numbers
// were placed, and the window has 109 push buttons in all.
void PeriodicTableWindowTest::everyButtonFollowsTheRule()
{
    const QList<WrittenElement> elements = writtenElements();
    QCOMPARE(elements.size(), 109);
    QSet<int> placed;
    for (const Row &row : Rows)
        for (const Run &run : row.runs)
            for (int number = run.first; number <= run.last; ++number) {
                // Looked up by name, not through button(), so the position check does not depend
                // on that accessor.
                FormButton *button = Form1->findChild<FormButton *>(QStringLiteral("Button%1").arg(number));
                QVERIFY(button);
                // For 80 in the run {71, 86, 60} the left is 60 + 30 * 9 = 330. The list of
                // elements starts at index 0, hence number - 1 for the symbol.
                QCOMPARE(button->geometry(), QRect(run.left + 30 * (number - run.first), row.top, 30, 30));
                QCOMPARE(button->text(), elements[number - 1].symbol);
                QVERIFY(button->isEnabled());
                QVERIFY(!button->isHidden());
                placed.insert(number);
            }
    QCOMPARE(placed.size(), 109);
    QCOMPARE(Form1->findChildren<QPushButton *>().size(), 109);

    // Tab order N - 1: the focus chain holds the buttons in element order, nothing else.
    QList<QWidget *> chain;
    // The focus chain is a ring through all the window's widgets, so the walk ends when it is back
    // at the window. Widgets that Tab does not stop at are passed over.
    QWidget *w = Form1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
        w = w->nextInFocusChain();
    } while (w != Form1);
    // Checked before the loop, which indexes the chain up to 108.
    QCOMPARE(chain.size(), 109);
    for (int number = 1; number <= 109; ++number)
        QCOMPARE(chain[number - 1], Form1->button(number));
}

void PeriodicTableWindowTest::gridExtentAndNoOverlap()
{
    auto *canvas = qobject_cast<ClientCanvas *>(Form1->client());
    QVERIFY(canvas);
    // The right edge is that of the last column, 510 + 30, and the bottom that of the last row,
    // 330 + 30.
    QCOMPARE(canvas->controlsExtent(), QSize(540, 360));
    // Takes each pair once. Neighbours that merely touch do not intersect: one covers the pixels 0
    // to 29, the next starts at 30.
    for (int a = 1; a <= 109; ++a)
        for (int b = a + 1; b <= 109; ++b)
            QVERIFY2(!Form1->button(a)->geometry().intersects(Form1->button(b)->geometry()),
                     qPrintable(QStringLiteral("%1 and %2").arg(a).arg(b)));
}

void PeriodicTableWindowTest::fonts()
{
    const QFont windowFont = Form1->font();
    QCOMPARE(windowFont.pixelSize(), 11);
    // The line height depends on the font actually found, so a substitute of the same pixel size
    // but other proportions can fail here.
    QCOMPARE(QFontMetrics(windowFont).height(), 13);
    // Button 1 has a font set on itself, and the others must not: they inherit theirs. All the
    // same, the fonts have to be equal.
    QVERIFY(Form1->button(1)->testAttribute(Qt::WA_SetFont));
    for (int number = 1; number <= 109; ++number) {
        QCOMPARE(Form1->button(number)->font(), windowFont);
        if (number > 1)
            QVERIFY(!Form1->button(number)->testAttribute(Qt::WA_SetFont));
    }
}

// A scroll area takes the focus by default, which would add a stop between the buttons. The menu
// bar's policy rules out Tab and clicks, yet the bar can still be given the focus by code, as the
// keyboard mode tests below show.
void PeriodicTableWindowTest::onlyButtonsTakeTheFocus()
{
    auto *area = Form1->findChild<QScrollArea *>();
    QVERIFY(area);
    QCOMPARE(area->focusPolicy(), Qt::NoFocus);
    QCOMPARE(area->viewport()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(Form1->client()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(Form1->MainMenu1->focusPolicy(), Qt::NoFocus);
}

void PeriodicTableWindowTest::firstActivationFocusesButton1()
{
    showAndActivate();
    // Nothing here sets the focus, so it has to come from the window's own activation.
    QCOMPARE(QApplication::focusWidget(), Form1->button(1));
}

// The arrow keys follow the element numbers, not the picture: Down on H goes to He at the far
// right of the same row, and Right on Ba goes to La in the lower block. Right and Down act like
// Tab, Left and Up like Shift+Tab, and both ends wrap between 109 and 1.
void PeriodicTableWindowTest::focusMoves_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("to");
    const int none = Qt::NoModifier;
    QTest::newRow("Tab") << 1 << int(Qt::Key_Tab) << none << 2;
    QTest::newRow("Tab wraps") << 109 << int(Qt::Key_Tab) << none << 1;
    // Qt reports Shift+Tab as a key of its own, Backtab, with Shift still held.
    QTest::newRow("Shift+Tab") << 57 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 56;
    QTest::newRow("Shift+Tab wraps") << 1 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 109;
    QTest::newRow("Down on H") << 1 << int(Qt::Key_Down) << none << 2;
    QTest::newRow("Up on Li") << 3 << int(Qt::Key_Up) << none << 2;
    QTest::newRow("Right on Ba") << 56 << int(Qt::Key_Right) << none << 57;
    QTest::newRow("Right on Yb") << 70 << int(Qt::Key_Right) << none << 71;
    QTest::newRow("Left on Lu") << 71 << int(Qt::Key_Left) << none << 70;
    QTest::newRow("Right wraps") << 109 << int(Qt::Key_Right) << none << 1;
    QTest::newRow("Down wraps") << 109 << int(Qt::Key_Down) << none << 1;
    QTest::newRow("Left wraps") << 1 << int(Qt::Key_Left) << none << 109;
    QTest::newRow("Up wraps") << 1 << int(Qt::Key_Up) << none << 109;
}

void PeriodicTableWindowTest::focusMoves()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, to);
    showAndActivate();
    Form1->button(from)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Form1->button(from), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget(), Form1->button(to));
    // Moving the focus must not count as a click, which would open the element window.
    QVERIFY(!Form2->isVisible());
}

void PeriodicTableWindowTest::keysClickTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void PeriodicTableWindowTest::keysClickTheFocusedButton()
{
    QFETCH(int, key);
    showAndActivate();
    // Any button but the first shows that the key acts on the focused one and not on a fixed
    // default; 26 is iron, "Ferro" in the label checked below.
    FormButton *button = Form1->button(26);
    button->setFocus(Qt::OtherFocusReason);
    QSignalSpy clicks(button, &QPushButton::clicked);
    // Key_Enter is the keypad's key and comes with the keypad modifier; Return is the one on the
    // main block.
    QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // A key handled both as a button press and as the window's default action would give two
    // clicks.
    QCOMPARE(clicks.size(), 1);
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->label(1)->text(), QStringLiteral("Nome do elemento = Ferro"));
}

// Watches all 109 buttons, since a click on one other than the focused button would be wrong as
// well, and then checks that both windows and the focus are as before.
void PeriodicTableWindowTest::escapeDoesNothing()
{
    showAndActivate();
    QList<QSignalSpy *> spies;
    for (int number = 1; number <= 109; ++number)
        spies << new QSignalSpy(Form1->button(number), &QPushButton::clicked);
    QTest::keyClick(Form1->button(1), Qt::Key_Escape);
    for (QSignalSpy *spy : spies)
        QCOMPARE(spy->size(), 0);
    qDeleteAll(spies);
    QVERIFY(Form1->isVisible());
    QVERIFY(!Form2->isVisible());
    QCOMPARE(QApplication::focusWidget(), Form1->button(1));
}

// The default mark has to move along with the focus, and the old button has to lose it.
void PeriodicTableWindowTest::focusedButtonIsDrawnAsDefault()
{
    showAndActivate();
    QVERIFY(Form1->button(1)->isDefault());
    QTest::keyClick(Form1->button(1), Qt::Key_Tab);
    QVERIFY(!Form1->button(1)->isDefault());
    QVERIFY(Form1->button(2)->isDefault());
    // Adds up true as 1, so a second button still marked as default would make the sum 2.
    int defaults = 0;
    for (int number = 1; number <= 109; ++number)
        defaults += Form1->button(number)->isDefault();
    QCOMPARE(defaults, 1);
}

// The items stand directly on the bar, without menus below them. The '&' marks the access key, the
// letter after it, so the third item answers to C and leaves A to the first.
void PeriodicTableWindowTest::menuItems()
{
    QCOMPARE(Form1->MainMenu1->objectName(), QStringLiteral("MainMenu1"));
    const QList<QAction *> actions = Form1->MainMenu1->actions();
    const QStringList names = {"Arquivo1", "Elementos1", "cidos1", "Bases1", "PropriedadesTP1"};
    const QStringList texts = {"&Arquivo", "&Elementos", "Á&cidos", "&Bases", "&Propriedades TP"};
    QCOMPARE(actions.size(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(actions[i]->objectName(), names[i]);
        QCOMPARE(actions[i]->text(), texts[i]);
        QVERIFY(!actions[i]->menu());
        QVERIFY(actions[i]->isEnabled());
        QVERIFY(actions[i]->isVisible());
        QVERIFY(!actions[i]->isCheckable());
        QVERIFY(actions[i]->shortcut().isEmpty());
    }
    // The window's member has to point to the action on the bar, as later tests use it to find
    // that item.
    QCOMPARE(Form1->cidos1, actions[2]);
}

// Each row pairs an item's index on the bar with the letter that follows the '&' in its text.
void PeriodicTableWindowTest::menuItemsDoNothing_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("key");
    QTest::newRow("Alt+A") << 0 << int(Qt::Key_A);
    QTest::newRow("Alt+E") << 1 << int(Qt::Key_E);
    QTest::newRow("Alt+C") << 2 << int(Qt::Key_C);
    QTest::newRow("Alt+B") << 3 << int(Qt::Key_B);
    QTest::newRow("Alt+P") << 4 << int(Qt::Key_P);
}

// The access key must reach the item, which is triggered once, and yet nothing visible may follow:
// no second window, no popup, and the same title, geometry and number of items.
void PeriodicTableWindowTest::menuItemsDoNothing()
{
    QFETCH(int, item);
    QFETCH(int, key);
    showAndActivate();
    QAction *action = Form1->MainMenu1->actions().at(item);
    QSignalSpy triggered(action, &QAction::triggered);
    const QRect before = Form1->geometry();
    QTest::keyClick(Form1, Qt::Key(key), Qt::AltModifier);
    QCOMPARE(triggered.size(), 1);
    // Gives anything posted by the trigger the chance to act before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!Form2->isVisible());
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(Form1->geometry(), before);
    QCOMPARE(Form1->MainMenu1->actions().size(), 5);
    QVERIFY(!QApplication::activePopupWidget());
}

void PeriodicTableWindowTest::smallWindowScrolls()
{
    showAndActivate();
    auto *area = Form1->findChild<QScrollArea *>();
    // Polled, because the scroll bars settle when the layout events have been handled, not when
    // show() returns.
    QTRY_VERIFY(!area->horizontalScrollBar()->isVisible());
    QVERIFY(!area->verticalScrollBar()->isVisible());
    // Smaller than the 540 by 360 grid in both directions, so both bars are needed.
    Form1->resize(200, 150);
    QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
    QVERIFY(area->verticalScrollBar()->isVisible());
    // The buttons keep their places in the client area; resizing the window neither moves nor
    // shrinks them.
    QCOMPARE(Form1->button(109)->geometry(), QRect(240, 230, 30, 30));
    // Moving the focus to a hidden button scrolls it into view.
    Form1->button(108)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Form1->button(108), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->button(109));
    // Scrolling moves the client area within the viewport, so adding its position gives viewport
    // coordinates: with the client at (-100, -150), button 109 at (240, 230) shows at (140, 80).
    // The whole button has to be inside, not just a corner.
    QVERIFY(area->viewport()->rect().contains(Form1->button(109)->geometry().translated(Form1->client()->pos())));
}

void PeriodicTableWindowTest::keyboardModeShowsTheSelectedItem_data()
{
    QTest::addColumn<int>("enter");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<int>("selected");
    QTestEventList none;
    QTestEventList right;
    right.addKeyClick(Qt::Key_Right);
    QTestEventList leftWraps;
    leftWraps.addKeyClick(Qt::Key_Left);
    QTestEventList rightWraps;
    // Six steps over five items: from index 0 they pass the end and stop at index 1, which shows
    // that the selection goes on after wrapping.
    for (int i = 0; i < 6; ++i)
        rightWraps.addKeyClick(Qt::Key_Right);
    // Both ways in get the same four rows, eight in all.
    for (const auto &[name, key] : {std::pair{"Alt", Qt::Key_Alt}, std::pair{"F10", Qt::Key_F10}}) {
        QTest::addRow("%s: first item", name) << int(key) << none << 0;
        QTest::addRow("%s, Right", name) << int(key) << right << 1;
        QTest::addRow("%s, Left wraps", name) << int(key) << leftWraps << 4;
        QTest::addRow("%s, Right wraps", name) << int(key) << rightWraps << 1;
    }
}

// Alt pressed and released alone, or F10, gives the keyboard to the menu bar: the selected item must be drawn
// as selected, and Escape gives the keyboard back to the button that had it.
void PeriodicTableWindowTest::keyboardModeShowsTheSelectedItem()
{
    QFETCH(int, enter);
    QFETCH(QTestEventList, keys);
    QFETCH(int, selected);
    showAndActivate();
    FormButton *button = Form1->button(26);
    button->setFocus(Qt::OtherFocusReason);
    // Taken before the keyboard mode begins; both comparisons below measure against it.
    const QImage unselected = menuBarImage();

    // keyClick sends press and release with nothing between them, which makes this a lone Alt.
    QTest::keyClick(button, Qt::Key(enter));
    QCOMPARE(QApplication::focusWidget(), Form1->MainMenu1);
    keys.simulate(Form1->MainMenu1);
    QCOMPARE(Form1->MainMenu1->activeAction(), Form1->MainMenu1->actions().at(selected));
    // Exactly one item may look different, so an item left highlighted after the selection has
    // moved on fails as well.
    QCOMPARE(itemsDrawnDifferently(unselected, menuBarImage()), QList<int>{selected});

    // After Escape the bar must have no active item and look as it did at first, and the button
    // must be the default again, not merely hold the focus.
    QTest::keyClick(Form1->MainMenu1, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), button);
    QVERIFY(button->isDefault());
    QVERIFY(!Form1->MainMenu1->activeAction());
    QCOMPARE(itemsDrawnDifferently(unselected, menuBarImage()), QList<int>{});
    QVERIFY(!Form2->isVisible());
}

void PeriodicTableWindowTest::menuBarGivesTheKeyboardBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter on an item") << "enter";
    QTest::newRow("Alt+C") << "access key";
    QTest::newRow("click on an item") << "click";
    QTest::newRow("mouse over the bar and away") << "hover";
    QTest::newRow("window left and come back to") << "reactivate";
    QTest::newRow("Alt again") << "alt";
    QTest::newRow("F10") << "f10";
}

// However the menu bar's keyboard mode ends, the keyboard goes back to the button that had it: the menu bar
// never keeps it with nothing drawn as selected.
void PeriodicTableWindowTest::menuBarGivesTheKeyboardBack()
{
    QFETCH(QString, how);
    showAndActivate();
    QMenuBar *bar = Form1->MainMenu1;
    FormButton *button = Form1->button(26);
    button->setFocus(Qt::OtherFocusReason);
    // All the ways out start from here: keyboard mode on, first item selected.
    QTest::keyClick(button, Qt::Key_Alt);
    QCOMPARE(QApplication::focusWidget(), bar);
    QSignalSpy triggered(Form1->cidos1, &QAction::triggered);
    // In the menu bar's own coordinates, as both the click and the mouse move below need it.
    const QPoint onCidos = bar->actionGeometry(Form1->cidos1).center();

    if (how == "enter") {
        // Two steps from the first item lead to the third, cidos1, whose trigger is counted.
        QTest::keyClick(bar, Qt::Key_Right);
        QTest::keyClick(bar, Qt::Key_Right);
        QTest::keyClick(bar, Qt::Key_Return);
        QCOMPARE(triggered.size(), 1);
    } else if (how == "access key") {
        // The access key has to work from inside the keyboard mode too, not just from a button.
        QTest::keyClick(bar, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(triggered.size(), 1);
    } else if (how == "click") {
        QTest::mouseClick(bar, Qt::LeftButton, {}, onCidos);
        QCOMPARE(triggered.size(), 1);
    } else if (how == "hover") {
        // Made by hand and sent straight to the bar, so the real pointer plays no part. The move
        // selects the item under it, and the Leave event then takes the mouse away without a
        // click.
        QMouseEvent move(QEvent::MouseMove, onCidos, bar->mapToGlobal(onCidos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QCOMPARE(bar->activeAction(), Form1->cidos1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(bar, &leave);
    } else if (how == "alt") {
        QTest::keyClick(bar, Qt::Key_Alt);
    } else if (how == "f10") {
        QTest::keyClick(bar, Qt::Key_F10);
    } else if (how == "reactivate") {
        // Activating the other window takes the focus from this one while the menu bar holds it;
        // on return it must go to the button, not to the bar.
        Form2->show();
        Form2->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    // Polled, because the focus may come back only after further events have been handled.
    QTRY_COMPARE(QApplication::focusWidget(), button);
    QVERIFY(button->isDefault());
    // The next lone Alt opens the keyboard mode again, on the first item.
    QTest::keyClick(button, Qt::Key_Alt);
    // Shows that the mode was really closed: had it been left half open, this Alt would have ended
    // it instead of selecting the first item.
    QCOMPARE(QApplication::focusWidget(), bar);
    QCOMPARE(bar->activeAction(), Form1->Arquivo1);
}

// With a screen reader listening to the keyboard, Qt's accessibility bridge holds each key event back and, once
// the reader has answered (or 100 ms have passed), posts a copy, no longer spontaneous, to the window it was
// meant for. The copies of a lone Alt must not end the keyboard mode that the Alt itself began.
void PeriodicTableWindowTest::keyboardModeOutlivesTheScreenReadersCopies()
{
    showAndActivate();
    FormButton *button = Form1->button(26);
    button->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(button, Qt::Key_Alt);
    QCOMPARE(QApplication::focusWidget(), Form1->MainMenu1);

    // As the bridge copies them: an event's own modifiers, which for Alt's press include Alt.
    QCoreApplication::postEvent(Form1->windowHandle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier));
    // Sent to the native window's object, from where the event takes the usual way to the focused
    // widget. The event queue owns posted events and deletes them after delivery.
    QCoreApplication::postEvent(Form1->windowHandle(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier));
    QCoreApplication::processEvents();
    // Once both copies are delivered, the bar must still have the focus and its first item.
    QCOMPARE(QApplication::focusWidget(), Form1->MainMenu1);
    QCOMPARE(Form1->MainMenu1->activeAction(), Form1->Arquivo1);
    // A moving selection shows that the mode still works, and is not just drawn as if it did.
    QTest::keyClick(Form1->MainMenu1, Qt::Key_Right);
    QCOMPARE(Form1->MainMenu1->activeAction(), Form1->Elementos1);
    QTest::keyClick(Form1->MainMenu1, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), button);
}

void PeriodicTableWindowTest::pageKeysKeepTheFocusInView_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const int none = Qt::NoModifier;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << none;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none;
    // The keypad's key carries a modifier, so a filter that compares modifiers exactly would let
    // this one through to the scroll area.
    QTest::newRow("keypad PageDown") << int(Qt::Key_PageDown) << int(Qt::KeypadModifier);
    QTest::newRow("Home") << int(Qt::Key_Home) << none;
    QTest::newRow("End") << int(Qt::Key_End) << none;
}

// With the window smaller than the grid, keys the buttons have no use for must not scroll the focused
// button out of view.
void PeriodicTableWindowTest::pageKeysKeepTheFocusInView()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    showAndActivate();
    auto *area = Form1->findChild<QScrollArea *>();
    // Makes the grid larger than the view, as without scroll bars no key could move anything.
    Form1->resize(200, 150);
    QTRY_VERIFY(area->verticalScrollBar()->isVisible());
    // Tabbing in scrolls Rb, in the middle of the grid, into view with room above and below.
    Form1->button(36)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Form1->button(36), Qt::Key_Tab);
    FormButton *focused = Form1->button(37);
    QCOMPARE(QApplication::focusWidget(), focused);
    // Works out the positions anew at each call, so the same check serves before and after the
    // key.
    const auto inView
        = [&] { return area->viewport()->rect().contains(focused->geometry().translated(Form1->client()->pos())); };
    QVERIFY(inView());
    // The view must start strictly between the two ends. At the top PageUp and Home could not
    // scroll, at the bottom PageDown and End could not, and those rows would pass without testing
    // anything.
    QVERIFY(area->verticalScrollBar()->value() > area->verticalScrollBar()->minimum());
    QVERIFY(area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum());

    QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The key may neither move the focus nor scroll its button away, and it must not click it
    // either.
    QCOMPARE(QApplication::focusWidget(), focused);
    QVERIFY(inView());
    QVERIFY(!Form2->isVisible());
}

// Widgets need a full QApplication, which this macro sets up, unlike the guiless one.
QTEST_MAIN(PeriodicTableWindowTest)
#include "periodictablewindow_test.moc"
