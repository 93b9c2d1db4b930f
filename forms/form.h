#pragma once

#include "forms/policytimers.h"
#include "windowpolicy/formwindowpolicy.h"

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class QMenuBar;
class QScrollArea;
class ClientCanvas;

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
    QSize controlsExtent() const;
    void identifyManager();
    void carryOut(const FormWindowPolicy::Requests &requests);
    void carryOut(const FormWindowPolicy::Request &request);
    bool offersFewerActions();

    QScrollArea *scrollArea_;
    ClientCanvas *canvas_;
    QPoint outerPosition_;
    QSize outerSize_;
    bool inTaskbar_;
    bool sized_ = false;
    QWidget *entryOwner_ = nullptr;
    FormWindowPolicy policy_;
    PolicyTimers<FormWindowPolicy::Timer> timers_;
};
