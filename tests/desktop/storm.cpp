// A seeded storm of user actions against one running program, through XTest and the window manager.
//   storm PID SEED COUNT X Y [X Y ...]
// X Y: the element buttons' centres from the top-left corner of Form1's inside, as the program shows them.
// Prints the seed and a count per kind of action. Finds the program's windows by _NET_WM_PID and title.
#include "tests/support/xtestclick.h"
#include "windowsystem/xcbhelpers.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace xcbhelpers;

// X keysyms. Those of the small Latin letters and the space equal their character codes, which is
// why the key action can pass 'a' plus an offset.
enum : uint32_t {
    XK_Tab = 0xff09,
    XK_Return = 0xff0d,
    XK_Escape = 0xff1b,
    XK_Left = 0xff51,
    XK_Up = 0xff52,
    XK_Right = 0xff53,
    XK_Down = 0xff54,
    XK_F10 = 0xffc7,
    XK_Shift_L = 0xffe1,
    XK_Alt_L = 0xffe9,
    XK_space = 0x20,
};

// One connection to the X server, with the lookups and inputs the actions need. The destructor
// closes the connection, so the object is passed by reference and not copied.
class Desktop
{
public:
    Desktop()
    {
        c_ = xcb_connect(nullptr, nullptr);
        // xcb_connect() returns an object even when it fails, so the error has to be asked for.
        // Status 2 stands for a storm that could not start, 1 for a program that ended during it.
        if (xcb_connection_has_error(c_)) {
            std::fprintf(stderr, "storm: cannot open the display\n");
            std::exit(2);
        }
        const xcb_setup_t *setup = xcb_get_setup(c_);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
        root_ = screen->root;
        screenW_ = screen->width_in_pixels;
        screenH_ = screen->height_in_pixels;
        loadKeyboard(setup);
    }
    ~Desktop() { xcb_disconnect(c_); }

    xcb_atom_t atom(const char *name)
    {
        auto it = atoms_.find(name);
        if (it != atoms_.end())
            return it->second;
        // Each name is asked of the server once; later calls are answered from the map.
        return atoms_[name] = internAtom(c_, name);
    }

    xcb_window_t window(pid_t pid, const std::string &wanted)
    {
        // Takes the first window in the window manager's list that has both the process id and the
        // exact title. XCB_NONE is 0, so the actions can test the result as a condition.
        for (uint32_t w : values32(c_, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
            const auto owner = values32(c_, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
            if (!owner.empty() && owner[0] == uint32_t(pid)
                && text(c_, w, atom("_NET_WM_NAME"), atom("UTF8_STRING")) == wanted)
                return w;
        }
        return XCB_NONE;
    }

    // The window's inside on the screen.
    bool geometry(xcb_window_t w, int &x, int &y, int &width, int &height)
    {
        // The geometry reply has its position relative to the parent, which may be a frame, so
        // only the size is taken from it. The position comes from translating the window's own
        // corner to the root. If the window has gone, the replies are missing and the outputs stay
        // untouched.
        const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
        const Reply<xcb_translate_coordinates_reply_t> t(
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr));
        if (!g || !t)
            return false;
        x = t->dst_x;
        y = t->dst_y;
        width = g->width;
        height = g->height;
        return true;
    }

    // Clicks at the point only where it shows the inside of one of the given windows: a frame there (a close
    // box, a title bar's menu) or another program's window would take the click for something the storm
    // does not mean.
    // The server is held meanwhile: a window manager still working off the storm's last move would
    // otherwise put a frame (Form1's close box) under the point between the look and the click.
    void clickInside(std::initializer_list<xcb_window_t> windows, int x, int y, uint8_t button = 1)
    {
        xcb_grab_server(c_);
        if (!clickIfInside(windows, x, y, button))
            ++clicksCovered_;
        xcb_ungrab_server(c_);
        // Without the flush the release could stay in the output buffer and the server would
        // remain held for all other clients.
        xcb_flush(c_);
    }

    int clicksCovered_ = 0;

    void key(uint32_t keysym, uint32_t modifier = 0)
    {
        // Keycode 0 means the keyboard has no such key. A missing main key drops the action, while
        // a missing modifier leaves the key to be pressed alone.
        const uint8_t code = keycode(keysym), mod = modifier ? keycode(modifier) : 0;
        if (!code)
            return;
        if (mod)
            xcb_test_fake_input(c_, XCB_KEY_PRESS, mod, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // The modifier is let go last, so that it is held for the whole key press and does not
        // stay down for later actions.
        if (mod)
            xcb_test_fake_input(c_, XCB_KEY_RELEASE, mod, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

    void ask(xcb_window_t w, const char *type, std::array<uint32_t, 5> data)
    {
        askWindowManager(c_, w, atom(type), data);
        xcb_flush(c_);
    }

    void configure(xcb_window_t w, int x, int y, int width, int height)
    {
        // The server reads the values in the order of the mask's bits: x, y, width, height.
        const uint32_t values[] = {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)};
        xcb_configure_window(
            c_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
            values);
        xcb_flush(c_);
    }

    bool clickIfInside(std::initializer_list<xcb_window_t> windows, int x, int y, uint8_t button)
    {
        // Translating a root point to the root itself changes nothing, but the reply names the
        // root's child at that point, the topmost one there.
        const Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, root_, root_, int16_t(x), int16_t(y)), nullptr));
        for (xcb_window_t w : windows) {
            int left = 0, top = 0, width = 0, height = 0;
            // The child must be the one that holds w, which rules out covering windows, and the
            // point must lie in w's own area, which rules out the frame. With left 100 and width
            // 200, x may run from 100 to 299.
            if (w && at && at->child == topLevelOf(w) && geometry(w, left, top, width, height) && x >= left && y >= top
                && x < left + width && y < top + height) {
                fakeClick(c_, root_, x, y, button);
                return true;
            }
        }
        return false;
    }

    // The child of the root that holds w: its frame under a window manager, w itself without one.
    xcb_window_t topLevelOf(xcb_window_t w)
    {
        for (;;) {
            const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
            // From a client inside a frame the climb goes client, frame, and stops as the frame's
            // parent is the root. If a query fails, the last window reached is returned.
            if (!tree || tree->parent == root_ || tree->parent == XCB_NONE)
                return w;
            w = tree->parent;
        }
    }

    // The reply comes only after the server has worked through all earlier requests of this
    // connection; its content is not used.
    void sync() { Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    int screenW_ = 0, screenH_ = 0;

private:
    void loadKeyboard(const xcb_setup_t *setup)
    {
        // Keycodes 8 to 255, for example, give a count of 248; the largest range X allows still
        // fits the byte.
        const uint8_t first = setup->min_keycode, count = uint8_t(setup->max_keycode - first + 1);
        const Reply<xcb_get_keyboard_mapping_reply_t> r(
            xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, first, count), nullptr));
        if (!r)
            return;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(r.get());
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < r->keysyms_per_keycode; ++i) {
                // The table is flat, with a fixed number of symbols for each key: with 7 per key,
                // the first symbol of the third key is at index 14. Only this first, unshifted
                // symbol is kept, and the lowest keycode wins where two keys share it.
                const uint32_t sym = syms[k * r->keysyms_per_keycode + i];
                if (sym && !keycodes_.count(sym) && i == 0)
                    keycodes_[sym] = uint8_t(first + k);
            }
    }
    uint8_t keycode(uint32_t sym)
    {
        auto it = keycodes_.find(sym);
        return it == keycodes_.end() ? 0 : it->second;
    }

    xcb_connection_t *c_;
    xcb_window_t root_;
    std::map<std::string, xcb_atom_t> atoms_;
    std::map<uint32_t, uint8_t> keycodes_;
};

struct Point
{
    int x;
    int y;
};

// One turn of the storm: the desktop, the random source, the program's windows as they are now and where
// its element buttons are.
struct Turn
{
    // The windows are looked up anew for each turn and are XCB_NONE when not found, so an action
    // has to test them before use.
    Desktop &d;
    std::mt19937 &random;
    xcb_window_t form1;
    xcb_window_t form2;
    const std::vector<Point> &buttons;

    // Gives 0 to n - 1; n must be above 0, as the remainder by 0 is undefined.
    int pick(int n) { return int(random() % unsigned(n)); }
};

// The key action draws an index below 9 for this list and adds Shift at index 0, so Tab must stay
// first and a change in length needs a change there.
constexpr uint32_t Keys[] = {XK_Tab, XK_Left, XK_Right, XK_Up, XK_Down, XK_Return, XK_space, XK_Escape, XK_F10};

struct Action
{
    int weight; // out of 100
    const char *name;
    // A plain function pointer: the lambdas can capture nothing and get all they need through the
    // Turn.
    void (*run)(Turn &);
};

constexpr Action Actions[] = {
    {30, "element click",
     [](Turn &t) { // the centre of one of the table's buttons
         int x = 0, y = 0, w = 0, h = 0;
         const Point &button = t.buttons[std::size_t(t.pick(int(t.buttons.size())))];
         if (t.form1 && t.d.geometry(t.form1, x, y, w, h))
             t.d.clickInside({t.form1, t.form2}, x + button.x, y + button.y);
     }},
    {15, "click anywhere",
     [](Turn &t) {
         int x = 0, y = 0, w = 0, h = 0;
         // Form2 in half the cases if it is there, otherwise Form1. The number of draws depends on
         // the windows found, so a seed repeats a run only while the windows come and go the same
         // way.
         const xcb_window_t target = t.pick(2) && t.form2 ? t.form2 : t.form1;
         // The size check keeps pick() from a range of 0. One click in five is with button 3, the
         // others with button 1.
         if (target && t.d.geometry(target, x, y, w, h) && w > 0 && h > 0)
             t.d.clickInside({t.form1, t.form2}, x + t.pick(w), y + t.pick(h), t.pick(5) ? 1 : 3);
     }},
    {30, "key",
     [](Turn &t) {
         // Of twelve values 0 to 8 take a listed key, 10 a letter with Alt, and 9 and 11 a plain
         // letter. Tab goes with Shift half the time.
         const int which = t.pick(12);
         if (which < 9)
             t.d.key(Keys[which], which == 0 && t.pick(2) ? uint32_t(XK_Shift_L) : 0u);
         else if (which < 11)
             t.d.key(uint32_t('a' + t.pick(26)), which == 10 ? uint32_t(XK_Alt_L) : 0u);
         else
             t.d.key(uint32_t('a' + t.pick(26)));
     }},
    {5, "close Form2",
     [](Turn &t) {
         if (t.form2)
             t.d.ask(t.form2, "_NET_CLOSE_WINDOW", {0, 2, 0, 0, 0});
     }},
    {4, "minimise",
     [](Turn &t) {
         // If the chosen window is not there nothing is sent, yet the turn still counts in the
         // totals.
         const xcb_window_t target = t.pick(2) ? t.form1 : t.form2;
         if (target)
             t.d.ask(target, "WM_CHANGE_STATE", {3 /* IconicState */, 0, 0, 0, 0});
     }},
    {6, "restore",
     [](Turn &t) {
         // Form1 in two cases of three.
         const xcb_window_t target = t.pick(3) ? t.form1 : t.form2;
         if (target)
             t.d.ask(target, "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0});
     }},
    {5, "move/resize",
     [](Turn &t) {
         const xcb_window_t target = t.pick(2) ? t.form1 : t.form2;
         if (target)
             t.d.configure(target, t.pick(t.d.screenW_ - 100), t.pick(t.d.screenH_ - 100), 40 + t.pick(700),
                           40 + t.pick(500));
     }},
    {2, "tiny",
     [](Turn &t) {
         const xcb_window_t target = t.pick(2) ? t.form1 : t.form2;
         if (target)
             t.d.configure(target, t.pick(400), t.pick(400), 1 + t.pick(30), 1 + t.pick(30));
     }},
    {2, "maximise Form2",
     [](Turn &t) {
         if (t.form2)
             t.d.ask(t.form2, "_NET_WM_STATE",
                     {2 /* toggle */, t.d.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                      t.d.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0});
     }},
    {1, "activate",
     [](Turn &t) {
         if (t.form1)
             t.d.ask(t.form1, "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0});
     }},
};

constexpr int totalWeight()
{
    int total = 0;
    for (const Action &action : Actions)
        total += action.weight;
    return total;
}
static_assert(totalWeight() == 100, "the storm's action weights are percentages: they must add up to 100");

// Not ended: an ended program that the test has not reaped yet still answers kill(pid, 0).
bool running(pid_t pid)
{
    // Signal 0 is not delivered; the call only tells whether the process can be signalled.
    if (kill(pid, 0) != 0)
        return false;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE *stat = std::fopen(path.c_str(), "r");
    if (!stat)
        return false;
    char state = '?';
    // The line reads like "1234 (name) S". The starred fields are skipped and not counted, so 1
    // means that the state letter was read. Z is a zombie and X a dead process; a line that cannot
    // be read counts as running.
    const bool read = std::fscanf(stat, "%*d (%*[^)]) %c", &state) == 1;
    std::fclose(stat);
    return !read || (state != 'Z' && state != 'X');
}

const Action &actionFor(int roll)
{
    for (const Action &action : Actions) {
        // Takes each weight off in turn: a roll of 47 leaves 17 after the first action and 2 after
        // the second, which is below 30 and gives the third, "key".
        if (roll < action.weight)
            return action;
        roll -= action.weight;
    }
    return Actions[std::size(Actions) - 1];
}

} // namespace

int main(int argc, char **argv)
{
    // The program's name, three values and the pairs make an even count, at least 6: two buttons
    // make 8.
    if (argc < 6 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: storm PID SEED COUNT X Y [X Y ...]\n");
        return 2;
    }
    const pid_t pid = pid_t(std::atoi(argv[1]));
    const unsigned seed = unsigned(std::strtoul(argv[2], nullptr, 10));
    const int count = std::atoi(argv[3]);
    std::vector<Point> buttons;
    for (int i = 4; i + 1 < argc; i += 2)
        buttons.push_back({std::atoi(argv[i]), std::atoi(argv[i + 1])});
    std::printf("storm seed %u, %d actions\n", seed, count);
    // Puts the seed out before the storm begins, so it can be read even if the storm is stopped
    // halfway.
    std::fflush(stdout);

    Desktop d;
    std::mt19937 random(seed);
    std::map<std::string, int> done;
    std::array<const char *, 8> recent{}; // the last actions, oldest first once it has come round

    for (int i = 0; i < count; ++i) {
        if (!running(pid)) {
            std::printf("the program is gone after %d actions; the last ones:", i);
            for (const char *name : recent)
                std::printf(" %s", name ? name : "");
            std::printf("\n");
            return 1;
        }
        Turn turn{d, random, d.window(pid, "Form1"), d.window(pid, "Form2"), buttons};
        const Action &action = actionFor(turn.pick(totalWeight()));
        action.run(turn);
        ++done[action.name];
        // The ninth action overwrites the first slot, so the array holds the latest eight.
        recent[std::size_t(i) % recent.size()] = action.name;
        // After every fiftieth action, the first time at i = 49, waits until the server has caught
        // up, which bounds the requests that can pile up.
        if (i % 50 == 49)
            d.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (const auto &[kind, n] : done)
        std::printf("  %s: %d\n", kind.c_str(), n);
    std::printf("  (clicks not sent, a frame or another window over the point: %d)\n", d.clicksCovered_);
    return 0;
}
