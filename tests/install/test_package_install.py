"""The .deb installed on this machine with apt: the program starts from the installed path, its window is
the one the desktop entry promises and it ends the launcher's start-up notification; purged, it leaves
no file, directory or dpkg record behind.

Root only, and never over an installation that was there before: otherwise it is skipped (status 77).
Usage: test_package_install.py PACKAGE_DIR"""
import configparser
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from harness.desktop import Desktop  # noqa: E402
from harness.xserver import wait_for  # noqa: E402

PACKAGE = "tabela-periodica"
APT = ["apt-get", "-o", "DPkg::Lock::Timeout=300", "-y", "-q"]


def dpkg_state():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True, text=True)
    return result.stdout.split()[-1] if result.returncode == 0 and result.stdout else "not-installed"


def package_paths(deb):
    """Every path the package lays down, directories included, as absolute paths."""
    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True, check=True).stdout
    paths = (line.split(maxsplit=5)[5].removeprefix(".").rstrip("/") for line in listing.splitlines())
    return [path for path in paths if path]


def apt(*args):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(APT + list(args), env=env, check=True, stdout=subprocess.DEVNULL)


class PackageInstall(unittest.TestCase):
    deb = ""

    def test_install_run_purge(self):
        paths = package_paths(self.deb)
        there_before = {path for path in paths if os.path.lexists(path)}
        try:
            apt("install", "--no-install-recommends", self.deb)
            self.assertEqual(dpkg_state(), "installed")
            entries = [path for path in paths if path.startswith("/usr/share/applications/")]
            self.assertEqual(len(entries), 1, entries)
            self.check_program_of(entries[0])
        finally:
            apt("purge", PACKAGE)
        self.assertEqual(dpkg_state(), "not-installed")
        self.assertEqual([path for path in paths if path not in there_before and os.path.lexists(path)], [])
        self.assertEqual(glob.glob(f"/var/lib/dpkg/info/{PACKAGE}.*"), [])

    def check_program_of(self, desktop_entry):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(desktop_entry, encoding="utf-8")
        keys = entry["Desktop Entry"]
        program = shutil.which(keys["Exec"], path="/usr/bin")
        self.assertEqual(program, "/usr/bin/tabela-periodica")

        with Desktop() as desktop, tempfile.TemporaryFile("w+") as events:
            # The launcher's side of start-up notification: a message on the root window, which the
            # program answers with _NET_STARTUP_INFO_BEGIN ... "remove: ID=..." once its window is up.
            listener = subprocess.Popen(["xev", "-root", "-event", "property"], env=desktop.env, stdout=events,
                                        start_new_session=True)
            desktop.processes.append(listener)
            def heard(text):
                events.flush()
                events.seek(0)
                return text in events.read()

            # The listener is ready once it reports a change of our own to the root window.
            wait_for(lambda: desktop.run_text(["xprop", "-root", "-f", "TEST_LISTENING", "8s", "-set",
                                               "TEST_LISTENING", "yes"]) is not None and heard("TEST_LISTENING"),
                     what="the event listener")
            process = desktop.launch(program, env={"DESKTOP_STARTUP_ID": "test-package-install_TIME0"})
            form1 = wait_for(lambda: desktop.window_of(process.pid, "Form1"), what="Form1's window")
            wait_for(lambda: desktop.is_viewable(form1), what="Form1 mapped")

            wm_class = desktop.prop(form1, "WM_CLASS")
            self.assertIn(f'"{keys["StartupWMClass"]}"', wm_class)
            if keys.getboolean("StartupNotify"):
                wait_for(lambda: heard("_NET_STARTUP_INFO_BEGIN"), what="the end of the start-up notification")

            subprocess.run(["wmctrl", "-i", "-c", hex(form1)], env=desktop.env, check=True, timeout=10)
            self.assertEqual(process.wait(10), 0)


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("skipped: installing the package needs root")
        sys.exit(77)
    if dpkg_state() != "not-installed":
        print(f"skipped: {PACKAGE} is already on this machine ({dpkg_state()}); the test leaves it alone")
        sys.exit(77)
    debs = glob.glob(os.path.join(sys.argv[1], "*.deb"))
    if len(debs) != 1:
        print(f"expected one .deb in {sys.argv[1]}, found {debs}")
        sys.exit(1)
    PackageInstall.deb = os.path.abspath(debs[0])
    unittest.main(argv=sys.argv[:1], verbosity=2)
