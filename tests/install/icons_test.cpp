// The installed hicolor icons: every size there, each with transparency, the small ones drawn for their
// size and the large ones renderings of the scalable drawing, none a rescaled copy of another bitmap.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

const QString iconRoot = QStringLiteral(ICON_ROOT); // share/icons/hicolor of an installed tree
const QList<int> drawnSizes = {16, 22, 24, 32};
const QList<int> renderedSizes = {48, 64, 128, 256};

QString installedFile(const QString &sizeDir)
{
    const QDir apps(iconRoot + u'/' + sizeDir + QStringLiteral("/apps"));
    const QStringList files = apps.entryList(QDir::Files);
    return files.size() == 1 ? apps.filePath(files.first()) : QString();
}

QImage installedBitmap(int size)
{
    return QImage(installedFile(QStringLiteral("%1x%1").arg(size))).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage rendered(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer drawing(installedFile(QStringLiteral("scalable")));
    QPainter painter(&image);
    drawing.render(&painter);
    return image;
}

QImage scaled(const QImage &image, int size, Qt::TransformationMode mode)
{
    return image.scaled(size, size, Qt::IgnoreAspectRatio, mode).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The share of pixels where two images of one size differ by more than a quarter of the range in some
// channel; premultiplied, so transparent pixels compare equal whatever their colour.
double differingShare(const QImage &a, const QImage &b)
{
    Q_ASSERT(a.size() == b.size());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            differing += most > 64;
        }
    }
    return double(differing) / (a.width() * a.height());
}

} // namespace

class IconsTest : public QObject {
    Q_OBJECT

private slots:
    void everySizeInstalledUnderOneName()
    {
        QStringList expected;
        for (int size : drawnSizes + renderedSizes)
            expected << QStringLiteral("%1x%1").arg(size);
        expected << QStringLiteral("scalable");
        QStringList found = QDir(iconRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        QCOMPARE(found, expected);

        QSet<QString> names;
        for (const QString &dir : found) {
            const QString file = installedFile(dir);
            QVERIFY2(!file.isEmpty(), qPrintable(dir + ": not exactly one icon"));
            names << QFileInfo(file).completeBaseName();
        }
        QCOMPARE(names.size(), 1);
    }

    void bitmap_data()
    {
        QTest::addColumn<int>("size");
        for (int size : drawnSizes + renderedSizes)
            QTest::addRow("%d px", size) << size;
    }

    // The right size, a margin that lets the panel show through, and the table's blocks in colours of
    // their own rather than one block of one colour.
    void bitmap()
    {
        QFETCH(int, size);
        const QImage image = installedBitmap(size);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(QImage(installedFile(QStringLiteral("%1x%1").arg(size))).hasAlphaChannel());
        int transparent = 0;
        QSet<QRgb> opaqueColours;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb p = image.pixel(x, y);
                transparent += qAlpha(p) == 0;
                if (qAlpha(p) == 255)
                    opaqueColours << p;
            }
        }
        QVERIFY2(transparent > size * size / 4, qPrintable(QString::number(transparent)));
        QVERIFY2(opaqueColours.size() >= 4, qPrintable(QString::number(opaqueColours.size())));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    void renderedFromTheDrawing_data() { sizes(renderedSizes); }

    void renderedFromTheDrawing()
    {
        QFETCH(int, size);
        QVERIFY(QSvgRenderer(installedFile(QStringLiteral("scalable"))).isValid());
        const double share = differingShare(installedBitmap(size), rendered(size));
        QVERIFY2(share < 0.02, qPrintable(QString::number(share)));
    }

    void drawnForItsSize_data() { sizes(drawnSizes); }

    // Neither the drawing rendered at this size nor a larger bitmap scaled down to it.
    void drawnForItsSize()
    {
        QFETCH(int, size);
        const QImage drawn = installedBitmap(size);
        QVERIFY2(differingShare(drawn, rendered(size)) > 0.05, "the drawing rendered at this size");
        for (int larger : drawnSizes + renderedSizes) {
            if (larger <= size)
                continue;
            for (auto mode : {Qt::FastTransformation, Qt::SmoothTransformation}) {
                const double share = differingShare(drawn, scaled(installedBitmap(larger), size, mode));
                QVERIFY2(share > 0.05, qPrintable(QStringLiteral("the %1 px bitmap scaled down (%2)").arg(larger).arg(share)));
            }
        }
    }

    void noBitmapAnEnlargedCopy_data() { sizes(drawnSizes + renderedSizes); }

    // The larger sizes are rendered from the drawing, not enlarged from a pixel picture.
    void noBitmapAnEnlargedCopy()
    {
        QFETCH(int, size);
        for (int smaller : drawnSizes) {
            if (smaller >= size)
                continue;
            const double share = differingShare(installedBitmap(size), scaled(installedBitmap(smaller), size, Qt::FastTransformation));
            QVERIFY2(share > 0.05, qPrintable(QStringLiteral("the %1 px bitmap enlarged (%2)").arg(smaller).arg(share)));
        }
    }

private:
    static void sizes(const QList<int> &list)
    {
        QTest::addColumn<int>("size");
        for (int size : list)
            QTest::addRow("%d px", size) << size;
    }
};

QTEST_MAIN(IconsTest)
#include "icons_test.moc"
