#include "windowsystem/windowsystem.h"

#include "windowpolicy/knownmanagers.h"
#include "windowsystem/xcbhelpers.h"

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using xcbhelpers::askWindowManager;
using xcbhelpers::Reply;
using xcbhelpers::rootWindow;
using xcbhelpers::values32;

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Interned once per connection: a name's atom does not change while the connection is open.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    static std::map<std::pair<xcb_connection_t *, std::string>, xcb_atom_t> interned;
    const auto key = std::make_pair(connection, std::string(name));
    if (const auto found = interned.find(key); found != interned.end())
        return found->second;
    const xcb_atom_t value = xcbhelpers::internAtom(connection, name);
    if (value != XCB_ATOM_NONE)
        interned.emplace(key, value);
    return value;
}

// The running window manager's check window: nothing without one, or for a stale one (the manager has gone).
std::optional<xcb_window_t> checkWindow(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto managers = values32(connection, root, check, XCB_ATOM_WINDOW);
    if (managers.empty() || values32(connection, managers[0], check, XCB_ATOM_WINDOW) != managers)
        return std::nullopt;
    return managers[0];
}

// A window manager is running and lists the hint among those it supports.
bool managerSupports(xcb_connection_t *connection, xcb_window_t root, const char *hint)
{
    if (!checkWindow(connection, root))
        return false;
    const auto supported = values32(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), atom(connection, hint)) != supported.end();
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
    if (!managerSupports(connection, root, "_NET_REQUEST_FRAME_EXTENTS"))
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

// The frame a window manager drew around the window without publishing it: the window's place in its
// reparenting window, the ancestor that is a child of the root. Nothing while the window is not reparented.
std::optional<QMargins> drawnFrame(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_window_t root = rootWindow(connection);
    xcb_window_t frame = window;
    for (;;) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root)
            break;
        frame = tree->parent;
    }
    if (frame == window)
        return std::nullopt;
    const Reply<xcb_get_geometry_reply_t> outer(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
    const Reply<xcb_get_geometry_reply_t> inner(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> offset(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, frame, 0, 0), nullptr));
    if (!outer || !inner || !offset)
        return std::nullopt;
    // The frame window's own X border is left out: the manager places and sizes the frame without it.
    const int left = offset->dst_x, top = offset->dst_y;
    return QMargins(left, top, outer->width - inner->width - left, outer->height - inner->height - top);
}

// Hands each form the frame the window manager puts around its native window and the actions it offers
// for it, and tells it when the window manager has let go of a window it withdrew.
class WindowWatch : public QAbstractNativeEventFilter
{
public:
    explicit WindowWatch(xcb_connection_t *connection)
        : connection_(connection), extentsAtom_(atom(connection, "_NET_FRAME_EXTENTS")),
          stateAtom_(atom(connection, "WM_STATE")), actionsAtom_(atom(connection, "_NET_WM_ALLOWED_ACTIONS"))
    {}

    void watchFrame(xcb_window_t window, std::function<void(QMargins)> onFrame)
    {
        frameWatches_[window] = std::move(onFrame);
    }

    void watchWithdrawal(xcb_window_t window, std::function<void()> then)
    {
        withdrawalWatches_[window] = std::move(then);
    }

    void watchActions(xcb_window_t window, std::function<void()> onChange)
    {
        actionWatches_[window] = std::move(onChange);
    }

    void watchMapping(xcb_window_t window, std::function<void()> then) { mapWatches_[window] = std::move(then); }

    void forget(xcb_window_t window)
    {
        frameWatches_.erase(window);
        withdrawalWatches_.erase(window);
        frames_.erase(window);
        actionWatches_.erase(window);
        mapWatches_.erase(window);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const auto type = event->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY) {
            const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
            // Handed back to the root: the manager has let go, whatever it leaves in WM_STATE (fluxbox
            // leaves a window withdrawn while iconified marked Iconic).
            if (reparent->parent == rootWindow(connection_))
                letGo(reparent->window);
            putBackAtFrameCorner(reparent);
            return false;
        }
        if (type == XCB_MAP_NOTIFY)
            mapped(reinterpret_cast<const xcb_map_notify_event_t *>(event)->window);
        if (type != XCB_PROPERTY_NOTIFY)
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
        } else if (change->atom == actionsAtom_) {
            if (const auto found = actionWatches_.find(change->window); found != actionWatches_.end())
                found->second();
        } else if (change->atom == stateAtom_) {
            if (withdrawalWatches_.count(change->window) && withdrawn(change))
                letGo(change->window);
        }
        return false; // Qt reads these too
    }

private:
    void letGo(xcb_window_t window)
    {
        const auto found = withdrawalWatches_.find(window);
        if (found == withdrawalWatches_.end())
            return;
        const auto then = std::move(found->second);
        withdrawalWatches_.erase(found);
        then();
    }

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

    // A window manager that publishes no frame (or none at all, without EWMH) still draws one: it is
    // known once the window is mapped in it.
    void mapped(xcb_window_t window)
    {
        if (const auto waiting = mapWatches_.find(window); waiting != mapWatches_.end()) {
            const auto then = std::move(waiting->second);
            mapWatches_.erase(waiting);
            then();
        }
        const auto found = frameWatches_.find(window);
        if (found == frameWatches_.end() || managerSupports(connection_, rootWindow(connection_), "_NET_FRAME_EXTENTS"))
            return;
        if (const auto frame = drawnFrame(connection_, window))
            found->second(*frame);
    }

    bool withdrawn(const xcb_property_notify_event_t *change) const
    {
        if (change->state == XCB_PROPERTY_DELETE)
            return true;
        // Read from the reply, not through values32(): GCC 12 at -O2 warns falsely of a free of memory
        // that was not allocated (-Wfree-nonheap-object) on the vector here.
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, change->window, stateAtom_, stateAtom_, 0, 1), nullptr));
        return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4
               && *static_cast<const uint32_t *>(xcb_get_property_value(reply.get())) == 0;
    }

    xcb_connection_t *connection_;
    xcb_atom_t extentsAtom_;
    xcb_atom_t stateAtom_;
    xcb_atom_t actionsAtom_;
    std::map<xcb_window_t, std::function<void(QMargins)>> frameWatches_;
    std::map<xcb_window_t, std::function<void()>> withdrawalWatches_;
    std::map<xcb_window_t, QMargins> frames_; // the last frame each watched window was given
    std::map<xcb_window_t, std::function<void()>> actionWatches_;
    std::map<xcb_window_t, std::function<void()>> mapWatches_;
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

// The pixel value of a colour in a true-colour visual; nothing for a visual of another class. Bits outside
// the colour masks (the alpha of a 32-bit visual) are set, for an opaque pixel.
std::optional<uint32_t> pixelOf(xcb_connection_t *connection, xcb_visualid_t visual, QColor colour)
{
    const auto channel = [](uint32_t mask, int value) {
        if (!mask)
            return uint32_t(0);
        int shift = 0;
        while (!((mask >> shift) & 1u))
            ++shift;
        const uint32_t maximum = mask >> shift;
        return (uint32_t(value) * maximum / 255u) << shift;
    };
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem; xcb_screen_next(&screens))
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths))
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t *type = visuals.data;
                if (type->visual_id != visual)
                    continue;
                if (type->_class != XCB_VISUAL_CLASS_TRUE_COLOR && type->_class != XCB_VISUAL_CLASS_DIRECT_COLOR)
                    return std::nullopt;
                const uint32_t masks = type->red_mask | type->green_mask | type->blue_mask;
                const uint32_t depthBits = depths.data->depth >= 32 ? ~0u : (1u << depths.data->depth) - 1;
                return channel(type->red_mask, colour.red()) | channel(type->green_mask, colour.green())
                       | channel(type->blue_mask, colour.blue()) | (depthBits & ~masks);
            }
    return std::nullopt;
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

void whenMapped(QWidget *window, std::function<void()> then)
{
    if (xcb_connection_t *connection = x11Connection())
        windowWatch(connection)->watchMapping(static_cast<xcb_window_t>(window->winId()), std::move(then));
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

bool inTaskbar(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window->internalWinId())
        return true;
    const auto states
        = values32(connection, xcb_window_t(window->internalWinId()), atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), atom(connection, "_NET_WM_STATE_SKIP_TASKBAR")) == states.end();
}

bool keepsOutOfTaskbar()
{
    xcb_connection_t *connection = x11Connection();
    return connection && managerSupports(connection, rootWindow(connection), "_NET_WM_STATE_SKIP_TASKBAR");
}

bool isOnScreen(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window->internalWinId())
        return window->isVisible() && !window->isMinimized();
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    const xcb_atom_t state = atom(connection, "WM_STATE");
    const auto values = values32(connection, id, state, state);
    constexpr uint32_t iconicState = 3;
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
           && (values.empty() || values[0] != iconicState);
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
    if (!connection || !window->internalWinId())
        return false;
    const uint32_t values[] = {uint32_t(nativeSize.width()), uint32_t(nativeSize.height())};
    xcb_configure_window(connection, static_cast<xcb_window_t>(window->internalWinId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    return xcb_flush(connection) > 0; // not sent on a connection that has failed
}

void watchAllowedActions(QWidget *window, std::function<void()> onChange)
{
    if (xcb_connection_t *connection = x11Connection())
        windowWatch(connection)->watchActions(static_cast<xcb_window_t>(window->winId()), std::move(onChange));
}

bool offersFewerActions(QWidget *window, QWidget *other)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window->internalWinId() || !other->internalWinId())
        return false;
    const xcb_atom_t allowed = atom(connection, "_NET_WM_ALLOWED_ACTIONS");
    auto actions = values32(connection, xcb_window_t(window->internalWinId()), allowed, XCB_ATOM_ATOM);
    auto others = values32(connection, xcb_window_t(other->internalWinId()), allowed, XCB_ATOM_ATOM);
    if (actions.empty() || others.empty())
        return false;
    std::sort(actions.begin(), actions.end());
    std::sort(others.begin(), others.end());
    return !std::includes(actions.begin(), actions.end(), others.begin(), others.end());
}

bool takesMinimiseWithoutEntry()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    const auto check = checkWindow(connection, rootWindow(connection));
    return check
           && KnownManagers::takesMinimiseWithoutEntry(
               xcbhelpers::text(connection, *check, atom(connection, "_NET_WM_NAME"), atom(connection, "UTF8_STRING")));
}

quint32 runningManager()
{
    xcb_connection_t *connection = x11Connection();
    return connection ? checkWindow(connection, rootWindow(connection)).value_or(XCB_NONE) : 0;
}

void setBackground(QWidget *window, QColor colour)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!attributes)
        return;
    const std::optional<uint32_t> pixel = pixelOf(connection, attributes->visual, colour);
    if (!pixel)
        return;
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &*pixel);
    xcb_flush(connection);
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
