#include "captionlabel.h"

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
    resize(metrics.horizontalAdvance(text()), metrics.height());
}
