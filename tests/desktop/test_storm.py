"""A seeded storm of user actions; afterwards the program still answers, shows the right lines and ends
with status 0. STORM_ACTIONS sets the length (20000; more for a soak), STORM_SEED the seed (a fixed one
by default, so a red run replays; "random" for a new one each run)."""
import os
import random
import re
import subprocess
import sys
import time
import unittest

from harness import xserver
from harness.expected_lines import lines
from harness.launcher import ProgramTest, tearDownModule, wait_for  # noqa: F401
from harness.luck import luck

ACTIONS = int(os.environ.get("STORM_ACTIONS", "20000"))
_seed = os.environ.get("STORM_SEED", "20261218")
SEED = random.SystemRandom().randrange(1 << 31) if _seed == "random" else int(_seed)
OUR_CODE = re.compile(r"TForm|Unit[12]|CaptionLabel|FormButton|ClientCanvas|FormsApplication|forms/|startup/|windowsystem/|windowpolicy/|ui/")


class Storm(ProgramTest):
    def test_storm(self):
        print(f"storm seed {SEED} ({ACTIONS} actions); replay with STORM_SEED={SEED}", file=sys.stderr)
        d = self.desktop
        self.start()
        # Where the program shows its element buttons, from the corner of Form1's inside.
        left, top = d.client_geometry(self.form1)[:2]
        buttons = [self.a11y.centre_of(button) for button in self.a11y.buttons()]
        self.assertEqual(len(buttons), 109)
        offsets = [str(v) for x, y in buttons for v in (x - left, y - top)]
        result = subprocess.run([os.environ["STORM"], str(self.process.pid), str(SEED), str(ACTIONS), *offsets],
                                env=d.env, capture_output=True, text=True, timeout=1200)
        print(result.stdout, file=sys.stderr)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIsNone(self.process.poll(), "the program ended during the storm")
        manager_status = d.window_manager_status() if d.window_manager else None
        if manager_status is not None:
            # The manager's own crash: openbox "received signal 11" in 2 storms of 50 on 2 cores. The
            # program outlives it and goes on once a manager runs again, as after a restart.
            luck(f"{d.wm.name} ended during the storm (status {manager_status}): started again")
            d.restart_window_manager()
        # On a slow machine (or under the sanitizers) the program may still be working off the storm's events.
        xserver.DEFAULT_TIMEOUT = 90

        # Still answering: bring Form1 back, click a known button, see exactly its lines.
        self.key("Escape", "Escape")  # close a window manager's menu the storm may have opened
        d.run_text(["wmctrl", "-i", "-r", hex(self.form1), "-b", "remove,maximized_vert,maximized_horz"])
        d.run_text(["wmctrl", "-i", "-r", hex(self.form1), "-e", "0,192,114,549,436"])
        self.activate(self.form1)
        wait_for(lambda: d.is_viewable(self.form1), what="Form1 back")
        time.sleep(0.5)  # a user's pause: the program may be coming back from minimised, settling its windows
        form2 = d.window_of(self.process.pid, "Form2")
        if form2:  # out of the way and not minimised, so the click lands on Form1 and Form2 is seen
            d.run_text(["wmctrl", "-i", "-r", hex(form2), "-b", "remove,maximized_vert,maximized_horz"])
            d.run_text(["wmctrl", "-i", "-r", hex(form2), "-e", "0,760,100,500,400"])
            self.activate(form2)
            wait_for(lambda: d.is_viewable(form2), what="Form2 restored")
            self.activate(self.form1)
        self.key("Escape", "Escape")  # leave a menu bar the storm may have opened
        print("after the storm:", d.net_wm_state(self.form1), form2 and d.net_wm_state(form2), file=sys.stderr)
        self.click_element("Fe")

        def form2_viewable():
            # Closed while minimised, it comes back minimised: restore it, as a user would from the panel.
            window = d.window_of(self.process.pid, "Form2")
            if not window or d.is_viewable(window):
                return bool(window)
            d.run_text(["wmctrl", "-i", "-a", hex(window)])
            return False

        wait_for(form2_viewable, interval=0.5, what="Form2 shown")
        self.wait_form2_shows(lines(26))

        d.run_text(["wmctrl", "-i", "-c", hex(self.form1)])
        self.assertEqual(self.exit_status(30), 0)
        stderr = self.process.stderr.read()
        ours = [line for line in stderr.splitlines() if OUR_CODE.search(line)]
        self.assertEqual(ours, [], stderr[-3000:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
