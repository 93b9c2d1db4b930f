"""A private X desktop for tests: Xvfb with its own auth cookie, openbox, a D-Bus session bus with the
accessibility bus, and the program under test. Every wait is bounded; only what we start is stopped."""
import atexit
import os
import re
import secrets
import select
import shutil
import signal
import subprocess
import tempfile
import time
import typing

import Xlib.X
import Xlib.display
import Xlib.error

# Generous: a CI machine runs many of these desktops at once. Polling costs nothing when things are fast.
DEFAULT_TIMEOUT = 30.0


def wait_for(predicate, timeout=None, interval=0.02, what="condition"):
    """Polls predicate until it returns a true value, which is returned; fails after timeout seconds
    (DEFAULT_TIMEOUT when not given)."""
    timeout = DEFAULT_TIMEOUT if timeout is None else timeout
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def _read_line(stream, timeout, what):
    ready, _, _ = select.select([stream], [], [], timeout)
    if not ready:
        raise RuntimeError(f"{what} did not answer within {timeout}s")
    return stream.readline().strip()


def _write(tmp, name, text):
    with open(os.path.join(tmp, name), "w") as f:
        f.write(text)


def _openbox_config(tmp):
    """Openbox's own configuration without the desktop's mouse bindings: a stray click on the desktop
    would open the root menu, whose items start programs and can end the window manager."""
    with open("/etc/xdg/openbox/rc.xml") as f:
        config = f.read()
    _write(tmp, "openbox-rc.xml", re.sub(r'<context name="Root">.*?</context>', "", config, flags=re.S))


def _fluxbox_config(tmp):
    """Fluxbox without its own toolbar (the panel stands for it) and without desktop menus."""
    _write(tmp, "fluxbox-keys", "Mod1 F4 :Close\nMod1 Tab :NextWindow\n")
    _write(tmp, "fluxbox-init", f"session.keyFile: {tmp}/fluxbox-keys\nsession.screen0.toolbar.visible: false\n"
                                "session.screen0.slit.autoHide: true\n")


def _icewm_config(tmp):
    """IceWM without its own task bar (the panel stands for it) and without desktop menus."""
    _write(tmp, "icewm-preferences", "ShowTaskBar=0\nDesktopWinMenuButton=0\nDesktopWinListButton=0\n"
                                     "DesktopMenuButton=0\n")


def _tint2_config(tmp):
    """A taskbar along the bottom with tasks of a fixed width, so the n-th entry is found by position."""
    _write(tmp, "tint2rc", f"""panel_items = T
panel_size = 100% {PANEL_HEIGHT}
panel_position = bottom left horizontal
panel_padding = 0 0 0
panel_dock = 0
wm_menu = 0
strut_policy = follow_size
taskbar_mode = single_desktop
taskbar_padding = 0 0 0
taskbar_sort_order = none
task_text = 1
task_icon = 1
task_centered = 1
task_maximum_size = {PANEL_TASK_WIDTH} {PANEL_HEIGHT}
task_padding = 0 0 0
mouse_left = toggle_iconify
mouse_middle = none
mouse_right = none
""")


class Helper(typing.NamedTuple):
    """A window manager or a panel: how to start it and how to know it is ready. A window manager's
    command None means none at all."""
    name: str
    command: list = None
    ready: typing.Callable = None
    prepare: typing.Callable = None
    opt_in: bool = False  # run only when DESKTOPS=all: a large install


PANEL_HEIGHT = 30
PANEL_TASK_WIDTH = 150

class Desktop:
    def __init__(self, screen="1280x1024x24", window_manager=True, extra_env=None, panel=None, screens=1):
        """window_manager: True for the one WINDOW_MANAGER names (openbox when unset), False or "none" for
        none, or a name from WINDOW_MANAGERS. panel: a name from PANELS, "" for none, None for the one PANEL
        names (none when unset). screens: X screens of that size; the window manager and the panel take
        the first."""
        if window_manager is True:
            window_manager = os.environ.get("WINDOW_MANAGER", "openbox")
        self.wm = WINDOW_MANAGERS[window_manager or "none"]
        self.window_manager = self.wm.command is not None
        panel = os.environ.get("PANEL", "") if panel is None else panel
        self.panel = PANELS[panel] if panel and self.window_manager else None
        self.screen = screen
        self.screens = screens
        self.extra_env = extra_env or {}
        self.processes = []
        self.outputs = []
        self._x = None
        self._atom_names = {}
        self.tmp = None
        self.env = None

    # -- lifetime ---------------------------------------------------------------------------------
    def __enter__(self):
        # Our processes run in sessions of their own; a test runner that ends us must not leave them behind.
        atexit.register(self.stop)
        for number in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, self._stop_and_exit)
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def _stop_and_exit(self, number, frame):
        self.stop()
        os._exit(128 + number)

    def start(self):
        self.tmp = tempfile.mkdtemp(prefix="desktop-test-")
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        cookie = secrets.token_hex(16)
        server_auth = os.path.join(self.tmp, "server.auth")
        client_auth = os.path.join(self.tmp, "client.auth")
        # The server loads every cookie in its file, whatever display number the entry names.
        subprocess.run(["xauth", "-q", "-f", server_auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie], check=True,
                       stderr=subprocess.DEVNULL)

        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-auth", server_auth, "-nolisten", "tcp",
             *[part for n in range(self.screens) for part in ("-screen", str(n), self.screen)],
             "-dpi", "96", "+extension", "DAMAGE"],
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

        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SESSION_MANAGER")}
        env.update(DISPLAY=display, XAUTHORITY=client_auth, XDG_RUNTIME_DIR=runtime,
                   QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", NO_AT_BRIDGE="0",
                   HOME=self.tmp, XDG_CONFIG_HOME=os.path.join(self.tmp, "config"))
        env.update(self.extra_env)
        self.env = env

        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1", f"--address=unix:dir={runtime}"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.processes.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = _read_line(bus.stdout, 15, "dbus-daemon")

        if self.window_manager:
            self._start_helper(self.wm)
        if self.panel:
            self._start_helper(self.panel)

    def _start_helper(self, helper):
        """Starts a window manager or a panel from its table entry and waits until it is ready."""
        if helper.prepare:
            helper.prepare(self.tmp)
        command = [part.format(tmp=self.tmp) for part in helper.command]
        log_path = os.path.join(self.tmp, f"{helper.name}.log")
        for attempt in range(2):  # a loaded machine has been seen to lose the first one
            with open(log_path, "w") as log:
                process = subprocess.Popen(command, env=self.env, stdout=log, stderr=log, start_new_session=True)
            self.processes.append(process)
            try:
                wait_for(lambda: process.poll() is None and helper.ready(self), 30, what=helper.name)
                return
            except AssertionError:
                if process.poll() is None:
                    os.killpg(process.pid, signal.SIGKILL)
                process.wait(5)
                self.processes.remove(process)
        with open(log_path) as log:
            raise AssertionError(f"{helper.name} did not start: " + log.read()[-2000:])

    def restart_window_manager(self, number):
        """Ends the window manager we started with the signal (SIGKILL as in a crash) and starts it again."""
        process = next(p for p in self.processes if p.args[0] == self.wm.command[0])
        os.killpg(process.pid, number)
        process.wait(5)
        self.processes.remove(process)
        self._start_helper(self.wm)

    def manager_ready(self):
        """An EWMH window manager is in charge: its check window names it, and the root lists what it
        supports."""
        check = self._root_values("_NET_SUPPORTING_WM_CHECK")
        if not check or self._values(check[0], "_NET_WM_NAME") is None:
            return False
        return self.x().intern_atom("_NET_ACTIVE_WINDOW") in (self._root_values("_NET_SUPPORTED") or [])

    def panel_ready(self):
        """The panel's window is mapped."""
        out = self.run_text(["xdotool", "search", "--all", "--onlyvisible", "--class", self.panel.name])
        return bool(out.split())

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
        self.processes.clear()
        for output in self.outputs:
            output.close()
        self.outputs.clear()
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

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

    # -- reading the window manager ---------------------------------------------------------------
    def x(self):
        """The test's own connection to the desktop's X server (python3-xlib), opened on first use."""
        if self._x is None:
            # python3-xlib takes the cookie file from the process's environment, not from the display's.
            saved = os.environ.get("XAUTHORITY")
            os.environ["XAUTHORITY"] = self.env["XAUTHORITY"]
            try:
                self._x = Xlib.display.Display(self.env["DISPLAY"])
            finally:
                if saved is None:
                    del os.environ["XAUTHORITY"]
                else:
                    os.environ["XAUTHORITY"] = saved
        return self._x

    def _values(self, window, name):
        """A property's values (a list of numbers, or bytes for a text), None when unset or the window is gone."""
        x = self.x()
        try:
            reply = x.create_resource_object("window", window).get_full_property(x.intern_atom(name), Xlib.X.AnyPropertyType)
        except Xlib.error.XError:
            return None
        if reply is None:
            return None
        return reply.value if reply.format == 8 else list(reply.value)

    def _root_values(self, name):
        return self._values(self.x().screen().root.id, name)

    def client_windows(self):
        """The managed windows, bottom to top where the window manager publishes the stacking (xfwm4 does
        only once it has restacked)."""
        stacking = self._root_values("_NET_CLIENT_LIST_STACKING")
        return stacking if stacking is not None else self._root_values("_NET_CLIENT_LIST") or []

    def top_level(self, window):
        """The child of the root that holds the window: its frame, or the window itself without a window manager."""
        x = self.x()
        root = x.screen().root.id
        while True:
            parent = x.create_resource_object("window", window).query_tree().parent.id
            if parent in (root, Xlib.X.NONE):
                return window
            window = parent

    def prop(self, window, name):
        """xprop's text of a property, for what it renders (an icon's size)."""
        return self.run_text(["xprop", "-id", hex(window), name])

    def title(self, window):
        value = self._values(window, "_NET_WM_NAME")
        return value.decode("utf-8", "replace") if isinstance(value, bytes) else None

    def pid(self, window):
        value = self._values(window, "_NET_WM_PID")
        return value[0] if value else None

    def window_of(self, pid, title):
        if not self.window_manager:  # no client list: search the whole tree
            out = self.run_text(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                                 "--name", f"^{title}$"])
            ids = [int(w) for w in out.split()]
            return ids[0] if ids else None
        for window in self.client_windows():
            if self.pid(window) == pid and self.title(window) == title:
                return window
        return None

    def is_viewable(self, window):
        try:
            return self.x().create_resource_object("window", window).get_attributes().map_state == Xlib.X.IsViewable
        except Xlib.error.XError:
            return False

    def net_wm_state(self, window):
        return {self.atom_name(atom) for atom in self._values(window, "_NET_WM_STATE") or []}

    def atom_name(self, atom):
        if atom not in self._atom_names:
            self._atom_names[atom] = self.x().get_atom_name(atom)
        return self._atom_names[atom]

    def frame_extents(self, window):
        value = self._values(window, "_NET_FRAME_EXTENTS")
        return tuple(value) if value and len(value) == 4 else (0, 0, 0, 0)

    def client_geometry(self, window):
        """(x, y, width, height) of the window's inside on the screen."""
        x = self.x()
        try:
            geometry = x.create_resource_object("window", window).get_geometry()
            # Where the border starts, as xwininfo gives it.
            # Against the window's own root: it may be on another screen than the display's default.
            root = x.create_resource_object("window", geometry.root)
            corner = root.translate_coords(window, -geometry.border_width, -geometry.border_width)
        except Xlib.error.XError as error:
            raise AssertionError(f"no geometry for window {hex(window)}: {error}") from None
        return corner.x, corner.y, geometry.width, geometry.height

    def outer_geometry(self, window):
        """(x, y, width, height) of the window with its frame, as the window manager drew it."""
        left, right, top, bottom = self.frame_extents(window)
        x, y, w, h = self.client_geometry(window)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def active_window(self):
        value = self._root_values("_NET_ACTIVE_WINDOW")
        return value[0] if value else None

    def taskbar_entries(self, pid):
        """Our windows the window manager lists without the skip-taskbar flag, in the order a panel shows
        them."""
        windows = self._root_values("_NET_CLIENT_LIST") or []
        return [w for w in windows if self.pid(w) == pid and "_NET_WM_STATE_SKIP_TASKBAR" not in self.net_wm_state(w)]

    def click_panel_entry(self, index):
        """A real click on the panel's index-th task (tasks have a fixed width, along the bottom)."""
        height = int(self.screen.split("x")[1])
        self.xdotool("mousemove", str(index * PANEL_TASK_WIDTH + PANEL_TASK_WIDTH // 2),
                     str(height - PANEL_HEIGHT // 2), "click", "1")

    def stacking_index(self, window):
        """Where the window is in the X server's stack, bottom first; -1 once it is gone. Some window managers
        (fluxbox) do not keep their published stacking up to date."""
        try:
            top = self.top_level(window)
            stack = [child.id for child in self.x().screen().root.query_tree().children]
        except Xlib.error.XError:
            return -1
        return stack.index(top) if top in stack else -1


# Every window manager the suite runs on. {tmp} is the desktop's own directory.
WINDOW_MANAGERS = {wm.name: wm for wm in (
    Helper("openbox", ["openbox", "--sm-disable", "--config-file", "{tmp}/openbox-rc.xml"], Desktop.manager_ready,
           _openbox_config),
    Helper("xfwm4", ["xfwm4", "--compositor=off", "--sm-client-disable"], Desktop.manager_ready),
    Helper("metacity", ["metacity", "--sm-disable", "--no-composite"], Desktop.manager_ready),
    Helper("mutter", ["mutter", "--x11", "--sm-disable"], Desktop.manager_ready),
    Helper("icewm", ["icewm", "--config={tmp}/icewm-preferences"], Desktop.manager_ready, _icewm_config),
    Helper("fluxbox", ["fluxbox", "-rc", "{tmp}/fluxbox-init"], Desktop.manager_ready, _fluxbox_config),
    Helper("kwin", ["kwin_x11", "--replace"], Desktop.manager_ready, opt_in=True),
    Helper("none"),
)}

PANELS = {"tint2": Helper("tint2", ["tint2", "-c", "{tmp}/tint2rc"], Desktop.panel_ready, _tint2_config)}


def selected(name):
    """Whether this run takes the window manager: every run takes all but the opt-in ones."""
    return not WINDOW_MANAGERS[name].opt_in or os.environ.get("DESKTOPS") == "all"


if __name__ == "__main__":  # the matrix's names, for CTest
    print(";".join(WINDOW_MANAGERS))
