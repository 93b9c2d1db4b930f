#pragma once

#include <QPushButton>

// A push button that behaves as on a form: Return, Enter and Space click it, the arrow keys move the
// focus along the tab order, the page keys, Home and End do nothing, and while it has the focus it is drawn
// as the default button.
class FormButton : public QPushButton
{
    Q_OBJECT

public:
    FormButton(const QString &objectName, const QString &caption, const QRect &bounds, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
