#pragma once

#include "catalogue/elementtable.h"
#include "forms/form.h"

#include <array>

class FormButton;
class QAction;
class QMenuBar;

// The periodic table window: 109 element buttons in the shape of the table, under a menu bar of five items.
class TForm1 : public Form
{
    Q_OBJECT

public:
    // One button per element of the catalogue.
    static constexpr int ButtonCount = ElementTableType::Count;

    explicit TForm1();

    // Button1 to Button109; button N is element N's.
    FormButton *button(int number) const;

    QMenuBar *MainMenu1;
    QAction *Arquivo1;
    QAction *Elementos1;
    QAction *cidos1;
    QAction *Bases1;
    QAction *PropriedadesTP1;

private:
    // The click handler all element buttons share, bound to each with its element number.
    void ButtonClick(int number);

    void buildMenu();
    void buildButtons();

    std::array<FormButton *, ButtonCount> buttons_{};
};

extern TForm1 *Form1;
