"""A private X desktop for tests: Xvfb with its own auth cookie, a window manager and a panel, a D-Bus session
bus with the accessibility bus, and the program under test. Every wait is bounded; only what we start is
stopped."""
import atexit
import os
import signal
import tempfile

from .bus import start_session_bus, start_system_bus
from .desktops import COMPOSITORS, DESKTOPS, PANELS, Helper
from .ewmh import Ewmh
from .managers import Managers
from .xserver import XServer, backtrace, without_display


class Desktop(XServer, Managers, Ewmh):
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

        env = without_display(os.environ, "SESSION_MANAGER")
        env.update(**x11, XDG_RUNTIME_DIR=runtime, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", NO_AT_BRIDGE="0",
                   HOME=self.tmp, XDG_CONFIG_HOME=os.path.join(self.tmp, "config"))
        env.update(self.extra_env)
        self.env = env

        bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(runtime, env)
        self.processes.append(bus)
        if self.session.system_bus:
            system, env["DBUS_SYSTEM_BUS_ADDRESS"] = start_system_bus(runtime, env)
            self.processes.append(system)

        if self.window_manager:
            self._start_window_manager()
        if self.session.compositor and self.window_manager:
            self._start_helper(COMPOSITORS[self.session.compositor])
        if self.panel:
            self._start_helper(self.panel)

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
