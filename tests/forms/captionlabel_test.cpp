#include "forms/captionlabel.h"

#include <QTest>

namespace {

// Counts the paints and resizes a widget receives.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QWidget *watched) { watched->installEventFilter(this); }
    int paints = 0;
    int resizes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        resizes += event->type() == QEvent::Resize;
        return false;
    }
};

} // namespace

class CaptionLabelTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        window = new QWidget;
        window->resize(500, 100);
        label = new CaptionLabel(QStringLiteral("Label1"), QStringLiteral("Label1"), QPoint(0, 21), window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup() { delete window; }

    void fitsItsCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("placeholder") << "Label1";
        QTest::newRow("longest line") << "Abundância no Sistema Solar (Relativo ao Hidrogênio) = 1,00E+12";
        QTest::newRow("leading and trailing blanks") << " Supercondutividade (K)= ";
        QTest::newRow("ends at the equals sign") << "Período =";
    }
    void fitsItsCaption()
    {
        QFETCH(QString, caption);
        label->setCaption(caption);
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->geometry(),
                 QRect(0, 21, label->fontMetrics().horizontalAdvance(caption), label->fontMetrics().height()));
    }

    void longerWidensShorterNarrows()
    {
        label->setCaption(QStringLiteral("Nome do elemento = Hidrogênio"));
        const int wide = label->width();
        label->setCaption(QStringLiteral("Nome do elemento ="));
        QVERIFY(label->width() < wide);
        label->setCaption(QStringLiteral("Nome do elemento = Praseodímio"));
        QVERIFY(label->width() > wide);
        QCOMPARE(label->pos(), QPoint(0, 21));
    }

    void sameCaptionChangesNothing()
    {
        label->setCaption(QStringLiteral("Número Atômico = 1"));
        QCoreApplication::processEvents();
        EventCounter counter(label);
        label->setCaption(QStringLiteral("Número Atômico = 1"));
        QTest::qWait(20);
        QCOMPARE(counter.paints, 0);
        QCOMPARE(counter.resizes, 0);

        label->setCaption(QStringLiteral("Número Atômico = 2"));
        QTRY_VERIFY(counter.paints > 0);
        QCOMPARE(counter.resizes, 0); // same width in this font: repainted, not resized
        label->setCaption(QStringLiteral("Número Atômico = 10"));
        QCOMPARE(counter.resizes, 1);
    }

    // QLabel leaves an equal text alone, but the refit after it would still look its width up: a click that
    // repeats twelve of the fifteen lines took 19 us instead of 14 us (offscreen). A size set by hand shows
    // whether a refit ran.
    void sameCaptionIsNotRefitted()
    {
        label->setCaption(QStringLiteral("Período ="));
        label->resize(5, 5);
        label->setCaption(QStringLiteral("Período ="));
        QCOMPARE(label->size(), QSize(5, 5));
        label->setCaption(QStringLiteral("Período = 1"));
        QCOMPARE(label->size(), QSize(label->fontMetrics().horizontalAdvance(QStringLiteral("Período = 1")),
                                      label->fontMetrics().height()));
    }

    void refitsWhenTheFontChanges()
    {
        label->setCaption(QStringLiteral("Ponto de Ebulição (°C) = "));
        QFont bigger = label->font();
        bigger.setPixelSize(22);
        label->setFont(bigger);
        QCOMPARE(label->size(),
                 QSize(QFontMetrics(bigger).horizontalAdvance(label->caption()), QFontMetrics(bigger).height()));
    }

    // Labels share what they have measured: the same text in another font must still be measured anew.
    void sameTextInAnotherFontFitsThatFont_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("smaller") << 8;
        QTest::newRow("larger") << 30;
    }
    void sameTextInAnotherFontFitsThatFont()
    {
        QFETCH(int, pixelSize);
        const QString text = QStringLiteral("Massa Atômica = 1,00797");
        label->setCaption(text);
        QFont other = label->font();
        other.setPixelSize(pixelSize);
        auto *second = new CaptionLabel(QStringLiteral("Label2"), QStringLiteral("Label1"), QPoint(0, 60), window);
        second->setFont(other);
        second->setCaption(text);
        QCOMPARE(second->size(), QSize(QFontMetrics(other).horizontalAdvance(text), QFontMetrics(other).height()));
        QCOMPARE(label->size(), QSize(label->fontMetrics().horizontalAdvance(text), label->fontMetrics().height()));
    }

    // The label keeps its laid-out lines for painting; what it paints is what a plain QLabel paints.
    void drawsAsAPlainLabelDoes_data() { fitsItsCaption_data(); }
    void drawsAsAPlainLabelDoes()
    {
        QFETCH(QString, caption);
        label->setCaption(QStringLiteral("Nome do elemento ="));
        label->grab(); // a layout of another text kept from before
        label->setCaption(caption);
        assertDrawnAsAPlainLabel();
    }

    // A text is laid out when it is set: one whose font changes before it is drawn is drawn in the new font.
    void drawsInTheFontItHasWhenDrawn()
    {
        label->setCaption(QStringLiteral("Massa Atômica = 1,0079"));
        QFont bigger = window->font();
        bigger.setPixelSize(19);
        window->setFont(bigger); // reaches the label as its parent's
        QCOMPARE(label->font().pixelSize(), 19);
        assertDrawnAsAPlainLabel();
    }

    void showsTextPlainOnOneLine()
    {
        label->setCaption(QStringLiteral("<b>a</b> &x"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!label->wordWrap());
        QCOMPARE(label->height(), label->fontMetrics().height());
        QCOMPARE(label->width(), label->fontMetrics().horizontalAdvance(QStringLiteral("<b>a</b> &x")));
    }

private:
    void assertDrawnAsAPlainLabel()
    {
        QLabel plain(label->caption(), window);
        plain.setTextFormat(Qt::PlainText);
        plain.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        plain.setMargin(0);
        plain.setIndent(0);
        plain.setGeometry(label->geometry());
        const QImage ours = label->grab().toImage(), qts = plain.grab().toImage();
        QCOMPARE(ours.size(), qts.size());
        QVERIFY(ours == qts);
    }

    QWidget *window = nullptr;
    CaptionLabel *label = nullptr;
};

QTEST_MAIN(CaptionLabelTest)
#include "captionlabel_test.moc"
