#include "forms/formbutton.h"

#include <QKeyEvent>

FormButton::FormButton(const QString &objectName, const QString &caption, const QRect &bounds, QWidget *parent)
    : QPushButton(caption, parent)
{
    setObjectName(objectName);
    setGeometry(bounds);
    setFocusPolicy(Qt::StrongFocus);
    // Outside a dialog QPushButton ignores Return and Enter unless it is auto-default; an auto-default button
    // is also drawn as the default one while it has the focus.
    setAutoDefault(true);
}

void FormButton::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNextPrevChild(true);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusNextPrevChild(false);
        break;
    // Passed on, the page keys would scroll the client area away from the button; the scroll area ignores
    // Home and End itself.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        QPushButton::keyPressEvent(event);
    }
}
