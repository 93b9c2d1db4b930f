"""The session names ibus as its input method (QT_IM_MODULE=ibus): a daemon that does not answer (stopped, or a
socket that takes the connection and never replies) leaves the input method out, with one line saying so, and the
window comes at once and takes keys; a working daemon keeps it."""
import glob
import os
import signal
import subprocess
import tempfile

from harness.launcher import PROGRAM, tearDownModule, unittest, wait_for  # noqa: F401
from harness.stalls import StallFixture

WINDOW_BOUND = 1.0  # whatever the input method does, on a machine that starts the program in 0.3 s
SLACK = 1.0
SAYS_SILENT = "o método de entrada ibus não respondeu"
IBUS = {"QT_IM_MODULE": "ibus", "XMODIFIERS": "@im=ibus"}


class IbusDaemon:
    """A private ibus-daemon for the desktop's display, with neither panel nor settings program; it writes its
    address where Qt's ibus input context looks for it. close() ends it, let go on (SIGCONT) first."""

    def __init__(self, desktop):
        self.env = {**desktop.env, "GSETTINGS_BACKEND": "memory"}
        self.directory = os.path.join(desktop.env["XDG_CONFIG_HOME"], "ibus", "bus")
        self.daemon = subprocess.Popen(["ibus-daemon", "--panel=disable", "--emoji-extension=disable",
                                        "--config=disable"], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
        self.file = wait_for(lambda: self._address_file(), what="ibus-daemon's address file")
        with open(self.file) as f:
            self.address = next(line.split("=", 1)[1] for line in f.read().splitlines()
                                if line.startswith("IBUS_ADDRESS="))

    def _address_file(self):
        if self.daemon.poll() is not None:
            raise AssertionError(f"ibus-daemon ended with {self.daemon.returncode}")
        files = glob.glob(os.path.join(self.directory, "*"))
        return files[0] if files and os.path.getsize(files[0]) else None

    def input_contexts(self):
        """How many input contexts there are on it."""
        out = subprocess.run(["gdbus", "introspect", "--address", self.address, "--dest", "org.freedesktop.IBus",
                              "--object-path", "/org/freedesktop/IBus"], env=self.env, capture_output=True,
                             text=True, timeout=30).stdout
        return out.count("node InputContext_")

    def stop(self):
        os.kill(self.daemon.pid, signal.SIGSTOP)

    def close(self):
        if self.daemon.poll() is None:
            os.kill(self.daemon.pid, signal.SIGCONT)
            self.daemon.terminate()
            try:
                self.daemon.wait(5)
            except subprocess.TimeoutExpired:
                self.daemon.kill()
                self.daemon.wait(5)
        for path in glob.glob(os.path.join(self.directory, "*")):
            os.remove(path)  # the next test's daemon writes its own


class InputMethods(StallFixture):
    def ibus(self):
        daemon = IbusDaemon(self.desktop)
        self.closers.append(daemon.close)
        return daemon

    def keys_reach_the_buttons(self, launched):
        """Space on the focused button, hydrogen's, shows Form2."""
        form1 = self.desktop.window_of(launched.pid, "Form1")
        wait_for(lambda: self.desktop.active_window() == form1, what="Form1 active")
        self.desktop.xdotool("key", "--clearmodifiers", "space")
        form2 = lambda: self.desktop.window_of(launched.pid, "Form2")
        wait_for(lambda: form2() and self.desktop.is_viewable(form2()), 10, what="Form2 shown by a key")

    def end(self, launched):
        os.kill(launched.pid, signal.SIGTERM)
        self.assertEqual(launched.ended_within(10), 0, launched.stderr())

    def test_a_working_input_method_is_kept(self):
        daemon = self.ibus()
        before = daemon.input_contexts()  # the daemon has one of its own
        launched, _ = self.time_to_window(IBUS)
        wait_for(lambda: daemon.input_contexts() > before, what="the program's input context on ibus")
        self.keys_reach_the_buttons(launched)
        self.assertNotIn(SAYS_SILENT, launched.stderr())
        self.end(launched)

    def test_an_input_method_that_does_not_answer_is_left_out(self):
        launched, reference = self.time_to_window(IBUS)  # no daemon: the measure of this machine now
        self.end(launched)
        for silent in ("daemon stopped", "socket that never answers"):
            with self.subTest(silent=silent):
                try:
                    if silent == "daemon stopped":
                        self.ibus().stop()
                        changes = IBUS
                    else:  # named by IBUS_ADDRESS_FILE, for a daemon that is there (this process)
                        _, address = self.silent_socket("silent-ibus")
                        path = os.path.join(tempfile.mkdtemp(dir=self.desktop.tmp), "address")
                        with open(path, "w") as f:
                            f.write(f"IBUS_ADDRESS={address}\nIBUS_DAEMON_PID={os.getpid()}\n")
                        changes = {**IBUS, "IBUS_ADDRESS_FILE": path}
                    launched, elapsed = self.time_to_window(changes)
                    self.assertLess(elapsed, max(WINDOW_BOUND, reference + SLACK), f"without ibus: {reference:.2f}s")
                    self.keys_reach_the_buttons(launched)
                    said = [line for line in launched.stderr().splitlines() if SAYS_SILENT in line]
                    self.assertEqual(said, ["tabela-periodica: o método de entrada ibus não respondeu; "
                                            "o programa segue sem ele"], launched.stderr())
                    self.end(launched)
                finally:
                    for close in reversed(self.closers):
                        close()
                    self.closers.clear()


if __name__ == "__main__":
    unittest.main(verbosity=2)
