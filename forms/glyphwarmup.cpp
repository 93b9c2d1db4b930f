#include "forms/glyphwarmup.h"

#include "forms/captionlabel.h"

#include <QPainter>
#include <QPointer>
#include <QStaticText>
#include <QTransform>

#include <bitset>
#include <memory>

namespace {

struct WarmUp
{
    QPointer<QWidget> window;
    std::vector<GlyphWarmUp::Line> lines;
    QString characters;
    // The engine caches every glyph before it blits any: one pixel of image clips the blitting away. One
    // painter serves every text (each painter begun cost 10 k instructions); it ends before its image goes.
    QImage scratch;
    std::unique_ptr<QPainter> painter;
    std::size_t next = 0;
};

// Not kept by any label: drawn once, for its glyphs only.
void renderCharacters(const QString &characters, const QFont &font, QPainter &painter)
{
    QStaticText layout(characters);
    layout.setTextFormat(Qt::PlainText);
    layout.prepare(QTransform(), font);
    painter.setFont(font);
    painter.drawStaticText(QPointF(0, 0), layout);
}

void renderNext(const std::shared_ptr<WarmUp> &warmUp)
{
    if (!warmUp->window || warmUp->window->isVisible() || warmUp->next > warmUp->lines.size()
        || warmUp->lines.empty()) {
        warmUp->painter.reset();
        return;
    }
    if (!warmUp->painter)
        warmUp->painter = std::make_unique<QPainter>(&warmUp->scratch);
    if (warmUp->next < warmUp->lines.size()) {
        const GlyphWarmUp::Line &line = warmUp->lines[warmUp->next];
        line.label->renderAhead(line.text, *warmUp->painter);
    } else if (!warmUp->characters.isEmpty()) {
        renderCharacters(warmUp->characters, warmUp->lines.front().label->font(), *warmUp->painter);
    }
    ++warmUp->next;
    QMetaObject::invokeMethod(
        warmUp->window, [warmUp] { renderNext(warmUp); }, Qt::QueuedConnection);
}

} // namespace

void GlyphWarmUp::start(QWidget *window, std::vector<Line> lines, const QString &characters, QImage::Format format)
{
    renderNext(std::make_shared<WarmUp>(WarmUp{window, std::move(lines), characters, QImage(1, 1, format), {}}));
}

QString GlyphWarmUp::charactersBeyond(const std::vector<Line> &lines, std::span<const char32_t> characters)
{
    std::bitset<0x10000> inLines;
    for (const Line &line : lines)
        for (QChar c : line.text)
            inLines.set(c.unicode());
    QString spaced;
    for (const char32_t character : characters) {
        // A character beyond the basic plane is in a line as its two halves.
        const bool held = QChar::requiresSurrogates(character) ? inLines.test(QChar::highSurrogate(character))
                                                                     && inLines.test(QChar::lowSurrogate(character))
                                                               : inLines.test(character);
        if (held || QChar::isSpace(character))
            continue;
        spaced += QString::fromUcs4(&character, 1);
        spaced += QLatin1Char(' ');
    }
    return spaced;
}
