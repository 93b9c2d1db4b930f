"""An accessibility stack of our own (a session bus, the bus launcher, its bus and the registry) with one part
stopped: the window still comes at once and answers clicks, without accessibility and with one line saying
why; with nothing stopped the program joins the accessibility bus."""
import os
import re
import signal
import subprocess
import time

from gi.repository import Gio, GLib

from harness.bus import start_session_bus
from harness.launcher import PROGRAM, tearDownModule, unittest, wait_for  # noqa: F401
from harness.stalls import StallFixture
from harness.xserver import without_display

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
WINDOW_BOUND = 1.0   # whatever the accessibility bus does, on a machine that starts the program in 0.3 s
SLACK = 1.0          # beyond a working start: the probe's bound and a loaded machine's ups and downs
CALL_TIMEOUT = 5000  # ms, for our own calls to the parts that still run
SAYS_SILENT = "não respondeu"


def bus(address):
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


def call(connection, destination, path, interface, method, arguments=None, reply="()"):
    return connection.call_sync(destination, path, interface, method, arguments, GLib.VariantType(reply),
                                 Gio.DBusCallFlags.NONE, CALL_TIMEOUT, None).unpack()


def daemon_call(connection, method, *names, reply="(u)"):
    return call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                GLib.Variant("(" + "s" * len(names) + ")", names) if names else None, reply)[0]


def alive(pid, name):
    """Still the process we started under that pid: it may have ended and the number gone to another."""
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip() == name[:15]
    except (FileNotFoundError, ProcessLookupError):  # gone before the open, or between the open and the read
        return False


class PrivateStack:
    """A session bus with the accessibility bus launcher on it, its bus started and the registry there.
    close() ends only what we started, by id, each let go on (SIGCONT) first."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.parts = []  # (pid, process name), in the order they are ended
        directory = os.path.join(desktop.tmp, f"stack-{len(os.listdir(desktop.tmp))}")
        os.mkdir(directory, 0o700)
        # Without a display: the launcher would publish its bus on the shared desktop's root window.
        env = without_display(desktop.env, "AT_SPI_BUS_ADDRESS")
        env["GSETTINGS_BACKEND"] = "memory"  # what the launcher is told to switch on stays with it
        self.session_daemon, self.session_address = start_session_bus(directory, env)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.session_address
        self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, start_new_session=True)
        self.parts.append((self.launcher.pid, "at-spi-bus-launcher"))
        session = bus(self.session_address)
        wait_for(lambda: self._owner_pid(session, "org.a11y.Bus") == self.launcher.pid, what="the launcher on the bus")
        self.address = call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", reply="(s)")[0]
        session.close_sync(None)
        accessibility = bus(self.address)
        self.bus_daemon = daemon_call(accessibility, "GetConnectionUnixProcessID", "org.freedesktop.DBus")
        self.parts.append((self.bus_daemon, "dbus-daemon"))
        call(accessibility, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.freedesktop.DBus.Peer",
             "Ping")  # started by the bus on the first call
        self.registry = daemon_call(accessibility, "GetConnectionUnixProcessID", "org.a11y.atspi.Registry")
        self.parts.append((self.registry, "at-spi2-registryd"))
        self.accessibility = accessibility
        self.stopped = []

    def switch_on(self):
        """Accessibility switched on for the session, as a desktop's settings do it."""
        session = bus(self.session_address)
        call(session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
             GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))))
        session.close_sync(None)

    def resume(self):
        for pid in self.stopped:
            os.kill(pid, signal.SIGCONT)
        self.stopped.clear()

    @staticmethod
    def _owner_pid(connection, name):
        try:
            return daemon_call(connection, "GetConnectionUnixProcessID", name)
        except GLib.Error:
            return None

    def joined(self, pid):
        """The process has a connection of its own on the accessibility bus."""
        names = daemon_call(self.accessibility, "ListNames", reply="(as)")
        return any(self._owner_pid(self.accessibility, n) == pid for n in names if n.startswith(":"))

    def stop(self, pid):
        os.kill(pid, signal.SIGSTOP)
        self.stopped.append(pid)

    def close(self):
        self.resume()
        try:
            self.accessibility.close_sync(None)
        except GLib.Error:
            pass  # closed already: its bus went first, and what is left is ended below all the same
        for pid, name in self.parts:
            if alive(pid, name):
                os.kill(pid, signal.SIGTERM)
            deadline = time.monotonic() + 5
            while alive(pid, name) and time.monotonic() < deadline:
                time.sleep(0.02)
            if alive(pid, name):
                os.kill(pid, signal.SIGKILL)
        self.launcher.wait(5)
        self.session_daemon.terminate()
        self.session_daemon.wait(5)


class RootProperty:
    """The accessibility bus's address published on the shared desktop's root window; the one there
    before is put back."""

    def __init__(self, desktop, address):
        self.desktop = desktop
        self.before = re.search(r'= "(.*)"', desktop.run_text(["xprop", "-root", "AT_SPI_BUS"]))
        self.set(address)

    def set(self, address):
        subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address],
                       env=self.desktop.env, check=True, timeout=30)

    def close(self):
        if self.before:
            self.set(self.before.group(1))
        else:
            subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], env=self.desktop.env, check=True, timeout=30)


class AccessibilityBuses(StallFixture):
    def stack(self):
        stack = PrivateStack(self.desktop)
        self.closers.append(stack.close)
        return stack

    def click_hydrogen(self, launched):
        """A real click where Form1's first button is, whatever the menu bar's height: Form2 shows."""
        window = self.desktop.window_of(launched.pid, "Form1")
        x, y, _, _ = self.desktop.client_geometry(window)
        self.desktop.xdotool("mousemove", str(x + 15), str(y + 86), "click", "1")
        form2 = lambda: self.desktop.window_of(launched.pid, "Form2")
        wait_for(lambda: form2() and self.desktop.is_viewable(form2()), 10, what="Form2 shown after a click")

    def end(self, launched):
        os.kill(launched.pid, signal.SIGTERM)
        self.assertEqual(launched.ended_within(10), 0, launched.stderr())

    def test_a_part_that_does_not_answer_leaves_accessibility_out(self):
        always_on = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        # (what is stopped, where the program finds the bus, the environment's changes)
        table = [
            ("bus daemon", "through the launcher", always_on),
            ("bus daemon", "AT_SPI_BUS_ADDRESS", always_on),
            ("bus daemon", "the root window", always_on),
            # Not told it is always on, the bridge asks the launcher whether accessibility is switched on.
            ("launcher", "switched on", {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": None}),
            ("registry", "through the launcher", always_on),
        ]
        for stopped, found, changes in table:
            with self.subTest(stopped=stopped, found=found):
                try:
                    self.stopped_part_is_left_out(stopped, found, changes)
                finally:
                    for close in reversed(self.closers):
                        close()
                    self.closers.clear()

    def stopped_part_is_left_out(self, stopped, found, changes):
        stack = self.stack()
        if found == "the root window":  # on a session bus without a launcher, as for a program run as root
            self.closers.append(RootProperty(self.desktop, stack.address).close)
        else:
            changes = {"DBUS_SESSION_BUS_ADDRESS": stack.session_address, **changes}
        if found == "AT_SPI_BUS_ADDRESS":
            changes["AT_SPI_BUS_ADDRESS"] = stack.address
        elif found == "switched on":
            stack.switch_on()

        # Working, the program joins the bus; how long it takes is the measure of this machine now.
        launched, reference = self.time_to_window(changes)
        wait_for(lambda: stack.joined(launched.pid), what="the program on the accessibility bus")
        self.assertNotIn(SAYS_SILENT, launched.stderr())
        self.end(launched)

        parts = {"bus daemon": stack.bus_daemon, "launcher": stack.launcher.pid, "registry": stack.registry}
        stack.stop(parts[stopped])
        launched, elapsed = self.time_to_window(changes)
        self.assertLess(elapsed, max(WINDOW_BOUND, reference + SLACK), f"working: {reference:.2f}s")
        self.click_hydrogen(launched)
        said = [line for line in launched.stderr().splitlines() if SAYS_SILENT in line]
        self.assertEqual(len(said), 1, launched.stderr())
        stack.resume()  # a stopped bus daemon could not say who is on it
        self.assertFalse(stack.joined(launched.pid))
        self.end(launched)


if __name__ == "__main__":
    unittest.main(verbosity=2)
