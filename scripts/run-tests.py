#!/usr/bin/python3
"""Runs CTest in a build directory and says when the run needed luck.

Only tests labelled "desktop" (a real X server, a window manager, a panel) are run a second time after a
failure; any other failure fails the run at once. Every second run, and every fallback a test took for a
window manager's sake (each appends a line to $LUCK_LOG), is listed at the end with its first failure, and
the run fails when more than LUCK_LIMIT of them were needed. Each run has a temporary directory of its own
(TMPDIR): a process still running from there once CTest is done was left behind by a test, and fails the run.

Usage: run-tests.py BUILD_DIR [CTEST_ARGUMENTS...]"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

RETRIED_LABEL = "desktop"
# On a quiet machine no test needs luck. Counted on a loaded machine (docs/testing.md): at most one in a run
# on 15 cores, two on 2 cores, where three slips outside the program (a manager's key binding, Orca's click,
# openbox's crash under the storm) each show up in one run of three to five. More than three in one run is
# no longer such a slip now and then but a fault to find.
LUCK_LIMIT = int(os.environ.get("LUCK_LIMIT", "3"))
# RETRIES=0 runs nothing again: what the suite's flakiness is measured with.
RETRIES = int(os.environ.get("RETRIES", "1"))


def ctest(build, arguments, junit, env):
    command = ["ctest", "--output-on-failure", "--parallel", str(os.cpu_count() or 2),
               "--output-junit", junit, *arguments]
    return subprocess.run(command, cwd=build, env=env).returncode


def retried_tests(build, arguments):
    """The names of the selected tests that carry the label a failure may be retried for."""
    listing = subprocess.run(["ctest", "--show-only=json-v1", *arguments], cwd=build, capture_output=True,
                             text=True, check=True).stdout
    names = set()
    for test in json.loads(listing)["tests"]:
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS" and RETRIED_LABEL in prop["value"]:
                names.add(test["name"])
    return names


def failures(junit):
    """{test name: its output} for every test that failed (a timeout included) in the JUnit report."""
    if not os.path.exists(junit):
        return {}
    failed = {}
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        if case.get("status") in ("fail", "failed") or case.find("failure") is not None:
            failed[case.get("name")] = case.findtext("system-out") or ""
    return failed


def logged_output(log, name):
    """A test's output as CTest's own log of the run holds it (LastTest.log), for when the JUnit report has none."""
    if not os.path.exists(log):
        return ""
    with open(log, errors="replace") as f:
        text = f.read()
    match = re.search(r"^\d+/\d+ Test: " + re.escape(name) + r"\n.*?^Output:\n-+\n(.*?)^<end of output>", text,
                      re.M | re.S)
    return match.group(1) if match else ""


def first_failure(output):
    """The lines that say what went wrong, from a test's output."""
    lines = [line for line in output.splitlines() if line.strip()]
    said = [i for i, line in enumerate(lines) if re.search(r"Error|FAIL|Timeout|timed out|Assert", line)]
    start = said[0] if said else max(0, len(lines) - 6)
    return "\n".join("    " + line for line in lines[start:start + 6])


def processes_left(run_dir):
    """Processes whose environment names the run's own temporary directory."""
    needle = run_dir.encode()
    left = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if needle not in environ.read():
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                left.append((int(entry), cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()))
        except OSError:  # gone meanwhile, or not ours to read
            continue
    return left


def end_processes(left):
    for pid, _ in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build, arguments = sys.argv[1], sys.argv[2:]
    run_dir = tempfile.mkdtemp(prefix="tests-")
    luck_log = os.path.join(run_dir, "luck.log")
    env = {**os.environ, "TMPDIR": run_dir, "LUCK_LOG": luck_log}
    try:
        status = ctest(build, arguments, os.path.join(run_dir, "first.xml"), env)
        failed = failures(os.path.join(run_dir, "first.xml"))
        first_log = os.path.join(run_dir, "first.log")  # the second run writes CTest's log anew
        if os.path.exists(os.path.join(build, "Testing", "Temporary", "LastTest.log")):
            shutil.copy(os.path.join(build, "Testing", "Temporary", "LastTest.log"), first_log)
        for name, output in failed.items():
            if not output.strip():
                failed[name] = logged_output(first_log, name)
        if status != 0 and not failed:
            return status  # CTest itself failed (no tests, a bad argument)
        may_retry = retried_tests(build, arguments)
        not_retried = sorted(set(failed) - may_retry)
        retry = sorted(set(failed) & may_retry)
        failed_again = {}
        if retry and not not_retried and RETRIES > 0:
            print(f"\nRunning again, once: {', '.join(retry)}", flush=True)
            pattern = "^(" + "|".join(re.escape(name) for name in retry) + ")$"
            ctest(build, [*arguments, "-R", pattern], os.path.join(run_dir, "second.xml"), env)
            failed_again = failures(os.path.join(run_dir, "second.xml"))

        luck = []
        if os.path.exists(luck_log):
            with open(luck_log, errors="replace") as log:
                luck = [line.rstrip("\n") for line in log if line.strip()]
        if RETRIES == 0:
            failed_again = {name: failed[name] for name in retry}
        passed_second = [name for name in retry if name not in failed_again]
        print("\n== Luck ==")
        for name in passed_second:
            print(f"  {name}: failed once, passed when run again; its first failure:\n{first_failure(failed[name])}")
        for line in luck:
            print(f"  fallback: {line}")
        count = len(passed_second) + len(luck)
        print(f"  {count} of at most {LUCK_LIMIT}" if count else "  none needed")

        left = processes_left(run_dir)
        if left:
            print("\n== Left running by the tests (now ended) ==")
            for pid, command in left:
                print(f"  {pid}: {command}")
            end_processes(left)

        if not_retried:
            print(f"\nFailed, and not run again (no real desktop involved): {', '.join(not_retried)}")
        if failed_again:
            print(f"\nFailed {'twice' if RETRIES else '(RETRIES=0)'}: {', '.join(sorted(failed_again))}")
        if not_retried or failed_again:
            return 1
        if count > LUCK_LIMIT:
            print(f"\nMore than {LUCK_LIMIT} tests needed luck: the run fails")
            return 1
        return 1 if left else 0
    finally:
        # The tests' own folders are gone by now; what a crashed manager left to report was copied out.
        deadline = time.monotonic() + 5
        while processes_left(run_dir) and time.monotonic() < deadline:
            time.sleep(0.1)
        shutil.rmtree(run_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
