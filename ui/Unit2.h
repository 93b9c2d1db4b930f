#pragma once

#include "catalogue/elemententry.h"
#include "forms/form.h"

#include <array>

class CaptionLabel;

// The detail window: fifteen line slots, one under another along the left edge.
class TForm2 : public Form
{
    Q_OBJECT

public:
    // Slot K shows detail line K.
    static constexpr int SlotCount = DetailLines::Count;

    explicit TForm2();

    // Slot 1 to SlotCount, Label1 to Label15.
    CaptionLabel *label(int slot) const;

protected:
    bool event(QEvent *event) override;

private:
    void prepareFirstPaint();

    std::array<CaptionLabel *, SlotCount> labels_{};
};

extern TForm2 *Form2;
