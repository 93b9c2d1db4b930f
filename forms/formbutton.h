#pragma once

#include <QPushButton>

// A push button that behaves as on a form: Return, Enter and Space click it, the arrow keys move the
// focus along the tab order, the page keys, Home and End do nothing, and while it has the focus it is drawn
// as the default button.
// No Q_OBJECT: it declares no signal, slot or property, and without a meta-object of its own the accessibility
// factories, asked about every widget as it is made, recognise a push button at the first class they look at.
class FormButton : public QPushButton
{
public:
    FormButton(const QString &objectName, const QString &caption, const QRect &bounds, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
