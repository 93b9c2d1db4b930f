"""What the program touches, under strace, through start, a few clicks and close: no file opened for
writing, no file opened beyond the toolkit's own reading, no listening socket, no child process."""
import os
import re
import unittest

from harness.launcher import PROGRAM, ProgramTest, tearDownModule, wait_for  # noqa: F401

# Where a successful open may point. Everything here is read by the toolkit or the C library.
def allowed_prefixes(env):
    home = env["HOME"]
    return (
        "/etc/ld.so.cache", "/lib/", "/usr/lib/",             # the loader, libraries, Qt's plugins, gconv, locales
        "/etc/fonts", "/usr/share/fontconfig", "/usr/share/fonts", "/usr/local/share/fonts",
        "/var/cache/fontconfig", f"{home}/.cache/fontconfig", f"{home}/.fontconfig",  # fontconfig
        "/usr/share/X11", env["XAUTHORITY"],                 # Xlib's locale data, the display's cookie
        "/usr/share/icons", f"{home}/.icons", "/usr/share/pixmaps",  # the X cursor theme
        "/usr/share/qt6", "/etc/xdg", env["XDG_CONFIG_HOME"],          # Qt's own configuration
        "/usr/share/locale", "/usr/lib/locale",             # locale data
        "/sys/devices/system/cpu/", "/proc/stat", "/proc/self/",  # the C library counting processors
        "/dev/null", "/dev/urandom",
        os.path.dirname(os.path.realpath(PROGRAM)),           # the program's own directory (Qt looks for qt.conf)
    )


class Audit(ProgramTest):
    def test_touches_only_what_the_toolkit_reads(self):
        d = self.desktop
        log = os.path.join(d.tmp, "strace.log")
        self.start(wrapper=["strace", "-f", "-qq", "-e", "trace=%file,%network,%process", "-o", log])
        form1 = self.form1
        self.key("space")  # H
        form2 = self.form2()
        for keys in (["Right", "space"], ["Right", "Right", "space"]):
            # The detail window takes the activation as it is shown: asked for Form1 before that, a slowed
            # program (strace, a loaded machine) gave it to Form2 afterwards and Form1 never came back.
            wait_for(lambda: d.active_window() == form2, what="Form2 active once shown")
            self.activate(form1)
            self.key(*keys)
        d.close(form1)
        self.assertEqual(self.exit_status(30), 0)
        trace = open(log).read()

        opened = re.findall(r'open(?:at)?\((?:AT_FDCWD, )?"([^"]*)", ([A-Z_|]+)[^)]*\) = (\d+)', trace)
        self.assertTrue(opened)
        for path, flags, _ in opened:
            self.assertFalse(re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", flags), f"opened for writing: {path}")
            self.assertTrue(path.startswith(allowed_prefixes(d.env)), f"opened outside the allow-list: {path}")
        self.assertFalse(re.search(r"\blisten\(", trace), "a listening socket")
        execs = re.findall(r"\bexecve\(", trace)
        self.assertEqual(len(execs), 1, "a child program was started")
        for flags in re.findall(r"\bclone3?\(.*?flags=([A-Z_|]+)", trace):
            self.assertIn("CLONE_THREAD", flags, "a child process was made")
        self.assertFalse(re.search(r"\b(v?fork)\(", trace), "a child process was made")


if __name__ == "__main__":
    unittest.main(verbosity=2)
