#include "forms/formmenubar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStyleOptionMenuItem>

namespace {

// With a screen reader listening to the keyboard, Qt's accessibility bridge holds every key event back and,
// once the reader has seen it (or after 100 ms), posts a copy, no longer spontaneous, to the window. The
// bar has acted on a lone Alt's own events already: acted on again, the copies end the keyboard mode.
bool isCopiedAlt(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return !event->spontaneous() && (key == Qt::Key_Alt || key == Qt::Key_Meta);
    }
    default:
        return false;
    }
}

} // namespace

FormMenuBar::FormMenuBar(QWidget *parent) : QMenuBar(parent)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now == this && old && old->window() == window())
            keyboardCameFrom_ = old;
    });
    // Selecting an item ends the keyboard mode however it was selected: Enter, its access key or the mouse.
    connect(this, &QMenuBar::triggered, this, [this] {
        if (hasFocus())
            giveBackKeyboard();
    });
    // F10 does what a lone Alt does, as on the desktops' own toolkits; Qt's menu bar knows only Alt.
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &FormMenuBar::toggleKeyboardMode);
}

bool FormMenuBar::event(QEvent *event)
{
    if (isCopiedAlt(event))
        return true;
    const bool result = QMenuBar::event(event);
    // Qt drops the selection but keeps the keyboard when the mouse leaves the bar, when an access key's item
    // is released, and when the window is left and activated again. While the focus is moving, it is on its way.
    const bool focusMoving = event->type() == QEvent::FocusAboutToChange || event->type() == QEvent::FocusOut;
    if (!focusMoving && !givingBack_ && hasFocus() && !activeAction())
        giveBackKeyboard();
    return result;
}

bool FormMenuBar::eventFilter(QObject *watched, QEvent *event)
{
    return !isCopiedAlt(event) && QMenuBar::eventFilter(watched, event);
}

void FormMenuBar::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenuBar::initStyleOption(option, action);
    // Fusion highlights a menu-bar item only while it is both selected and sunken, which Qt sets only while the
    // item's menu is open. These items open none, so the keyboard's selection is drawn as an open one.
    if (hasFocus() && (option->state & QStyle::State_Selected))
        option->state |= QStyle::State_Sunken;
}

void FormMenuBar::toggleKeyboardMode()
{
    // QMenuBar has no call that enters its keyboard mode either; a lone Alt does: its press, which the bar
    // sees on the window as a shortcut override, then its release. A modifier key's event names the
    // modifiers from before it (QKeyEvent::modifiers() adds Alt's own).
    QKeyEvent altPress(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QMenuBar::eventFilter(window(), &altPress);
    QKeyEvent altRelease(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QMenuBar::eventFilter(this, &altRelease);
}

void FormMenuBar::giveBackKeyboard()
{
    const QScopedValueRollback guard(givingBack_, true);
    // QMenuBar has no call that ends its keyboard mode; Escape does, dropping the selection and giving the
    // focus back to the control Qt noted on the way in...
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QMenuBar::keyPressEvent(&escape);
    if (!hasFocus())
        return;
    // ...a note Qt drops when the window is left.
    if (keyboardCameFrom_)
        keyboardCameFrom_->setFocus(Qt::MenuBarFocusReason);
    else
        clearFocus();
}
