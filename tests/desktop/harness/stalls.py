"""Programs started under a condition of the test's own (a display that hangs, a session bus that never
answers, a launcher's limits), each ended after its test, and what they are watched through: their signal
masks in /proc and fakes of a display and a bus."""
import os
import socket
import subprocess
import tempfile
import threading
import time

from .launcher import PROGRAM, ProgramTest
from .xserver import wait_for

UNHANDLED_BOUND = 2.0  # a caught termination signal the event loop has not taken by then ends the process
SLACK = 2.0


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
