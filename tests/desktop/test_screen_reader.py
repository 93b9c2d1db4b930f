"""What a screen reader user hears, from a real Orca in the private desktop: the detail window's lines as it
opens and as a click brings it to the front, and the menu bar reached with F10 or a lone Alt, also when Orca
answers late. Orca's debug log names every utterance ("SPEECH OUTPUT"), spoken or not: no synthesizer is
needed."""
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import threading

from harness.luck import luck
from harness.expected_lines import lines
from harness.launcher import ProgramTest, tearDownModule, unittest, wait_for  # noqa: F401

UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{'")


class OrcaLog:
    """Orca's debug log, read as it is written. Orca writes it through a buffer that a file fills before it
    is flushed, and a terminal empties at each line: the log goes to a pseudo-terminal."""

    def __init__(self):
        self.master, slave = pty.openpty()
        self.path = os.ttyname(slave)
        self.slave = slave
        self.chunks = []
        self.lock = threading.Lock()
        threading.Thread(target=self._pump, daemon=True).start()

    def _pump(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:  # closed
                return
            if not data:
                return
            with self.lock:
                self.chunks.append(data)

    def text(self):
        with self.lock:
            return b"".join(self.chunks).decode(errors="replace").replace("\r", "")

    def mark(self):
        """Where the log ends now: what is heard from here on is what comes after it."""
        return len(self.text())

    def heard(self, since):
        return [m.group(1) for m in UTTERANCE.finditer(self.text()[since:])]

    def close(self):
        os.close(self.slave)
        os.close(self.master)


def in_order(utterance, texts):
    """Whether the utterance holds the texts one after another."""
    at = 0
    for text in texts:
        at = utterance.find(text, at)
        if at < 0:
            return False
        at += len(text)
    return True


class ScreenReader(ProgramTest):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("orca"):
            raise unittest.SkipTest("orca is not installed")
        # Orca runs once per user on the whole machine: "--replace" would kill any other, another desktop's too.
        if subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], stdout=subprocess.DEVNULL).returncode == 0:
            raise unittest.SkipTest("another Orca of this user is running, and Orca allows one per user")
        super().setUpClass()
        d = cls.desktop
        cls.log = OrcaLog()
        prefs = os.path.join(d.tmp, "orca")  # settings of its own, whatever the user's
        os.makedirs(prefs, exist_ok=True)
        cls.orca = d.launch("orca", "--user-prefs", prefs, "--debug-file", cls.log.path)
        wait_for(lambda: "ORCA: Starting ATSPI registry." in cls.log.text() or cls.orca.poll() is not None,
                 what="Orca listening")
        if cls.orca.poll() is not None:
            said = cls.orca.stdout.read() + cls.orca.stderr.read()
            if "Another screen reader process" in said:
                raise unittest.SkipTest("another Orca of this user started meanwhile")
            raise AssertionError(f"Orca ended with {cls.orca.returncode}: {said[-2000:]}")

    @classmethod
    def tearDownClass(cls):
        orca = getattr(cls, "orca", None)
        if orca and orca.poll() is None:
            os.killpg(orca.pid, signal.SIGTERM)
            try:
                orca.wait(5)
            except subprocess.TimeoutExpired:  # Orca 43 has been seen to take longer to leave
                os.killpg(orca.pid, signal.SIGKILL)
                orca.wait(5)
        if hasattr(cls, "log"):
            cls.log.close()
        super().tearDownClass()

    def start_and_listen(self):
        since = self.log.mark()
        self.start()
        # Orca follows the program once it has read out the button that has the focus.
        self.wait_heard(since, lambda u: u.split()[:1] == ["H"], "the focused button H")

    def wait_heard(self, since, predicate, what, timeout=None):
        def said():
            active = self.desktop.active_window()
            return (f"Orca to say {what}; it said {self.log.heard(since)}, with "
                    f"{self.desktop.title(active) if active else 'no window'} active")
        return wait_for(lambda: next((u for u in self.log.heard(since) if predicate(u)), None), timeout, what=said)

    def wait_heard_lines(self, since, number, timeout=None):
        # Orca reads out a dialog's texts of three words or more: a line's caption alone may have two.
        wanted = [line for line in lines(number) if len(line.split()) >= 3]
        self.wait_heard(since, lambda u: u.startswith("Form2") and in_order(u, wanted), f"Form2 and {wanted}",
                        timeout)

    def test_detail_window_is_read_out_as_it_opens_and_comes_to_the_front(self):
        self.start_and_listen()
        since = self.log.mark()
        self.key("Return")
        self.wait_heard_lines(since, 1)
        # Beside the table window, so that a click reaches its buttons while the detail window is shown.
        form2 = self.form2()
        self.desktop.run_text(["wmctrl", "-i", "-r", hex(form2), "-e", "0,745,100,-1,-1"])
        wait_for(lambda: self.desktop.outer_geometry(form2)[0] >= 740, what="Form2 beside Form1")
        for symbol, number in (("Fe", 26), ("Li", 3), ("Li", 3)):
            with self.subTest(element=symbol):
                since = self.log.mark()
                self.click_element(symbol)
                try:
                    self.wait_heard_lines(since, number, timeout=10)
                except AssertionError:
                    if not self.moved_silently_to_form2(since):
                        raise
                    # Orca's own race on a loaded machine (2 of 3 runs on two busy cores): it took the click
                    # after the program had brought Form2 to the front, moved to it without a word as it
                    # handled the click, and so had nothing new to say at Form2's activation.
                    luck(f"Orca handled the click on {symbol} after Form2 was active and moved to it silently")

    def moved_silently_to_form2(self, since):
        """Whether Orca, handling a mouse button, moved its focus to the detail window without presenting it."""
        return bool(re.search(r"Changing locusOfFocus from .* to \[dialog \| Form2\]\. Notify: False",
                              self.log.text()[since:]))

    def key_while_orca_waits(self, key):
        """The key while Orca cannot answer: Qt's bridge, which holds each key event for the reader, gives up
        after 100 ms (and says so on stderr), then sends on its copies of every event it holds."""
        self.process.stderr.read()  # what it said before
        said = []
        os.kill(self.orca.pid, signal.SIGSTOP)
        try:
            self.key(key)
            wait_for(lambda: said.append(self.process.stderr.read()) or "keyEventError" in "".join(said),
                     what="Qt's bridge giving up on Orca's answer")
        finally:
            os.kill(self.orca.pid, signal.SIGCONT)

    def test_f10_and_lone_alt_reach_the_menu_bar(self):
        self.start_and_listen()
        for enter, orca_late in (("F10", False), ("alt", False), ("alt", True), ("F10", True)):
            with self.subTest(key=enter, orca_late=orca_late):
                for key, heard in ((enter, "Arquivo"), ("Right", "Elementos"), ("Left", "Arquivo"),
                                   ("Left", "Propriedades TP"), ("Escape", "H")):
                    since = self.log.mark()
                    if orca_late and key == enter:
                        self.key_while_orca_waits(key)
                    else:
                        self.key(key)
                    self.wait_heard(since, lambda u: u.rstrip(".") == heard or u.startswith(heard + " "),
                                    f"{heard!r} after {key}")


SKIPPED = 77  # CTest's SKIP_RETURN_CODE

if __name__ == "__main__":
    result = unittest.main(verbosity=2, exit=False).result
    if result.wasSuccessful() and result.skipped and len(result.skipped) >= result.testsRun:
        sys.exit(SKIPPED)
    sys.exit(not result.wasSuccessful())
