#pragma once

#include <QImage>
#include <QStringList>

#include <span>
#include <vector>

class CaptionLabel;
class QWidget;

// A hidden window's first paint renders every glyph it draws, which costs more than the rest of that paint.
// They are rendered ahead, into the font engine's cache for images of the window's format: each line laid out
// and drawn by its label, then other characters once each, one text a turn of the event loop, so that a click
// meanwhile waits for one text at most. It stops once the window is shown or gone.
namespace GlyphWarmUp {

struct Line
{
    CaptionLabel *label;
    QString text;
};

// The characters are drawn in the first line's label's font.
void start(QWidget *window, std::vector<Line> lines, const QString &characters, QImage::Format format);

// The characters (code points, each once) that none of lines holds, blanks left out, spaced so that no two join.
QString charactersBeyond(const std::vector<Line> &lines, std::span<const char32_t> characters);

} // namespace GlyphWarmUp
