#include "forms/glyphwarmup.h"

#include "forms/captionlabel.h"

#include <QPainter>
#include <QPointer>
#include <QStaticText>
#include <QTransform>

#include <memory>

namespace {

struct WarmUp
{
    QPointer<QWidget> window;
    std::vector<GlyphWarmUp::Line> lines;
    QString characters;
    QImage::Format format;
    std::size_t next = 0;
};

// Not kept by any label: drawn once, for its glyphs only.
void renderCharacters(const QString &characters, const QFont &font, QImage::Format format)
{
    QStaticText layout(characters);
    layout.setTextFormat(Qt::PlainText);
    layout.prepare(QTransform(), font);
    const QSize size = layout.size().toSize().expandedTo(QSize(1, 1));
    QImage scratch(size.width() + 1, size.height(), format);
    QPainter painter(&scratch);
    painter.setFont(font);
    painter.drawStaticText(QPointF(0, 0), layout);
}

void renderNext(const std::shared_ptr<WarmUp> &warmUp)
{
    if (!warmUp->window || warmUp->window->isVisible() || warmUp->next > warmUp->lines.size() || warmUp->lines.empty())
        return;
    if (warmUp->next < warmUp->lines.size()) {
        const GlyphWarmUp::Line &line = warmUp->lines[warmUp->next];
        line.label->renderAhead(line.text, warmUp->format);
    } else if (!warmUp->characters.isEmpty()) {
        renderCharacters(warmUp->characters, warmUp->lines.front().label->font(), warmUp->format);
    }
    ++warmUp->next;
    QMetaObject::invokeMethod(
        warmUp->window, [warmUp] { renderNext(warmUp); }, Qt::QueuedConnection);
}

} // namespace

void GlyphWarmUp::start(QWidget *window, std::vector<Line> lines, const QString &characters, QImage::Format format)
{
    renderNext(std::make_shared<WarmUp>(WarmUp{window, std::move(lines), characters, format}));
}

QString GlyphWarmUp::charactersBeyond(const std::vector<Line> &lines, const std::vector<std::string_view> &texts)
{
    std::vector<char> seen(0x10000);
    for (const Line &line : lines)
        for (QChar c : line.text)
            seen[c.unicode()] = 1;
    QString spaced;
    for (std::string_view text : texts) {
        const QString decoded = QString::fromUtf8(text.data(), qsizetype(text.size()));
        for (QChar c : decoded) {
            if (seen[c.unicode()])
                continue;
            seen[c.unicode()] = 1;
            if (c.isSpace())
                continue;
            spaced += c;
            spaced += QLatin1Char(' ');
        }
    }
    return spaced;
}
