"""What less tidy launchers hand the program: standard descriptors closed, termination signals left blocked,
resource limits too low to start with. It runs, ends on a signal, or says in one line why it cannot start."""
import os
import signal

from harness.expected_lines import lines
from harness.launcher import tearDownModule, PROGRAM, unittest, wait_for  # noqa: F401
from harness.stalls import SLACK, UNHANDLED_BOUND, StallFixture, catches, shell

TERMINATION = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)
STALE_SESSION_MANAGER = "local/nowhere:@/tmp/.ICE-unix/999999,unix/nowhere:/tmp/.ICE-unix/999999"


def blocking(numbers):
    """The program started by a parent that blocked the signals: the mask survives exec."""
    names = ", ".join(f"signal.{signal.Signals(n).name}" for n in numbers)
    return ["/usr/bin/python3", "-c",
            f"import os, signal, sys; signal.pthread_sigmask(signal.SIG_BLOCK, {{{names}}}); "
            "os.execv(sys.argv[1], sys.argv[1:])", PROGRAM]


class LauncherFixture(StallFixture):
    def click_through(self, launched, symbol="Fe", number=26):
        """A real click on an element button: the detail window shows its lines."""
        self.process = launched.process
        self.a11y = self.Accessible(launched.pid)
        x, y = self.a11y.centre_of(self.a11y.button(symbol))
        self.desktop.xdotool("mousemove", str(x), str(y), "click", "1")
        wait_for(lambda: launched.process.poll() is not None or self.a11y.slot_texts() == lines(number),
                 what=f"Form2 showing element {number}")
        self.assertIsNone(launched.process.poll(), "the program ended: " + launched.stderr())

    def end(self, launched):
        os.kill(launched.pid, signal.SIGTERM)
        self.assertEqual(launched.ended_within(10), 0, launched.stderr())

    def refused(self, launched):
        """Its status, and what it said, once it has ended."""
        status = launched.ended_within(10)
        wait_for(lambda: "\n" in launched.stderr(), 5, what=f"a line on stderr (status {status})")
        return status, launched.stderr()


class ClosedDescriptors(LauncherFixture):
    def test_closed_standard_descriptors_go_to_dev_null(self):
        """Qt's messages must not reach a descriptor of the program's own, where they read as a signal."""
        table = [
            ("stdout and stderr", "exec 1>&- 2>&-", {"QT_LOGGING_RULES": "qt.qpa.*=true"}),
            ("all three", "exec 0<&- 1>&- 2>&-", {"SESSION_MANAGER": STALE_SESSION_MANAGER}),
        ]
        for closed, prefix, messages in table:
            with self.subTest(closed=closed):
                launched = self.launch(shell(prefix), messages)
                self.wait_window_or_end(launched)
                self.assertEqual([os.readlink(f"/proc/{launched.pid}/fd/{fd}") for fd in (0, 1, 2)],
                                 ["/dev/null"] * 3)
                self.click_through(launched)
                self.end(launched)


class BlockedSignals(LauncherFixture):
    def test_termination_signals_blocked_by_the_parent_end_it(self):
        for number in TERMINATION:
            with self.subTest(signal=number):
                launched = self.launch(blocking(TERMINATION))
                self.wait_window_or_end(launched)
                wait_for(lambda: catches(launched.pid, number), what="the signal caught")
                os.kill(launched.pid, number)
                self.assertEqual(launched.ended_within(10), 0, launched.stderr())

    def test_the_bound_on_a_stalled_start_holds_with_the_alarm_blocked(self):
        held = self.held_display()
        launched = self.launch(blocking(TERMINATION + (signal.SIGALRM,)), held.env())
        wait_for(lambda: held.connected.is_set() and catches(launched.pid, signal.SIGTERM),
                 what="the program caught SIGTERM and is connecting to the display")
        os.kill(launched.pid, signal.SIGTERM)
        self.assertEqual(launched.ended_within(UNHANDLED_BOUND + SLACK), -signal.SIGTERM, launched.stderr())


class ResourceLimits(LauncherFixture):
    def test_too_low_a_limit_is_said_in_one_line(self):
        title = os.path.basename(PROGRAM)
        for limit, says in (("ulimit -n 8", "ulimit -n"), ("ulimit -n 10", "ulimit -n"), ("ulimit -n 15", "ulimit -n"),
                            ("ulimit -s 64", "ulimit -s"), ("ulimit -s 255", "ulimit -s")):
            with self.subTest(limit=limit):
                status, message = self.refused(self.launch(shell(limit)))
                self.assertEqual(status, 1, message)
                self.assertEqual(message.count("\n"), 1, message)
                self.assertTrue(message.startswith(title + ": ") and says in message, message)

    def test_the_lowest_limits_it_asks_for_are_enough(self):
        for limit in ("ulimit -n 16", "ulimit -s 256"):
            with self.subTest(limit=limit):
                launched = self.launch(shell(limit))
                self.wait_window_or_end(launched)
                self.click_through(launched)
                self.end(launched)


if __name__ == "__main__":
    unittest.main(verbosity=2)
