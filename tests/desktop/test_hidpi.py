"""The layout scales with the display: at 2 device pixels per logical pixel every position and size doubles."""
import subprocess
import unittest

from harness.expected_lines import lines
from harness.launcher import FORM1_OUTER, FORM2_OUTER, ProgramTest, tearDownModule, wait_for  # noqa: F401

BUTTON_CELLS = {"H": (0, 50), "He": (510, 50), "La": (70, 300), "No": (460, 330), "Une": (240, 230)}


class HighDpi(ProgramTest):
    def tearDown(self):
        super().tearDown()
        self.desktop.run_text(["xrdb", "-load", "/dev/null"])

    def assert_scaled(self, measured, stored, scale):
        """Positions are exact. Qt sizes windows in whole logical pixels and the window manager's frame does
        not scale, so a size may be a device pixel off where the frame's extents are odd, and at a
        fractional scale off by the rounding of both."""
        x, y, w, h = measured
        slack = 1 if float(scale).is_integer() else 2
        self.assertEqual((x, y), (round(stored[0] * scale), round(stored[1] * scale)))
        self.assertLessEqual(abs(w - stored[2] * scale), slack, measured)
        self.assertLessEqual(abs(h - stored[3] * scale), slack, measured)

    def check_at(self, scale, env=None, resources=None):
        self.scale = scale
        if resources:
            subprocess.run(["xrdb", "-merge", "-"], input=resources, text=True, env=self.desktop.env, check=True)
        self.start(env=env)
        d = self.desktop
        self.assert_scaled(d.outer_geometry(self.form1), FORM1_OUTER, scale)
        # The grid keeps its logical layout: every button where the rule puts it, 30 by 30.
        origin = self.a11y.button("H").queryComponent().getExtents(0)
        for symbol, (left, top) in BUTTON_CELLS.items():
            e = self.a11y.button(symbol).queryComponent().getExtents(0)
            self.assertEqual((e.x - origin.x, e.y - origin.y, e.width, e.height), (left, top - 50, 30, 30))
        self.click_element("H")
        self.wait_form2_shows(lines(1))
        self.assert_scaled(d.outer_geometry(self.form2()), FORM2_OUTER, scale)

    def test_scale_factor_2(self):
        self.check_at(2, env={"QT_SCALE_FACTOR": "2"})

    def test_xft_dpi_192(self):
        self.check_at(2, resources="Xft.dpi: 192\n")

    def test_scale_factor_1_5(self):
        self.check_at(1.5, env={"QT_SCALE_FACTOR": "1.5"})


if __name__ == "__main__":
    unittest.main(verbosity=2)
