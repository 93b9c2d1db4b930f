"""A private X desktop for tests: Xvfb with its own auth cookie, openbox, a D-Bus session bus with the
accessibility bus, and the program under test. Every wait is bounded; only what we start is stopped."""
import atexit
import contextlib
import enum
import os
import re
import secrets
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import typing

import Xlib.X
import Xlib.display
import Xlib.error

# Generous: a CI machine runs many of these desktops at once. Polling costs nothing when things are fast.
DEFAULT_TIMEOUT = 30.0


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


def luck(text):
    """A fallback taken for a window manager's or a panel's sake (something outside the program dropped an
    event): said on stderr and counted in the run's summary of luck ($LUCK_LOG, see scripts/run-tests.py)."""
    where = os.path.basename(sys.argv[0]) + (f" [{os.environ['WINDOW_MANAGER']}]" if "WINDOW_MANAGER" in os.environ else "")
    print(f"[{where}] luck: {text}", file=sys.stderr)
    if os.environ.get("LUCK_LOG"):
        with open(os.environ["LUCK_LOG"], "a") as log:
            log.write(f"{where}: {text}\n")


def keep_log(path, why):
    """Copies a log out of the test's folder, which is removed at the end (a crashed manager's, to report
    upstream): into $KEPT_LOGS, or kept-logs/ where the test runs. Returns where it went."""
    folder = os.environ.get("KEPT_LOGS") or os.path.join(os.getcwd(), "kept-logs")
    os.makedirs(folder, exist_ok=True)
    kept = os.path.join(folder, f"{time.strftime('%Y%m%d-%H%M%S')}-{os.getpid()}-{os.path.basename(path)}")
    shutil.copy(path, kept)
    print(f"{why}: its log kept in {kept}", file=sys.stderr)
    return kept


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


class RequestRecorder(threading.Thread):
    """The core requests of one opcode that any client sends the X server, as it records them (RECORD),
    handed to on_request(data) from a thread of its own; a with-block records for its length."""

    def __init__(self, desktop, opcode):
        super().__init__(daemon=True)
        from Xlib.ext import record
        self.record = record
        self.control, self.data = desktop.xlib_display(), desktop.xlib_display()
        self.context = self.control.record_create_context(0, [record.AllClients], [{
            "core_requests": (opcode, opcode), "core_replies": (0, 0),
            "ext_requests": (0, 0, 0, 0), "ext_replies": (0, 0, 0, 0), "delivered_events": (0, 0),
            "device_events": (0, 0), "errors": (0, 0), "client_started": False, "client_died": False}])
        self.control.sync()  # the context exists before the other connection enables it
        self.recording = threading.Event()

    def on_request(self, data):
        raise NotImplementedError

    def run(self):
        self.data.record_enable_context(self.context, self._intercepted)

    def _intercepted(self, reply):
        if reply.category == self.record.StartOfData:
            self.recording.set()
        elif reply.category == self.record.FromClient:
            self.on_request(reply.data)

    def __enter__(self):
        self.start()
        wait_for(self.recording.is_set, what="the X server recording")
        return self

    def __exit__(self, *exc):
        self.control.record_disable_context(self.context)
        self.control.flush()
        self.join(5)
        self.control.record_free_context(self.context)
        self.control.close()
        self.data.close()


class StateRequests(RequestRecorder):
    """Every request any client sends the window manager to change a window's _NET_WM_STATE, however quickly
    the manager then writes the state: [(action, state name)] for the window, action 0 to remove, 1 to add,
    2 to toggle."""
    SEND_EVENT = 25  # the core request's opcode
    CLIENT_MESSAGE = 33

    def __init__(self, desktop, window):
        super().__init__(desktop, self.SEND_EVENT)
        self.desktop, self.window = desktop, window
        self.message_type = self.control.intern_atom("_NET_WM_STATE")
        self.seen = []

    def on_request(self, data):
        if len(data) < 44:
            return
        event = data[12:44]
        window, message_type, action, first, second = struct.unpack("<III II", event[4:24])
        if event[0] & 0x7f == self.CLIENT_MESSAGE and window == self.window and message_type == self.message_type:
            self.seen += [(action, atom) for atom in (first, second) if atom]

    def requests(self):
        return [(action, self.desktop.atom_name(atom)) for action, atom in self.seen]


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


def without_display(env):
    """The environment without anything that names a display."""
    return {k: v for k, v in env.items() if k not in DISPLAY_VARIABLES}


def start_bus(arguments, env):
    """A private D-Bus daemon with the arguments: (its process, in a session of its own, and its address)."""
    daemon = subprocess.Popen(["dbus-daemon", *arguments, "--nofork", "--print-address=1"],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              start_new_session=True)
    try:
        return daemon, _read_line(daemon.stdout, 15, "dbus-daemon")
    except BaseException:
        daemon.kill()
        daemon.wait(5)
        raise


def start_session_bus(directory, env):
    """A private session bus listening in the directory."""
    return start_bus(["--session", f"--address=unix:dir={directory}"], env)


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


def _xfce_panel_config(tmp):
    """Xfce's own panel as a new user gets it (its default layout, which it otherwise offers in a dialog)."""
    channel = os.path.join(tmp, "config", "xfce4", "xfconf", "xfce-perchannel-xml")
    os.makedirs(channel, exist_ok=True)
    shutil.copy("/etc/xdg/xfce4/panel/default.xml", os.path.join(channel, "xfce4-panel.xml"))


def _lxqt_panel_config(tmp):
    """LXQt's panel with its default plugins, as a new user gets it."""
    os.makedirs(os.path.join(tmp, "config", "lxqt"), exist_ok=True)
    shutil.copy("/usr/share/lxqt/panel.conf", os.path.join(tmp, "config", "lxqt", "panel.conf"))


def _ctwm_config(tmp):
    """ctwm with its defaults, less the desktop menus, focusing on a click as the other entries do (its own
    default, the focus following the pointer, gives the keyboard to whatever lies under the pointer)."""
    _write(tmp, "ctwmrc", "NoGrabServer\nRandomPlacement\nShowIconManager\nIconifyByUnmapping\nClickToFocus\n")


def _twm_config(tmp):
    """twm with its defaults but for interactive placement, which waits for a click on every new window."""
    _write(tmp, "twmrc", "RandomPlacement\nNoGrabServer\nIconifyByUnmapping\n")


def _fvwm_config(tmp):
    """fvwm with its stock configuration, less the desktop menus."""
    _write(tmp, "fvwm-config", "Style * ClickToFocus, MinOverlapPlacement\nKey F4 A M Close\n")


def _jwm_config(tmp):
    """JWM's stock configuration without its own tray (the panel stands for it)."""
    _write(tmp, "jwmrc", '<?xml version="1.0"?>\n<JWM><FocusModel>click</FocusModel>'
                         '<Key mask="A" key="F4">close</Key></JWM>\n')


def _i3_config(tmp):
    """i3 with one workspace, no bar, and a way to close a window from the keyboard."""
    _write(tmp, "i3-config", "font pango:monospace 8\nbindsym Mod1+F4 kill\nbindsym Mod1+Tab focus right\n"
                             "focus_follows_mouse no\n")


def _sawfish_config(tmp):
    os.makedirs(os.path.join(tmp, ".sawfish"), exist_ok=True)
    _write(tmp, ".sawfishrc", "")


def _wmaker_config(tmp):
    """Window Maker without its dock, clip and workspace name, which stand over the desktop."""
    defaults = os.path.join(tmp, "GNUstep", "Defaults")
    os.makedirs(defaults, exist_ok=True)
    _write(defaults, "WindowMaker", "{ DisableDock = YES; DisableClip = YES; DisableDrawers = YES;"
                                    " WorkspaceNameDisplayPosition = none; }\n")


def _kwin_config(tmp):
    """KWin with the Breeze decoration, as Plasma sets it."""
    os.makedirs(os.path.join(tmp, "config"), exist_ok=True)
    _write(os.path.join(tmp, "config"), "kwinrc", "[org.kde.kdecoration2]\nlibrary=org.kde.breeze\ntheme=Breeze\n"
                                                  "[Compositing]\nEnabled=false\n")


# A bus with no services and no rules but to let everyone talk: what a system bus is to a desktop that finds
# nothing on it.
EMPTY_BUS_CONFIG = """<busconfig><type>system</type><listen>unix:path={socket}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/>
</policy></busconfig>
"""


def _own_mounts(*command, x11_sockets=False):
    """The command in a mount namespace of its own with an empty /run/systemd: GNOME Shell and muffin take a
    /run/systemd for the systemd login manager, which a desktop in Xvfb does not have, and abort. With
    x11_sockets, a folder of the desktop's own over /tmp/.X11-unix: GNOME Shell on Wayland starts XWayland on
    the first display number whose sockets are free and tries 50 (it has found none on a machine running many
    desktops); its XWayland is reached by its abstract socket, from outside as well."""
    mapping = [] if os.geteuid() == 0 else ["--map-current-user"]
    mounts = "if [ -d /run/systemd ]; then mount -t tmpfs tmpfs /run/systemd; fi"
    if x11_sockets:
        mounts = 'mount --bind "$0" /tmp/.X11-unix && ' + mounts
    return ["unshare", *mapping, "--mount", "--", "sh", "-c", mounts + ' && exec "$@"', "{tmp}/x11", *command]


def _gnome_wayland(tmp):
    _gnome_button_layout(tmp)
    os.mkdir(os.path.join(tmp, "x11"))
    os.chmod(os.path.join(tmp, "x11"), 0o1777)  # as /tmp/.X11-unix is, which XWayland checks


def _gnome_button_layout(tmp):
    """A minimise button in the title bar, as GNOME users add it (GNOME's own default has close alone)."""
    keyfiles = os.path.join(tmp, "dconf-keyfiles")
    os.makedirs(keyfiles, exist_ok=True)
    os.makedirs(os.path.join(tmp, "config", "dconf"), exist_ok=True)
    _write(keyfiles, "buttons", "[org/gnome/desktop/wm/preferences]\nbutton-layout='appmenu:minimize,maximize,close'\n")
    subprocess.run(["dconf", "compile", os.path.join(tmp, "config", "dconf", "user"), keyfiles], check=True)


class Quirk(enum.Enum):
    """What a window manager is known to do to any client, as measured; the cases expect it where it is named."""
    NO_ICONIFY_REQUESTS = ("iconifies no client on a request (WM_CHANGE_STATE) as a panel or a pager sends it, "
                           "an xterm neither")
    PLACES_ICONIC_MAPS_ANEW = "at times places a window mapped iconified anew, whatever place it asks for"
    PANEL_GETS_NO_CLICKS = ("a click on tint2's entry brings no window back (fluxbox gives the panel no clicks; "
                            "blackbox, fvwm and ctwm do nothing with what it sends, ctwm for an xterm too)")
    ICONIC_MAP_TAKES_FOCUS = ("takes the keyboard from the window that has it whenever another is mapped iconified "
                              "(jwm gives it to the root, sawfish to a window of its own), an xterm's too")
    STATE_ADD_TOGGLES = ("takes a request to add a state as one to toggle it: a plain window asked twice to be "
                         "maximised is not (Qt asks twice as it maximises a mapped window)")

    @property
    def label(self):
        """Its name in docs/window-managers.md."""
        return self.name.lower().replace("_", "-")


class Helper(typing.NamedTuple):
    """A window manager or a panel: how to start it and how to know it is ready."""
    name: str
    command: list
    ready: typing.Callable
    prepare: typing.Callable = None
    quirks: frozenset = frozenset()  # of Quirk: what the window manager is known to do


class Session(typing.NamedTuple):
    """One desktop of the matrix: a window manager (None for none), the panel a user of it sees, the
    environment its desktop gives every program (its settings back end, its name), and what it is known to do."""
    name: str
    wm: Helper = None
    panel: str = "tint2"
    env: dict = {}
    opt_in: bool = False  # run only when DESKTOPS=all: a large install, or a fault still open
    ewmh: bool = True  # publishes the list of windows a panel reads
    tiling: bool = False  # the manager, not the window, chooses place and size
    compositor: str = None  # a name from COMPOSITORS, started after the window manager
    minimised_mapped: bool = False  # keeps a minimised window mapped, only not drawn (an xterm's too)
    wayland: bool = False  # the manager is a Wayland compositor, no Xvfb: the program runs on its XWayland
    system_bus: bool = False  # an empty bus of its own as the system bus (GNOME Shell and muffin abort without one)

    @property
    def quirks(self):
        """What its window manager is known to do (Quirk), none without one."""
        return self.wm.quirks if self.wm else frozenset()


PANEL_HEIGHT = 30
PANEL_TASK_WIDTH = 150

class Desktop:
    def __init__(self, screen="1280x1024x24", window_manager=True, extra_env=None, panel=None, screens=1):
        """window_manager: True for the desktop WINDOW_MANAGER names (openbox when unset), False or "none"
        for none, or a name from DESKTOPS. panel: a name from PANELS, "" for none, "session" for the
        desktop's own, None for the one PANEL names (none when unset). screens: X screens of that size; the
        window manager and the panel take the first."""
        if window_manager is True:
            window_manager = os.environ.get("WINDOW_MANAGER", "openbox")
        self.session = DESKTOPS[window_manager or "none"]
        self.wm = self.session.wm or Helper("none", None, None)
        self.window_manager = self.session.wm is not None
        self.ewmh = self.window_manager and self.session.ewmh  # a client list and requests through the root
        panel = os.environ.get("PANEL", "") if panel is None else panel
        if panel == "session":
            panel = self.session.panel
        self.panel = PANELS[panel] if panel and self.window_manager else None
        self.screen = screen
        self.screens = screens
        self.extra_env = {**self.session.env, **(extra_env or {})}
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
        # A Wayland desktop's X server is its compositor's XWayland, known once the compositor runs.
        x11 = {} if self.session.wayland else self._start_xvfb()

        env = {k: v for k, v in without_display(os.environ).items() if k != "SESSION_MANAGER"}
        env.update(**x11, XDG_RUNTIME_DIR=runtime, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", NO_AT_BRIDGE="0",
                   HOME=self.tmp, XDG_CONFIG_HOME=os.path.join(self.tmp, "config"))
        env.update(self.extra_env)
        self.env = env

        bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(runtime, env)
        self.processes.append(bus)
        if self.session.system_bus:
            _write(self.tmp, "system-bus.conf", EMPTY_BUS_CONFIG.format(socket=f"{runtime}/system_bus_socket"))
            system, env["DBUS_SYSTEM_BUS_ADDRESS"] = start_bus([f"--config-file={self.tmp}/system-bus.conf"], env)
            self.processes.append(system)

        if self.window_manager:
            self._start_window_manager()
        if self.session.compositor and self.window_manager:
            self._start_helper(COMPOSITORS[self.session.compositor])
        if self.panel:
            self._start_helper(self.panel)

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
                status = process.poll()
                if status is None:
                    os.killpg(process.pid, signal.SIGKILL)
                process.wait(5)
                self.processes.remove(process)
                if attempt == 0:
                    luck(f"{helper.name} not ready within 30 s ({'still running' if status is None else f'ended with {status}'}):"
                         " started again")
        with open(log_path) as log:
            raise AssertionError(f"{helper.name} did not start: " + log.read()[-2000:])

    def _start_window_manager(self):
        self._start_helper(self.wm)
        self.wait_until_managing()

    def wait_until_managing(self):
        """A manager that has taken the screen may still be starting. openbox, loading its theme on a
        freshly installed machine whose font caches are stale, takes seconds and drops the map requests
        that come meanwhile: a plain window's and an xterm's as well as the program's. A window of our own
        is mapped, and mapped again while it is not managed, until the manager sets its WM_STATE."""
        from Xlib import X
        connection = self.xlib_display()
        try:
            probe = connection.screen().root.create_window(0, 0, 16, 16, 0, X.CopyFromParent, X.InputOutput,
                                                           X.CopyFromParent)
            probe.set_wm_name("desktop-test-probe")
            wm_state = connection.intern_atom("WM_STATE")
            deadline = time.monotonic() + DEFAULT_TIMEOUT
            while True:
                probe.map()
                connection.sync()
                asked = time.monotonic()
                while time.monotonic() < asked + 1:
                    if probe.get_full_property(wm_state, X.AnyPropertyType) is not None:
                        probe.destroy()
                        connection.sync()
                        return
                    time.sleep(0.01)
                if time.monotonic() > deadline:
                    raise AssertionError(f"{self.wm.name} did not manage a window within {DEFAULT_TIMEOUT}s")
        finally:
            connection.close()

    def _window_manager_process(self):
        """The window manager we started; None when there is none."""
        command = self.wm.command[0] if self.wm.command else None
        return next((p for p in self.processes if p.args[0] == command), None)

    def window_manager_status(self):
        """The exit status of the window manager we started; None while it runs."""
        return self._window_manager_process().poll()

    def window_manager_pid(self):
        """The process id of the window manager we started."""
        return self._window_manager_process().pid

    def end_window_manager(self):
        """Ends the window manager we started as a user would (SIGTERM); restart_window_manager() starts it
        again."""
        process = self._window_manager_process()
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(5)

    def restart_window_manager(self, number=None):
        """Ends the window manager we started with the signal (SIGKILL as in a crash) and starts it again;
        without a signal, starts again one that has ended on its own."""
        process = self._window_manager_process()
        if number is not None:
            os.killpg(process.pid, number)
        process.wait(5)
        self.processes.remove(process)
        if number is None and process.returncode != 0:  # a crash of its own, to report where it belongs
            keep_log(os.path.join(self.tmp, f"{self.wm.name}.log"), f"{self.wm.name} ended with {process.returncode}")
        self._start_window_manager()

    @contextlib.contextmanager
    def replaced_window_manager(self, helper):
        """The window manager we started replaced by the helper's for the block, as a user starts another
        one; ours is started again after it."""
        self.end_window_manager()
        self._start_helper(helper)
        replacement = self.processes[-1]
        try:
            self.wait_until_managing()
            yield
        finally:
            os.killpg(replacement.pid, signal.SIGTERM)
            replacement.wait(5)
            self.processes.remove(replacement)
            self.restart_window_manager()

    def manager_ready(self):
        """An EWMH window manager is in charge: its check window names itself (a stale one from a manager
        that has gone does not), and the root lists what it supports."""
        check = self._root_values("_NET_SUPPORTING_WM_CHECK")
        if not check or self._values(check[0], "_NET_SUPPORTING_WM_CHECK") != check:
            return False
        return self.supports("_NET_ACTIVE_WINDOW")

    def xlib_display(self):
        """A new python3-xlib connection to this desktop's display, for the caller to close. python3-xlib
        takes the cookie file from the process's environment, not from the display's."""
        saved = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = self.env["XAUTHORITY"]
        try:
            return Xlib.display.Display(self.env["DISPLAY"])
        finally:
            if saved is None:
                os.environ.pop("XAUTHORITY")
            else:
                os.environ["XAUTHORITY"] = saved

    def supports(self, hint):
        """The window manager lists the hint in _NET_SUPPORTED."""
        return self.x().intern_atom(hint) in (self._root_values("_NET_SUPPORTED") or [])

    def redirect_taken(self):
        """Some client has taken the root's substructure redirect: a window manager, EWMH or not, runs."""
        from Xlib import X
        connection = self.xlib_display()
        try:
            masks = connection.screen().root.get_attributes().all_event_masks
            return bool(masks & X.SubstructureRedirectMask)
        finally:
            connection.close()

    def panel_ready(self):
        """The panel's window is mapped. A search that does not end (seen once on a loaded machine, while
        the panel made its windows) counts as not yet: the wait asks again."""
        try:
            out = self.run_text(["xdotool", "search", "--all", "--onlyvisible", "--class", self.panel.name], timeout=5)
        except subprocess.TimeoutExpired:
            return False
        return bool(out.split())

    def shell_ready(self):
        """GNOME Shell is in charge and has left the overview it opens a session in (Escape, as a user does).
        It opens it a moment after it has taken the screen: ready once this start of it has shown it."""
        if not self.manager_ready():
            return False
        overview = self.run_text(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                                  "/org/gnome/Shell", "--method", "org.freedesktop.DBus.Properties.Get",
                                  "org.gnome.Shell", "OverviewActive"], timeout=5)
        shell = self._window_manager_process().pid
        if "true" in overview and self.session.wayland:  # XWayland's keys reach X clients alone
            self._overview_shown_by = shell
            self.run_text(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                           "/org/gnome/Shell", "--method", "org.freedesktop.DBus.Properties.Set", "org.gnome.Shell",
                           "OverviewActive", "<false>"], timeout=5)
        elif "true" in overview:
            self._overview_shown_by = shell
            self.xdotool("key", "Escape")
        return "false" in overview and getattr(self, "_overview_shown_by", None) == shell

    def cinnamon_ready(self):
        """Cinnamon is in charge and done starting (its run state RUNNING, after its startup animation): a
        click that came before was lost (measured: the first click on an element 0.4 s after the manager
        took the screen opened nothing, one 10 s later did)."""
        state = self.run_text(["gdbus", "call", "--session", "--dest", "org.Cinnamon", "--object-path",
                               "/org/Cinnamon", "--method", "org.Cinnamon.GetRunState"], timeout=5)
        return self.manager_ready() and state.strip() == "(2,)"

    def xwayland_shell_ready(self):
        """GNOME Shell on Wayland is ready as on X11, once its XWayland runs: the display it names in its log,
        with the cookie it wrote for its own clients."""
        with open(os.path.join(self.tmp, f"{self.wm.name}.log"), errors="replace") as log:
            found = re.search(r"Using public X11 display (:\d+)", log.read())
        cookies = [name for name in os.listdir(self.env["XDG_RUNTIME_DIR"]) if name.startswith(".mutter-Xwaylandauth.")]
        if not found or not cookies:
            return False
        if self.env.get("DISPLAY") != found.group(1):  # a new start of it
            if self._x is not None:
                self._x.close()
                self._x, self._atom_names = None, {}
            self.env.update(DISPLAY=found.group(1), XAUTHORITY=os.path.join(self.env["XDG_RUNTIME_DIR"], cookies[0]),
                            WAYLAND_DISPLAY="wayland-0")
        return self.shell_ready()

    def compositor_ready(self):
        """A compositing manager holds the screen's compositing selection."""
        connection = self.xlib_display()
        try:
            return connection.get_selection_owner(connection.intern_atom("_NET_WM_CM_S0")) != 0
        finally:
            connection.close()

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

    # -- reading the window manager ---------------------------------------------------------------
    def x(self):
        """The test's own connection to the desktop's X server (python3-xlib), opened on first use."""
        if self._x is None:
            self._x = self.xlib_display()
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

    def describe(self, pid):
        """For a window that does not come: what the X server and the window manager hold. Every window of
        the process in the tree, the managed list, our helpers' state and logs, and whether an xcb client
        (xprop, over the abstract socket) sees the same server as python3-xlib (over the socket's file)."""
        lines = []
        manager = self._window_manager_process()
        for process in self.processes:
            name = os.path.basename(str(process.args[0]))
            if name in ("Xvfb", "dbus-daemon"):
                continue
            state = "running" if process.poll() is None else f"ended with {process.returncode}"
            lines.append(f"{name} ({process.pid}): {state}")
            if process is manager and state == "running":
                lines.append(backtrace(process.pid))  # a manager that does not map what it is asked to
        try:
            x = self.x()
            root = x.screen().root

            def walk(window, depth):
                for child in window.query_tree().children:
                    if self.pid(child.id) == pid:
                        attributes = child.get_attributes()
                        geometry = child.get_geometry()
                        lines.append(f"window {child.id:#x} {self.title(child.id)!r} depth {depth} map state "
                                     f"{attributes.map_state} override {attributes.override_redirect} "
                                     f"{geometry.width}x{geometry.height}+{geometry.x}+{geometry.y} WM_STATE "
                                     f"{self.wm_state(child.id)} {sorted(self.net_wm_state(child.id))}")
                    if depth < 3:
                        walk(child, depth + 1)

            walk(root, 1)
            managed = self._root_values("_NET_CLIENT_LIST") or []
            lines.append("managed: " + ", ".join(f"{w:#x} {self.title(w)!r} pid {self.pid(w)}" for w in managed))
            check = self._root_values("_NET_SUPPORTING_WM_CHECK")
            lines.append(f"python3-xlib sees the manager's check window {check}, "
                         f"xprop sees {self.run_text(['xprop', '-root', '_NET_SUPPORTING_WM_CHECK']).strip()!r}")
        except Exception as error:  # the report must not hide the failure it reports
            lines.append(f"no view of the X server: {error!r}")
        for name in (self.wm.name, self.panel.name if self.panel else None):
            path = os.path.join(self.tmp, f"{name}.log") if name and self.tmp else None
            if path and os.path.exists(path):
                with open(path, errors="replace") as log:
                    lines.append(f"{name}.log: {log.read()[-1500:]!r}")
        return "\n".join(lines)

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
        if not self.ewmh:  # no client list: search the whole tree
            out = self.run_text(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                                 "--name", f"^{title}$"])
            ids = [int(w) for w in out.split()]
            return ids[0] if ids else None
        for window in self.client_windows():
            if self.pid(window) == pid and self.title(window) == title:
                return window
        return None

    def is_viewable(self, window):
        """On the screen: mapped and, where the manager keeps minimised windows mapped, not minimised."""
        try:
            mapped = self.x().create_resource_object("window", window).get_attributes().map_state == Xlib.X.IsViewable
        except Xlib.error.XError:
            return False
        return mapped and not (self.session.minimised_mapped and self.wm_state(window) == "Iconic")

    def wm_state(self, window):
        """The ICCCM state the manager gave the window (WM_STATE's first field; the second is its icon)."""
        value = self._values(window, "WM_STATE")
        return {0: "Withdrawn", 1: "Normal", 3: "Iconic"}.get(value[0], value[0]) if value else None

    def net_wm_state(self, window):
        return {self.atom_name(atom) for atom in self._values(window, "_NET_WM_STATE") or []}

    def user_time(self, window):
        """The time of the window's last user action as its client says (_NET_WM_USER_TIME, kept on a window
        of its own where the client names one; 0: not to be activated); None when unset."""
        holder = self._values(window, "_NET_WM_USER_TIME_WINDOW")
        value = self._values(holder[0] if holder else window, "_NET_WM_USER_TIME")
        return value[0] if value else None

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
        """(x, y, width, height) of the window with its frame, as the window manager drew it: by the frame
        it publishes or, where it publishes none, by the window it framed the client in."""
        extents = self.frame_extents(window)
        frame = window if self._values(window, "_NET_FRAME_EXTENTS") is not None else self.top_level(window)
        if frame == window:
            left, right, top, bottom = extents
            x, y, w, h = self.client_geometry(window)
            return (x - left, y - top, w + left + right, h + top + bottom)
        return self.client_geometry(frame)  # where the manager placed it, without its X border

    def drawn_frame(self, window):
        """(left, right, top, bottom): the frame as published or, where none is, as drawn."""
        ox, oy, ow, oh = self.outer_geometry(window)
        x, y, w, h = self.client_geometry(window)
        return (x - ox, ox + ow - x - w, y - oy, oy + oh - y - h)

    def pixels(self, window, x, y, width, height):
        """The colours (0xRRGGBB) the window shows in the rectangle, from the X server's copy of it."""
        from Xlib import X
        connection = self.xlib_display()
        try:
            target = connection.create_resource_object("window", window)
            data = target.get_image(x, y, width, height, X.ZPixmap, 0xffffffff).data
            return {pixel & 0xffffff for pixel in memoryview(data).cast("I")}
        finally:
            connection.close()

    def plain_window(self, title, skip_taskbar=False, iconic=False):
        """A window of a client that does nothing else (python-xlib), mapped with the skip flag or iconified
        if asked; returns (connection, window id): the window lives until the connection is closed."""
        from Xlib import X, Xatom, Xutil
        connection = self.xlib_display()
        window = connection.screen().root.create_window(300, 200, 400, 300, 0, X.CopyFromParent, X.InputOutput,
                                                        X.CopyFromParent, background_pixel=connection.screen().white_pixel)
        window.set_wm_name(title)
        window.set_wm_hints(flags=Xutil.StateHint, initial_state=Xutil.IconicState) if iconic else window.set_wm_hints(flags=0)
        window.set_wm_normal_hints(flags=1 | 4, min_width=1, min_height=1)
        window.change_property(connection.intern_atom("_NET_WM_NAME"), connection.intern_atom("UTF8_STRING"), 8,
                               title.encode())
        if skip_taskbar:
            window.change_property(connection.intern_atom("_NET_WM_STATE"), Xatom.ATOM, 32,
                                   [connection.intern_atom("_NET_WM_STATE_SKIP_TASKBAR")])
        window.map()
        connection.sync()
        return connection, window.id

    def allowed_actions(self, window):
        return set(re.findall(r"_NET_WM_ACTION_(\w+)", self.prop(window, "_NET_WM_ALLOWED_ACTIONS")))

    def activate_as_panel(self, window):
        """What a panel or a pager sends to bring a window back (_NET_ACTIVE_WINDOW from a pager)."""
        self.xdotool("windowactivate", str(window))

    def hand_off(self, to, iconified, lag):
        """What some managers do as they iconify a window, sent as a pager would: the activation handed to
        another window first (_NET_ACTIVE_WINDOW), the iconify (WM_CHANGE_STATE) lag seconds after the
        manager says so."""
        from Xlib import X, protocol
        connection = self.xlib_display()
        try:
            root = connection.screen().root

            def send(window, message, values):
                event = protocol.event.ClientMessage(window=connection.create_resource_object("window", window),
                                                     client_type=connection.intern_atom(message),
                                                     data=(32, values + [0] * (5 - len(values))))
                root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
                connection.sync()

            send(to, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime])
            wait_for(lambda: self.active_window() == to, what="the window handed the activation")
            time.sleep(lag)
            send(iconified, "WM_CHANGE_STATE", [3])  # IconicState
        finally:
            connection.close()

    def close(self, window):
        """Closes the window as its frame's close box does: through the manager where it takes requests,
        else by WM_DELETE_WINDOW to the client, which is what the manager would send."""
        if self.ewmh and self.supports("_NET_CLOSE_WINDOW"):
            self.run_text(["wmctrl", "-i", "-c", hex(window)])
            return
        from Xlib import X, Xatom, protocol  # noqa: F401
        connection = self.xlib_display()
        try:
            target = connection.create_resource_object("window", window)
            protocols = connection.intern_atom("WM_PROTOCOLS")
            message = protocol.event.ClientMessage(window=target, client_type=protocols,
                                                   data=(32, [connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
            target.send_event(message)
            connection.sync()
        finally:
            connection.close()

    def keyboard_focus(self):
        """The window that has the keyboard, whatever the manager says is active."""
        focus = self.x().get_input_focus().focus
        return focus if isinstance(focus, int) else focus.id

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


def _helper(name, *command, prepare=None, ready=Desktop.manager_ready, quirks=()):
    return Helper(name, list(command), ready, prepare, frozenset(quirks))


OPENBOX = _helper("openbox", "openbox", "--sm-disable", "--config-file", "{tmp}/openbox-rc.xml",
                  prepare=_openbox_config, quirks={Quirk.PLACES_ICONIC_MAPS_ANEW})
XFWM4 = _helper("xfwm4", "xfwm4", "--compositor=off", "--sm-client-disable")
METACITY = _helper("metacity", "metacity", "--sm-disable", "--no-composite")
MUTTER = _helper("mutter", "mutter", "--x11", "--sm-disable", quirks={Quirk.NO_ICONIFY_REQUESTS})
# Bare: the built-in defaults, whatever the machine has set. As their desktops start them: settings through
# dconf, compositing as they have it.
BARE = {"GSETTINGS_BACKEND": "memory"}
DCONF = {"GSETTINGS_BACKEND": "dconf"}
# The full desktops draw with OpenGL: Mesa's software renderer on Xvfb's GLX.
SOFTWARE_GL = {"LIBGL_ALWAYS_SOFTWARE": "1"}

# Every desktop the suite runs on. {tmp} is the desktop's own directory.
DESKTOPS = {session.name: session for session in (
    Session("openbox", OPENBOX),
    Session("xfwm4", XFWM4),
    Session("metacity", METACITY, env=BARE),
    Session("mutter", MUTTER, env=BARE),
    Session("icewm", _helper("icewm", "icewm", "--config={tmp}/icewm-preferences", prepare=_icewm_config)),
    Session("fluxbox", _helper("fluxbox", "fluxbox", "-rc", "{tmp}/fluxbox-init", prepare=_fluxbox_config,
                               quirks={Quirk.PANEL_GETS_NO_CLICKS})),
    Session("none"),
    Session("xfce", _helper("xfwm4", "xfwm4", "--compositor=on", "--sm-client-disable"), "xfce4-panel",
            {"XDG_CURRENT_DESKTOP": "XFCE"}),
    Session("mate", _helper("marco", "marco", "--sm-disable", "--composite"), "mate-panel",
            {**DCONF, "XDG_CURRENT_DESKTOP": "MATE"}),
    Session("lxqt", OPENBOX, "lxqt-panel", {"XDG_CURRENT_DESKTOP": "LXQt"}),
    Session("lxde", OPENBOX, "lxpanel", {"XDG_CURRENT_DESKTOP": "LXDE"}),
    Session("gnome-flashback", _helper("metacity", "metacity", "--sm-disable"), "gnome-panel",
            {**DCONF, "XDG_CURRENT_DESKTOP": "GNOME-Flashback:GNOME"}),
    Session("gnome", MUTTER, env={**DCONF, "XDG_CURRENT_DESKTOP": "GNOME"}),
    Session("openbox-picom", OPENBOX, compositor="picom"),
    Session("blackbox", _helper("blackbox", "blackbox", quirks={Quirk.PANEL_GETS_NO_CLICKS})),
    Session("fvwm", _helper("fvwm", "fvwm", "-f", "{tmp}/fvwm-config", prepare=_fvwm_config,
                            quirks={Quirk.PANEL_GETS_NO_CLICKS})),
    Session("jwm", _helper("jwm", "jwm", "-f", "{tmp}/jwmrc", prepare=_jwm_config,
                           quirks={Quirk.ICONIC_MAP_TAKES_FOCUS})),
    Session("wmaker", _helper("wmaker", "wmaker", "--no-autolaunch", prepare=_wmaker_config)),
    Session("twm", _helper("twm", "twm", "-f", "{tmp}/twmrc", prepare=_twm_config, ready=Desktop.redirect_taken),
            panel="", ewmh=False),
    Session("i3", _helper("i3", "i3", "-c", "{tmp}/i3-config", prepare=_i3_config, quirks={Quirk.NO_ICONIFY_REQUESTS}),
            tiling=True),
    Session("ctwm", _helper("ctwm", "ctwm", "-f", "{tmp}/ctwmrc", prepare=_ctwm_config,
                            quirks={Quirk.PANEL_GETS_NO_CLICKS, Quirk.STATE_ADD_TOGGLES})),
    Session("sawfish", _helper("sawfish", "sawfish", prepare=_sawfish_config, quirks={Quirk.ICONIC_MAP_TAKES_FOCUS})),
    Session("kwin", _helper("kwin_x11", "kwin_x11", "--replace", prepare=_kwin_config),
            env={"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5"}, opt_in=True),
    # The full desktops, as their users have them: heavy installs, opt-in.
    Session("gnome-shell", _helper("gnome-shell", *_own_mounts("gnome-shell", "--x11", "--replace"),
                                   prepare=_gnome_button_layout, ready=Desktop.shell_ready),
            panel="", env={**DCONF, **SOFTWARE_GL, "XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "x11"},
            opt_in=True, minimised_mapped=True, system_bus=True),
    Session("gnome-wayland", _helper("gnome-shell", *_own_mounts("gnome-shell", "--wayland", "--headless",
                                                                 "--virtual-monitor", "1280x1024", x11_sockets=True),
                                     prepare=_gnome_wayland, ready=Desktop.xwayland_shell_ready),
            panel="", env={**DCONF, **SOFTWARE_GL, "XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland"},
            opt_in=True, minimised_mapped=True, system_bus=True, wayland=True),
    Session("plasma", _helper("kwin_x11", "kwin_x11", "--replace"), "plasmashell",
            {**SOFTWARE_GL, "XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5", "KDE_FULL_SESSION": "true"},
            opt_in=True),
    Session("cinnamon", _helper("cinnamon", *_own_mounts("cinnamon", "--replace"),
                                ready=Desktop.cinnamon_ready), panel="",
            env={**DCONF, **SOFTWARE_GL, "XDG_CURRENT_DESKTOP": "X-Cinnamon"}, opt_in=True, minimised_mapped=True,
            system_bus=True),
    Session("budgie", _helper("budgie-wm", "budgie-wm", "--x11", "--replace"), "budgie-panel",
            {**DCONF, **SOFTWARE_GL, "XDG_CURRENT_DESKTOP": "Budgie:GNOME"}, opt_in=True, minimised_mapped=True,
            system_bus=True),
)}


def _panel(name, *command, prepare=None):
    return Helper(name, list(command), Desktop.panel_ready, prepare)


PANELS = {panel.name: panel for panel in (
    _panel("tint2", "tint2", "-c", "{tmp}/tint2rc", prepare=_tint2_config),
    _panel("xfce4-panel", "xfce4-panel", "--sm-client-disable", prepare=_xfce_panel_config),
    _panel("mate-panel", "mate-panel"),
    _panel("lxqt-panel", "lxqt-panel", prepare=_lxqt_panel_config),
    _panel("lxpanel", "lxpanel", "--profile", "default"),
    _panel("gnome-panel", "gnome-panel"),
    _panel("plasmashell", "plasmashell", "--no-respawn"),
    # Budgie's panel takes its settings from the daemon (its session starts both).
    _panel("budgie-panel", "sh", "-c", "budgie-daemon & exec budgie-panel --reset --replace"),
)}

COMPOSITORS = {"picom": Helper("picom", ["picom", "--backend", "xrender", "--config", "/dev/null"],
                               Desktop.compositor_ready)}


def selected(name):
    """Whether this run takes the window manager: every run takes all but the opt-in ones."""
    return not DESKTOPS[name].opt_in or os.environ.get("DESKTOPS") == "all"


if __name__ == "__main__":  # the matrix's names, for CTest
    print(";".join(DESKTOPS))
