"""Start-ups that stall, signals that come early or ignored, a closed stderr, session buses that do not
answer, and a Wayland compositor without X: the program still ends on a termination signal, and shows
its window wherever it can."""
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time

from harness.bus import start_session_bus
from harness.xserver import without_display
from harness.expected_lines import lines
from harness.launcher import tearDownModule, PROGRAM, ProgramTest, signal, unittest, wait_for  # noqa: F401

UNHANDLED_BOUND = 2.0  # a caught termination signal the event loop has not taken by then ends the process
SLACK = 2.0
WINDOW_BOUND = 1.0     # whatever the session bus does, on a machine that starts the program in 0.3 s


def sanitized():
    with open(PROGRAM, "rb") as f:
        return b"libasan.so" in f.read()


# -- the process, through /proc ----------------------------------------------------------------------
def _signal_mask(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1], 16)
    return 0


def catches(pid, number):
    try:
        return bool(_signal_mask(pid, "SigCgt") & 1 << (number - 1))
    except FileNotFoundError:
        return False


def pending(pid, number):
    try:
        return bool((_signal_mask(pid, "SigPnd") | _signal_mask(pid, "ShdPnd")) & 1 << (number - 1))
    except FileNotFoundError:
        return False


class Launched:
    """The program started by command with the desktop's environment changed by changes (None removes a
    variable); its stderr is collected as it comes, or goes to the given file descriptor."""

    def __init__(self, desktop, command, changes=None, stderr_fd=None):
        env = dict(desktop.env)
        for name, value in (changes or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self.errors = []
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                        stderr=stderr_fd if stderr_fd is not None else subprocess.PIPE,
                                        start_new_session=True)
        desktop.processes.append(self.process)
        self.pid = self.process.pid
        if stderr_fd is None:
            threading.Thread(target=self._collect, daemon=True).start()

    def _collect(self):
        for line in self.process.stderr:
            self.errors.append(line.decode(errors="replace"))

    def stderr(self):
        return "".join(self.errors)

    def ended_within(self, seconds):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None


def shell(prefix):
    """The program started by sh after prefix, in the same process (exec)."""
    return ["sh", "-c", prefix + '; exec "$0"', PROGRAM]


# -- fakes --------------------------------------------------------------------------------------------
def close_listener(listener, thread):
    """Wakes the thread blocked in accept() before the descriptor goes: a closed one would be reused by
    the next socket, which that accept() could then take connections from."""
    try:
        listener.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    thread.join(5)
    listener.close()


class Listener:
    """A Unix socket's listener that keeps every connection it takes and hands each to handle(), on a
    thread of its own; close() ends them all."""

    def __init__(self, listener):
        self.listener = listener
        self.connected = threading.Event()
        self.sockets = []
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.sockets.append(connection)
            self.connected.set()
            threading.Thread(target=self.handle, args=(connection,), daemon=True).start()

    def handle(self, connection):
        raise NotImplementedError

    def close(self):
        close_listener(self.listener, self.thread)
        for s in self.sockets:
            try:
                s.shutdown(socket.SHUT_RDWR)  # ends its reader first, as above
            except OSError:
                pass
            s.close()


class SilentSocket(Listener):
    """A Unix socket that takes every connection and reads what comes, and never writes."""

    def __init__(self, path):
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(path)
        listener.listen(16)
        super().__init__(listener)

    def handle(self, connection):
        try:
            while connection.recv(4096):
                pass
        except OSError:
            pass


class HeldDisplay(Listener):
    """An X display of our own in front of the desktop's: it takes the program's connection and passes
    nothing on until release() (never, for a display that hangs); then it relays bytes and descriptors."""

    def __init__(self, desktop):
        self.real = "\0/tmp/.X11-unix/X" + desktop.env["DISPLAY"].lstrip(":")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in range(700, 1000):
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            try:
                listener.bind(f"\0/tmp/.X11-unix/X{number}")
                break
            except OSError:
                continue
        else:
            raise AssertionError("no free display number")
        listener.listen(8)
        self.display = f":{number}"
        self.authority = os.path.join(desktop.tmp, f"held-{number}.auth")
        cookie = desktop.run_text(["xauth", "-f", desktop.env["XAUTHORITY"], "list"]).split()[-1]
        subprocess.run(["xauth", "-q", "-f", self.authority, "add", self.display, "MIT-MAGIC-COOKIE-1", cookie],
                       check=True, stderr=subprocess.DEVNULL)
        self.released = threading.Event()
        super().__init__(listener)

    def env(self):
        return {"DISPLAY": self.display, "XAUTHORITY": self.authority}

    def release(self):
        self.released.set()

    def handle(self, client):
        self.released.wait()
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sockets.append(server)
        try:
            server.connect(self.real)
        except OSError:
            client.close()
            return
        threading.Thread(target=self._pump, args=(server, client), daemon=True).start()
        self._pump(client, server)

    @staticmethod
    def _pump(source, target):
        try:
            while True:
                data, fds, _, _ = socket.recv_fds(source, 65536, 16)
                if not data:
                    break
                socket.send_fds(target, [data], fds)
                for fd in fds:
                    os.close(fd)
        except OSError:
            pass
        finally:
            for s in (source, target):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass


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
class StallFixture(ProgramTest):
    """Programs started under a condition of the test's own; what each test starts is ended after it."""

    def time_to_window(self, changes):
        """A program started under the changes, and the seconds until it showed a window or ended."""
        started = time.monotonic()
        launched = self.launch([PROGRAM], changes)
        self.wait_window_or_end(launched, timeout=30)
        return launched, time.monotonic() - started

    def setUp(self):
        super().setUp()
        self.launched = []
        self.closers = []

    def tearDown(self):
        for launched in self.launched:
            if launched.process.poll() is None:
                launched.process.kill()
                launched.process.wait(5)
        for close in reversed(self.closers):
            close()
        super().tearDown()

    def launch(self, command, changes=None, stderr_fd=None):
        launched = Launched(self.desktop, command, changes, stderr_fd)
        self.launched.append(launched)
        return launched

    def form1_viewable(self, launched):
        window = self.desktop.window_of(launched.pid, "Form1")
        return window is not None and self.desktop.is_viewable(window)

    def wait_window_or_end(self, launched, timeout=10):
        wait_for(lambda: launched.process.poll() is not None or self.form1_viewable(launched), timeout,
                 what="Form1 mapped")
        self.assertIsNone(launched.process.poll(), "the program ended: " + launched.stderr())

    def silent_socket(self, name):
        path = os.path.join(tempfile.mkdtemp(dir=self.desktop.tmp), name)
        silent = SilentSocket(path)
        self.closers.append(silent.close)
        return silent, "unix:path=" + path

    def held_display(self):
        held = HeldDisplay(self.desktop)
        self.closers.append(held.close)
        return held

    # A stall, and how to tell that the program has reached it.
    def stall(self, kind):
        if kind == "display that hangs":
            held = self.held_display()
            return self.launch([PROGRAM], held.env()), held.connected.is_set
        if kind == "session bus that never answers":
            silent, address = self.silent_socket("silent-bus")
            return self.launch([PROGRAM], {"DBUS_SESSION_BUS_ADDRESS": address}), silent.connected.is_set
        if kind == "thread creation fails (ulimit -v 100000)":
            launched = self.launch(shell("ulimit -v 100000"))
            return launched, lambda: "Thread creation error" in launched.stderr() or self.form1_viewable(launched)
        raise ValueError(kind)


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
        self.env = {k: v for k, v in without_display(os.environ).items() if k != "DBUS_SESSION_BUS_ADDRESS"}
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
