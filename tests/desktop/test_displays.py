"""Displays less tidy than one screen with one window manager for the whole run: a second X screen that the
window manager does not manage, and a window manager restarted under the running program, where the windows keep
their stored outer frames; screens of fewer colours, and an X server that goes away."""
import signal
import subprocess
import time

from Xlib import X, protocol

from harness import expected_lines
from harness.desktop import Desktop
from harness.desktops import XFWM4
from harness.launcher import FORM1_OUTER, FORM2_OUTER, PROGRAM, ProgramTest, tearDownModule, unittest, wait_for  # noqa: F401

SETTLE = 10  # for a window manager's frame to be in place once it has taken the window


def settles(predicate, what, now):
    """wait_for, saying at the end what there is instead (now())."""
    try:
        wait_for(predicate, SETTLE, what=what)
    except AssertionError as error:
        raise AssertionError(f"{error}, not {now()}") from None


def frame_request_answered(desktop):
    """Waits until the window manager answers a frame-extents request for a window of the first screen: an
    answer a program that asked the wrong screen would take for its own. Asked again and again: one that has
    just started drops the first ones."""
    connection = desktop.xlib_display()
    try:
        root = connection.screen(0).root
        window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        request = protocol.event.ClientMessage(window=window, data=(32, [0] * 5),
                                               client_type=connection.intern_atom("_NET_REQUEST_FRAME_EXTENTS"))
        extents = connection.intern_atom("_NET_FRAME_EXTENTS")

        def answered():
            root.send_event(request, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            connection.flush()
            return window.get_full_property(extents, X.AnyPropertyType)
        wait_for(answered, SETTLE, interval=0.05, what="the window manager's answer to a frame request")
    finally:
        connection.close()


class SecondScreen(unittest.TestCase):
    """Two screens, the window manager on the first only, and the program started on the second."""

    @classmethod
    def setUpClass(cls):
        if not PROGRAM:
            raise unittest.SkipTest("PROGRAM names no executable")
        cls.desktop = Desktop(screens=2)
        cls.desktop.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__(None, None, None)

    def window_on_second_screen(self, pid, title):
        out = subprocess.run(["xdotool", "search", "--all", "--screen", "1", "--onlyvisible", "--pid", str(pid),
                              "--name", f"^{title}$"], env=self.env, capture_output=True, text=True, timeout=30)
        ids = out.stdout.split()
        return int(ids[0]) if ids else None

    def test_unframed_windows_keep_their_stored_size(self):
        d = self.desktop
        frame_request_answered(d)  # the first screen's window manager is past its own start
        self.env = {**d.env, "DISPLAY": d.env["DISPLAY"] + ".1"}
        process = d.launch(PROGRAM, env={"DISPLAY": self.env["DISPLAY"]})
        form1 = wait_for(lambda: self.window_on_second_screen(process.pid, "Form1"), what="Form1 on the second screen")
        # Nothing frames it there: the client area is the whole outer size.
        settles(lambda: d.client_geometry(form1) == FORM1_OUTER, f"Form1 at {FORM1_OUTER}",
                lambda: d.client_geometry(form1))
        x, y, _, _ = FORM1_OUTER
        subprocess.run(["xdotool", "mousemove", "--screen", "1", str(x + 15), str(y + 86), "click", "1"],
                       env=self.env, check=True, timeout=30)  # the first element button, under the menu bar
        form2 = wait_for(lambda: self.window_on_second_screen(process.pid, "Form2"), what="Form2 on the second screen")
        settles(lambda: d.client_geometry(form2) == FORM2_OUTER, f"Form2 at {FORM2_OUTER}",
                lambda: d.client_geometry(form2))
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(10), 0)


class ScreenDepths(unittest.TestCase):
    """Screens of fewer colours than the usual 24 bits: Qt draws on 16, not on 8; there the program refuses in
    one line instead of mapping black windows."""

    def start_on(self, depth):
        desktop = Desktop(screen=f"1280x1024x{depth}", window_manager=False)
        desktop.__enter__()
        self.addCleanup(desktop.__exit__, None, None, None)
        return desktop, desktop.launch(PROGRAM)

    def setUp(self):
        if not PROGRAM:
            self.skipTest("PROGRAM names no executable")

    def test_an_8_bit_screen_is_refused_in_one_line(self):
        d, process = self.start_on(8)
        try:
            status = process.wait(10)
        except subprocess.TimeoutExpired:
            self.fail(f"it runs on an 8-bit screen, Form1 {d.window_of(process.pid, 'Form1')}, stderr "
                      f"{len(process.stderr.read().splitlines())} lines")
        self.assertEqual(status, 1)
        self.assertEqual(process.stderr.read().splitlines(),
                         ["tabela-periodica: não é possível desenhar nesta tela: o Qt não desenha com 8 bits de cor "
                          "(use 16 ou 24 bits)"])

    def test_a_16_bit_screen_is_drawn_on(self):
        d, process = self.start_on(16)
        form1 = wait_for(lambda: process.poll() is None and d.window_of(process.pid, "Form1"), what="Form1")
        wait_for(lambda: d.is_viewable(form1), what="Form1 mapped")
        # The grid of buttons under the menu bar: more than one colour once painted.
        connection = d.xlib_display()
        try:
            target = connection.create_resource_object("window", form1)
            wait_for(lambda: len(set(target.get_image(0, 0, 200, 120, X.ZPixmap, 0xffffffff).data)) > 1,
                     what="Form1 painted")
        finally:
            connection.close()
        self.assertEqual(process.stderr.read(), "")
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(10), 0)


class LostXServer(ProgramTest):
    window_manager = False  # a desktop of its own: its X server goes

    def test_a_lost_x_server_ends_it_in_one_line(self):
        # Qt's X11 platform ends the process with exit() from inside the event loop, fontconfig's state still
        # held: a sanitizer's leak check would name it, not ours to mend.
        self.start(env={"ASAN_OPTIONS": "detect_leaks=0"})
        self.desktop.kill_x_server()
        self.assertEqual(self.exit_status(), 1)
        self.assertEqual(self.process.stderr.read().splitlines(),
                         ["tabela-periodica: a conexão com o servidor X caiu (o servidor terminou?)"])


class RestartedWindowManager(ProgramTest):
    def framed_anew(self, window, before):
        """The new window manager has taken the window (it is in a frame again) and drawn the frame."""
        d = self.desktop
        tree = d.run_text(["xwininfo", "-id", hex(window), "-tree"])
        return "(the root window)" not in tree.split("Parent window id:")[-1].splitlines()[0] and \
            d.outer_geometry(window) == before

    def test_the_outer_frames_stay_where_they_were(self):
        for how, number in (("killed", signal.SIGKILL), ("ended", signal.SIGTERM)):
            with self.subTest(window_manager=how):
                d = self.desktop
                self.start()
                self.click_element("H")
                form2 = self.form2()
                settles(lambda: d.outer_geometry(self.form1) == FORM1_OUTER and d.outer_geometry(form2) == FORM2_OUTER,
                        "both windows at their stored places",
                        lambda: (d.outer_geometry(self.form1), d.outer_geometry(form2)))
                d.restart_window_manager(number)
                for window, stored in ((self.form1, FORM1_OUTER), (form2, FORM2_OUTER)):
                    settles(lambda: self.framed_anew(window, stored), f"{hex(window)} framed anew at {stored}",
                            lambda: d.outer_geometry(window))
                # Hidden and shown again under the new window manager, Form2 comes back where it was.
                d.run_text(["wmctrl", "-i", "-c", hex(form2)])
                wait_for(lambda: not d.is_viewable(form2), what="Form2 closed")
                self.activate(self.form1)
                self.key("space")
                settles(lambda: d.is_viewable(form2) and d.outer_geometry(form2) == FORM2_OUTER,
                        f"Form2 back at {FORM2_OUTER}", lambda: d.outer_geometry(form2))
                self.send_signal(signal.SIGTERM)
                self.assertEqual(self.exit_status(), 0)

    def test_form2_shown_under_a_manager_that_replaced_the_first(self):
        """Form2 shown and closed under openbox, which leaves its minimise to a window kept out of the taskbar,
        then shown under xfwm4, which takes it away from such a window as it maps it: the program knows the
        new manager too before it maps Form2, which is offered what Form1 is from the start, with no blink."""
        d = self.desktop
        self.start()
        self.click_element("He")
        self.wait_form2_shows(expected_lines.lines(2))
        form2 = self.form2()
        d.close(form2)
        wait_for(lambda: not d.is_viewable(form2) and d.top_level(form2) == form2,
                 what="Form2 closed and handed back to the root")
        with d.replaced_window_manager(XFWM4):
            form1 = self.a11y.window("Form1")
            settles(lambda: d.top_level(self.form1) != self.form1
                    and self.a11y.extents(form1)[:2] == d.client_geometry(self.form1)[:2],
                    "Form1 framed by xfwm4, where the program has it", lambda: d.client_geometry(self.form1))
            shown, readings, unmapped = self.first_showing(watched_for=2)
            self.assertEqual(shown, form2)
            self.wait_form2_shows(expected_lines.lines(1))
            self.assertEqual(self.showing_faults(readings, unmapped), [], "Form2 as xfwm4 first maps it")
        self.send_signal(signal.SIGTERM)
        self.assertEqual(self.exit_status(), 0)

    def test_a_replacing_manager_frames_form1_as_a_start_under_it_would(self):
        """openbox replaced by xfwm4, whose frame differs: Form1's size is worked out anew for the new frame,
        as at a start under xfwm4 (it kept openbox's inside, 547x411, and came out 557x445, not 550x436)."""
        d = self.desktop
        self.start()
        openbox_frame = d.frame_extents(self.form1)
        with d.replaced_window_manager(XFWM4):
            settles(lambda: d.top_level(self.form1) != self.form1 and d.frame_extents(self.form1) != openbox_frame,
                    "Form1 framed by xfwm4", lambda: d.frame_extents(self.form1))
            fresh = d.launch(PROGRAM)  # what a start under xfwm4 gives
            try:
                fresh_form1 = wait_for(lambda: d.window_of(fresh.pid, "Form1"), what="a fresh Form1 under xfwm4")
                sizes = lambda: (d.outer_geometry(self.form1)[2:], d.outer_geometry(fresh_form1)[2:])  # noqa: E731
                settles(lambda: d.top_level(fresh_form1) != fresh_form1 and len(set(sizes())) == 1,
                        "Form1's outer size as a start under xfwm4 gives it (the replaced one's, the fresh one's)",
                        sizes)
            finally:
                fresh.kill()
                fresh.wait(5)
        self.send_signal(signal.SIGTERM)
        self.assertEqual(self.exit_status(), 0)

    def test_a_size_the_user_gave_stands_when_the_frame_comes_later(self):
        """Started with no window manager, the program sizes Form1 for no frame; the user resizes it; a window
        manager that comes then publishes the frame, and the program leaves the user's size alone."""
        d = self.desktop
        user_size = (600, 480)
        d.end_window_manager()
        try:
            self.process = d.launch(PROGRAM)
            mapped = lambda: d.run_text(["xdotool", "search", "--all", "--onlyvisible", "--pid",  # noqa: E731
                                         str(self.process.pid), "--name", "^Form1$"]).split()
            form1 = int(wait_for(mapped, what="Form1 mapped with no window manager")[0])
            settles(lambda: d.client_geometry(form1) == FORM1_OUTER, f"Form1 unframed at {FORM1_OUTER}",
                    lambda: d.client_geometry(form1))
            d.xdotool("windowsize", hex(form1), *map(str, user_size))
            a11y = self.Accessible(self.process.pid)  # the size the program has taken, as it tells a screen reader
            told = lambda: (window := a11y.window("Form1")) and a11y.extents(window)  # noqa: E731
            settles(lambda: told() and told()[2:] == user_size, f"the program sized {user_size}", told)
        finally:
            d.restart_window_manager()
        settles(lambda: d.frame_extents(form1) != (0, 0, 0, 0) and d.top_level(form1) != form1, "Form1 framed",
                lambda: (d.frame_extents(form1), hex(d.top_level(form1))))
        # The program answers the frame at once: a size of its own would come well within this.
        deadline = time.monotonic() + 1
        while time.monotonic() < deadline:
            self.assertEqual(d.client_geometry(form1)[2:], user_size, "the program put its own size back")
            time.sleep(0.02)
        self.send_signal(signal.SIGTERM)
        self.assertEqual(self.exit_status(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
