#include "windowmanager/panelrelisting.h"

#include "windowmanager/windowmanager.h"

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
    window_->setVisible(false);
    // Out of the native event filter: Qt has yet to see the withdrawal itself.
    WindowManager::whenWithdrawn(window_, [this] {
        QMetaObject::invokeMethod(window_, [this] { mapAgain(); }, Qt::QueuedConnection);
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
    window_->setVisible(true);
    if (!window_->isMinimized())
        mappedAnew_.start();
}
