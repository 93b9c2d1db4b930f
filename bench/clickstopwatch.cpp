// Loaded into the program with LD_PRELOAD, never linked into it: prints to stderr, one line each, when the
// program reaches the steps of a click that shows the detail window, in ms of the monotonic clock (the
// clock paintwatch stamps its events with), so the two can be laid side by side.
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

bool inDetailWindow(const QObject *object)
{
    for (; object; object = object->parent())
        if (object->objectName() == QLatin1String("Form2"))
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
        case QEvent::WindowActivate:
            if (qobject_cast<QWidget *>(watched) && static_cast<QWidget *>(watched)->isWindow())
                mark(watched->objectName() == QLatin1String("Form2") ? "detail window active" : "table window active");
            break;
        case QEvent::MouseButtonRelease:
            if (auto *button = qobject_cast<QAbstractButton *>(watched); button && !buttons_.contains(button)) {
                buttons_.insert(button);
                // Connected after the program's own handler, so it runs once that has returned.
                connect(button, &QAbstractButton::clicked, this, [] { mark("click handled (lines laid out)"); });
            }
            if (qobject_cast<QAbstractButton *>(watched)) {
                mark("release");
                painted_ = false;
            }
            break;
        case QEvent::WinIdChange:
            if (watched->objectName() == QLatin1String("Form2") && static_cast<QWidget *>(watched)->internalWinId()) {
                window_ = static_cast<xcb_window_t>(static_cast<QWidget *>(watched)->internalWinId());
                mark("native window made");
            }
            break;
        case QEvent::Show:
            if (watched->objectName() == QLatin1String("Form2"))
                mark("shown (map requested next)");
            break;
        case QEvent::Expose:
            if (auto *window = qobject_cast<QWindow *>(watched); window && window->winId() == window_)
                mark("expose handled");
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
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == window_)
                mark("X: mapped, read");
            break;
        case XCB_EXPOSE:
            if (reinterpret_cast<const xcb_expose_event_t *>(event)->window == window_)
                mark("X: exposed, read");
            break;
        default:
            break;
        }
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
