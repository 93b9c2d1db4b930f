#include "startup/iconresource.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTest>

// nibbles.ico: 3 by 2 pixels in the standard 16 colours, each byte of colour bits two different ones (the
// high nibble is the left pixel), the last pixel of the bottom row masked out.
class IconResourceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFile file(QStringLiteral(":/nibbles.ico"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        icon_ = readIcon4Bit(file.readAll());
        QCOMPARE(icon_.size(), QSize(3, 2));
    }

    void pixels_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("top left") << QPoint(0, 0) << QColor(0xFF, 0, 0);
        QTest::newRow("top middle") << QPoint(1, 0) << QColor(0, 0xFF, 0);
        QTest::newRow("top right, a byte of its own") << QPoint(2, 0) << QColor(0, 0, 0xFF);
        QTest::newRow("bottom left") << QPoint(0, 1) << QColor(0xFF, 0xFF, 0);
        QTest::newRow("bottom middle") << QPoint(1, 1) << QColor(0xFF, 0xFF, 0xFF);
        QTest::newRow("bottom right, masked") << QPoint(2, 1) << QColor(Qt::transparent);
    }

    void pixels()
    {
        QFETCH(QPoint, point);
        QFETCH(QColor, colour);
        QCOMPARE(QColor::fromRgba(icon_.pixel(point)), colour);
    }

private:
    QImage icon_;
};

QTEST_GUILESS_MAIN(IconResourceTest)
#include "iconresource_test.moc"
