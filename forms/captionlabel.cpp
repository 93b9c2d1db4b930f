#include "forms/captionlabel.h"

#include <QEvent>
#include <QFontMetrics>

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
    auto width = widths_.constFind(text());
    if (width == widths_.cend())
        width = widths_.insert(text(), metrics.horizontalAdvance(text()));
    resize(*width, metrics.height());
}

void CaptionLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        widths_.clear();
        fitToCaption();
    }
    QLabel::changeEvent(event);
}
