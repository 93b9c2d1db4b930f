#include "ui/Unit2.h"

#include "catalogue/elementtable.h"
#include "forms/captionlabel.h"
#include "forms/glyphwarmup.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>

#include <string>
#include <vector>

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
// program's own until the window is first shown), and the glyphs of the first click rendered.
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
    // Hydrogen's lines, the one element with a value on each, hold every caption at the place any element
    // shows it; the catalogue's other characters are rendered once each.
    std::vector<GlyphWarmUp::Line> lines;
    for (int slot = 1; slot <= SlotCount; ++slot) {
        const std::string_view line = ElementTable[1].Lines[slot];
        lines.push_back({label(slot), QString::fromUtf8(line.data(), qsizetype(line.size()))});
    }
    const QString characters = GlyphWarmUp::charactersBeyond(lines, elementTableCharacters());
    GlyphWarmUp::start(this, std::move(lines), characters, format);
}
