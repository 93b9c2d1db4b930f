#include "ui/Unit2.h"

#include "forms/captionlabel.h"

TForm2 *Form2 = nullptr;

namespace {

const FormSettings Form2Settings = {
    .name = QStringLiteral("Form2"),
    .caption = QStringLiteral("Form2"),
    .outerPosition = {194, 142},
    .outerSize = {544, 375},
    .inTaskbar = false, // the program has one taskbar entry, Form1's
};

struct SlotSettings
{
    int top;
    const char *caption;
};

// Each slot's top and its placeholder caption: slots 2 to 12 also say "Label1".
constexpr auto Slots = std::to_array<SlotSettings>({
    {1, "Label1"},   {21, "Label1"},  {45, "Label1"},  {69, "Label1"},  {93, "Label1"},
    {118, "Label1"}, {142, "Label1"}, {168, "Label1"}, {192, "Label1"}, {215, "Label1"},
    {237, "Label1"}, {261, "Label1"}, {282, "Label13"}, {303, "Label14"}, {326, "Label15"},
});
static_assert(Slots.size() == TForm2::SlotCount,
              "one slot per detail line: a line added to the catalogue needs its slot's top and placeholder here");

} // namespace

TForm2::TForm2() : Form(Form2Settings)
{
    for (int slot = 1; slot <= SlotCount; ++slot) {
        const SlotSettings &settings = Slots[std::size_t(slot - 1)];
        labels_[std::size_t(slot - 1)] = new CaptionLabel(QStringLiteral("Label%1").arg(slot),
                                                          QString::fromLatin1(settings.caption),
                                                          QPoint(0, settings.top), client());
    }
}

CaptionLabel *TForm2::label(int slot) const
{
    return labels_.at(std::size_t(slot - 1));
}
