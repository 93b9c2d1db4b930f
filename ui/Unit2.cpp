#include "ui/Unit2.h"

#include "catalogue/elementtable.h"
#include "forms/captionlabel.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPainter>

#include <string>

TForm2 *Form2 = nullptr;

namespace {

FormSettings form2Settings()
{
    return {
        .name = QStringLiteral("Form2"),
        .caption = QStringLiteral("Form2"),
        .outerPosition = {194, 142},
        .outerSize = {544, 375},
        .inTaskbar = false, // the program has one taskbar entry, Form1's
    };
}

struct SlotSettings
{
    int top;
    const char *caption;
};

// Each slot's top and its placeholder caption: slots 2 to 12 also say "Label1".
constexpr auto Slots = std::to_array<SlotSettings>({
    {1, "Label1"},
    {21, "Label1"},
    {45, "Label1"},
    {69, "Label1"},
    {93, "Label1"},
    {118, "Label1"},
    {142, "Label1"},
    {168, "Label1"},
    {192, "Label1"},
    {215, "Label1"},
    {237, "Label1"},
    {261, "Label1"},
    {282, "Label13"},
    {303, "Label14"},
    {326, "Label15"},
});
static_assert(Slots.size() == TForm2::SlotCount,
              "one slot per detail line: a line added to the catalogue needs its slot's top and placeholder here");

// The font engine keeps a glyph drawn at a fraction of a pixel apart for each quarter of a pixel.
constexpr int GlyphPhases = 4;

// Every character the lines can show, once each, spaced so that no two join.
QString lineCharacters()
{
    std::string all;
    for (const ElementEntry &entry : ElementTable)
        for (std::string_view line : entry.Lines)
            all += line;
    const QString characters = QString::fromUtf8(all.data(), qsizetype(all.size()));
    QString spaced;
    for (QChar c : characters) {
        if (c.isSpace() || spaced.contains(c))
            continue;
        spaced += c;
        spaced += QLatin1Char(' ');
    }
    return spaced;
}

} // namespace

TForm2::TForm2() : Form(form2Settings())
{
    for (int slot = 1; slot <= SlotCount; ++slot) {
        const SlotSettings &settings = Slots[std::size_t(slot - 1)];
        labels_[std::size_t(slot - 1)]
            = new CaptionLabel(QStringLiteral("Label%1").arg(slot), QString::fromLatin1(settings.caption),
                               QPoint(0, settings.top), client());
    }
}

CaptionLabel *TForm2::label(int slot) const
{
    return labels_.at(std::size_t(slot - 1));
}

bool TForm2::event(QEvent *event)
{
    // Its native window is made, hidden, once the table window has been painted: posted, so that the
    // window's backing store exists by then.
    if (event->type() == QEvent::WinIdChange && internalWinId() && !isVisible())
        QMetaObject::invokeMethod(this, &TForm2::prepareFirstPaint, Qt::QueuedConnection);
    return Form::event(event);
}

// What the first paint would otherwise do before it draws, done while the window is still hidden: the
// backing store made at the window's size (its memory is left untouched: touched, it would be the
// program's own until the window is first shown), and every glyph the lines can show rendered.
void TForm2::prepareFirstPaint()
{
    QBackingStore *store = backingStore();
    if (isVisible() || !store)
        return;
    store->resize(size());
    store->beginPaint(QRegion()); // its image is there only while painting
    const QPaintDevice *device = store->paintDevice();
    const QImage::Format format = device && device->devType() == QInternal::Image
                                      ? static_cast<const QImage *>(device)->format()
                                      : QImage::Format_RGB32;
    store->endPaint();
    renderGlyphs(0, format);
}

// Into an image of the backing store's format, so that they are kept for drawing into it; one phase per
// turn of the event loop, so that a click meanwhile waits for one only.
void TForm2::renderGlyphs(int phase, QImage::Format format)
{
    if (isVisible() || phase >= GlyphPhases)
        return;
    static const QString characters = lineCharacters();
    const QFont font = label(1)->font();
    const QFontMetrics metrics(font);
    QImage scratch(metrics.horizontalAdvance(characters) + 1, metrics.height(), format);
    QPainter painter(&scratch);
    painter.setFont(font);
    painter.drawText(QPointF(qreal(phase) / GlyphPhases, metrics.ascent()), characters);
    painter.end();
    QMetaObject::invokeMethod(
        this, [this, phase, format] { renderGlyphs(phase + 1, format); }, Qt::QueuedConnection);
}
