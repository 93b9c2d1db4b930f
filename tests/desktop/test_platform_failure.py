"""A platform Qt has no plugin for gets one line that names the plugins there are; a Wayland session where Qt
lacks its Wayland plugin gets one line naming the package."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness.launcher import PROGRAM
from harness.xserver import without_display


class PlatformFailure(unittest.TestCase):
    def run_program(self, **extra):
        env = without_display(os.environ)
        return subprocess.run([PROGRAM], env={**env, **extra}, capture_output=True, text=True, timeout=30)

    def setUp(self):
        if not PROGRAM:
            self.skipTest("PROGRAM names no executable")

    def test_unknown_platform_says_so_in_one_line_with_the_plugins_there_are(self):
        result = self.run_program(QT_QPA_PLATFORM="bogus", DISPLAY=":65000")
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        said, listed = lines[0].split("; os disponíveis são: ")
        self.assertEqual(said, 'tabela-periodica: o Qt não tem o plugin de plataforma "bogus" (QT_QPA_PLATFORM)')
        # What the user can pick instead: the plugins of Qt's that the program is started with.
        for plugin in ("xcb", "offscreen", "minimal"):
            self.assertIn(plugin, listed.split(", "))

    def test_wayland_session_without_the_plugin_names_the_package(self):
        # The program beside a qt.conf whose plugin directory holds no platform plugin at all.
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "plugins", "platforms"))
            program = shutil.copy(PROGRAM, os.path.join(root, "tabela-periodica"))
            with open(os.path.join(root, "qt.conf"), "w") as conf:
                conf.write(f"[Paths]\nPlugins={os.path.join(root, 'plugins')}\n")
            for extra in ({"WAYLAND_DISPLAY": "wayland-none"}, {"QT_QPA_PLATFORM": "wayland"}):
                with self.subTest(env=extra):
                    env = without_display(os.environ)
                    result = subprocess.run([program], env={**env, **extra}, capture_output=True, text=True,
                                            timeout=30)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr.splitlines(),
                                     ["tabela-periodica: não foi possível abrir a tela: falta o plugin de plataforma "
                                      "wayland do Qt (pacote qt6-wayland)"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
