"""What the window manager and the X server say of windows (EWMH and ICCCM properties, geometry, stacking),
the requests a user, a panel or a pager sends them, and a recorder of clients' requests (RECORD)."""
import re
import struct
import threading
import time

import Xlib.X
import Xlib.error

from .desktops import PANEL_HEIGHT, PANEL_TASK_WIDTH
from .xserver import wait_for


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


class Ewmh:
    """Desktop's reads of windows and the requests it sends for a test."""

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

    def supports(self, hint):
        """The window manager lists the hint in _NET_SUPPORTED."""
        return self.x().intern_atom(hint) in (self._root_values("_NET_SUPPORTED") or [])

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
