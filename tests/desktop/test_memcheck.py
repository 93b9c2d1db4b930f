"""Memcheck through start, 109 selections and close: no definite or indirect leak from our code (the
toolkit's own are reported by valgrind but are not ours to mend)."""
import os
import re
import unittest

from harness.launcher import PROGRAM, ProgramTest, tearDownModule, wait_for  # noqa: F401

# The folders the program is built from, as the build found them (PROGRAM_ROOMS, comma-separated).
ROOMS = [room for room in os.environ.get("PROGRAM_ROOMS", "").split(",") if room]
# A frame in a file of one of them, however the build wrote its path: the release build maps the source and
# build directories to "." and "build" ("build/forms/./forms/form.cpp:12"), others keep the full path.
OUR_FRAME = re.compile(r"\((?:\S*/)?(?:" + "|".join(map(re.escape, ROOMS)) + r")/[^/\s()]+:\d+\)")

# The first caller of the allocator, when it is inside a shared library: the memory is the library's own.
LIBRARY_ALLOCATION = re.compile(r"^==\d+==\s+at .*\n==\d+==\s+by 0x[0-9A-F]+: .*\(in /usr/lib/", re.M)


def ours_to_mend(record):
    """A leak our code is in, made by our code: not one a library makes for itself on our call (Qt's bus
    thread, which at times is lost at exit when the session bus was first asked for on a loaded machine)."""
    return bool(OUR_FRAME.search(record)) and not LIBRARY_ALLOCATION.search(record)


class Memcheck(ProgramTest):
    def test_no_leak_from_our_code(self):
        self.assertTrue({"app", "catalogue", "forms", "startup", "ui", "windowpolicy", "windowsystem"} <= set(ROOMS),
                        f"the build names these rooms of the program: {ROOMS}")
        d = self.desktop
        log = os.path.join(d.tmp, "memcheck.log")
        self.start(wrapper=["valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite,indirect",
                            "--fullpath-after=", f"--log-file={log}"], timeout=120)
        form1 = self.form1
        def form1_activated():
            # Under valgrind the detail window's own activation can come after ours: ask again until it holds.
            if d.active_window() == form1:
                return True
            d.run_text(["wmctrl", "-i", "-a", hex(form1)])
            return False

        for element in range(1, 110):
            if element > 1:
                wait_for(form1_activated, timeout=60, interval=0.5, what="Form1 active")
                self.key("Right")
            self.key("space")
            if element == 1:
                self.form2(timeout=60)
        d.close(form1)
        self.assertEqual(self.exit_status(180), 0)

        report = open(log).read()
        self.assertIn("LEAK SUMMARY", report)
        records = re.split(r"\n==\d+== \n", report)
        ours = [r for r in records if re.search(r"(definitely|indirectly) lost in loss record", r) and ours_to_mend(r)]
        self.assertEqual(ours, [], "\n\n".join(ours))


if __name__ == "__main__":
    unittest.main(verbosity=2)
