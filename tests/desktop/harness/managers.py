"""Starting window managers, compositors and panels from their table entries, knowing each is ready, and
ending, restarting or replacing the window manager as a user would."""
import contextlib
import os
import re
import signal
import subprocess
import time

from .luck import keep_log, luck
from .xserver import DEFAULT_TIMEOUT, wait_for


class Managers:
    """Desktop's window manager, compositor and panel: their start, their readiness and their end."""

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
        try:
            return self.shell_ready()
        except TimeoutError:  # XWayland not answering yet: asked again on a new connection
            self._x = None
            return False

    def compositor_ready(self):
        """A compositing manager holds the screen's compositing selection."""
        connection = self.xlib_display()
        try:
            return connection.get_selection_owner(connection.intern_atom("_NET_WM_CM_S0")) != 0
        finally:
            connection.close()
