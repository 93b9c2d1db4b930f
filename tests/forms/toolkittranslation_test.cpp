/*
 * Checks that text supplied by Qt itself, here the context menu of a scroll bar, comes out in
 * Portuguese under this application object. main prepares the process, builds the application and
 * runs the one test, which opens the menu with an event of its own and gathers the entries from a
 * timer.
 */
#include "forms/formsapplication.h"
#include "tests/support/forms.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

// Qt's own strings follow the interface's language, not the user's locale (the suite runs under C).
class ToolkitTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void scrollBarMenuReadsPortuguese();
};

void ToolkitTranslationTest::scrollBarMenuReadsPortuguese()
{
    QScrollBar bar(Qt::Vertical);
    bar.resize(20, 200);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    QStringList items;
    // The menu runs its own loop; read and close it from inside.
    QTimer::singleShot(50, &bar, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (const QAction *action : menu->actions())
                if (!action->isSeparator())
                    items << action->text();
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 100), bar.mapToGlobal(QPoint(10, 100)));
    QCoreApplication::sendEvent(&bar, &event);

    // The menu's loop runs inside sendEvent, so items is complete here. The count is checked first
    // because an empty list would pass the next check.
    QVERIFY2(items.size() >= 5, qPrintable(items.join(u'|')));
    QVERIFY2(!items.contains(QStringLiteral("Scroll here")), qPrintable(items.join(u'|')));
    QVERIFY2(items.contains(QStringLiteral("Rolar aqui")), qPrintable(items.join(u'|')));
}

int main(int argc, char **argv)
{
    FormsApplication::prepareProcess(TestIdentity);
    FormsApplication application(TestIdentity);
    ToolkitTranslationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "toolkittranslation_test.moc"
