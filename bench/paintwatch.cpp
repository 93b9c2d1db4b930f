// Watches an X display for the paints of one program's windows, by X Damage.
//
//   paintwatch start QUIET_MS TITLE PROGRAM [ARGS...]
//       Starts PROGRAM and prints, in ms from the exec, its first paint of the window titled TITLE (any
//       window of it for "*") and the last paint before QUIET_MS of quiet, then its memory at that point;
//       then ends it with SIGTERM.
//   paintwatch clicks PID TITLE QUIET_MS TIMEOUT_MS X Y [X Y ...]
//       Clicks each point with XTest and prints, per click, the ms until the window titled TITLE of
//       process PID is painted (-1 when it is not within TIMEOUT_MS); waits for QUIET_MS of quiet between
//       clicks. Then prints PID's memory.
// Memory is "memory RSS PSS USS" in KiB from /proc/PID/smaps_rollup; USS is Private_Clean + Private_Dirty.
#include "tests/support/xtestclick.h"
#include "windowmanager/xcbhelpers.h"

#include <xcb/damage.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
            watch(children[i]);
            if (depth < 2)
                watchExistingWindows(children[i], depth + 1);
        }
        xcb_flush(connection_);
    }

    // Waits up to timeoutMs for the next paint of the target; returns its time.
    std::optional<Clock::time_point> nextPaint(pid_t pid, const std::string &title, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
                const auto now = Clock::now();
                const bool hit = handle(event, pid, title);
                free(event);
                if (hit)
                    return now;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&fd, 1, int(left.count()));
        }
    }

    void click(int x, int y) { fakeClick(connection_, root_, x, y); }

private:
    void watch(xcb_window_t window)
    {
        const xcb_damage_damage_t damage = xcb_generate_id(connection_);
        xcb_damage_create(connection_, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    }

    bool handle(xcb_generic_event_t *event, pid_t pid, const std::string &title)
    {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            watch(reinterpret_cast<xcb_create_notify_event_t *>(event)->window);
            xcb_flush(connection_);
            return false;
        }
        if (type != damageEvent_ + XCB_DAMAGE_NOTIFY)
            return false;
        const xcb_window_t drawable = reinterpret_cast<xcb_damage_notify_event_t *>(event)->drawable;
        return belongs(drawable, pid, title);
    }

    // Remembered once both are set: a window is created before its title and owner are.
    bool belongs(xcb_window_t window, pid_t pid, const std::string &title)
    {
        auto it = known_.find(window);
        if (it != known_.end())
            return it->second;
        const std::vector<uint32_t> owner = values32(connection_, window, pidAtom_, XCB_ATOM_CARDINAL);
        const std::string name = text(connection_, window, nameAtom_, utf8Atom_);
        const bool anyTitle = title == "*";
        if (owner.size() != 1 || (name.empty() && !anyTitle))
            return false;
        const bool match = owner[0] == uint32_t(pid) && (anyTitle || name == title);
        known_[window] = match;
        return match;
    }

    xcb_connection_t *connection_;
    xcb_window_t root_;
    uint8_t damageEvent_;
    xcb_atom_t pidAtom_, nameAtom_, utf8Atom_;
    std::map<xcb_window_t, bool> known_;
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
    if (!first) {
        kill(child, SIGKILL);
        std::fprintf(stderr, "paintwatch: no paint of %s\n", title.c_str());
        return 1;
    }
    auto last = *first;
    while (const auto next = watcher.nextPaint(child, title, quietMs))
        last = *next;
    std::printf("%.2f %.2f\n", msSince(started, *first), msSince(started, last));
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
    while (watcher.nextPaint(pid, title, quietMs)) {
    }
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        const auto clicked = Clock::now();
        watcher.click(points[i], points[i + 1]);
        const auto painted = watcher.nextPaint(pid, title, timeoutMs);
        std::printf("%.2f\n", painted ? msSince(clicked, *painted) : -1.0);
        while (watcher.nextPaint(pid, title, quietMs)) {
        }
    }
    printMemory(pid);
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
    std::fprintf(stderr, "usage: paintwatch start QUIET_MS TITLE PROGRAM [ARGS...]\n"
                         "       paintwatch clicks PID TITLE QUIET_MS TIMEOUT_MS X Y [X Y ...]\n");
    return 2;
}
