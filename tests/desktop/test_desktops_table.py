"""The summary table of docs/window-managers.md against DESKTOPS in harness/desktops.py: one row per desktop, and
what the table can state of it (manager, panel, opt-in, quirks, what follows from them) as the table has it. No
display: nothing is started."""
import os
import re
import unittest

from harness import desktops

DOC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "window-managers.md")
OPT_IN = " (opt-in)"


def summary_rows(text):
    """The summary table's rows as {column title: cell}, in the order written."""
    section = text.split("\n## Summary\n", 1)[1].split("\n## ", 1)[0]
    lines = [line for line in section.splitlines() if line.startswith("|")]
    split = lambda line: [cell.strip() for cell in line.strip().strip("|").split("|")]  # noqa: E731
    titles = split(lines[0])
    return [dict(zip(titles, split(line))) for line in lines[2:]]


def program(cell):
    """The program a cell names in code type at its start, None where it names none."""
    match = re.match(r"`([^`]+)`", cell)
    return match.group(1) if match else None


def stated(session):
    """What the summary states of a desktop, by column, as harness/desktops.py has it."""
    quirks = session.quirks
    panel = session.panel if session.wm else ""  # the suite starts no panel without a window manager
    return {
        "Desktop": session.name + (OPT_IN if session.opt_in else ""),
        "Window manager": session.wm.name if session.wm else None,
        "Panel": panel or None,
        "Quirks": sorted(quirk.label for quirk in quirks),
        "nothing iconifies": session.wm is None,
        "no, for any client": desktops.Quirk.NO_ICONIFY_REQUESTS in quirks,
        "kept mapped": session.minimised_mapped,
        "tiled": session.tiling,
    }


def read(row):
    """The same, as the row has it."""
    return {
        "Desktop": row["Desktop"],
        "Window manager": program(row["Window manager"]),
        "Panel": program(row["Panel"]),
        "Quirks": sorted(re.findall(r"`([^`]+)`", row["Quirks"])),
        "nothing iconifies": row["Iconify on request"] == "nothing iconifies",
        "no, for any client": row["Iconify on request"] == "no, for any client",
        "kept mapped": "kept mapped" in row["Iconify on request"],
        "tiled": row["`Form1` outer"].startswith("tiled") and row["`Form2` outer"].startswith("tiled"),
    }


class SummaryTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(DOC, encoding="utf-8") as doc:
            cls.rows = summary_rows(doc.read())

    def test_one_row_per_desktop(self):
        names = [row["Desktop"].removesuffix(OPT_IN) for row in self.rows]
        self.assertEqual(sorted(names), sorted(desktops.DESKTOPS), "rows against DESKTOPS")
        self.assertEqual(len(names), len(set(names)), "a desktop with two rows")

    def test_each_row_states_its_desktop_as_the_suite_has_it(self):
        rows = {row["Desktop"].removesuffix(OPT_IN): row for row in self.rows}
        for name, session in desktops.DESKTOPS.items():
            if name not in rows:
                continue  # said by the test above
            expected, written = stated(session), read(rows[name])
            for column, value in expected.items():
                with self.subTest(desktop=name, column=column):
                    self.assertEqual(written[column], value)


if __name__ == "__main__":
    unittest.main(verbosity=2)
