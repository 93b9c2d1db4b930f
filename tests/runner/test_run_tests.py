"""scripts/run-tests.py on a small CTest project of its own: only a desktop test is run again, every second
run and every fallback is listed and counted, and a process a test leaves behind fails the run."""
import os
import subprocess
import tempfile
import textwrap
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "run-tests.py")

# Each test is a shell line; "once" marks a test that fails the first time only (a file remembers it).
PROJECT = """
cmake_minimum_required(VERSION 3.25)
project(runner NONE)
enable_testing()
function(shell_test name line)
    add_test(NAME ${{name}} COMMAND sh -c "${{line}}")
    if(ARGN)
        set_tests_properties(${{name}} PROPERTIES ${{ARGN}})
    endif()
endfunction()
{tests}
"""
FAILS_ONCE = "test -e {marker} || {{ touch {marker}; echo AssertionError: lost a click; exit 1; }}"


class RunTests(unittest.TestCase):
    def run_suite(self, *tests, env=None):
        folder = tempfile.mkdtemp(prefix="runner-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        source, build = os.path.join(folder, "source"), os.path.join(folder, "build")
        os.mkdir(source)
        lines = [line.format(marker=os.path.join(folder, f"marker{n}")) for n, line in enumerate(tests)]
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT.format(tests="\n".join(lines)))
        subprocess.run(["cmake", "-S", source, "-B", build], check=True, capture_output=True)
        # The runner's own settings, whatever the outer run was given: retries as by default, a limit of 2.
        outer = {k: v for k, v in os.environ.items() if k not in ("RETRIES", "LUCK_LOG")}
        outer["LUCK_LIMIT"] = "2"
        result = subprocess.run(["/usr/bin/python3", RUNNER, build], capture_output=True, text=True, timeout=120,
                                env={**outer, **(env or {})})
        return result.returncode, result.stdout

    def test_what_is_run_again_and_what_the_run_says(self):
        cases = [
            ("a quiet run", ['shell_test(plain "true")', 'shell_test(desk "true" LABELS desktop)'],
             0, ["none needed"], ["Running again"]),
            ("a desktop test failing once", [f'shell_test(desk "{FAILS_ONCE}" LABELS desktop)'],
             0, ["Running again, once: desk", "desk: failed once", "AssertionError: lost a click", "1 of at most 2"],
             []),
            ("a deterministic test failing once is not run again", [f'shell_test(plain "{FAILS_ONCE}")'],
             1, ["not run again (no real desktop involved): plain"], ["Running again"]),
            ("a desktop test failing twice", ['shell_test(desk "false" LABELS desktop)'],
             1, ["Failed twice: desk"], []),
            ("fallbacks count as luck", ['shell_test(desk "echo w: click lost >> $LUCK_LOG; '
                                         'echo w: key lost >> $LUCK_LOG" LABELS desktop)'],
             0, ["fallback: w: click lost", "fallback: w: key lost", "2 of at most 2"], []),
            ("more luck than the limit fails", [f'shell_test(desk{n} "{FAILS_ONCE}" LABELS desktop)'
                                                 for n in range(3)],
             1, ["More than 2 tests needed luck"], []),
            ("a process left behind fails the run", ['shell_test(leaves "setsid sleep 60 >/dev/null 2>&1 &")'],
             1, ["Left running by the tests", "sleep 60"], []),
        ]
        for name, tests, status, said, not_said in cases:
            with self.subTest(name):
                got, out = self.run_suite(*tests)
                self.assertEqual(got, status, out)
                for text in said:
                    self.assertIn(text, out)
                for text in not_said:
                    self.assertNotIn(text, out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
