// The installed hicolor icons: every size there, each with transparency, renderings of the scalable drawing
// where its grid falls on whole pixels and drawn for their size where it does not, none a rescaled copy of
// another bitmap; all of them, and the window icon, sharp and the same picture.
#include "startup/iconresource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace {

const QString iconRoot = QStringLiteral(ICON_ROOT); // share/icons/hicolor of an installed tree
const QList<int> drawnSizes = {22, 24};
const QList<int> renderedSizes = {16, 32, 48, 64, 128, 256};

QString installedFile(const QString &sizeDir)
{
    const QDir apps(iconRoot + u'/' + sizeDir + QStringLiteral("/apps"));
    const QStringList files = apps.entryList(QDir::Files);
    return files.size() == 1 ? apps.filePath(files.first()) : QString();
}

QImage installedBitmap(int size)
{
    return QImage(installedFile(QStringLiteral("%1x%1").arg(size)))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

QImage windowIcon()
{
    QFile file(QStringLiteral(MAINICON_FILE));
    return file.open(QIODevice::ReadOnly)
               ? readIcon4Bit(file.readAll()).convertToFormat(QImage::Format_ARGB32_Premultiplied)
               : QImage();
}

// The picture as cells: each patch of opaque pixels that touch side by side is one cell; the cells' rows and
// columns are numbered by where they start, and their colours by the order they first come in, reading
// line by line. Two sizes of one picture give the same text; cells that merge, move or change colour do not.
QString cellMap(const QImage &image)
{
    const int w = image.width(), h = image.height();
    std::vector<int> patch(std::size_t(w * h), -1);
    struct Cell
    {
        QRect box;
        QRgb colour;
    };
    std::vector<Cell> cells;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (qAlpha(image.pixel(x, y)) < 128 || patch[std::size_t(y * w + x)] >= 0)
                continue;
            const int id = int(cells.size());
            QRect box(x, y, 1, 1);
            std::vector<QPoint> todo = {{x, y}};
            patch[std::size_t(y * w + x)] = id;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                box |= QRect(p, QSize(1, 1));
                for (const QPoint &q : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)}) {
                    if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h || qAlpha(image.pixel(q)) < 128
                        || patch[std::size_t(q.y() * w + q.x())] >= 0)
                        continue;
                    patch[std::size_t(q.y() * w + q.x())] = id;
                    todo.push_back(q);
                }
            }
            cells.push_back({box, image.pixel(box.center())});
        }
    }
    std::set<int> lefts, tops;
    for (const Cell &cell : cells) {
        lefts.insert(cell.box.left());
        tops.insert(cell.box.top());
    }
    const auto indexOf
        = [](const std::set<int> &starts, int start) { return int(std::distance(starts.begin(), starts.find(start))); };
    std::map<std::pair<int, int>, QRgb> grid;
    for (const Cell &cell : cells)
        grid[{indexOf(tops, cell.box.top()), indexOf(lefts, cell.box.left())}] = cell.colour;
    std::map<QRgb, QChar> names;
    QString map;
    for (int row = 0; row < int(tops.size()); ++row) {
        for (int column = 0; column < int(lefts.size()); ++column) {
            const auto found = grid.find({row, column});
            if (found == grid.end()) {
                map += u'.';
                continue;
            }
            const auto named = names.try_emplace(found->second, QChar(u'a' + int(names.size()))).first;
            map += named->second;
        }
        map += u'/';
    }
    return map;
}

std::set<QRgb> opaqueColours(const QImage &image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
    return colours;
}

} // namespace

class IconsTest : public QObject
{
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
                QVERIFY2(share > 0.05,
                         qPrintable(QStringLiteral("the %1 px bitmap scaled down (%2)").arg(larger).arg(share)));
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
            const double share
                = differingShare(installedBitmap(size), scaled(installedBitmap(smaller), size, Qt::FastTransformation));
            QVERIFY2(share > 0.05,
                     qPrintable(QStringLiteral("the %1 px bitmap enlarged (%2)").arg(smaller).arg(share)));
        }
    }

    void sharp_data() { sizes(drawnSizes + renderedSizes); }

    // Every cell's edge falls between two pixels: a pixel is wholly inside a cell or wholly outside, never a
    // blend of a cell and the background (the sizes menus use most, 48 and 64, included).
    void sharp()
    {
        QFETCH(int, size);
        const QImage image = installedBitmap(size);
        QStringList blurred;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (const int alpha = qAlpha(image.pixel(x, y)); alpha != 0 && alpha != 255)
                    blurred << QStringLiteral("(%1,%2): %3").arg(x).arg(y).arg(alpha);
        QVERIFY2(blurred.isEmpty(), qPrintable(QString::number(blurred.size()) + u' ' + blurred.mid(0, 8).join(u' ')));
    }

    void samePicture_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("sameColours");
        for (int size : drawnSizes + renderedSizes)
            QTest::addRow("%d px", size) << installedBitmap(size) << true;
        QTest::addRow("window icon") << windowIcon() << false; // the standard 16 colours
    }

    // One design at every size: the same cells in the same places, in the drawing's colours.
    void samePicture()
    {
        QFETCH(QImage, image);
        QFETCH(bool, sameColours);
        QVERIFY(!image.isNull());
        const QImage drawing = rendered(256);
        QCOMPARE(cellMap(image), cellMap(drawing));
        if (sameColours)
            QVERIFY(opaqueColours(image) == opaqueColours(drawing));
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
