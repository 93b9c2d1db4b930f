/*
 * Answers a form's questions about its screen and window frame, talking to the X server directly
 * where Qt has no portable call. The frame is learnt in two steps: a request is sent for an
 * unmapped probe window, and a later call polls that window for the answer. The request is kept in
 * a function-local static, so the sending and the waiting may lie far apart, and the result is
 * cached for the rest of the run. Without an X11 connection the frame is zero and the taskbar call
 * does nothing.
 */
#include "forms/desktopwindow.h"

#include <QGuiApplication>
#include <QScreen>

qreal DesktopWindow::deviceRatioAt(QPoint logicalPosition)
{
    const QScreen *screen = QGuiApplication::screenAt(logicalPosition);
    // A point that lies on no screen takes the primary screen's ratio, and 1.0 if there is no
    // screen at all.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

#ifndef FORMS_HAVE_XCB

// Built without X11: no window manager to ask, and Qt's portable API is all there is.
void DesktopWindow::requestFrameExtents() {}
QMargins DesktopWindow::frameExtents() { return {}; }
void DesktopWindow::keepOutOfTaskbar(QWidget *) {}

#else

#include <QElapsedTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

// XCB allocates replies with malloc, so they must be released with free rather than delete.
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

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Waits for the server's reply, so each call costs a round trip; the 0 has the server create a
// name it does not know yet.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

template <class T>
std::vector<T> property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // The 4096 counts 32-bit units, so a longer list is cut off there.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    // The length is in bytes: 16 bytes make 4 values. T must therefore be a 32-bit type.
    const auto *values = static_cast<const T *>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// A window manager is running and says it answers frame-extent requests.
bool managerAnswersFrameRequests(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const auto managers = property<xcb_window_t>(connection, root, check, XCB_ATOM_WINDOW);
    // A live manager's check window carries the same property, naming itself, so both reads must
    // give the same list.
    if (managers.empty() || property<xcb_window_t>(connection, managers[0], check, XCB_ATOM_WINDOW) != managers)
        return false; // a stale check window: the manager has gone
    const auto supported = property<xcb_atom_t>(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    return std::find(supported.begin(), supported.end(), request) != supported.end();
}

// The request in flight: a throw-away window, never mapped, stands in for the forms.
struct FrameRequest
{
    // Stays XCB_NONE when no request was sent, which tells the waiting side to return at once.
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
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = request.probe;
    message.type = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    request.sent.start();
    return request;
}

QMargins awaitFrameExtents(xcb_connection_t *connection, const FrameRequest &request)
{
    using namespace std::chrono_literals;
    constexpr auto answerBound = 300ms;
    if (request.probe == XCB_NONE)
        return {};

    // Qt's event thread owns this connection's events, so poll the property instead of waiting for its change.
    const xcb_atom_t extentsAtom = atom(connection, "_NET_FRAME_EXTENTS");
    QMargins extents;
    for (;;) {
        const auto values = property<uint32_t>(connection, request.probe, extentsAtom, XCB_ATOM_CARDINAL);
        if (values.size() == 4) {
            // The property's order is left, right, top, bottom, while QMargins takes left, top,
            // right, bottom: 4, 5, 24, 6 becomes QMargins(4, 24, 5, 6).
            extents = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
            break;
        }
        // Time runs from the sending, so start-up work done meanwhile counts towards the bound.
        // The property is read before this check, so an answer already there is found however late
        // the call comes.
        if (std::chrono::milliseconds(request.sent.elapsed()) > answerBound)
            break;
        std::this_thread::sleep_for(200us);
    }
    xcb_destroy_window(connection, request.probe);
    xcb_flush(connection);
    return extents;
}

std::optional<FrameRequest> &pendingRequest()
{
    static std::optional<FrameRequest> request;
    return request;
}

} // namespace

namespace DesktopWindow {

void requestFrameExtents()
{
    if (xcb_connection_t *connection = x11Connection(); connection && !pendingRequest())
        pendingRequest() = sendFrameRequest(connection);
}

QMargins frameExtents()
{
    // Runs once, and a timeout's zero margins are kept as well. The dereference relies on
    // requestFrameExtents having filled the optional, which it does whenever there is a
    // connection.
    static const QMargins extents = [] {
        xcb_connection_t *connection = x11Connection();
        if (!connection)
            return QMargins();
        requestFrameExtents();
        return awaitFrameExtents(connection, *pendingRequest());
    }();
    return extents;
}

void keepOutOfTaskbar(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const auto states = property<xcb_atom_t>(connection, id, state, XCB_ATOM_ATOM);
    // The change below appends, which keeps the window's other states but would list this one
    // twice if it were already there.
    if (std::find(states.begin(), states.end(), skip) != states.end())
        return;
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(connection);
}

} // namespace DesktopWindow

#endif // FORMS_HAVE_XCB
