// A seeded storm of user actions against one running program, through XTest and the window manager.
//   storm PID SEED COUNT
// Prints the seed and a count per kind of action. Finds the program's windows by _NET_WM_PID and title.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

enum : uint32_t {
    XK_Tab = 0xff09, XK_Return = 0xff0d, XK_Escape = 0xff1b, XK_Left = 0xff51, XK_Up = 0xff52,
    XK_Right = 0xff53, XK_Down = 0xff54, XK_F10 = 0xffc7, XK_Shift_L = 0xffe1, XK_Alt_L = 0xffe9,
    XK_space = 0x20,
};

class Desktop
{
public:
    Desktop()
    {
        c_ = xcb_connect(nullptr, nullptr);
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
        auto *r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return atoms_[name] = a;
    }

    std::vector<uint32_t> cardinals(xcb_window_t w, const char *name, xcb_atom_t type)
    {
        auto *r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom(name), type, 0, 1024), nullptr);
        std::vector<uint32_t> values;
        if (r && r->format == 32) {
            auto *v = static_cast<uint32_t *>(xcb_get_property_value(r));
            values.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        free(r);
        return values;
    }

    std::string title(xcb_window_t w)
    {
        auto *r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 64), nullptr);
        std::string t = r ? std::string(static_cast<char *>(xcb_get_property_value(r)),
                                        size_t(xcb_get_property_value_length(r)))
                          : std::string();
        free(r);
        return t;
    }

    xcb_window_t window(pid_t pid, const std::string &wanted)
    {
        for (uint32_t w : cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
            const auto owner = cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (!owner.empty() && owner[0] == uint32_t(pid) && title(w) == wanted)
                return w;
        }
        return XCB_NONE;
    }

    // The window's inside on the screen.
    bool geometry(xcb_window_t w, int &x, int &y, int &width, int &height)
    {
        auto *g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        auto *t = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
        const bool ok = g && t;
        if (ok) {
            x = t->dst_x;
            y = t->dst_y;
            width = g->width;
            height = g->height;
        }
        free(g);
        free(t);
        return ok;
    }

    void click(int x, int y, uint8_t button = 1)
    {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x), int16_t(y), 0);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

    void key(uint32_t keysym, uint32_t modifier = 0)
    {
        const uint8_t code = keycode(keysym), mod = modifier ? keycode(modifier) : 0;
        if (!code)
            return;
        if (mod)
            xcb_test_fake_input(c_, XCB_KEY_PRESS, mod, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (mod)
            xcb_test_fake_input(c_, XCB_KEY_RELEASE, mod, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

    // An EWMH or ICCCM request to the window manager about window w.
    void ask(xcb_window_t w, const char *type, std::array<uint32_t, 5> data)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom(type);
        std::memcpy(e.data.data32, data.data(), sizeof e.data.data32);
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&e));
        xcb_flush(c_);
    }

    void configure(xcb_window_t w, int x, int y, int width, int height)
    {
        const uint32_t values[] = {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)};
        xcb_configure_window(c_, w,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                 | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_flush(c_);
    }

    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    int screenW_ = 0, screenH_ = 0;

private:
    void loadKeyboard(const xcb_setup_t *setup)
    {
        const uint8_t first = setup->min_keycode, count = uint8_t(setup->max_keycode - first + 1);
        auto *r = xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, first, count), nullptr);
        if (!r)
            return;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(r);
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < r->keysyms_per_keycode; ++i) {
                const uint32_t sym = syms[k * r->keysyms_per_keycode + i];
                if (sym && !keycodes_.count(sym) && i == 0)
                    keycodes_[sym] = uint8_t(first + k);
            }
        free(r);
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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: storm PID SEED COUNT\n");
        return 2;
    }
    const pid_t pid = pid_t(std::atoi(argv[1]));
    const unsigned seed = unsigned(std::strtoul(argv[2], nullptr, 10));
    const int count = std::atoi(argv[3]);
    std::printf("storm seed %u, %d actions\n", seed, count);
    std::fflush(stdout);

    Desktop d;
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const char *kinds[] = {"element click", "click anywhere", "key", "close Form2",     "minimise",
                           "restore",       "move/resize",    "tiny", "maximise Form2", "activate"};
    std::map<std::string, int> done;
    const uint32_t keys[] = {XK_Tab, XK_Left, XK_Right, XK_Up, XK_Down, XK_Return, XK_space, XK_Escape, XK_F10};

    for (int i = 0; i < count; ++i) {
        if (kill(pid, 0) != 0) {
            std::printf("the program is gone after %d actions\n", i);
            return 1;
        }
        const xcb_window_t form1 = d.window(pid, "Form1");
        const xcb_window_t form2 = d.window(pid, "Form2");
        const int roll = pick(100);
        int x = 0, y = 0, w = 0, h = 0;
        std::string kind;
        if (roll < 30) { // a button of the table, by its place in the grid
            kind = kinds[0];
            if (form1 && d.geometry(form1, x, y, w, h))
                d.click(x + 15 + 30 * pick(18), y + 22 + 50 + 15 + 30 * pick(11));
        } else if (roll < 45) {
            kind = kinds[1];
            const xcb_window_t target = pick(2) && form2 ? form2 : form1;
            if (target && d.geometry(target, x, y, w, h) && w > 0 && h > 0)
                d.click(x + pick(w), y + pick(h), pick(5) ? 1 : 3);
        } else if (roll < 75) {
            kind = kinds[2];
            const int which = pick(12);
            if (which < 9)
                d.key(keys[which], which == 0 && pick(2) ? uint32_t(XK_Shift_L) : 0u);
            else if (which < 11)
                d.key(uint32_t('a' + pick(26)), which == 10 ? uint32_t(XK_Alt_L) : 0u);
            else
                d.key(uint32_t('a' + pick(26)));
        } else if (roll < 80) {
            kind = kinds[3];
            if (form2)
                d.ask(form2, "_NET_CLOSE_WINDOW", {0, 2, 0, 0, 0});
        } else if (roll < 84) {
            kind = kinds[4];
            const xcb_window_t target = pick(2) ? form1 : form2;
            if (target)
                d.ask(target, "WM_CHANGE_STATE", {3 /* IconicState */, 0, 0, 0, 0});
        } else if (roll < 90) {
            kind = kinds[5];
            const xcb_window_t target = pick(3) ? form1 : form2;
            if (target)
                d.ask(target, "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0});
        } else if (roll < 95) {
            kind = kinds[6];
            const xcb_window_t target = pick(2) ? form1 : form2;
            if (target)
                d.configure(target, pick(d.screenW_ - 100), pick(d.screenH_ - 100), 40 + pick(700), 40 + pick(500));
        } else if (roll < 97) {
            kind = kinds[7];
            const xcb_window_t target = pick(2) ? form1 : form2;
            if (target)
                d.configure(target, pick(400), pick(400), 1 + pick(30), 1 + pick(30));
        } else if (roll < 99) {
            kind = kinds[8];
            if (form2)
                d.ask(form2, "_NET_WM_STATE",
                      {2 /* toggle */, d.atom("_NET_WM_STATE_MAXIMIZED_VERT"), d.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0});
        } else {
            kind = kinds[9];
            if (form1)
                d.ask(form1, "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0});
        }
        ++done[kind];
        if (i % 50 == 49)
            d.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (const auto &[kind, n] : done)
        std::printf("  %s: %d\n", kind.c_str(), n);
    return 0;
}
