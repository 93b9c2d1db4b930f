#include "forms/formbutton.h"

#include <QKeyEvent>

FormButton::FormButton(const QString &objectName, const QString &caption, const QRect &bounds, QWidget *parent)
    : QPushButton(caption, parent)
{
    setObjectName(objectName);
    setGeometry(bounds);
    setFocusPolicy(Qt::StrongFocus);
    // Outside a dialog QPushButton ignores Return and Enter unless it is auto-default.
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
    // Keys a form button has no use for; passed on, the page keys would scroll the client area away from it.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        break;
    default:
        QPushButton::keyPressEvent(event);
    }
}

void FormButton::focusInEvent(QFocusEvent *event)
{
    setDefault(true);
    QPushButton::focusInEvent(event);
}

void FormButton::focusOutEvent(QFocusEvent *event)
{
    setDefault(false);
    QPushButton::focusOutEvent(event);
}
