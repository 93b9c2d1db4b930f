#include "windowsystem/windowsystems.h"

#include "windowpolicy/knownmanagers.h"
#include "windowpolicy/timings.h"
#include "windowsystem/xcbhelpers.h"

#include <QAbstractNativeEventFilter>
#include <QColor>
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
using xcbhelpers::values32;

// Qt's connection to the X server, with the atoms interned on it: a name's atom does not change while the
// connection is open.
class Connection
{
public:
    explicit Connection(xcb_connection_t *connection)
        : connection_(connection), root_(xcbhelpers::rootWindow(connection))
    {}

    xcb_connection_t *get() const { return connection_; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t atom(const char *name)
    {
        if (const auto found = atoms_.find(name); found != atoms_.end())
            return found->second;
        const xcb_atom_t value = xcbhelpers::internAtom(connection_, name);
        if (value != XCB_ATOM_NONE)
            atoms_.emplace(name, value);
        return value;
    }

    // The running window manager's check window: nothing without one, or for a stale one (the manager has
    // gone).
    std::optional<xcb_window_t> checkWindow();
    // A window manager is running and lists the hint among those it supports.
    bool managerSupports(const char *hint);

private:
    xcb_connection_t *connection_;
    xcb_window_t root_;
    std::map<std::string, xcb_atom_t, std::less<>> atoms_;
};

std::optional<xcb_window_t> Connection::checkWindow()
{
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const auto managers = values32(connection_, root_, check, XCB_ATOM_WINDOW);
    if (managers.empty() || values32(connection_, managers[0], check, XCB_ATOM_WINDOW) != managers)
        return std::nullopt;
    return managers[0];
}

bool Connection::managerSupports(const char *hint)
{
    if (!checkWindow())
        return false;
    const auto supported = values32(connection_, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), atom(hint)) != supported.end();
}

QMargins marginsFrom(const std::vector<uint32_t> &values)
{
    return {int(values[0]), int(values[2]), int(values[1]), int(values[3])};
}

// The frame a window manager drew around the window without publishing it: the window's place in its
// reparenting window, the ancestor that is a child of the root. Nothing while the window is not reparented.
std::optional<QMargins> drawnFrame(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window)
{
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
    // What is to be called for one window, and the last frame it was given.
    struct Watched
    {
        std::function<void(QMargins)> onFrame;
        std::function<void()> onActions;
        std::function<void()> whenWithdrawn; // once
        std::function<void()> whenMapped;    // once
        std::optional<QMargins> frame;
    };

    explicit WindowWatch(Connection &x11)
        : x11_(x11), extentsAtom_(x11.atom("_NET_FRAME_EXTENTS")), stateAtom_(x11.atom("WM_STATE")),
          actionsAtom_(x11.atom("_NET_WM_ALLOWED_ACTIONS"))
    {}

    Watched &operator[](xcb_window_t window) { return watched_[window]; }
    void forget(xcb_window_t window) { watched_.erase(window); }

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
            if (reparent->parent == x11_.root())
                letGo(reparent->window);
            putBackAtFrameCorner(reparent);
            return false;
        }
        if (type == XCB_MAP_NOTIFY)
            mapped(reinterpret_cast<const xcb_map_notify_event_t *>(event)->window);
        if (type != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        const auto found = watched_.find(change->window);
        if (found == watched_.end())
            return false;
        Watched &watched = found->second;
        if (change->atom == extentsAtom_ && change->state == XCB_PROPERTY_NEW_VALUE && watched.onFrame) {
            const auto values = values32(x11_.get(), change->window, extentsAtom_, XCB_ATOM_CARDINAL);
            if (values.size() == 4) {
                watched.frame = marginsFrom(values);
                const auto onFrame = watched.onFrame; // the call may forget the window
                onFrame(marginsFrom(values));
            }
        } else if (change->atom == actionsAtom_ && watched.onActions) {
            const auto onActions = watched.onActions;
            onActions();
        } else if (change->atom == stateAtom_) {
            if (watched.whenWithdrawn && withdrawn(change))
                letGo(change->window);
        }
        return false; // Qt reads these too
    }

private:
    void letGo(xcb_window_t window)
    {
        const auto found = watched_.find(window);
        if (found == watched_.end() || !found->second.whenWithdrawn)
            return;
        const auto then = std::exchange(found->second.whenWithdrawn, nullptr);
        then();
    }

    // Qt gives the manager north-west gravity (a form gives its frame's place), so a manager that ends
    // hands a window back with its corner where the frame's was, and the next one frames it in the same
    // place. One that is killed leaves it where its inside was: the next frame would come the frame's size
    // lower and to the right. The window is moved to where its gravity puts it.
    void putBackAtFrameCorner(const xcb_reparent_notify_event_t *event)
    {
        const auto found = watched_.find(event->window);
        if (found == watched_.end() || !found->second.frame || event->parent != x11_.root())
            return;
        const QMargins frame = *std::exchange(found->second.frame, std::nullopt);
        const QPoint frameOffset(frame.left(), frame.top());
        const QWidget *form = QWidget::find(event->window);
        if (!form || !form->isVisible())
            return; // withdrawn because it was hidden: Qt maps it again at its own place
        const QPoint inside = (QPointF(form->geometry().topLeft()) * form->devicePixelRatioF()).toPoint();
        const QPoint at(event->x, event->y);
        if ((at - inside).manhattanLength() >= (at - (inside - frameOffset)).manhattanLength())
            return; // handed back by its gravity
        const QPoint corner = at - frameOffset;
        const uint32_t place[] = {uint32_t(corner.x()), uint32_t(corner.y())};
        xcb_configure_window(x11_.get(), event->window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        xcb_flush(x11_.get());
    }

    // A window manager that publishes no frame (or none at all, without EWMH) still draws one: it is
    // known once the window is mapped in it.
    void mapped(xcb_window_t window)
    {
        if (const auto found = watched_.find(window); found != watched_.end() && found->second.whenMapped) {
            const auto then = std::exchange(found->second.whenMapped, nullptr);
            then();
        }
        const auto found = watched_.find(window); // then() may have forgotten it
        if (found == watched_.end() || !found->second.onFrame || x11_.managerSupports("_NET_FRAME_EXTENTS"))
            return;
        if (const auto frame = drawnFrame(x11_.get(), x11_.root(), window)) {
            const auto onFrame = found->second.onFrame;
            onFrame(*frame);
        }
    }

    bool withdrawn(const xcb_property_notify_event_t *change) const
    {
        if (change->state == XCB_PROPERTY_DELETE)
            return true;
        // Read from the reply, not through values32(): GCC 12 at -O2 warns falsely of a free of memory
        // that was not allocated (-Wfree-nonheap-object) on the vector here.
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x11_.get(), xcb_get_property(x11_.get(), 0, change->window, stateAtom_, stateAtom_, 0, 1), nullptr));
        return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4
               && *static_cast<const uint32_t *>(xcb_get_property_value(reply.get())) == 0;
    }

    Connection &x11_;
    xcb_atom_t extentsAtom_;
    xcb_atom_t stateAtom_;
    xcb_atom_t actionsAtom_;
    std::map<xcb_window_t, Watched> watched_;
};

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

xcb_window_t nativeWindow(QWidget *window)
{
    return static_cast<xcb_window_t>(window->winId());
}

// The window system on Qt's xcb connection: what it has learnt and what it watches lives as long as it does.
class X11WindowSystem : public WindowSystem
{
public:
    X11WindowSystem(QObject *application, xcb_connection_t *connection)
        : WindowSystem(application), x11_(connection), watch_(x11_)
    {
        QCoreApplication::instance()->installNativeEventFilter(&watch_);
    }

    ~X11WindowSystem() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(&watch_);
        if (request_.probe != XCB_NONE) {
            xcb_destroy_window(x11_.get(), request_.probe);
            xcb_flush(x11_.get());
        }
    }

    X11WindowSystem(const X11WindowSystem &) = delete;
    X11WindowSystem &operator=(const X11WindowSystem &) = delete;

    void requestFrameExtents() override;
    std::optional<QMargins> frameExtents() override;
    void watchFrameExtents(QWidget *window, std::function<void(QMargins)> onFrame) override
    {
        watch_[nativeWindow(window)].onFrame = std::move(onFrame);
    }
    void watchAllowedActions(QWidget *window, std::function<void()> onChange) override
    {
        watch_[nativeWindow(window)].onActions = std::move(onChange);
    }
    bool offersFewerActions(QWidget *window, QWidget *other) override;
    bool takesMinimiseWithoutEntry() override;
    // The name the running manager gives itself; empty where none runs.
    std::string managerName();
    quint32 runningManager() override { return x11_.checkWindow().value_or(XCB_NONE); }
    void setBackground(QWidget *window, QColor colour) override;
    void whenWithdrawn(QWidget *window, std::function<void()> then) override
    {
        watch_[nativeWindow(window)].whenWithdrawn = std::move(then);
    }
    void whenMapped(QWidget *window, std::function<void()> then) override
    {
        watch_[nativeWindow(window)].whenMapped = std::move(then);
    }
    void forget(QWidget *window) override
    {
        if (window->internalWinId())
            watch_.forget(static_cast<xcb_window_t>(window->internalWinId()));
    }
    void setInTaskbar(QWidget *window, bool inTaskbar) override;
    bool inTaskbar(QWidget *window) override;
    bool keepsOutOfTaskbar() override { return x11_.managerSupports("_NET_WM_STATE_SKIP_TASKBAR"); }
    bool isOnScreen(QWidget *window) override;
    void setInitialState(QWidget *window, bool iconic) override;
    bool resizeInPlace(QWidget *window, QSize nativeSize) override;
    QByteArray accessibilityBusAddress() override
    {
        return QByteArray::fromStdString(
            xcbhelpers::text(x11_.get(), x11_.root(), x11_.atom("AT_SPI_BUS"), XCB_ATOM_STRING));
    }

private:
    std::optional<QMargins> awaitFrameExtents();

    Connection x11_;
    WindowWatch watch_;
    // The request, made for a throw-away window that is never mapped: its frame is the forms' frame.
    struct FrameRequest
    {
        bool sent = false;
        xcb_window_t probe = XCB_NONE; // until the answer is read
        std::chrono::steady_clock::time_point at;
    };
    FrameRequest request_;
    std::optional<std::optional<QMargins>> frameExtents_; // learnt once
};

void X11WindowSystem::requestFrameExtents()
{
    if (request_.sent)
        return;
    request_.sent = true;
    if (!x11_.managerSupports("_NET_REQUEST_FRAME_EXTENTS")
        || KnownManagers::leavesFrameRequestUnanswered(managerName()))
        return;
    xcb_connection_t *connection = x11_.get();
    request_.probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, request_.probe, x11_.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    askWindowManager(connection, request_.probe, x11_.atom("_NET_REQUEST_FRAME_EXTENTS"), {});
    xcb_flush(connection);
    request_.at = std::chrono::steady_clock::now();
}

std::optional<QMargins> X11WindowSystem::frameExtents()
{
    if (!frameExtents_) {
        requestFrameExtents();
        frameExtents_ = awaitFrameExtents();
    }
    return *frameExtents_;
}

// A late or missing answer is made good once the real frame is known.
std::optional<QMargins> X11WindowSystem::awaitFrameExtents()
{
    if (request_.probe == XCB_NONE)
        return QMargins();
    // Qt's event thread owns this connection's events, so poll the property instead of waiting for its change.
    xcb_connection_t *connection = x11_.get();
    const xcb_atom_t extentsAtom = x11_.atom("_NET_FRAME_EXTENTS");
    std::optional<QMargins> extents;
    for (;;) {
        const auto values = values32(connection, request_.probe, extentsAtom, XCB_ATOM_CARDINAL);
        if (values.size() == 4) {
            extents = marginsFrom(values);
            break;
        }
        if (std::chrono::steady_clock::now() - request_.at > Timings::FrameAnswerBound)
            break;
        std::this_thread::sleep_for(Timings::FrameAnswerPoll);
    }
    xcb_destroy_window(connection, std::exchange(request_.probe, XCB_NONE));
    xcb_flush(connection);
    return extents;
}

void X11WindowSystem::setInTaskbar(QWidget *window, bool inTaskbar)
{
    xcb_connection_t *connection = x11_.get();
    const xcb_window_t id = nativeWindow(window);
    const xcb_atom_t state = x11_.atom("_NET_WM_STATE");
    const xcb_atom_t skip = x11_.atom("_NET_WM_STATE_SKIP_TASKBAR");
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

bool X11WindowSystem::inTaskbar(QWidget *window)
{
    if (!window->internalWinId())
        return true;
    const auto states
        = values32(x11_.get(), xcb_window_t(window->internalWinId()), x11_.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), x11_.atom("_NET_WM_STATE_SKIP_TASKBAR")) == states.end();
}

bool X11WindowSystem::isOnScreen(QWidget *window)
{
    if (!window->internalWinId())
        return window->isVisible() && !window->isMinimized();
    xcb_connection_t *connection = x11_.get();
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    const xcb_atom_t state = x11_.atom("WM_STATE");
    const auto values = values32(connection, id, state, state);
    constexpr uint32_t iconicState = 3;
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
           && (values.empty() || values[0] != iconicState);
}

void X11WindowSystem::setInitialState(QWidget *window, bool iconic)
{
    if (window->isVisible())
        return;
    xcb_connection_t *connection = x11_.get();
    const xcb_window_t id = nativeWindow(window);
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

bool X11WindowSystem::resizeInPlace(QWidget *window, QSize nativeSize)
{
    if (!window->internalWinId())
        return false;
    const uint32_t values[] = {uint32_t(nativeSize.width()), uint32_t(nativeSize.height())};
    xcb_configure_window(x11_.get(), static_cast<xcb_window_t>(window->internalWinId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    return xcb_flush(x11_.get()) > 0; // not sent on a connection that has failed
}

bool X11WindowSystem::offersFewerActions(QWidget *window, QWidget *other)
{
    if (!window->internalWinId() || !other->internalWinId())
        return false;
    const xcb_atom_t allowed = x11_.atom("_NET_WM_ALLOWED_ACTIONS");
    auto actions = values32(x11_.get(), xcb_window_t(window->internalWinId()), allowed, XCB_ATOM_ATOM);
    auto others = values32(x11_.get(), xcb_window_t(other->internalWinId()), allowed, XCB_ATOM_ATOM);
    if (actions.empty() || others.empty())
        return false;
    std::sort(actions.begin(), actions.end());
    std::sort(others.begin(), others.end());
    return !std::includes(actions.begin(), actions.end(), others.begin(), others.end());
}

std::string X11WindowSystem::managerName()
{
    const auto check = x11_.checkWindow();
    return check ? xcbhelpers::text(x11_.get(), *check, x11_.atom("_NET_WM_NAME"), x11_.atom("UTF8_STRING"))
                 : std::string();
}

bool X11WindowSystem::takesMinimiseWithoutEntry()
{
    return KnownManagers::takesMinimiseWithoutEntry(managerName());
}

void X11WindowSystem::setBackground(QWidget *window, QColor colour)
{
    xcb_connection_t *connection = x11_.get();
    const xcb_window_t id = nativeWindow(window);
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

} // namespace

std::unique_ptr<WindowSystem> makeX11WindowSystem(QObject *parent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11WindowSystem>(parent, x11->connection());
}
