"""The installed program (from the staging install) starts and shows Form1 with its icon."""
import unittest

from harness.launcher import FORM1_OUTER, ProgramTest, tearDownModule  # noqa: F401


class Installed(ProgramTest):
    def test_installed_binary_shows_form1(self):
        self.start()
        self.assertEqual(self.desktop.outer_geometry(self.form1), FORM1_OUTER)
        self.assertIn("Icon (32 x 32)", self.desktop.prop(self.form1, "_NET_WM_ICON"))
        self.assertEqual(len(self.a11y.buttons()), 109)


if __name__ == "__main__":
    unittest.main(verbosity=2)
