"""Shared fixture: one private desktop per test class, a fresh program per test."""
import os
import signal
import subprocess
import time
import unittest

from .desktop import Desktop
from .xserver import DEFAULT_TIMEOUT, backtrace, wait_for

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
            from .accessible import Accessible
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
        self.wrapped = False

    def tearDown(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)

    # -- starting and ending ------------------------------------------------------------------------
    def start(self, *args, env=None, wrapper=(), timeout=None):
        """The program, with Form1 mapped and active. wrapper: a command it runs under (strace, valgrind),
        whose process is then self.process; its windows are found by their titles (window()), and the
        accessibility bus is left to the test."""
        d = self.desktop
        self.wrapped = bool(wrapper)
        self.process = d.launch(*wrapper, PROGRAM, *args, env=env)
        try:
            self.form1 = wait_for(lambda: self.window("Form1"), timeout, what="Form1's window")
        except AssertionError as error:
            raise AssertionError(f"{error}\n{self.where_the_program_is()}") from None
        wait_for(lambda: d.is_viewable(self.form1), timeout, what="Form1 mapped")
        if d.ewmh:
            wait_for(lambda: d.active_window() == self.form1, timeout, what="Form1 active")
        if self.window_manager and not self.wrapped:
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

    def window(self, title):
        """The program's window of the title; under a wrapper, whose process is not the program, the window
        of that title."""
        d = self.desktop
        if self.wrapped:
            return next((w for w in d.client_windows() if d.title(w) == title), None)
        return d.window_of(self.process.pid, title)

    # -- Form2 ------------------------------------------------------------------------------------
    def form2(self, timeout=None):
        return wait_for(lambda: self.window("Form2"), timeout, what="Form2's window")

    def first_showing(self, watched_for):
        """Form2's next showing (its first, until it has been shown) as its own X events tell it, from before
        the click on H until watched_for seconds after its mapping: the actions offered to it (read at the
        mapping and at each change of them, where the manager publishes them) and whether it was unmapped
        meanwhile (withdrawn and mapped anew). Returns (window, [(seconds, actions)], [seconds unmapped])."""
        from Xlib import X
        d = self.desktop
        connection = d.xlib_display()
        self.addCleanup(connection.close)
        root = connection.screen().root

        def unmapped_form2():  # made once Form1 has been painted; a child of the root until mapped
            return next((w.id for w in root.query_tree().children
                         if d.pid(w.id) == self.process.pid and d.title(w.id) == "Form2"), None)

        window = connection.create_resource_object("window", wait_for(unmapped_form2, what="Form2's native window"))
        window.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
        connection.sync()
        allowed = connection.intern_atom("_NET_WM_ALLOWED_ACTIONS")

        def offered():
            reply = window.get_full_property(allowed, X.AnyPropertyType)
            return {d.atom_name(a).removeprefix("_NET_WM_ACTION_") for a in (reply.value if reply else [])}

        self.click_element("H")
        mapped_at, readings, unmapped = None, [], []
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while time.monotonic() < deadline:
            while connection.pending_events():
                event = connection.next_event()
                now = time.monotonic()
                if event.type == X.MapNotify and mapped_at is None:
                    mapped_at, deadline = now, now + watched_for
                    readings.append((0.0, offered()))
                elif event.type == X.PropertyNotify and event.atom == allowed and mapped_at is not None:
                    readings.append((now - mapped_at, offered()))
                elif event.type == X.UnmapNotify and mapped_at is not None:
                    unmapped.append(round(now - mapped_at, 3))
            time.sleep(0.002)
        self.assertIsNotNone(mapped_at, "Form2 never mapped")
        return window.id, readings, unmapped

    def showing_faults(self, readings, unmapped):
        """What first_showing found wrong: Form2 unmapped meanwhile, or offered less than Form1 (i3, ctwm and
        sawfish publish no actions, for Form1 neither)."""
        wanted = self.desktop.allowed_actions(self.form1) if self.desktop.ewmh else set()
        return [f"unmapped {at}s after its mapping" for at in unmapped] + \
            [f"{at:.3f}s after its mapping offered no {sorted(wanted - actions)}" for at, actions in readings
             if actions and wanted - actions]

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
