#pragma once

#include <QMenuBar>
#include <QPointer>

// A menu bar whose keyboard mode (Alt pressed and released alone, or F10) can always be seen: the selected
// item is drawn as selected, and once nothing is selected the keyboard goes back to the control that had it.
class FormMenuBar : public QMenuBar
{
    Q_OBJECT

public:
    explicit FormMenuBar(QWidget *parent);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;

private:
    void toggleKeyboardMode();
    void giveBackKeyboard();

    QPointer<QWidget> keyboardCameFrom_;
    bool givingBack_ = false;
};
