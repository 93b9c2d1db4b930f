#include "windowsystem/panelrelisting.h"

#include "windowsystem/windowsystem.h"

#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <chrono>

void PanelRelisting::relist()
{
    if (!window_->isMinimized() || !window_->isVisible() || relisted_)
        return;
    relisted_ = true;
    withdrawAndMapAgain();
}

void PanelRelisting::mapAnew()
{
    if (window_->isVisible() && !relisting_)
        withdrawAndMapAgain();
}

void PanelRelisting::withdrawAndMapAgain()
{
    relisting_ = true;
    activeWhenWithdrawn_ = window_->isActiveWindow();
    window_->setVisible(false);
    // Out of the native event filter: Qt has yet to see the withdrawal itself.
    WindowManager::whenWithdrawn(window_, [this] {
        QMetaObject::invokeMethod(
            window_, [this] { mapAgain(); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(std::chrono::seconds(1), window_, [this] { mapAgain(); }); // a manager that never lets go
}

void PanelRelisting::mapAgain()
{
    if (!relisting_)
        return;
    relisting_ = false;
    if (window_->isVisible())
        return;
    // A window the user has left for another meanwhile does not take the keyboard back as it is mapped anew.
    if (activeWhenWithdrawn_)
        window_->setVisible(true);
    else
        WindowManager::showWithoutActivating(window_);
    if (!window_->isMinimized())
        mappedAnew_.start();
    else
        mappedAnewMinimised_.start();
}
