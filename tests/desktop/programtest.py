"""Shared fixture: one private desktop per test class, a fresh program per test."""
import os
import signal
import subprocess
import unittest

from desktop import Desktop, backtrace, wait_for

PROGRAM = os.environ.get("PROGRAM", "")

FORM1_OUTER = (192, 114, 549, 436)
FORM2_OUTER = (194, 142, 544, 375)


_shared = {}


def shared_desktop():
    """One desktop with a window manager per test process: pyatspi stays bound to the first session bus."""
    if "desktop" not in _shared:
        desktop = Desktop()
        desktop.__enter__()
        _shared["desktop"] = desktop
        os.environ.update(desktop.env)  # pyatspi finds the accessibility bus through it
    return _shared["desktop"]


def tearDownModule():
    if "desktop" in _shared:
        _shared.pop("desktop").__exit__(None, None, None)


class ProgramTest(unittest.TestCase):
    window_manager = True
    desktop = None
    scale = 1  # device pixels per logical pixel; Qt reports logical coordinates on the accessibility bus

    @classmethod
    def setUpClass(cls):
        if not PROGRAM:
            raise unittest.SkipTest("PROGRAM names no executable")
        if cls.window_manager:
            cls.desktop = shared_desktop()
            from accessible import Accessible
            cls.Accessible = Accessible
        else:
            cls.desktop = Desktop(window_manager=False)
            cls.desktop.__enter__()

    @classmethod
    def tearDownClass(cls):
        if not cls.window_manager and cls.desktop:
            cls.desktop.__exit__(None, None, None)

    def setUp(self):
        self.process = None

    def tearDown(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)

    # -- starting and ending ------------------------------------------------------------------------
    def start(self, *args, env=None):
        d = self.desktop
        self.process = d.launch(PROGRAM, *args, env=env)
        try:
            self.form1 = wait_for(lambda: d.window_of(self.process.pid, "Form1"), what="Form1's window")
        except AssertionError as error:
            raise AssertionError(f"{error}\n{self.where_the_program_is()}") from None
        wait_for(lambda: d.is_viewable(self.form1), what="Form1 mapped")
        if d.ewmh:
            wait_for(lambda: d.active_window() == self.form1, what="Form1 active")
        if self.window_manager:
            self.a11y = self.Accessible(self.process.pid)
            self.a11y.buttons()
        return self.process

    def where_the_program_is(self):
        """For a start that shows no window: whether the program still runs, what it said, and where each of
        its threads waits (gdb, bounded), and what the X server and the window manager hold of it."""
        status = self.process.poll()
        said = self.process.stderr.read()[-2000:] if self.process.stderr else ""
        report = [f"exit status {status}" if status is not None else "still running", f"stderr: {said!r}"]
        if status is None:
            report.append(backtrace(self.process.pid))
        report.append(self.desktop.describe(self.process.pid))
        return "\n".join(report)

    def exit_status(self, timeout=30):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")

    def send_signal(self, number):
        os.kill(self.process.pid, number)

    # -- Form2 ------------------------------------------------------------------------------------
    def form2(self):
        return wait_for(lambda: self.desktop.window_of(self.process.pid, "Form2"), what="Form2's window")

    def wait_form2_shows(self, lines):
        wait_for(lambda: self.desktop.is_viewable(self.form2()), what="Form2 mapped")
        wait_for(lambda: self.a11y.slot_texts() == lines, what=f"Form2 showing {lines[0]!r}")

    # -- input --------------------------------------------------------------------------------------
    def click_element(self, symbol):
        x, y = self.a11y.centre_of(self.a11y.button(symbol))
        self.desktop.xdotool("mousemove", str(round(x * self.scale)), str(round(y * self.scale)), "click", "1")

    def key(self, *keys):
        self.desktop.xdotool("key", "--clearmodifiers", *keys)

    def activate(self, window):
        self.desktop.run_text(["wmctrl", "-i", "-a", hex(window)])
        try:
            wait_for(lambda: self.desktop.active_window() == window, what="window active")
        except AssertionError:
            d = self.desktop
            raise AssertionError(f"{hex(window)} not active: active {hex(d.active_window() or 0)}, "
                                 f"state {d.net_wm_state(window)}, viewable {d.is_viewable(window)}, "
                                 f"stacking {[hex(w) for w in d.client_windows()]}\n"
                                 f"{d.describe(self.process.pid)}") from None


__all__ = ["ProgramTest", "tearDownModule", "FORM1_OUTER", "FORM2_OUTER", "signal", "wait_for", "unittest"]
