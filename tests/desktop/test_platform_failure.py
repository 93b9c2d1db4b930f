"""A platform that fails for another reason than a missing display is reported in Qt's own words."""
import os
import subprocess
import unittest

PROGRAM = os.environ.get("PROGRAM", "")


class PlatformFailure(unittest.TestCase):
    def run_program(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY")}
        return subprocess.run([PROGRAM], env={**env, **extra}, capture_output=True, text=True, timeout=30)

    def setUp(self):
        if not PROGRAM:
            self.skipTest("PROGRAM names no executable")

    def test_unknown_platform_gets_qts_message_in_full(self):
        result = self.run_program(QT_QPA_PLATFORM="bogus", DISPLAY=":65000")
        self.assertEqual(result.returncode, 1)
        self.assertNotIn("não foi possível abrir a tela", result.stderr)
        self.assertIn('"bogus"', result.stderr)
        self.assertIn("Available platform plugins are:", result.stderr)  # the list that tells the user what to pick


if __name__ == "__main__":
    unittest.main(verbosity=2)
