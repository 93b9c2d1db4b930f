"""The program's two windows as the window manager and the accessibility bus see them."""

import os
import signal
import struct
import threading
import time

from Xlib import X

from harness.ewmh import RequestRecorder
from harness.expected_lines import lines
from harness.launcher import tearDownModule, FORM1_OUTER, FORM2_OUTER, ProgramTest, unittest, wait_for


class StartUp(ProgramTest):
    def test_only_form1_is_mapped_with_its_exact_frame(self):
        d = self.desktop
        self.start()
        self.assertEqual(d.outer_geometry(self.form1), FORM1_OUTER)
        self.assertEqual(d.title(self.form1), "Form1")
        self.assertIn('"tabela-periodica"', d.prop(self.form1, "_NET_WM_ICON_NAME"))
        self.assertIn("Icon (32 x 32)", d.prop(self.form1, "_NET_WM_ICON"))
        ours = [w for w in d.client_windows() if d.pid(w) == self.process.pid]
        self.assertEqual(ours, [self.form1])  # Form2 is not even known to the window manager
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", d.net_wm_state(self.form1))
        self.assertEqual(self.a11y.focused_button(), "H")

    def test_form2_is_made_hidden_and_first_shown_by_a_click(self):
        """Its window is made while Form1 is on the screen, and stays unmapped until an element is clicked."""
        d = self.desktop
        self.start()

        def made():
            out = d.run_text(["xdotool", "search", "--all", "--pid", str(self.process.pid), "--name", "^Form2$"])
            return [int(w) for w in out.split()]

        made_hidden = wait_for(made, what="Form2's window made")
        self.assertEqual(len(made_hidden), 1)
        form2 = made_hidden[0]
        for _ in range(10):  # and it stays so for a while, with nothing else going on
            self.assertIn("IsUnMapped", d.run_text(["xwininfo", "-id", hex(form2)]))
            self.assertNotIn(form2, d.client_windows())
            time.sleep(0.05)
        self.click_element("H")
        self.wait_form2_shows(lines(1))
        self.assertEqual(self.form2(), form2)

    def test_qt_options_on_the_command_line_make_no_difference(self):
        self.start("-qwindowgeometry", "200x100+0+0", "-qwindowtitle", "X", "-reverse", "-style", "windows",
                   "-platform", "offscreen", "-stylesheet", "/nonexistent.qss", "-session", "s", "-name", "n",
                   "-platformpluginpath", "/tmp", "-platformtheme", "gtk3", "-plugin", "evdevmouse",
                   "-qwindowicon", "/nonexistent.png", "-display", ":65000", "-geometry", "10x10+0+0",
                   "-title", "X", "-widgetcount", "-nograb", "-dograb", "-sync", "-visual", "TrueColor")
        self.assertEqual(self.desktop.outer_geometry(self.form1), FORM1_OUTER)
        self.assertEqual(self.desktop.title(self.form1), "Form1")
        self.assertLess(self.a11y.centre_of(self.a11y.button("H"))[0], self.a11y.centre_of(self.a11y.button("He"))[0])


    def test_garbage_on_the_command_line_makes_no_difference(self):
        for args in (["x" * 100000], [b"\xff\xfe\xc3(".decode("utf-8", "surrogateescape")],
                     [f"-arg{i}" for i in range(1000)]):
            with self.subTest(args=len(args)):
                self.start(*args)
                self.assertEqual(self.desktop.outer_geometry(self.form1), FORM1_OUTER)
                self.assertEqual(self.desktop.title(self.form1), "Form1")
                self.assertEqual(len(self.a11y.buttons()), 109)
                self.process.terminate()
                self.assertEqual(self.exit_status(), 0)


class FirstFrameQuery(RequestRecorder):
    """Calls then() once, from the recorder's thread, as soon as a client reads _NET_FRAME_EXTENTS: the
    program has started to wait for the window manager's answer."""
    GET_PROPERTY = 20  # the core request's opcode

    def __init__(self, desktop, then):
        super().__init__(desktop, self.GET_PROPERTY)
        self.then = then
        self.atom = self.control.intern_atom("_NET_FRAME_EXTENTS")
        self.seen = threading.Event()

    def on_request(self, data):
        if self.seen.is_set() or len(data) < 12:
            return
        if struct.unpack("<II", data[4:12])[1] == self.atom:
            self.seen.set()
            self.then()


class FirstMapping(ProgramTest):
    def test_form1_is_first_mapped_with_its_final_frame(self):
        """The window manager's answer about the frame comes only once the program waits for it, as a busy
        manager's does, but within the program's bound: the first mapping is sized by it, not corrected
        after it. The X server's own events tell where the frame first was."""
        d = self.desktop
        events = d.xlib_display()  # the frames' own: created, configured and mapped, from before the start
        try:
            events.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
            events.sync()
            manager = d.window_manager_pid()
            resume = lambda: os.kill(manager, signal.SIGCONT)  # noqa: E731
            try:
                # Found within 20 ms of the request here, sanitized or not (a bound of 20 ms passed, 1 failed).
                with FirstFrameQuery(d, resume) as query:
                    os.kill(manager, signal.SIGSTOP)
                    self.start()
                self.assertTrue(query.seen.is_set(), "the program did not wait for the frame's answer")
            finally:
                resume()
            wait_for(lambda: d.outer_geometry(self.form1) == FORM1_OUTER, 10,
                     what=lambda: f"Form1 at {FORM1_OUTER}, not {d.outer_geometry(self.form1)}")
            placed, first_mapped = {}, {}
            events.sync()
            while events.pending_events():
                event = events.next_event()
                if event.type in (X.CreateNotify, X.ConfigureNotify):
                    placed[event.window.id] = (event.x, event.y, event.width, event.height)
                elif event.type == X.MapNotify:
                    first_mapped.setdefault(event.window.id, placed.get(event.window.id))
        finally:
            events.close()
        frame = d.top_level(self.form1)
        now = d.x().create_resource_object("window", frame).get_geometry()
        self.assertEqual(first_mapped.get(frame), (now.x, now.y, now.width, now.height),
                         "Form1's frame first mapped elsewhere or at another size than it has now")


class DetailWindow(ProgramTest):
    def test_real_clicks_show_the_lines_of_each_kind_of_row(self):
        self.start()
        for symbol, number in (("H", 1), ("He", 2), ("La", 57), ("Ac", 89), ("Une", 109), ("Fe", 26)):
            self.click_element(symbol)
            self.wait_form2_shows(lines(number))
            self.activate(self.form1)

    def test_form2_frame_taskbar_and_stacking(self):
        d = self.desktop
        self.start()
        self.click_element("H")
        self.wait_form2_shows(lines(1))
        form2 = self.form2()
        self.assertEqual(d.outer_geometry(form2), FORM2_OUTER)
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", d.net_wm_state(form2))
        self.assertIn("not found", d.prop(form2, "WM_TRANSIENT_FOR"))
        self.assertIn("Icon (32 x 32)", d.prop(form2, "_NET_WM_ICON"))
        wait_for(lambda: d.active_window() == form2, what="Form2 active")
        self.assertGreater(d.stacking_index(form2), d.stacking_index(self.form1))

        # A click on the part of Form1 that Form2 leaves uncovered brings Form1 to the front...
        x, y, w, h = FORM1_OUTER
        d.xdotool("mousemove", str(x + w // 2), str(y + h - 10), "click", "1")
        wait_for(lambda: d.stacking_index(self.form1) > d.stacking_index(form2), what="Form1 in front")
        # ...and the next element click brings Form2 in front again, with the focused button's lines.
        self.key("space")
        wait_for(lambda: d.stacking_index(form2) > d.stacking_index(self.form1), what="Form2 in front")
        self.assertEqual(self.a11y.slot_texts(), lines(1))

    def test_keys_move_the_focus_and_click(self):
        d = self.desktop
        self.start()
        for keys, expected in ((["Down"], 2), (["Up"], 1), (["Tab", "Tab"], 3), (["shift+Tab"], 2),
                               (["Left", "Left"], 109), (["Right"], 1), (["Down", "Down"], 3)):
            self.activate(self.form1)
            self.key(*keys)
            self.key("Return")
            self.wait_form2_shows(lines(expected))
        self.activate(self.form1)
        self.key("Escape")
        self.key("KP_Enter")
        self.wait_form2_shows(lines(3))
        self.assertIsNone(self.process.poll())

    def test_closing_form2_hides_it_and_keeps_the_program(self):
        d = self.desktop
        self.start()
        self.click_element("Li")
        self.wait_form2_shows(lines(3))
        for closing in range(3):
            form2 = self.form2()  # Qt makes a new native window each time it is shown again
            d.run_text(["wmctrl", "-i", "-c", hex(form2)])
            wait_for(lambda: not d.window_of(self.process.pid, "Form2"), what="Form2 hidden")
            wait_for(lambda: d.active_window() == self.form1, what="Form1 active again")
            self.assertIsNone(self.process.poll())
            self.key("space" if closing % 2 == 0 else "Return")  # Li still has the focus
            self.wait_form2_shows(lines(3))

    def test_form2_comes_back_where_the_user_moved_it(self):
        d = self.desktop
        self.start()
        self.click_element("H")
        self.wait_form2_shows(lines(1))
        form2 = self.form2()
        d.run_text(["wmctrl", "-i", "-r", hex(form2), "-e", "0,300,200,400,250"])
        # Moved and sized both: on a loaded machine the size has been seen to come after the place.
        wait_for(lambda: d.outer_geometry(form2)[:2] == (300, 200) and d.client_geometry(form2)[2:] == (400, 250),
                 what=lambda: f"Form2 moved and sized, not {d.client_geometry(form2)}")
        moved = d.outer_geometry(form2)
        self.key("alt+F4")
        wait_for(lambda: not d.window_of(self.process.pid, "Form2"), what="Form2 hidden")
        wait_for(lambda: d.active_window() == self.form1, what="Form1 active")
        self.key("Right", "space")
        self.wait_form2_shows(lines(2))
        self.assertEqual(d.outer_geometry(self.form2()), moved)

    def test_minimising(self):
        d = self.desktop
        self.start()
        self.click_element("He")
        self.wait_form2_shows(lines(2))
        form2 = self.form2()

        # Minimising Form1 takes Form2 along; restoring Form1 brings it back, and Form2, active when the
        # program was minimised, is active again. A user's pause first: the program counts Form2's
        # activation once it has stood 0.3 s (a window manager's hand-off as it minimises Form1 stands less).
        wait_for(lambda: self.a11y.active("Form2"), what="Form2 active in the program")
        time.sleep(0.6)
        d.xdotool("windowminimize", hex(self.form1))
        wait_for(lambda: not d.is_viewable(self.form1) and not d.is_viewable(form2), what="both gone")
        d.run_text(["wmctrl", "-i", "-a", hex(self.form1)])
        wait_for(lambda: d.is_viewable(self.form1) and d.is_viewable(form2), what="both back")
        wait_for(lambda: d.active_window() == form2, what="Form2 active again")
        self.assertEqual(d.outer_geometry(form2), FORM2_OUTER)

        # Form2 minimised by the user stays minimised when an element is clicked, and takes its lines.
        d.xdotool("windowminimize", hex(form2))
        wait_for(lambda: "_NET_WM_STATE_HIDDEN" in d.net_wm_state(form2)
                 and d.taskbar_entries(self.process.pid) == [self.form1, form2], what="Form2 minimised, in the taskbar")
        self.activate(self.form1)
        self.key("Left", "space")
        wait_for(lambda: self.a11y.focused_button() == "H", what="H focused")
        self.assertIn("_NET_WM_STATE_HIDDEN", d.net_wm_state(form2))
        self.assertFalse(d.is_viewable(form2))
        # Restored, it shows the lines the click wrote while it was minimised.
        self.activate(form2)
        self.wait_form2_shows(lines(1))


if __name__ == "__main__":
    unittest.main(verbosity=2)
