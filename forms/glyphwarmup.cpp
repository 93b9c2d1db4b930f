#include "forms/glyphwarmup.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QStaticText>
#include <QTransform>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

struct WarmUp
{
    QPointer<QWidget> window;
    QFont font;
    QStringList texts;
    QImage::Format format;
    qsizetype next = 0;
};

void renderNext(const std::shared_ptr<WarmUp> &warmUp)
{
    if (!warmUp->window || warmUp->window->isVisible() || warmUp->next >= warmUp->texts.size())
        return;
    QStaticText layout(warmUp->texts.at(warmUp->next++));
    layout.setTextFormat(Qt::PlainText);
    layout.prepare(QTransform(), warmUp->font);
    const QSize size = layout.size().toSize().expandedTo(QSize(1, 1));
    QImage scratch(size.width() + 1, size.height(), warmUp->format);
    QPainter painter(&scratch);
    painter.setFont(warmUp->font);
    painter.drawStaticText(QPointF(0, 0), layout);
    painter.end();
    QMetaObject::invokeMethod(
        warmUp->window, [warmUp] { renderNext(warmUp); }, Qt::QueuedConnection);
}

} // namespace

void GlyphWarmUp::start(QWidget *window, const QFont &font, const QStringList &texts, QImage::Format format)
{
    renderNext(std::make_shared<WarmUp>(WarmUp{window, font, texts, format}));
}

QString GlyphWarmUp::charactersBeyond(const QStringList &lines, const QString &text)
{
    std::vector<bool> seen(0x10000);
    for (const QString &line : lines)
        for (QChar c : line)
            seen[c.unicode()] = true;
    QString spaced;
    for (QChar c : text) {
        if (seen[c.unicode()] || c.isSpace())
            continue;
        seen[c.unicode()] = true;
        spaced += c;
        spaced += QLatin1Char(' ');
    }
    return spaced;
}
