#include "forms/captionlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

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
// every label: the placeholders repeat, and a slot sees few texts. The last label to go empties them, so
// no font outlives the application object.
struct SharedWidths
{
    QHash<Measured, int> widths;
    int labels = 0;
};

SharedWidths &shared()
{
    static SharedWidths widths;
    return widths;
}

int widthOf(const QString &text, const QFontMetrics &metrics, const QFont &font, int dpi)
{
    QHash<Measured, int> &widths = shared().widths;
    const Measured key{font, dpi, text};
    if (const auto width = widths.constFind(key); width != widths.cend())
        return *width;
    return *widths.insert(key, metrics.horizontalAdvance(text));
}

} // namespace

CaptionLabel::CaptionLabel(const QString &objectName, const QString &caption, QPoint position, QWidget *parent)
    : QLabel(parent)
{
    ++shared().labels;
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

CaptionLabel::~CaptionLabel()
{
    if (--shared().labels == 0)
        shared().widths.clear();
}

void CaptionLabel::setCaption(const QString &caption)
{
    // QLabel would leave an equal text alone too, but not the refit: clicks that repeat lines are spared it.
    if (caption == text())
        return;
    setText(caption);
    fitToCaption();
    if (drawsItself())
        laidOut(text());
}

void CaptionLabel::fitToCaption()
{
    const QFontMetrics metrics = fontMetrics();
    resize(widthOf(text(), metrics, font(), logicalDpiY()), metrics.height());
}

void CaptionLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        drawn_.clear();
        fitToCaption();
    }
    QLabel::changeEvent(event);
}

// A disabled or right-to-left label is left to QLabel.
bool CaptionLabel::drawsItself() const
{
    return isEnabled() && layoutDirection() == Qt::LeftToRight;
}

// The text laid out for the label's font, made when the text is set rather than when it is first drawn:
// a window's first paint then has only to draw.
const QStaticText &CaptionLabel::laidOut(const QString &text)
{
    auto line = drawn_.find(text);
    if (line == drawn_.end()) {
        if (drawn_.size() >= KeptLayouts)
            drawn_.clear();
        QStaticText layout(text);
        layout.setTextFormat(Qt::PlainText);
        layout.prepare(QTransform(), font());
        line = drawn_.insert(text, layout);
    }
    return *line;
}

// What QLabel draws for one line of plain text at the top left, from a layout kept per text.
void CaptionLabel::paintEvent(QPaintEvent *event)
{
    if (!drawsItself()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF())); // the window's state's colour
    painter.drawStaticText(contentsRect().topLeft(), laidOut(text()));
}

void CaptionLabel::renderAhead(const QString &text, QPainter &painter)
{
    if (!drawsItself())
        return;
    const QStaticText &layout = laidOut(text);
    painter.setFont(font());
    painter.drawStaticText(QPointF(0, 0), layout);
}
