/*
 * Decodes an icon already in memory by hand, working inwards: the directory, the bitmap header,
 * the room the pixels need, then the pixels. Two helpers build little-endian numbers byte by byte,
 * whatever the alignment. A check that fails ends in a null image, and the pixel loop can use raw
 * pointers because the sizes were settled before it.
 */
#include "startup/iconresource.h"

#include <QByteArray>

namespace {

// Callers check the size first.
quint16 u16(const QByteArray &data, qsizetype at)
{
    return quint16(quint8(data.at(at)) | quint8(data.at(at + 1)) << 8);
}
quint32 u32(const QByteArray &data, qsizetype at)
{
    return quint32(u16(data, at)) | quint32(u16(data, at + 2)) << 16;
}

} // namespace

QImage readIcon4Bit(const QByteArray &ico)
{
    constexpr qsizetype DirectorySize = 6 + 16;
    if (ico.size() < DirectorySize || u16(ico, 0) != 0 || u16(ico, 2) != 1 || u16(ico, 4) != 1)
        return {};
    const quint32 imageSize = u32(ico, 6 + 8);
    const quint32 offset = u32(ico, 6 + 12);
    // Written as a subtraction because offset + imageSize could wrap in 32 bits and pass; the
    // first test keeps the subtraction from wrapping.
    if (offset > quint32(ico.size()) || imageSize > quint32(ico.size()) - offset)
        return {};
    const QByteArray image = ico.mid(offset, imageSize);
    if (image.size() < 40 || u32(image, 0) != 40 || u16(image, 14) != 4)
        return {};
    const int width = int(u32(image, 4));
    const int height = int(u32(image, 8)) / 2; // colour bits and mask are stacked
    if (width <= 0 || height <= 0 || width > 256 || height > 256)
        return {};
    // Rows are padded to 4 bytes: a width of 17 takes 68 bits, so 12 bytes of colour, and 4 bytes
    // of mask.
    const qsizetype colourStride = ((qsizetype(width) * 4 + 31) / 32) * 4;
    const qsizetype maskStride = ((qsizetype(width) + 31) / 32) * 4;
    constexpr qsizetype PaletteAt = 40, PaletteSize = 64; // 16 colours of 4 bytes
    const qsizetype colourAt = PaletteAt + PaletteSize, maskAt = colourAt + colourStride * height;
    if (image.size() < maskAt + maskStride * height)
        return {};

    QImage result(width, height, QImage::Format_ARGB32);
    const auto *bytes = reinterpret_cast<const uchar *>(image.constData());
    for (int y = 0; y < height; ++y) {
        const int row = height - 1 - y; // stored bottom-up
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uchar pair = bytes[colourAt + row * colourStride + x / 2];
            // The left pixel of a pair is the high half of its byte; in the mask the leftmost
            // pixel is the top bit.
            const int index = (x % 2 == 0) ? pair >> 4 : pair & 0x0F;
            const uchar *bgr = bytes + PaletteAt + qsizetype(index) * 4;
            const bool transparent = bytes[maskAt + row * maskStride + x / 8] & (0x80 >> (x % 8));
            line[x] = transparent ? qRgba(0, 0, 0, 0) : qRgb(bgr[2], bgr[1], bgr[0]);
        }
    }
    return result;
}
