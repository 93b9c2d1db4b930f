/*
 * Checks the style that useFormStyle installs over the one Qt picked: the original must remain as
 * the proxy's base, and a menu bar's extension button must show that base's icon at two sizes. The
 * style is installed once, before the cases, and stays for all of them.
 */
#include "forms/formstyle.h"

#include <QApplication>
#include <QMenuBar>
#include <QProxyStyle>
#include <QTest>
#include <QToolButton>

// The forms' style puts off the menu bar's extension icon until it is drawn; drawn, it is the icon of the
// style underneath, and that style is the one Qt had chosen.
class FormStyleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must be read before useFormStyle, which replaces the application's style.
        chosen_ = QApplication::style()->name();
        useFormStyle();
    }

    void keepsTheChosenStyleUnderneath()
    {
        const auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
        QVERIFY(proxy);
        QCOMPARE(proxy->baseStyle()->name(), chosen_);
    }

    void extensionButtonShowsTheStylesIcon_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("16 px") << 16;
        QTest::newRow("32 px") << 32;
    }
    void extensionButtonShowsTheStylesIcon()
    {
        QFETCH(int, side);
        QWidget window;
        window.resize(120, 60);
        auto *bar = new QMenuBar(&window);
        for (const char *item : {"Arquivo", "Elementos", "Ácidos", "Bases", "Propriedades TP"})
            bar->addAction(QString::fromUtf8(item));
        // At 120 pixels the five items do not fit, which is what makes Qt show the extension
        // button.
        bar->resize(120, bar->sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Qt's own internal name for the button; there is no public accessor for it.
        auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(extension);
        QTRY_VERIFY(extension->isVisible()); // too narrow for the items
        // Asked of the base style directly, so the expected image does not pass through the style
        // under test.
        const QStyle *underneath = qobject_cast<QProxyStyle *>(QApplication::style())->baseStyle();
        const QImage expected
            = underneath->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(QSize(side, side)).toImage();
        // Two null images compare equal, so without this a style lacking the icon would pass
        // unnoticed.
        QVERIFY(!expected.isNull());
        QCOMPARE(extension->icon().pixmap(QSize(side, side)).toImage(), expected);
        // An icon that draws late must still report the same size as the real one when asked.
        QCOMPARE(extension->icon().actualSize(QSize(side, side)),
                 underneath->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).actualSize(QSize(side, side)));
    }

private:
    QString chosen_;
};

QTEST_MAIN(FormStyleTest)
#include "formstyle_test.moc"
