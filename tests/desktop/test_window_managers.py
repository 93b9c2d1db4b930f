"""What a user sees of the two windows on the window manager WINDOW_MANAGER names, with the panel PANEL
names: frames, the taskbar, minimising, closing. Where the window manager cannot do a thing at all, the test
says so and checks what the program does instead."""
import os
import sys

import desktop
from expected_lines import lines
from programtest import FORM1_OUTER, FORM2_OUTER, ProgramTest, tearDownModule, unittest, wait_for  # noqa: F401

SKIPPED = 77  # CTest's SKIP_RETURN_CODE
GRID_EXTENT = (540, 360)
LAST_SLOT_BOTTOM = 326 + 13

# Window managers that un-maximise a window mapped maximised to where it was when mapped; the others
# (docs/window-managers.md) choose that place themselves.
KEEPS_NORMAL_GEOMETRY = {"openbox", "xfwm4", "metacity", "mutter", "kwin"}
# Window managers that do not iconify on a client's request (WM_CHANGE_STATE), as a panel or a pager sends.
NO_ICONIFY_REQUESTS = {"mutter"}
# Window managers that at times place anew a window mapped iconified, whatever place it asks for (measured).
PLACES_ICONIC_MAPS_ANEW = {"openbox"}
# Window managers under which the panel's window gets no clicks (measured with tint2): the test sends what
# the panel would.
PANEL_GETS_NO_CLICKS = {"fluxbox"}


def note(text):
    print(f"[{sys.argv[0].rsplit('/', 1)[-1]}] {text}", file=sys.stderr)


class WindowManager(ProgramTest):
    def expected_outer(self, window, stored, client_needed):
        """The stored outer frame; where the window manager's frame leaves too little for the controls,
        the client area just holding them, at the stored position."""
        left, right, top, bottom = self.desktop.frame_extents(window)
        x, y, width, height = stored
        return (x, y, max(width, client_needed[0] + left + right), max(height, client_needed[1] + top + bottom))

    def form1_needs(self):
        menu_bar = self.a11y.find_all(self.a11y.window("Form1"), "menu bar")[0]
        return GRID_EXTENT[0], GRID_EXTENT[1] + self.a11y.extents(menu_bar)[3]

    def form2_needs(self):
        labels = self.a11y.find_all(self.a11y.window("Form2"), "label")
        return max(self.a11y.extents(label)[2] for label in labels), LAST_SLOT_BOTTOM

    def show_form2(self, symbol="H", number=1):
        self.click_element(symbol)
        self.wait_form2_shows(lines(number))
        return self.form2()

    def assert_frames(self, form2):
        d = self.desktop
        expected1 = self.expected_outer(self.form1, FORM1_OUTER, self.form1_needs())
        expected2 = self.expected_outer(form2, FORM2_OUTER, self.form2_needs())
        # A window manager that answers late has the size corrected once its frame is known.
        wait_for(lambda: d.outer_geometry(self.form1) == expected1, 5,
                 what=f"Form1 at {expected1}, not {d.outer_geometry(self.form1)}")
        wait_for(lambda: d.outer_geometry(form2) == expected2, 5,
                 what=f"Form2 at {expected2}, not {d.outer_geometry(form2)}")
        note(f"{d.wm.name}: frame {d.frame_extents(self.form1)}, outer {d.outer_geometry(self.form1)} and "
             f"{d.outer_geometry(form2)}")
        for title in ("Form1", "Form2"):  # the content fits its window: no scroll bar at first show
            self.assertEqual(self.a11y.showing(title, "scroll bar"), [], title)

    def assert_restored_at(self, form2, before):
        """Where a minimised Form2 comes back: where it was, but for openbox's placing it at times anew."""
        d = self.desktop
        if d.wm.name in PLACES_ICONIC_MAPS_ANEW:
            self.assertEqual(d.outer_geometry(form2)[2:], before[2:])
            if d.outer_geometry(form2) != before:
                note(f"{d.wm.name}: restored at {d.outer_geometry(form2)}, its own placement (was {before})")
        else:
            self.assertEqual(d.outer_geometry(form2), before)

    def taskbar_report(self, form2):
        d = self.desktop
        return (f"entries {[hex(w) for w in self.taskbar()]}, Form2 {hex(form2)} {d.net_wm_state(form2)} "
                f"viewable {d.is_viewable(form2)}, listed {form2 in d.client_windows()}, {(self.a11y.slot_texts() or [None])[:1]}")

    def taskbar(self):
        return self.desktop.taskbar_entries(self.process.pid)

    def test_frames_taskbar_and_lines(self):
        d = self.desktop
        self.start()
        self.assertEqual([w for w in d.client_windows() if d.pid(w) == self.process.pid] if d.window_manager
                         else [self.form1], [self.form1])
        form2 = self.show_form2("He", 2)
        self.assert_frames(form2)
        if d.window_manager:
            self.assertEqual(self.taskbar(), [self.form1])
        self.assertIsNone(self.process.poll())

    def test_an_element_click_brings_form2_to_the_front(self):
        """Also where activating a window does not raise it (icewm, no window manager)."""
        d = self.desktop
        self.start()
        form2 = self.show_form2()
        if d.window_manager:
            self.activate(self.form1)
        else:
            d.xdotool("windowraise", hex(self.form1))
            d.xdotool("windowfocus", hex(self.form1))
        wait_for(lambda: d.stacking_index(self.form1) > d.stacking_index(form2), what="Form1 in front")
        self.key("Right", "space")
        wait_for(lambda: d.stacking_index(form2) > d.stacking_index(self.form1), what="Form2 in front")
        self.wait_form2_shows(lines(2))

    def test_minimising(self):
        d = self.desktop
        self.start()
        form2 = self.show_form2()
        if not d.window_manager or d.wm.name in NO_ICONIFY_REQUESTS:
            x, y, w, h = FORM1_OUTER  # the strip of Form1 below Form2, for the keys to go to Form1
            d.xdotool("mousemove", str(x + w // 2), str(y + h - 10), "click", "1")
            self.key("Right", "space")
            self.wait_form2_shows(lines(2))
            self.assertTrue(d.is_viewable(self.form1) and d.is_viewable(form2))
            self.skipTest(f"{d.wm.name}: does not iconify on a client's request (measured); checked only that "
                          "the program goes on")

        # Minimising Form1 takes Form2 along; restoring Form1 brings it back.
        d.xdotool("windowminimize", hex(self.form1))
        wait_for(lambda: not d.is_viewable(self.form1) and not d.is_viewable(form2), what="both gone")
        d.run_text(["wmctrl", "-i", "-a", hex(self.form1)])
        wait_for(lambda: d.is_viewable(self.form1) and d.is_viewable(form2), what="Form2 back with Form1")

        # A minimised Form2 has a taskbar entry of its own, and the panel brings it back where it was.
        before = d.outer_geometry(form2)
        d.xdotool("windowminimize", hex(form2))
        wait_for(lambda: not d.is_viewable(form2), what="Form2 minimised")
        wait_for(lambda: self.taskbar() == [self.form1, form2], what=f"Form2 in the taskbar while minimised: {self.taskbar_report(form2)}")
        self.activate(self.form1)
        self.key("Right", "space")  # the click leaves it minimised, and writes its lines
        wait_for(lambda: self.a11y.focused_button() == "He", what="He focused")
        self.assertFalse(d.is_viewable(form2))
        if d.panel and d.wm.name not in PANEL_GETS_NO_CLICKS:
            entries = wait_for(lambda: form2 in self.taskbar() and self.taskbar(), what="Form2's taskbar entry")
            d.click_panel_entry(entries.index(form2))
        else:
            note(f"{d.wm.name}: the panel gets no clicks; its request to activate the window is sent instead")
            d.run_text(["wmctrl", "-i", "-a", hex(form2)])
        wait_for(lambda: d.is_viewable(form2), what="Form2 restored from the panel")
        self.wait_form2_shows(lines(2))
        self.assert_restored_at(form2, before)
        wait_for(lambda: self.taskbar() == [self.form1], what="Form2 out of the taskbar once restored")

    def start_with_form2(self):
        """Form2 shown; the test is skipped where there is no window manager to close, maximise or minimise it."""
        self.start()
        form2 = self.show_form2()
        if not self.desktop.window_manager:
            self.skipTest("no window manager: no close box, no maximise or minimise")
        return form2

    def test_closing_a_minimised_form2(self):
        d = self.desktop
        form2 = self.start_with_form2()
        if d.wm.name in NO_ICONIFY_REQUESTS:
            self.skipTest(f"{d.wm.name}: does not iconify on request; minimise, close, click not tried")
        if form2:
            # Minimised, closed, shown again: still minimised, in the taskbar, with the new lines, and
            # restored where it was.
            before = d.outer_geometry(form2)
            d.xdotool("windowminimize", hex(form2))
            wait_for(lambda: self.taskbar() == [self.form1, form2], what=f"Form2 minimised, in the taskbar: {self.taskbar_report(form2)}")
            d.run_text(["wmctrl", "-i", "-c", hex(form2)])
            wait_for(lambda: form2 not in d.client_windows(), what="Form2 closed while minimised")
            self.activate(self.form1)
            self.key("Right", "space")
            wait_for(lambda: self.taskbar() == [self.form1, form2],
                     what=f"Form2 back, minimised, in the taskbar: {self.taskbar_report(form2)}")
            self.assertFalse(d.is_viewable(form2))
            self.activate(form2)
            self.wait_form2_shows(lines(2))
            self.assert_restored_at(form2, before)

    def test_closing_a_maximised_form2(self):
        d = self.desktop
        form2 = self.start_with_form2()
        # Maximised, closed, shown again: maximised, and un-maximising gives back its size and place.
        normal = d.outer_geometry(form2)
        d.run_text(["wmctrl", "-i", "-r", hex(form2), "-b", "add,maximized_vert,maximized_horz"])
        wait_for(lambda: {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= d.net_wm_state(form2),
                 what="Form2 maximised")
        d.run_text(["wmctrl", "-i", "-c", hex(form2)])
        wait_for(lambda: not d.is_viewable(form2), what="Form2 closed")
        self.assertIsNone(self.process.poll())
        self.activate(self.form1)
        self.click_element("Li")
        self.wait_form2_shows(lines(3))
        closed, form2 = form2, self.form2()
        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in d.net_wm_state(form2), what="Form2 maximised again")
        d.run_text(["wmctrl", "-i", "-r", hex(form2), "-b", "remove,maximized_vert,maximized_horz"])
        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" not in d.net_wm_state(form2), what="Form2 un-maximised")
        if d.wm.name in KEEPS_NORMAL_GEOMETRY:
            wait_for(lambda: d.outer_geometry(form2) == normal, 5,
                     what=f"Form2 back at {normal}, not {d.outer_geometry(form2)}")
        else:
            note(f"{d.wm.name}: un-maximised after a close to {d.outer_geometry(form2)}, its own choice "
                 f"(was {normal})")
        self.assertEqual(form2, closed)  # the same native window: closing only hid it

    def test_closing_form1_ends_the_program(self):
        """Also while Form2 is shown."""
        self.start()
        self.show_form2("Fe", 26)
        if self.desktop.window_manager:
            self.desktop.run_text(["wmctrl", "-i", "-c", hex(self.form1)])
        else:
            note("no window manager: no close box; the program is ended by SIGTERM")
            self.process.terminate()
        self.assertEqual(self.exit_status(), 0)


if __name__ == "__main__":
    if not desktop.selected(os.environ.get("WINDOW_MANAGER", "openbox")):
        print("an opt-in window manager: DESKTOPS=all runs it", file=sys.stderr)
        sys.exit(SKIPPED)
    unittest.main(verbosity=2)
