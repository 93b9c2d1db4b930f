#include "windowmanager/windowmanager.h"

#include "windowmanager/xcbhelpers.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace {

using xcbhelpers::askWindowManager;
using xcbhelpers::rootWindow;
using xcbhelpers::values32;

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    return xcbhelpers::internAtom(connection, name);
}

// A window manager is running and says it answers frame-extent requests.
bool managerAnswersFrameRequests(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto managers = values32(connection, root, check, XCB_ATOM_WINDOW);
    if (managers.empty() || values32(connection, managers[0], check, XCB_ATOM_WINDOW) != managers)
        return false; // a stale check window: the manager has gone
    const auto supported = values32(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    return std::find(supported.begin(), supported.end(), request) != supported.end();
}

// The request in flight, made for a throw-away window that is never mapped: its frame is the forms' frame.
struct FrameRequest
{
    xcb_window_t probe = XCB_NONE;
    QElapsedTimer sent;
};

FrameRequest sendFrameRequest(xcb_connection_t *connection)
{
    FrameRequest request;
    const xcb_window_t root = rootWindow(connection);
    if (!managerAnswersFrameRequests(connection, root))
        return request;
    request.probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, request.probe, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    askWindowManager(connection, request.probe, atom(connection, "_NET_REQUEST_FRAME_EXTENTS"), {});
    xcb_flush(connection);
    request.sent.start();
    return request;
}

QMargins marginsFrom(const std::vector<uint32_t> &values)
{
    return {int(values[0]), int(values[2]), int(values[1]), int(values[3])};
}

std::optional<QMargins> awaitFrameExtents(xcb_connection_t *connection, const FrameRequest &request)
{
    using namespace std::chrono_literals;
    // Long enough for a manager that answers, even on a loaded machine; one that never answers must not
    // hold back the first paint. A late or missing answer is made good once the real frame is known.
    constexpr auto answerBound = 75ms;
    if (request.probe == XCB_NONE)
        return QMargins();

    // Qt's event thread owns this connection's events, so poll the property instead of waiting for its change.
    const xcb_atom_t extentsAtom = atom(connection, "_NET_FRAME_EXTENTS");
    std::optional<QMargins> extents;
    for (;;) {
        const auto values = values32(connection, request.probe, extentsAtom, XCB_ATOM_CARDINAL);
        if (values.size() == 4) {
            extents = marginsFrom(values);
            break;
        }
        if (std::chrono::milliseconds(request.sent.elapsed()) > answerBound)
            break;
        std::this_thread::sleep_for(200us);
    }
    xcb_destroy_window(connection, request.probe);
    xcb_flush(connection);
    return extents;
}

// Hands each form the frame the window manager publishes for its native window, and tells it when the
// window manager has let go of a window it withdrew.
class WindowWatch : public QAbstractNativeEventFilter
{
public:
    explicit WindowWatch(xcb_connection_t *connection)
        : connection_(connection), extentsAtom_(atom(connection, "_NET_FRAME_EXTENTS")),
          stateAtom_(atom(connection, "WM_STATE"))
    {
    }

    void watchFrame(xcb_window_t window, std::function<void(QMargins)> onFrame)
    {
        frameWatches_[window] = std::move(onFrame);
    }

    void watchWithdrawal(xcb_window_t window, std::function<void()> then) { withdrawalWatches_[window] = std::move(then); }

    void forget(xcb_window_t window)
    {
        frameWatches_.erase(window);
        withdrawalWatches_.erase(window);
        frames_.erase(window);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_REPARENT_NOTIFY) {
            putBackAtFrameCorner(reinterpret_cast<const xcb_reparent_notify_event_t *>(event));
            return false;
        }
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (change->atom == extentsAtom_ && change->state == XCB_PROPERTY_NEW_VALUE) {
            if (const auto found = frameWatches_.find(change->window); found != frameWatches_.end()) {
                const auto values = values32(connection_, change->window, extentsAtom_, XCB_ATOM_CARDINAL);
                if (values.size() == 4) {
                    frames_[change->window] = marginsFrom(values);
                    found->second(marginsFrom(values));
                }
            }
        } else if (change->atom == stateAtom_) {
            const auto found = withdrawalWatches_.find(change->window);
            if (found != withdrawalWatches_.end() && withdrawn(change)) {
                const auto then = std::move(found->second);
                withdrawalWatches_.erase(found);
                then();
            }
        }
        return false; // Qt reads these too
    }

private:
    // Qt gives the manager north-west gravity (a form gives its frame's place), so a manager that ends
    // hands a window back with its corner where the frame's was, and the next one frames it in the same
    // place. One that is killed leaves it where its inside was: the next frame would come the frame's size
    // lower and to the right. The window is moved to where its gravity puts it.
    void putBackAtFrameCorner(const xcb_reparent_notify_event_t *event)
    {
        const auto frame = frames_.find(event->window);
        if (frame == frames_.end() || event->parent != rootWindow(connection_))
            return;
        const QPoint frameOffset(frame->second.left(), frame->second.top());
        frames_.erase(frame);
        const QWidget *form = QWidget::find(event->window);
        if (!form || !form->isVisible())
            return; // withdrawn because it was hidden: Qt maps it again at its own place
        const QPoint inside = (QPointF(form->geometry().topLeft()) * form->devicePixelRatioF()).toPoint();
        const QPoint at(event->x, event->y);
        if ((at - inside).manhattanLength() >= (at - (inside - frameOffset)).manhattanLength())
            return; // handed back by its gravity
        const QPoint corner = at - frameOffset;
        const uint32_t place[] = {uint32_t(corner.x()), uint32_t(corner.y())};
        xcb_configure_window(connection_, event->window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        xcb_flush(connection_);
    }

    bool withdrawn(const xcb_property_notify_event_t *change) const
    {
        if (change->state == XCB_PROPERTY_DELETE)
            return true;
        const auto values = values32(connection_, change->window, stateAtom_, stateAtom_);
        return !values.empty() && values[0] == 0;
    }

    xcb_connection_t *connection_;
    xcb_atom_t extentsAtom_;
    xcb_atom_t stateAtom_;
    std::map<xcb_window_t, std::function<void(QMargins)>> frameWatches_;
    std::map<xcb_window_t, std::function<void()>> withdrawalWatches_;
    std::map<xcb_window_t, QMargins> frames_; // the last frame each watched window was given
};

WindowWatch *windowWatch(xcb_connection_t *connection)
{
    static auto *watch = [connection] {
        auto *filter = new WindowWatch(connection);
        qApp->installNativeEventFilter(filter);
        return filter;
    }();
    return watch;
}

std::optional<FrameRequest> &pendingRequest()
{
    static std::optional<FrameRequest> request;
    return request;
}

} // namespace

namespace WindowManager {

void requestFrameExtents()
{
    if (xcb_connection_t *connection = x11Connection(); connection && !pendingRequest())
        pendingRequest() = sendFrameRequest(connection);
}

std::optional<QMargins> frameExtents()
{
    static const std::optional<QMargins> extents = []() -> std::optional<QMargins> {
        xcb_connection_t *connection = x11Connection();
        if (!connection)
            return QMargins();
        requestFrameExtents();
        return awaitFrameExtents(connection, *pendingRequest());
    }();
    return extents;
}

void watchFrameExtents(QWidget *window, std::function<void(QMargins)> onFrame)
{
    if (xcb_connection_t *connection = x11Connection())
        windowWatch(connection)->watchFrame(static_cast<xcb_window_t>(window->winId()), std::move(onFrame));
}

void forget(QWidget *window)
{
    if (xcb_connection_t *connection = x11Connection(); connection && window->internalWinId())
        windowWatch(connection)->forget(static_cast<xcb_window_t>(window->internalWinId()));
}

void whenWithdrawn(QWidget *window, std::function<void()> then)
{
    if (xcb_connection_t *connection = x11Connection())
        windowWatch(connection)->watchWithdrawal(static_cast<xcb_window_t>(window->winId()), std::move(then));
    else
        then();
}

void setInTaskbar(QWidget *window, bool inTaskbar)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (window->isVisible()) {
        // The window manager owns the state of a window it manages (mapped or iconified).
        constexpr uint32_t remove = 0, add = 1, fromApplication = 1;
        askWindowManager(connection, id, state, {inTaskbar ? remove : add, skip, 0, fromApplication, 0});
    } else {
        // Withdrawn: the hint is ours to set, and Qt merges it with its own when it maps the window.
        auto states = values32(connection, id, state, XCB_ATOM_ATOM);
        const bool skipped = std::find(states.begin(), states.end(), skip) != states.end();
        if (skipped == !inTaskbar)
            return;
        if (inTaskbar)
            states.erase(std::remove(states.begin(), states.end(), skip), states.end());
        else
            states.push_back(skip);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(states.size()), states.data());
    }
    xcb_flush(connection);
}

void setInitialState(QWidget *window, bool iconic)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || window->isVisible())
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    constexpr uint32_t stateHint = 1u << 1, normalState = 1, iconicState = 3;
    constexpr size_t hintsLength = 9; // flags, input, initial state, icon pixmap, window, x, y, mask, group
    auto hints = values32(connection, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    hints.resize(hintsLength, 0);
    hints[0] |= stateHint;
    hints[2] = iconic ? iconicState : normalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        uint32_t(hints.size()), hints.data());
    xcb_flush(connection);
}

bool resizeInPlace(QWidget *window, QSize nativeSize)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    const uint32_t values[] = {uint32_t(nativeSize.width()), uint32_t(nativeSize.height())};
    xcb_configure_window(connection, static_cast<xcb_window_t>(window->winId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(connection);
    return true;
}

QByteArray accessibilityBusAddress()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return {};
    return QByteArray::fromStdString(
        xcbhelpers::text(connection, rootWindow(connection), atom(connection, "AT_SPI_BUS"), XCB_ATOM_STRING));
}

} // namespace WindowManager

