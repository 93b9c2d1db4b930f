#pragma once

#include <QImage>
#include <QStringList>

class QFont;
class QWidget;

// A hidden window's first paint renders every glyph it draws, which costs more than the rest of that paint.
// They are rendered ahead, into the font engine's cache for images of the window's format: each text laid out
// as CaptionLabel lays it out, one text a turn of the event loop, so that a click meanwhile waits for one text
// at most. It stops once the window is shown or gone.
namespace GlyphWarmUp {

void start(QWidget *window, const QFont &font, const QStringList &texts, QImage::Format format);

// The characters of text that none of lines holds, once each, spaced so that no two join.
QString charactersBeyond(const QStringList &lines, const QString &text);

} // namespace GlyphWarmUp
