#pragma once

#include "windowpolicy/windowstatememory.h"

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class QMenuBar;
class QScrollArea;
class ClientCanvas;
class PanelRelisting;
class QTimer;

// The settings a form is built from; everything else keeps the defaults (sizeable frame, hidden until shown,
// opening at its outer position, scrolling when its controls do not fit).
struct FormSettings
{
    QString name;          // object name, "Form1"
    QString caption;       // title bar
    QPoint outerPosition;  // outer frame's top-left corner on the screen
    QSize outerSize;       // frame and title bar included
    bool inTaskbar = true; // false: shares the main form's entry where the window manager allows it
};

// A top-level window built from its settings, with a client area that scrolls when its controls do not fit.
class Form : public QWidget
{
    Q_OBJECT

public:
    explicit Form(const FormSettings &settings);
    ~Form() override;

    // Controls are placed on this, in client-area coordinates.
    QWidget *client() const;

    // Makes the form visible, then brings it to the front and activates it; a minimised form stays
    // minimised. QWidget::show() only makes it visible: a form already shown stays where it is in the stack.
    void Show();

    void setVisible(bool visible) override;

    // Whether the form has a taskbar entry of its own, or shares the main form's.
    bool inTaskbar() const { return inTaskbar_; }

    // The form whose taskbar entry a form without one of its own stands for.
    void setTaskbarEntryOwner(QWidget *owner) { entryOwner_ = owner; }

    // Sizes the form to its outer size less the window manager's frame, or, where the frame is too
    // thick for the client area to hold the controls, just large enough to hold them. Done before the
    // native window exists, since Qt takes the position of a created window's resize as the inside's.
    void applyOuterSize();

protected:
    void setMenuBar(QMenuBar *menuBar);
    bool event(QEvent *event) override;

private:
    void sizeForFrame(QMargins frame);
    void adoptFrame(QMargins frame);
    void restoreStateWhenHidden();
    void checkOfferedActions();
    void settleTaskbarEntry();
    QSize controlsExtent() const;

    QScrollArea *scrollArea_;
    ClientCanvas *canvas_;
    QPoint outerPosition_;
    QSize outerSize_;
    bool inTaskbar_;
    bool sized_ = false;
    QMargins sizedFor_; // the frame the size was worked out for
    QSize appliedSize_;
    bool frameSettled_ = false;     // the window manager has published the real frame since the first show
    quint32 frameSettledUnder_ = 0; // by that manager: a manager that replaces it draws a new frame
    WindowStateMemory stateMemory_;
    QWidget *entryOwner_ = nullptr;
    bool ownEntry_ = false; // the window manager offers less to a window without a taskbar entry
    std::unique_ptr<PanelRelisting> relisting_;
    QTimer *actionsSettled_;
};
