#include "ui/Unit1.h"

#include "catalogue/elementtable.h"
#include "forms/accesskeys.h"
#include "forms/captionlabel.h"
#include "forms/formbutton.h"
#include "forms/formfont.h"
#include "forms/formmenubar.h"
#include "ui/Unit2.h"
#include "ui/elementgrid.h"

#include <QMenuBar>

TForm1 *Form1 = nullptr;

namespace {

FormSettings form1Settings()
{
    return {
        .name = QStringLiteral("Form1"),
        .caption = QStringLiteral("Form1"),
        .outerPosition = {192, 114},
        .outerSize = {549, 436},
    };
}

struct MenuItem
{
    const char *name;
    QString caption;
    QAction *TForm1::*field;
};

} // namespace

TForm1::TForm1() : Form(form1Settings())
{
    buildMenu();
    buildButtons();
}

void TForm1::buildMenu()
{
    MainMenu1 = new FormMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setNativeMenuBar(false); // the window's outer size holds the menu bar
    setMenuBar(MainMenu1);

    const MenuItem items[] = {
        {"Arquivo1", QStringLiteral("Arquivo"), &TForm1::Arquivo1},
        {"Elementos1", QStringLiteral("Elementos"), &TForm1::Elementos1},
        {"cidos1", QStringLiteral("Ácidos"), &TForm1::cidos1},
        {"Bases1", QStringLiteral("Bases"), &TForm1::Bases1},
        {"PropriedadesTP1", QStringLiteral("Propriedades TP"), &TForm1::PropriedadesTP1},
    };
    QStringList captions;
    for (const MenuItem &item : items)
        captions << item.caption;
    const QStringList marked = withAccessKeys(captions);
    for (qsizetype i = 0; i < marked.size(); ++i) {
        QAction *action = MainMenu1->addAction(marked[i]);
        action->setObjectName(QString::fromLatin1(items[i].name));
        this->*items[i].field = action;
    }
}

void TForm1::buildButtons()
{
    // Created in element order, which makes the tab order N - 1 for button N.
    for (const ElementEntry &entry : ElementTable) {
        auto *button = new FormButton(QLatin1String("Button") + QString::number(entry.Number),
                                      QString::fromUtf8(entry.Symbol), ElementGrid::cellOf(entry.Number), client());
        connect(button, &QPushButton::clicked, this, [this, number = entry.Number] { ButtonClick(number); });
        buttons_[std::size_t(entry.Number - 1)] = button;
    }
    button(1)->setFont(formFont()); // Button1 keeps a font object of its own, of the same look
    button(1)->setFocus();
}

FormButton *TForm1::button(int number) const
{
    return buttons_.at(std::size_t(number - 1));
}

void TForm1::ButtonClick(int number)
{
    const ElementEntry &entry = ElementTable[number];
    // Show first, then the fifteen slots in order, all within this event: the window's first paint
    // already has the new lines.
    Form2->Show();
    for (int line = 1; line <= TForm2::SlotCount; ++line)
        Form2->label(line)->setCaption(QString::fromUtf8(entry.Lines[line]));
}
