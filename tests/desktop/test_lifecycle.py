"""How the program ends: closing its main window, signals, and starting where there is no display."""
import os
import subprocess

from harness.luck import luck
from harness.xserver import without_display
from harness.expected_lines import lines
from harness.launcher import tearDownModule, FORM1_OUTER, PROGRAM, ProgramTest, signal, unittest, wait_for


class Ending(ProgramTest):
    def test_closing_form1_with_form2_shown_exits_0(self):
        self.start()
        self.click_element("Fe")
        self.wait_form2_shows(lines(26))
        self.desktop.run_text(["wmctrl", "-i", "-c", hex(self.form1)])
        self.assertEqual(self.exit_status(), 0)
        self.assertFalse(any(self.desktop.pid(w) == self.process.pid for w in self.desktop.client_windows()))

    def test_closing_form1_before_any_click_exits_0(self):
        self.start()
        self.key("alt+F4")
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            # Seen once on a machine starved by parallel runs: the key press never reached the window
            # manager's binding. Press once more, and say so, rather than fail on a lost event.
            if self.desktop.active_window() == self.form1:
                luck("Alt+F4 not acted on within 10 s: pressed again")
                self.key("alt+F4")
        self.assertEqual(self.exit_status(), 0)

    def test_signals_end_the_program_in_order(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number):
                self.start()
                self.send_signal(number)
                self.assertEqual(self.exit_status(), 0)


class WithoutWindowManager(ProgramTest):
    window_manager = False

    def test_frame_is_zero_and_the_window_sits_at_its_place(self):
        self.start()
        self.assertEqual(self.desktop.client_geometry(self.form1), FORM1_OUTER)
        self.send_signal(signal.SIGTERM)
        self.assertEqual(self.exit_status(), 0)


class WithoutDisplay(unittest.TestCase):
    def test_says_so_in_one_line_and_exits_1(self):
        if not PROGRAM:
            self.skipTest("PROGRAM names no executable")
        env = without_display(os.environ)
        for extra in ({}, {"DISPLAY": ":65000"}):
            with self.subTest(env=extra):
                result = subprocess.run([PROGRAM], env={**env, **extra}, capture_output=True, text=True,
                                        timeout=30)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                error_lines = result.stderr.splitlines()
                self.assertEqual(len(error_lines), 1, result.stderr)
                self.assertIn("não foi possível abrir a tela", error_lines[0])


if __name__ == "__main__":
    unittest.main(verbosity=2)
