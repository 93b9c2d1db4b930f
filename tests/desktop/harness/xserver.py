"""The X server a desktop runs on and the processes it starts: Xvfb with its own auth cookie, bounded
waits, the environment without a display, and ending only what we started."""
import os
import secrets
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import Xlib.display

# Generous: a CI machine runs many of these desktops at once. Polling costs nothing when things are fast.
DEFAULT_TIMEOUT = 30.0
# A server that has taken a connection answers its setup at once; XWayland started on demand may never.
CONNECT_TIMEOUT = 10.0


def wait_for(predicate, timeout=None, interval=0.02, what="condition"):
    """Polls predicate until it returns a true value, which is returned; fails after timeout seconds
    (DEFAULT_TIMEOUT when not given). what may be a callable, for a report of the state at the failure."""
    timeout = DEFAULT_TIMEOUT if timeout is None else timeout
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what() if callable(what) else what}")
        time.sleep(interval)


def _processes_started_in(folder):
    """Processes whose environment names the folder: what our processes started, however far they went
    (libdbus's autolaunched session bus forks away from our process groups)."""
    needle = folder.encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if needle in environ.read():
                    yield int(entry)
        except OSError:
            continue


def backtrace(pid):
    """Where each thread of the process waits (gdb, bounded)."""
    try:
        return subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 25"], capture_output=True,
                              text=True, timeout=60).stdout[-6000:]
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"no backtrace: {error}"


def _group_left(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def _end_group(pgid):
    """What is left of a process group we started once its leader has gone: the wmaker script's real
    manager, for one, hangs in its handler of SIGTERM and would outlive the test."""
    deadline = time.monotonic() + 1
    while _group_left(pgid) and time.monotonic() < deadline:
        time.sleep(0.02)
    if _group_left(pgid):
        os.killpg(pgid, signal.SIGKILL)


# What names a display: a program started without these has none.
DISPLAY_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY")


def without_display(env, *also):
    """The environment without anything that names a display, nor the variables also names."""
    return {k: v for k, v in env.items() if k not in DISPLAY_VARIABLES + also}


def _read_line(stream, timeout, what):
    ready, _, _ = select.select([stream], [], [], timeout)
    if not ready:
        raise RuntimeError(f"{what} did not answer within {timeout}s")
    return stream.readline().strip()


class XServer:
    """Desktop's X server and processes: its Xvfb, connections to it, what runs on it and the end of it all."""

    def _start_xvfb(self):
        """Xvfb with a cookie of its own; the environment a client needs for it."""
        cookie = secrets.token_hex(16)
        server_auth = os.path.join(self.tmp, "server.auth")
        client_auth = os.path.join(self.tmp, "client.auth")
        # The server loads every cookie in its file, whatever display number the entry names.
        subprocess.run(["xauth", "-q", "-f", server_auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie], check=True,
                       stderr=subprocess.DEVNULL)

        read_fd, write_fd = os.pipe()
        # -noreset: a server that resets as its last client leaves (a short-lived one, on a desktop with no
        # window manager) refuses the program that connects just then.
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-auth", server_auth, "-nolisten", "tcp",
             *[part for n in range(self.screens) for part in ("-screen", str(n), self.screen)],
             "-dpi", "96", "-noreset", "+extension", "DAMAGE"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as display_pipe:
            number = _read_line(display_pipe, 15, "Xvfb")
        if not number.isdigit():
            raise RuntimeError("Xvfb gave no display number")
        display = f":{number}"
        subprocess.run(["xauth", "-q", "-f", client_auth, "add", display, "MIT-MAGIC-COOKIE-1", cookie], check=True,
                       stderr=subprocess.DEVNULL)
        return dict(DISPLAY=display, XAUTHORITY=client_auth, QT_QPA_PLATFORM="xcb")

    def xlib_display(self):
        """A new python3-xlib connection to this desktop's display, for the caller to close. python3-xlib
        takes the cookie file from the process's environment, not from the display's. Its connection waits
        for the server's setup without a bound, and an XWayland started on demand may never send it: the setup
        is bounded (TimeoutError), the connection then blocks as any."""
        saved = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = self.env["XAUTHORITY"]
        saved_timeout = socket.getdefaulttimeout()
        socket.setdefaulttimeout(CONNECT_TIMEOUT)
        try:
            connection = Xlib.display.Display(self.env["DISPLAY"])
            connection.display.socket.settimeout(None)
            return connection
        finally:
            socket.setdefaulttimeout(saved_timeout)
            if saved is None:
                os.environ.pop("XAUTHORITY")
            else:
                os.environ["XAUTHORITY"] = saved

    def kill_x_server(self):
        """The X server goes, as in a crash; our own connection to it is closed first."""
        if self._x is not None:
            self._x.close()
            self._x = None
        xvfb = next(p for p in self.processes if p.args[0] == "Xvfb")
        os.killpg(xvfb.pid, signal.SIGKILL)
        xvfb.wait(5)

    def stop(self):
        if self._x is not None:
            self._x.close()
            self._x = None
            self._atom_names.clear()
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait(5)
            _end_group(process.pid)
        self.processes.clear()
        if self.tmp:
            self._end_strays()
        for output in self.outputs:
            output.close()
        self.outputs.clear()
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    def _end_strays(self):
        """Whatever our processes started that outlived them (its environment names our folder) ends too."""
        for pid in _processes_started_in(self.tmp):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    # -- running things ---------------------------------------------------------------------------
    def run_text(self, command, timeout=DEFAULT_TIMEOUT):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=timeout)
        return result.stdout

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=DEFAULT_TIMEOUT,
                       stdout=subprocess.DEVNULL)

    def launch(self, program, *args, env=None):
        """Starts a program on the desktop. Its output goes to files, which a chatty program cannot fill as
        it fills a pipe read only at the end; process.stdout and process.stderr read them back."""
        full_env = dict(self.env)
        full_env.update(env or {})
        files = [tempfile.mkstemp(prefix="output-", suffix=f".{name}", dir=self.tmp) for name in ("stdout", "stderr")]
        try:
            process = subprocess.Popen([program, *args], env=full_env, stdout=files[0][0], stderr=files[1][0],
                                       start_new_session=True)
        finally:
            for fd, _ in files:
                os.close(fd)
        self.processes.append(process)
        process.stdout, process.stderr = (open(path, errors="replace") for _, path in files)
        self.outputs += [process.stdout, process.stderr]
        return process
