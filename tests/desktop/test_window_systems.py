"""Two application objects, one after the other in one process, each on a desktop of its own with another window
manager (openbox, then metacity, whose frames differ): the second one's window system speaks to its own display."""
import os
import unittest

from harness.desktop import Desktop

WINDOW_SYSTEMS = os.environ.get("WINDOW_SYSTEMS", "")


class SecondApplicationObject(unittest.TestCase):
    def test_each_application_object_learns_and_watches_its_own_display(self):
        if not WINDOW_SYSTEMS:
            raise unittest.SkipTest("WINDOW_SYSTEMS names no executable")
        with Desktop(window_manager="openbox", panel="") as first, \
                Desktop(window_manager="metacity", panel="") as second:
            env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "0"}
            for prefix, desktop in (("FIRST_", first), ("SECOND_", second)):
                env[prefix + "DISPLAY"] = desktop.env["DISPLAY"]
                env[prefix + "XAUTHORITY"] = desktop.env["XAUTHORITY"]
            process = first.launch(WINDOW_SYSTEMS, env=env)
            status = process.wait(60)
            self.assertEqual(status, 0, process.stdout.read() + process.stderr.read())


if __name__ == "__main__":
    unittest.main()
