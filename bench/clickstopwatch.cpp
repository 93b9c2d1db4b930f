// Loaded into the program with LD_PRELOAD by bench.py, never linked into it. Prints to stderr, one line
// each ("stopwatch MS STEP"), when the program reaches the steps of a click that shows the detail window,
// in ms of the monotonic clock, the clock paintwatch stamps its events with:
//   press, release        an element button gets the press and the release
//   window-made           the detail window's native window is made
//   shown                 the detail window is shown; its map request follows at once
//   handled               the click handler has returned (its lines set and laid out)
//   x-mapped, x-exposed   the main thread reads the detail window's MapNotify and Expose
//   expose                the detail window's exposure reaches it
//   painting              the first paint event of the detail window after the release
#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>

namespace {

void mark(const char *step)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "stopwatch %.3f %s\n", std::chrono::duration<double, std::milli>(now).count(), step);
}

bool isDetailWindow(const QObject *object)
{
    return object->objectName() == QLatin1String("Form2");
}

bool inDetailWindow(const QObject *object)
{
    for (; object; object = object->parent())
        if (isDetailWindow(object))
            return true;
    return false;
}

class Stopwatch : public QObject, public QAbstractNativeEventFilter
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (qobject_cast<QAbstractButton *>(watched))
                mark("press");
            break;
        case QEvent::MouseButtonRelease:
            if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
                if (!buttons_.contains(button)) {
                    buttons_.insert(button);
                    // Connected after the program's own handler, so it runs once that has returned.
                    connect(button, &QAbstractButton::clicked, this, [] { mark("handled"); });
                }
                mark("release");
                painted_ = false;
            }
            break;
        case QEvent::WinIdChange:
            if (auto *widget = qobject_cast<QWidget *>(watched);
                widget && isDetailWindow(widget) && widget->internalWinId()) {
                window_ = static_cast<xcb_window_t>(widget->internalWinId());
                mark("window-made");
            }
            break;
        case QEvent::Show:
            if (isDetailWindow(watched))
                mark("shown");
            break;
        case QEvent::Expose:
            if (auto *window = qobject_cast<QWindow *>(watched); window && window->winId() == window_)
                mark("expose");
            break;
        case QEvent::Paint:
            if (!painted_ && inDetailWindow(watched)) {
                painted_ = true;
                mark("painting");
            }
            break;
        default:
            break;
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t" || window_ == XCB_NONE)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_MAP_NOTIFY && reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == window_)
            mark("x-mapped");
        else if (kind == XCB_EXPOSE && reinterpret_cast<const xcb_expose_event_t *>(event)->window == window_)
            mark("x-exposed");
        return false;
    }

private:
    QSet<QObject *> buttons_;
    xcb_window_t window_ = XCB_NONE;
    bool painted_ = false;
};

void install()
{
    auto *stopwatch = new Stopwatch;
    qApp->installEventFilter(stopwatch);
    qApp->installNativeEventFilter(stopwatch);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
