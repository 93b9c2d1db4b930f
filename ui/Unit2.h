#pragma once

#include "forms/form.h"

#include <array>

class CaptionLabel;

// The detail window: fifteen line slots, one under another along the left edge.
class TForm2 : public Form
{
    Q_OBJECT

public:
    static constexpr int SlotCount = 15;

    explicit TForm2();

    // Slot 1 to 15, Label1 to Label15.
    CaptionLabel *label(int slot) const;

private:
    std::array<CaptionLabel *, SlotCount> labels_{};
};

extern TForm2 *Form2;
