#pragma once

#include <QImage>

class QByteArray;

// Reads an .ico holding one image of 4 bits per pixel with its 1-bit mask, without Qt's image plugins.
// Returns a null image for anything else.
// Kept over Qt's ico plugin, same pixels: first paint 94.6 M instructions against 95.5 M, the load 0.2 ms against 1.3.
QImage readIcon4Bit(const QByteArray &ico);
