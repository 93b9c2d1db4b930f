#!/usr/bin/python3
"""Makes docs/screenshot.png from the built program: a private Xvfb with openbox, the table window, and
the detail window for hydrogen moved beside it (it opens over the table).

Usage: scripts/screenshot.py [PROGRAM]   (default: build/app/tabela-periodica)
"""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))
from harness.desktop import Desktop  # noqa: E402
from harness.xserver import wait_for  # noqa: E402

MARGIN = 12  # desktop shown around the windows
GAP = 16  # between the two windows


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "app", "tabela-periodica")
    output = os.path.join(ROOT, "docs", "screenshot.png")
    with Desktop(screen="1600x900x24") as desktop:
        subprocess.run(["xsetroot", "-solid", "#5e5c64"], env=desktop.env, check=True, timeout=10)
        process = desktop.launch(program)
        form1 = wait_for(lambda: desktop.window_of(process.pid, "Form1"), what="Form1's window")
        wait_for(lambda: desktop.active_window() == form1, what="Form1 active")
        # Hydrogen's button has the focus at start; Space clicks it.
        desktop.xdotool("key", "--window", str(form1), "space")
        form2 = wait_for(lambda: desktop.window_of(process.pid, "Form2"), what="Form2's window")
        wait_for(lambda: desktop.is_viewable(form2), what="Form2 mapped")

        x1, y1, w1, h1 = desktop.outer_geometry(form1)
        subprocess.run(["wmctrl", "-i", "-r", hex(form2), "-e", f"0,{x1 + w1 + GAP},{y1},-1,-1"],
                       env=desktop.env, check=True, timeout=10)
        wait_for(lambda: desktop.outer_geometry(form2)[0] == x1 + w1 + GAP, what="Form2 beside Form1")
        x2, y2, w2, h2 = desktop.outer_geometry(form2)
        time.sleep(0.5)  # nothing tells when the move is repainted; a picture may wait a moment

        left, top = min(x1, x2) - MARGIN, min(y1, y2) - MARGIN
        right, bottom = max(x1 + w1, x2 + w2) + MARGIN, max(y1 + h1, y2 + h2) + MARGIN
        subprocess.run(["scrot", "--overwrite", "--autoselect", f"{left},{top},{right - left},{bottom - top}",
                        output], env=desktop.env, check=True, timeout=30)
        process.terminate()
        process.wait(10)
    print(f"wrote {output}")


if __name__ == "__main__":
    main()
