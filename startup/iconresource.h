#pragma once

#include <QImage>

class QByteArray;

// Reads an .ico holding one image of 4 bits per pixel with its 1-bit mask, without Qt's image plugins.
// Returns a null image for anything else.
QImage readIcon4Bit(const QByteArray &ico);
