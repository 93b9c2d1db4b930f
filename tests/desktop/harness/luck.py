"""What a test says of a slip outside the program: a fallback taken (luck), a crashed manager's log kept."""
import os
import shutil
import sys
import time


def luck(text):
    """A fallback taken for a window manager's or a panel's sake (something outside the program dropped an
    event): said on stderr and counted in the run's summary of luck ($LUCK_LOG, see scripts/run-tests.py)."""
    where = os.path.basename(sys.argv[0]) + (f" [{os.environ['WINDOW_MANAGER']}]" if "WINDOW_MANAGER" in os.environ else "")
    print(f"[{where}] luck: {text}", file=sys.stderr)
    if os.environ.get("LUCK_LOG"):
        with open(os.environ["LUCK_LOG"], "a") as log:
            log.write(f"{where}: {text}\n")


def keep_log(path, why):
    """Copies a log out of the test's folder, which is removed at the end (a crashed manager's, to report
    upstream): into $KEPT_LOGS, or kept-logs/ where the test runs. Returns where it went."""
    folder = os.environ.get("KEPT_LOGS") or os.path.join(os.getcwd(), "kept-logs")
    os.makedirs(folder, exist_ok=True)
    kept = os.path.join(folder, f"{time.strftime('%Y%m%d-%H%M%S')}-{os.getpid()}-{os.path.basename(path)}")
    shutil.copy(path, kept)
    print(f"{why}: its log kept in {kept}", file=sys.stderr)
    return kept
