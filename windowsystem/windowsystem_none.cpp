/*
 * Answers window-system queries with fixed values or from Qt's own widget state, and keeps nothing
 * between calls, so they may come in any order.
 */
#include "windowsystem/windowsystems.h"

#include <QWidget>

namespace {

// Off X11 (Wayland, offscreen, a build without xcb): no window manager to ask, and Qt's portable API is all
// there is.
class PortableWindowSystem : public WindowSystem
{
public:
    explicit PortableWindowSystem(QObject *application) : WindowSystem(application) {}

    void requestFrameExtents() override {}
    // Zero margins, not an empty optional: the X11 side returns empty when a manager was asked and
    // gave no answer in time.
    std::optional<QMargins> frameExtents() override { return QMargins(); }
    void watchFrameExtents(QWidget *, std::function<void(QMargins)>) override {}
    void watchAllowedActions(QWidget *, std::function<void()>) override {}
    bool offersFewerActions(QWidget *, QWidget *) override { return false; }
    bool takesMinimiseWithoutEntry() override { return false; }
    quint32 runningManager() override { return 0; }
    void setBackground(QWidget *, QColor) override {}
    // Runs then before returning, whereas the X11 side stores it for a later event, so callers
    // must have their state ready before the call. An empty function would throw here.
    void whenWithdrawn(QWidget *, std::function<void()> then) override { then(); }
    void whenMapped(QWidget *, std::function<void()> then) override { then(); }
    void forget(QWidget *) override {}
    void setInTaskbar(QWidget *, bool) override {}
    bool inTaskbar(QWidget *) override { return true; }
    bool keepsOutOfTaskbar() override { return false; }
    // Qt still counts a minimised window as visible, hence the second test.
    bool isOnScreen(QWidget *window) override { return window->isVisible() && !window->isMinimized(); }
    void setInitialState(QWidget *, bool) override {}
    bool resizeInPlace(QWidget *, QSize) override { return false; }
    QByteArray accessibilityBusAddress() override { return {}; }
};

} // namespace

std::unique_ptr<WindowSystem> makePortableWindowSystem(QObject *parent)
{
    return std::make_unique<PortableWindowSystem>(parent);
}
