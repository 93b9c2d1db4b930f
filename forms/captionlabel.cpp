#include "forms/captionlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>

namespace {

struct Measured
{
    QFont font;
    int dpi;
    QString text;

    bool operator==(const Measured &) const = default;
};

size_t qHash(const Measured &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.dpi, key.text);
}

// Measuring a line shapes it, which costs more than the rest of a selection. The widths are shared by
// every label: the placeholders repeat, and a slot sees few texts.
int widthOf(const QString &text, const QFontMetrics &metrics, const QFont &font, int dpi)
{
    static QHash<Measured, int> widths;
    Measured key{font, dpi, text};
    auto width = widths.constFind(key);
    if (width == widths.cend())
        width = widths.insert(std::move(key), metrics.horizontalAdvance(text));
    return *width;
}

} // namespace

CaptionLabel::CaptionLabel(const QString &objectName, const QString &caption, QPoint position, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    move(position);
    setText(caption);
    fitToCaption();
}

void CaptionLabel::setCaption(const QString &caption)
{
    if (caption == text())
        return;
    setText(caption);
    fitToCaption();
}

void CaptionLabel::fitToCaption()
{
    const QFontMetrics metrics = fontMetrics();
    resize(widthOf(text(), metrics, font(), logicalDpiY()), metrics.height());
}

void CaptionLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        fitToCaption();
    QLabel::changeEvent(event);
}
