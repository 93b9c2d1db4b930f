#include "windowmanager/windowmanager.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The root of the screen Qt opens the forms on: the one DISPLAY names (":0.1" is the second), as for Qt's
// own connection. The window manager there is the one to ask; another screen may have another or none.
xcb_window_t rootWindow(xcb_connection_t *connection)
{
    static const int screen = [] {
        char *host = nullptr;
        int display = 0, number = 0;
        if (!xcb_parse_display(nullptr, &host, &display, &number))
            return 0;
        std::free(host);
        return number;
    }();
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && roots.rem > 1; ++i)
        xcb_screen_next(&roots);
    return roots.data->root;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

template <class T>
std::vector<T> property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto *values = static_cast<const T *>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// A window manager is running and says it answers frame-extent requests.
bool managerAnswersFrameRequests(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto managers = property<xcb_window_t>(connection, root, check, XCB_ATOM_WINDOW);
    if (managers.empty() || property<xcb_window_t>(connection, managers[0], check, XCB_ATOM_WINDOW) != managers)
        return false; // a stale check window: the manager has gone
    const auto supported = property<xcb_atom_t>(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    return std::find(supported.begin(), supported.end(), request) != supported.end();
}

// An EWMH request about window to the window manager, through the root window.
void askWindowManager(xcb_connection_t *connection, xcb_window_t window, const char *type,
                      std::array<uint32_t, 5> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(connection, type);
    std::memcpy(message.data.data32, data.data(), sizeof message.data.data32);
    xcb_send_event(connection, 0, rootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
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
    askWindowManager(connection, request.probe, "_NET_REQUEST_FRAME_EXTENTS", {});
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
        const auto values = property<uint32_t>(connection, request.probe, extentsAtom, XCB_ATOM_CARDINAL);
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
                const auto values = property<uint32_t>(connection_, change->window, extentsAtom_, XCB_ATOM_CARDINAL);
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
        const auto values = property<uint32_t>(connection_, change->window, stateAtom_, stateAtom_);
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
        askWindowManager(connection, id, "_NET_WM_STATE", {inTaskbar ? remove : add, skip, 0, fromApplication, 0});
    } else {
        // Withdrawn: the hint is ours to set, and Qt merges it with its own when it maps the window.
        auto states = property<xcb_atom_t>(connection, id, state, XCB_ATOM_ATOM);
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
    auto hints = property<uint32_t>(connection, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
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
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, rootWindow(connection), atom(connection, "AT_SPI_BUS"),
                                     XCB_ATOM_STRING, 0, 128),
        nullptr));
    if (!reply || reply->format != 8)
        return {};
    return {static_cast<const char *>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get())};
}

} // namespace WindowManager

