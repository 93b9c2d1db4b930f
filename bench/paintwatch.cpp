// Watches an X display for the paints of one program's windows, by X Damage.
//
//   paintwatch start QUIET_MS TITLE PROGRAM [ARGS...]
//       Starts PROGRAM and prints, in ms from the exec, its first paint of the window titled TITLE (any
//       window of it for "*"), the last paint before QUIET_MS of quiet and its first drawn paint (below),
//       then its memory at that point; then ends it with SIGTERM.
//   paintwatch clicks PID TITLE QUIET_MS TIMEOUT_MS X Y [X Y ...]
//       Clicks each point with XTest and prints, per click, the ms until the window titled TITLE of
//       process PID is first painted and until it is first drawn (-1 when not within TIMEOUT_MS), and
//       until the last paint of any of PID's windows before QUIET_MS without one; waits for that quiet
//       before each click too. Then prints PID's memory.
//   paintwatch trace PID TITLE QUIET_MS TIMEOUT_MS X Y
//       Clicks once and prints, in ms from the click, what the X server did to that window and to the
//       window manager's frame around it: created, framed, mapped, configured, exposed, painted.
// A window with a background (GTK's) is filled by the X server when it is mapped, before the program is
// told to draw it; its first drawn paint is the first after it is exposed, the program's own. Qt's
// windows have none unless the program gives one (the detail window has one); without, both are the same.
// Memory is "memory RSS PSS USS" in KiB from /proc/PID/smaps_rollup; USS is Private_Clean + Private_Dirty.
#include "tests/support/xtestclick.h"
#include "windowsystem/xcbhelpers.h"

#include <xcb/damage.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace xcbhelpers;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point at)
{
    return std::chrono::duration<double, std::milli>(at - start).count();
}

void printMemory(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::map<std::string, long> kib;
    std::string key;
    long value = 0;
    rollup.ignore(4096, '\n'); // the address range
    while (rollup >> key >> value) {
        kib[key] = value;
        rollup.ignore(4096, '\n');
    }
    std::printf("memory %ld %ld %ld\n", kib["Rss:"], kib["Pss:"], kib["Private_Clean:"] + kib["Private_Dirty:"]);
}

class Watcher
{
public:
    Watcher()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            std::fprintf(stderr, "paintwatch: cannot open the display\n");
            std::exit(2);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) {
            std::fprintf(stderr, "paintwatch: no DAMAGE extension\n");
            std::exit(2);
        }
        damageEvent_ = damage->first_event;
        Reply<xcb_damage_query_version_reply_t>(
            xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        pidAtom_ = internAtom(connection_, "_NET_WM_PID");
        nameAtom_ = internAtom(connection_, "_NET_WM_NAME");
        utf8Atom_ = internAtom(connection_, "UTF8_STRING");
        xcb_flush(connection_);
    }
    ~Watcher() { xcb_disconnect(connection_); }

    // The window manager puts clients inside its frames, so look below the top level too.
    void watchExistingWindows(xcb_window_t parent = XCB_NONE, int depth = 0)
    {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent ? parent : root_), nullptr));
        if (!tree)
            return;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            watch(children[i], true);
            if (depth < 2)
                watchExistingWindows(children[i], depth + 1);
        }
        xcb_flush(connection_);
    }

    // A paint of the target: when it came, and whether the target had been exposed by then (drawn).
    struct Paint
    {
        Clock::time_point at;
        bool drawn;
    };

    // Waits up to timeoutMs for the next paint of the target.
    std::optional<Paint> nextPaint(pid_t pid, const std::string &title, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Every event already in is stamped before any is looked at: looking one up is a round trip,
            // which would make the ones behind it seem late. The events a round trip reads wait in xcb's
            // queue, not on the socket: it is asked again before the socket is polled.
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
                pending_.push_back({Clock::now(), event});
            if (pending_.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0)
                    return std::nullopt;
                pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
                poll(&fd, 1, int(left.count()));
                continue;
            }
            while (!pending_.empty()) {
                const auto [at, event] = pending_.front();
                pending_.pop_front();
                if (tracing_)
                    record(at, event);
                const std::optional<bool> paint = handle(event, pid, title);
                free(event);
                if (paint)
                    return Paint{at, *paint};
            }
        }
    }

    // Waits up to timeoutMs for the target's next paint that the program drew itself.
    std::optional<Clock::time_point> nextDrawn(pid_t pid, const std::string &title, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            const auto paint = nextPaint(pid, title, int(std::max<long>(0, left.count())));
            if (!paint)
                return std::nullopt;
            if (paint->drawn)
                return paint->at;
        }
    }

    void click(int x, int y) { fakeClick(connection_, root_, x, y); }

    // From now on, remembers what happens to every window, for printTrace.
    void startTrace(Clock::time_point since)
    {
        traceStart_ = since;
        tracing_ = true;
    }

    // What happened to the target and to the frame the window manager put it in, in ms from the start.
    void printTrace(pid_t pid, const std::string &title) const
    {
        for (const auto &[id, window] : windows_) {
            if (!window.is(pid, title))
                continue;
            const auto frame = frames_.find(id);
            for (const Traced &t : traced_)
                if (t.window == id || (frame != frames_.end() && t.window == frame->second))
                    std::printf("%8.2f %s %s %s\n", msSince(traceStart_, t.at), t.window == id ? "window" : "frame ",
                                t.what, t.detail.c_str());
        }
    }

private:
    struct Traced
    {
        Clock::time_point at;
        xcb_window_t window;
        const char *what;
        std::string detail;
    };

    void record(Clock::time_point at, const xcb_generic_event_t *event)
    {
        const auto size = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *e = reinterpret_cast<const xcb_create_notify_event_t *>(event);
            traced_.push_back({at, e->window, "created", size(e->width, e->height)});
        } else if (type == XCB_REPARENT_NOTIFY) {
            const auto *e = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
            if (e->event == e->window && e->parent != root_) {
                frames_[e->window] = e->parent;
                traced_.push_back({at, e->window, "framed", ""});
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *e = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            if (e->event == e->window)
                traced_.push_back({at, e->window, "mapped", ""});
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto *e = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            if (e->event == e->window)
                traced_.push_back({at, e->window, "configured", size(e->width, e->height)});
        } else if (type == XCB_EXPOSE) {
            const auto *e = reinterpret_cast<const xcb_expose_event_t *>(event);
            traced_.push_back({at, e->window, "exposed", size(e->width, e->height)});
        } else if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
            const auto *e = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
            traced_.push_back({at, e->drawable, "painted", size(e->area.width, e->area.height)});
        }
    }

    struct Window
    {
        // Learnt at its first paint: a window is mapped only once its owner and title are set.
        std::optional<std::pair<uint32_t, std::string>> ownerAndTitle;
        bool exposed = false;

        bool is(pid_t pid, const std::string &title) const
        {
            return ownerAndTitle && ownerAndTitle->first == uint32_t(pid)
                   && (title == "*" || ownerAndTitle->second == title);
        }
    };

    void watch(xcb_window_t window, bool exposed)
    {
        windows_[window].exposed = exposed;
        const xcb_damage_damage_t damage = xcb_generate_id(connection_);
        xcb_damage_create(connection_, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    }

    // Whether the event is a paint of the target, and then whether the program drew it.
    std::optional<bool> handle(xcb_generic_event_t *event, pid_t pid, const std::string &title)
    {
        const uint8_t type = event->response_type & 0x7f;
        switch (type) {
        case XCB_CREATE_NOTIFY:
            watch(reinterpret_cast<xcb_create_notify_event_t *>(event)->window, false);
            xcb_flush(connection_);
            return std::nullopt;
        case XCB_EXPOSE:
            windows_[reinterpret_cast<xcb_expose_event_t *>(event)->window].exposed = true;
            return std::nullopt;
        case XCB_UNMAP_NOTIFY: {
            const auto *unmap = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
            if (unmap->event == unmap->window)
                windows_[unmap->window].exposed = false;
            return std::nullopt;
        }
        default:
            break;
        }
        if (type != damageEvent_ + XCB_DAMAGE_NOTIFY)
            return std::nullopt;
        const xcb_window_t drawable = reinterpret_cast<xcb_damage_notify_event_t *>(event)->drawable;
        Window &window = windows_[drawable];
        if (!belongs(drawable, window, pid, title))
            return std::nullopt;
        return window.exposed;
    }

    bool belongs(xcb_window_t id, Window &window, pid_t pid, const std::string &title)
    {
        if (!window.ownerAndTitle) {
            const std::vector<uint32_t> owner = values32(connection_, id, pidAtom_, XCB_ATOM_CARDINAL);
            window.ownerAndTitle = {owner.size() == 1 ? owner[0] : 0, text(connection_, id, nameAtom_, utf8Atom_)};
        }
        return window.is(pid, title);
    }

    xcb_connection_t *connection_;
    xcb_window_t root_;
    uint8_t damageEvent_;
    xcb_atom_t pidAtom_, nameAtom_, utf8Atom_;
    std::map<xcb_window_t, Window> windows_;
    std::deque<std::pair<Clock::time_point, xcb_generic_event_t *>> pending_;
    bool tracing_ = false;
    Clock::time_point traceStart_;
    std::vector<Traced> traced_;
    std::map<xcb_window_t, xcb_window_t> frames_;
};

int start(int quietMs, const std::string &title, char **command)
{
    Watcher watcher;
    const auto started = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    const auto first = watcher.nextPaint(child, title, 20000);
    std::optional<Clock::time_point> drawn;
    if (first)
        drawn = first->drawn ? first->at : watcher.nextDrawn(child, title, 20000);
    if (!drawn) {
        kill(child, SIGKILL);
        std::fprintf(stderr, "paintwatch: no paint of %s\n", title.c_str());
        return 1;
    }
    auto last = *drawn;
    while (const auto next = watcher.nextPaint(child, title, quietMs))
        last = next->at;
    std::printf("%.2f %.2f %.2f\n", msSince(started, first->at), msSince(started, last), msSince(started, *drawn));
    printMemory(child);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    return 0;
}

int clicks(pid_t pid, const std::string &title, int quietMs, int timeoutMs, const std::vector<int> &points)
{
    Watcher watcher;
    watcher.watchExistingWindows();
    while (watcher.nextPaint(pid, "*", quietMs)) {}
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        const auto clicked = Clock::now();
        watcher.click(points[i], points[i + 1]);
        const auto first = watcher.nextPaint(pid, title, timeoutMs);
        std::optional<Clock::time_point> drawn;
        if (first)
            drawn = first->drawn ? first->at : watcher.nextDrawn(pid, title, timeoutMs);
        std::optional<Clock::time_point> last = drawn;
        while (const auto next = watcher.nextPaint(pid, "*", quietMs))
            if (last)
                last = next->at;
        const auto ms = [clicked](std::optional<Clock::time_point> at) { return at ? msSince(clicked, *at) : -1.0; };
        std::printf("%.2f %.2f %.2f\n", ms(first ? std::optional(first->at) : std::nullopt), ms(drawn), ms(last));
    }
    printMemory(pid);
    return 0;
}

// One click, and what the X server saw of the target until quietMs after its first drawn paint.
int trace(pid_t pid, const std::string &title, int quietMs, int timeoutMs, int x, int y)
{
    Watcher watcher;
    watcher.watchExistingWindows();
    while (watcher.nextPaint(pid, "*", quietMs)) {}
    const auto clicked = Clock::now();
    watcher.startTrace(clicked);
    watcher.click(x, y);
    if (!watcher.nextDrawn(pid, title, timeoutMs)) {
        std::fprintf(stderr, "paintwatch: no paint of %s\n", title.c_str());
        return 1;
    }
    while (watcher.nextPaint(pid, title, quietMs)) {}
    std::printf("%8.2f click, at %.3f ms of the monotonic clock\n", 0.0,
                std::chrono::duration<double, std::milli>(clicked.time_since_epoch()).count());
    watcher.printTrace(pid, title);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && std::string(argv[1]) == "start")
        return start(std::atoi(argv[2]), argv[3], argv + 4);
    if (argc >= 8 && std::string(argv[1]) == "clicks") {
        std::vector<int> points;
        for (int i = 6; i < argc; ++i)
            points.push_back(std::atoi(argv[i]));
        return clicks(pid_t(std::atoi(argv[2])), argv[3], std::atoi(argv[4]), std::atoi(argv[5]), points);
    }
    if (argc == 8 && std::string(argv[1]) == "trace")
        return trace(pid_t(std::atoi(argv[2])), argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                     std::atoi(argv[7]));
    std::fprintf(stderr, "usage: paintwatch start QUIET_MS TITLE PROGRAM [ARGS...]\n"
                         "       paintwatch clicks PID TITLE QUIET_MS TIMEOUT_MS X Y [X Y ...]\n"
                         "       paintwatch trace PID TITLE QUIET_MS TIMEOUT_MS X Y\n");
    return 2;
}
