"""Start-ups that stall, signals that come early or ignored, a closed stderr, session buses that do not
answer, and a Wayland compositor without X: the program still ends on a termination signal, and shows
its window wherever it can."""
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time

from harness.bus import start_session_bus
from harness.expected_lines import lines
from harness.launcher import tearDownModule, PROGRAM, signal, unittest, wait_for  # noqa: F401
from harness.stalls import SLACK, UNHANDLED_BOUND, StallFixture, catches, pending, shell
from harness.xserver import without_display

WINDOW_BOUND = 1.0     # whatever the session bus does, on a machine that starts the program in 0.3 s


def sanitized():
    with open(PROGRAM, "rb") as f:
        return b"libasan.so" in f.read()


class StoppedBus:
    """A private dbus-daemon, stopped with SIGSTOP once it listens."""

    def __init__(self, desktop):
        self.daemon, self.address = start_session_bus(desktop.tmp, desktop.env)
        os.kill(self.daemon.pid, signal.SIGSTOP)

    def close(self):
        os.kill(self.daemon.pid, signal.SIGCONT)
        self.daemon.terminate()
        self.daemon.wait(5)


def dead_bus_address(directory):
    """A bus whose daemon has gone: the socket file is there, nothing listens."""
    path = os.path.join(directory, "dead-bus")
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path)
    s.close()
    return "unix:path=" + path


# -- the tests ----------------------------------------------------------------------------------------
class Stalls(StallFixture):
    def test_a_termination_signal_ends_a_stalled_program(self):
        """One signal: the event loop takes it (status 0) or, within the bound, its default action does.
        A second one before the loop took the first: at once."""
        table = [
            ("display that hangs", 1), ("display that hangs", 2),
            ("session bus that never answers", 1),
            ("thread creation fails (ulimit -v 100000)", 1), ("thread creation fails (ulimit -v 100000)", 2),
        ]
        for kind, signals in table:
            with self.subTest(stall=kind, signals=signals):
                if "ulimit -v" in kind and sanitized():
                    self.skipTest("the sanitizers' shadow memory does not fit in 100 MB")
                launched, reached = self.stall(kind)
                wait_for(lambda: launched.process.poll() is not None or (catches(launched.pid, signal.SIGTERM)
                                                                         and reached()),
                         what=f"the program caught SIGTERM and reached the stall ({kind})")
                if launched.process.poll() is not None:  # the limit hit it somewhere else: no stall to end
                    self.skipTest(f"it ended on its own ({launched.process.returncode}): {launched.stderr()}")
                os.kill(launched.pid, signal.SIGTERM)
                if signals == 2:
                    wait_for(lambda: launched.process.poll() is not None or not pending(launched.pid, signal.SIGTERM),
                             what="the first signal taken")
                    started = time.monotonic()
                    os.kill(launched.pid, signal.SIGTERM)
                    status = launched.ended_within(1.0)
                    self.assertEqual(status, -signal.SIGTERM, f"after {time.monotonic() - started:.2f}s")
                else:
                    status = launched.ended_within(UNHANDLED_BOUND + SLACK)
                    self.assertIn(status, (0, -signal.SIGTERM), launched.stderr())

    def test_a_signal_while_connecting_to_the_display_waits_for_the_loop(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number):
                held = self.held_display()
                launched = self.launch([PROGRAM], held.env())
                wait_for(held.connected.is_set, what="the program connecting to the display")
                os.kill(launched.pid, number)
                wait_for(lambda: launched.process.poll() is not None or not pending(launched.pid, number),
                         what="the signal delivered")
                held.release()
                self.assertEqual(launched.ended_within(10), 0, launched.stderr())

    def test_a_signal_ignored_at_start_stays_ignored(self):
        for number, trap in ((signal.SIGHUP, "HUP"), (signal.SIGINT, "INT")):  # nohup; a background job
            with self.subTest(signal=number):
                launched = self.launch(shell(f"trap '' {trap}"))
                self.process = launched.process
                self.wait_window_or_end(launched)
                self.a11y = self.Accessible(launched.pid)
                x, y = self.a11y.centre_of(self.a11y.button("Fe"))
                os.kill(launched.pid, number)
                self.desktop.xdotool("mousemove", str(x), str(y), "click", "1")  # the loop must run on
                form2_viewable = lambda: any(self.desktop.title(w) == "Form2" and self.desktop.is_viewable(w)
                                             for w in self.desktop.client_windows()
                                             if self.desktop.pid(w) == launched.pid)
                wait_for(lambda: launched.process.poll() is not None or form2_viewable(), what="Form2 shown")
                self.assertIsNone(launched.process.poll(), "it ended on a signal it was started with ignored")
                self.wait_form2_shows(lines(26))
                os.kill(launched.pid, signal.SIGTERM)
                self.assertEqual(launched.ended_within(10), 0)

    def test_messages_into_a_closed_pipe_do_not_end_it(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            launched = self.launch([PROGRAM], {"QT_LOGGING_RULES": "*.debug=true"}, stderr_fd=write_end)
        finally:
            os.close(write_end)
        self.wait_window_or_end(launched)
        os.kill(launched.pid, signal.SIGTERM)
        self.assertEqual(launched.ended_within(10), 0)


class SessionBuses(StallFixture):
    def test_the_window_comes_whatever_the_bus_does(self):
        launched, reference = self.time_to_window({})
        self.assertEqual(len(self.Accessible(launched.pid).buttons()), 109)  # accessibility on a working bus
        os.kill(launched.pid, signal.SIGTERM)
        self.assertEqual(launched.ended_within(10), 0)

        bound = WINDOW_BOUND + max(0.0, reference - 0.3)
        silent, silent_address = self.silent_socket("silent-bus")
        stopped = StoppedBus(self.desktop)
        self.closers.append(stopped.close)
        for name, address in (("dead", dead_bus_address(tempfile.mkdtemp(dir=self.desktop.tmp))), ("none", None),
                              ("never answers", silent_address), ("daemon stopped", stopped.address)):
            with self.subTest(bus=name):
                launched, elapsed = self.time_to_window({"DBUS_SESSION_BUS_ADDRESS": address})
                self.assertLess(elapsed, bound, f"working bus: {reference:.2f}s")
                os.kill(launched.pid, signal.SIGTERM)
                self.assertEqual(launched.ended_within(10), 0, launched.stderr())


class WaylandOnly(unittest.TestCase):
    """A Wayland compositor and no X server: weston's headless backend, which logs what each client asks."""

    def setUp(self):
        if not PROGRAM:
            self.skipTest("PROGRAM names no executable")
        if not shutil.which("weston"):
            self.fail("weston is not installed (scripts/debian-packages.txt names it)")
        self.tmp = tempfile.mkdtemp(prefix="wayland-test-")
        os.chmod(self.tmp, 0o700)
        self.log = os.path.join(self.tmp, "weston.log")
        self.env = without_display(os.environ, "DBUS_SESSION_BUS_ADDRESS")
        self.env.update(XDG_RUNTIME_DIR=self.tmp, HOME=self.tmp)
        with open(self.log, "w") as log:
            self.weston = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--socket=wayland-test", "--idle-time=0", "--no-config"],
                env={**self.env, "WAYLAND_DEBUG": "server"}, stdout=log, stderr=log, start_new_session=True)
        self.program = None
        wait_for(lambda: os.path.exists(os.path.join(self.tmp, "wayland-test.lock"))
                 and os.path.exists(os.path.join(self.tmp, "wayland-test")), 30, what="weston")

    def tearDown(self):
        for process in (self.program, self.weston):
            if process and process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait(5)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def form1_mapped(self):
        """The compositor's record: a toplevel titled Form1 whose surface, after its first configure was
        acknowledged, got a buffer and a commit."""
        with open(self.log, errors="replace") as f:
            log = f.read()
        surfaces, toplevels, state = {}, {}, None
        for line in log.splitlines():
            if m := re.search(r"get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)", line):
                surfaces[m[1]] = m[2]
            elif m := re.search(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\)", line):
                toplevels[m[2]] = m[1]
            elif m := re.search(r'xdg_toplevel@(\d+)\.set_title\("Form1"\)', line):
                xdg = toplevels.get(m[1])
                state = {"xdg": xdg, "surface": surfaces.get(xdg), "step": "titled"}
            elif state and state["step"] == "titled" and f"xdg_surface@{state['xdg']}.ack_configure(" in line:
                state["step"] = "acknowledged"
            elif state and state["step"] == "acknowledged" and re.search(
                    rf"wl_surface@{state['surface']}\.attach\(wl_buffer@\d+", line):
                state["step"] = "attached"
            elif state and state["step"] == "attached" and f"wl_surface@{state['surface']}.commit()" in line:
                return True
        return False

    def test_the_program_gets_a_window(self):
        # Qt's Wayland plugin leaves its protocol objects to the end of the process and is unloaded before
        # a sanitizer's leak check, which can then name none of their frames: not ours to mend.
        env = {**self.env, "WAYLAND_DISPLAY": "wayland-test", "ASAN_OPTIONS": "detect_leaks=0"}
        self.program = subprocess.Popen([PROGRAM], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                        start_new_session=True)
        wait_for(lambda: self.program.poll() is not None or self.form1_mapped(), 20, what="Form1 on the compositor")
        if self.program.poll() is not None:
            self.fail(f"the program ended with {self.program.returncode}: {self.program.stderr.read()}")
        os.kill(self.program.pid, signal.SIGTERM)
        self.assertEqual(self.program.wait(10), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
