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

QString GlyphWarmUp::charactersBeyond(const std::vector<Line> &lines, const std::vector<std::string_view> &texts)
{
    std::bitset<0x10000> seen;
    for (const Line &line : lines)
        for (QChar c : line.text)
            seen.set(c.unicode());
    QString spaced;
    const auto add = [&](char16_t unit) {
        if (seen.test(unit))
            return;
        seen.set(unit);
        if (QChar(unit).isSpace())
            return;
        spaced += QChar(unit);
        spaced += QLatin1Char(' ');
    };
    // Decoded here, a character at a time: a QString made of each text was most of this work.
    for (std::string_view text : texts) {
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (i + length > text.size())
                break;
            char32_t code = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += length;
            if (QChar::requiresSurrogates(code)) {
                add(QChar::highSurrogate(code));
                add(QChar::lowSurrogate(code));
            } else {
                add(char16_t(code));
            }
        }
    }
    return spaced;
}
