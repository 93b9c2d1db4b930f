#!/usr/bin/python3
"""The program against its floor (the same widgets with no logic, bench/floor.cpp), in one run: instructions
to the first paint and after it (callgrind), first paint by the clock, private memory, the first and later
clicks, and the program's own part of a click; then the in-process benchmark. Prints a Markdown report that
starts with the figures and their goals. Usage: bench.py BUILD_DIR [ROUNDS]"""
import glob
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from harness.desktop import Desktop  # noqa: E402
from harness.xserver import wait_for  # noqa: E402

build = os.path.abspath(sys.argv[1])
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
paintwatch = os.path.join(build, "bench", "paintwatch")
# Commands; the floor and the bare window are given the place and inside size of the program's window.
programs = {
    "program": [os.path.join(build, "app", "tabela-periodica")],
    "floor": [os.path.join(build, "bench", "bench-floor")],
    "bare": [os.path.join(build, "bench", "bench-bare")],
}
# The window whose first paint counts.
titles = {"program": "Form1", "floor": "Form1", "bare": "Form1"}
CLICK_TARGET_MS = 2.0
# Quoted to us for another program's click, not measured here: its first click and its later clicks, ms,
# and the goals as fractions of them.
QUOTED_FIRST_MS, QUOTED_LATER_MS = 9.1, 8.9
FIRST_GOAL, LATER_GOAL = 0.7, 0.15
IDLE_GOAL = 5e6  # instructions after the first paint beyond the floor's
CLICK_QUIET_MS = 250  # a click ends with the last paint before this long without one


def user_env(desktop):
    """What a user's session gives the programs: the test desktop's switch that forces Qt's accessibility
    on is not part of it (the accessibility bus still runs and answers whoever asks)."""
    env = dict(desktop.env)
    env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
    return env


def parse_memory(lines):
    """The last "memory RSS PSS USS" line of paintwatch, in MiB."""
    fields = [line.split() for line in lines if line.startswith("memory")][-1]
    return {"rss": int(fields[1]) / 1024, "pss": int(fields[2]) / 1024, "uss": int(fields[3]) / 1024}


def start_once(env, name):
    out = subprocess.run([paintwatch, "start", "500", titles[name], *programs[name]], env=env, capture_output=True,
                         text=True, timeout=60, check=True).stdout.splitlines()
    first, last, drawn = (float(v) for v in out[0].split())
    return {"first": first, "last": last, "drawn": drawn, **parse_memory(out)}


# -- instructions ----------------------------------------------------------------------------------------
def callgrind_startup(desktop, env, name, out_prefix, idle_s=2.0):
    """Instructions from exec to the first flush of a window to the X server (the first paint), the profile
    file of that part, and the instructions after it: the idle work until the process has used no CPU for
    half a second, then idle_s more, then a close through the window manager, to the exit."""
    process = subprocess.Popen(
        ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_prefix}.%p",
         "--dump-before=QBackingStore::flush*", *programs[name]],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    desktop.processes.append(process)
    try:
        dump = f"{out_prefix}.{process.pid}.1"
        wait_for(lambda: totals(dump) is not None, timeout=180, interval=0.2, what="the first paint under callgrind")
        form1 = wait_for(lambda: desktop.window_of(process.pid, titles[name]), timeout=60, what="Form1 under callgrind")
        wait_idle(process.pid)
        time.sleep(idle_s)
        desktop.close(form1)
        process.wait(120)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(10)
    after = 0
    for path in glob.glob(f"{out_prefix}.{process.pid}*"):
        if path != dump:
            after += totals(path) or 0
    return totals(dump), dump, after


def totals(dump):
    """The total of a complete callgrind dump, None while it is being written."""
    if not os.path.exists(dump):
        return None
    with open(dump, errors="replace") as f:
        for line in f:
            if line.startswith("totals:"):
                return int(line.split()[1])
    return None


def inclusive_costs(dump):
    out = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", dump], capture_output=True,
                         text=True, check=True).stdout
    costs = {}
    for line in out.splitlines():
        m = re.match(r"\s*([\d,]+) \([^)]*\)\s+(?:\?\?\?:)?(\S.*?)(?: \[[^\]]*\])?\s*$", line)
        if m and not m.group(2).startswith("0x") and "'" not in m.group(2):
            name = re.sub(r"\(.*", "", m.group(2))
            costs[name] = max(costs.get(name, 0), int(m.group(1).replace(",", "")))
    return costs


def profile_table(program_dump, floor_dump, rows=14):
    """The largest differences of inclusive cost between program and floor, in millions of instructions.
    Both read the font database once (about 35 M), the program while it builds Form1 (its font asks which
    families there are) and the floor while it shows its window; the functions above that read are left out,
    since they differ only by where it falls."""
    a, b = inclusive_costs(program_dump), inclusive_costs(floor_dump)
    database = "QFontDatabasePrivate::ensureFontDatabase"
    fonts = min(a.get(database, 0), b.get(database, 0))
    skip = ("PROGRAM TOTALS", "main", "(below main)", "__libc_start_main", "__libc_start_call_main")
    # Our own functions and the floor's own wrappers have no counterpart: Qt's functions show the difference.
    # QProxyStyle's functions are the forms' style passing calls on to the style underneath.
    ours = re.compile(r"^(TForm|Form|CaptionLabel|ClientCanvas|WindowSystem|X11WindowSystem|FormWindowPolicy|RestorePolicy|StartupMessages|TerminationSignals|"
                      r"\(anonymous|readIcon|withAccessKeys|exposeForms|formFont|programFileTitle|useFormStyle|QProxyStyle)")
    names = [n for n in a if n not in skip and not n.startswith("./") and not ours.match(n)
             and max(a[n], b.get(n, 0)) < 0.98 * fonts]
    names.sort(key=lambda n: -abs(a.get(n, 0) - b.get(n, 0)))
    table = ["| function (inclusive) | program (M) | floor (M) | difference (M) |", "|---|---|---|---|"]
    for name in ["PROGRAM TOTALS", database, *names[:rows]]:
        table.append(f"| `{name}` | {a.get(name, 0) / 1e6:.2f} | {b.get(name, 0) / 1e6:.2f} | "
                     f"{(a.get(name, 0) - b.get(name, 0)) / 1e6:+.2f} |")
    return table


# -- clicks --------------------------------------------------------------------------------------------------
def program_window(desktop, env):
    """The outer position and the inside size of the program's main window on this desktop."""
    process = launch(desktop, env, programs["program"])
    try:
        form1 = desktop.window_of(process.pid, "Form1")
        wait_for(lambda: desktop.is_viewable(form1), what="Form1 mapped")
        return desktop.outer_geometry(form1)[:2] + desktop.client_geometry(form1)[2:]
    finally:
        end(process)


def button_centres(desktop, command):
    """The 109 buttons' screen centres and the window's inside origin, read once over the accessibility bus."""
    import pyatspi
    process = desktop.launch(*command)
    try:
        from harness.accessible import Accessible
        buttons = Accessible(process.pid).buttons()
        centres = []
        for b in buttons:
            e = b.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            centres.append((e.x + e.width // 2, e.y + e.height // 2))
        form1 = wait_for(lambda: desktop.window_of(process.pid, "Form1"), what="Form1")
        return centres, desktop.client_geometry(form1)[:2]
    finally:
        process.terminate()
        process.wait(10)


def paint_latencies(desktop, pid, points, timeout_ms, title="Form2"):
    """Per click, ms to the first paint of the window, to the first the program drew itself (after the
    X server's fill of a window with a background, as it is mapped) and to the last paint of any of the
    process's windows before CLICK_QUIET_MS of quiet."""
    flat = [str(v) for p in points for v in p]
    out = subprocess.run([paintwatch, "clicks", str(pid), title, str(CLICK_QUIET_MS), str(timeout_ms), *flat], env=desktop.env,
                         capture_output=True, text=True, timeout=600, check=True).stdout.splitlines()
    return [tuple(float(v) for v in line.split()) for line in out if line and not line.startswith("memory")], \
        parse_memory(out)


def move_form2_away(desktop, pid):
    form2 = wait_for(lambda: desktop.window_of(pid, "Form2"), what="Form2")
    if desktop.window_manager:
        desktop.run_text(["wmctrl", "-i", "-r", hex(form2), "-e", "0,760,100,-1,-1"])
        wait_for(lambda: desktop.outer_geometry(form2)[0] == 760, what="Form2 moved")
    else:
        desktop.xdotool("windowmove", str(form2), "760", "100")
        wait_for(lambda: desktop.client_geometry(form2)[0] == 760, what="Form2 moved")


def launch(desktop, env, command, title="Form1"):
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    desktop.processes.append(process)
    wait_for(lambda: desktop.window_of(process.pid, title), what=title)
    return process


def end(process):
    process.terminate()
    process.wait(10)


def click_through(desktop, pid, first, later, timeout_ms=5000):
    """Clicks first, moves the detail window off the table window (it opens over it), then clicks later.
    Per click, ms to the detail window's first paint, its first drawn and the click's last paint."""
    first_latency, _ = paint_latencies(desktop, pid, [first], timeout_ms)
    move_form2_away(desktop, pid)
    later_latencies, _ = paint_latencies(desktop, pid, later, timeout_ms)
    return first_latency + later_latencies


def memory_of(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        kib = {fields[0]: int(fields[1]) for fields in (line.split() for line in f) if fields[0].endswith(":")}
    return {"rss": kib["Rss:"] / 1024, "pss": kib["Pss:"] / 1024,
            "uss": (kib["Private_Clean:"] + kib["Private_Dirty:"]) / 1024, "dirty": kib["Private_Dirty:"] / 1024}


def memory_side_by_side(desktop, env, centres, runs):
    """USS counts a library page only while no other process maps it, so program and floor are measured
    at the same moment, running side by side: at idle, and again after 109 clicks on each."""
    idle, clicked = {"program": [], "floor": []}, {"program": [], "floor": []}
    for i in range(runs):
        order = ["program", "floor"] if i % 2 == 0 else ["floor", "program"]
        processes = {}
        try:
            for name in order:
                processes[name] = launch(desktop, env, programs[name])
                time.sleep(0.5)  # past its last paint: idle
            for name in order:
                idle[name].append(memory_of(processes[name].pid))
            for name in reversed(order):  # the one on top first; then the other is raised
                form1 = desktop.window_of(processes[name].pid, "Form1")
                desktop.run_text(["wmctrl", "-i", "-a", hex(form1)])
                wait_for(lambda: desktop.active_window() == form1, what=f"{name} raised")
                # Elements 61 to 109 mostly show the same lines, so most of these clicks paint nothing.
                click_through(desktop, processes[name].pid, centres[name][0], centres[name], 150)
            for name in order:
                clicked[name].append(memory_of(processes[name].pid))
        finally:
            for process in processes.values():
                end(process)
    median = lambda samples: {k: statistics.median(m[k] for m in samples) for k in samples[0]}  # noqa: E731
    return {n: median(v) for n, v in idle.items()}, {n: median(v) for n, v in clicked.items()}


def shifted(points, origin, to):
    return [(x - origin[0] + to[0], y - origin[1] + to[1]) for x, y in points]


def no_manager_clicks(command, centres, origin, runs):
    """Later clicks on a desktop without a window manager: only the program and the X server between the
    click and the detail window's paint."""
    latencies = []
    with Desktop(window_manager=False) as desktop:
        env = user_env(desktop)
        for _ in range(runs):
            process = launch(desktop, env, command)
            try:
                here = shifted(centres, origin, desktop.client_geometry(desktop.window_of(process.pid, "Form1"))[:2])
                latencies.extend(last for _, _, last in
                                 click_through(desktop, process.pid, here[0], [here[60], here[0]] * 10)[1:])
            finally:
                end(process)
    return latencies


def fresh_clicks(desktop, env, name, centres, origin):
    """The program or the floor freshly started: the first click on hydrogen, then ten later clicks, element
    61 and hydrogen in turn (each changes every line). Per click, ms to the detail window's first paint, its
    first drawn and the click's last paint."""
    process = launch(desktop, env, programs[name])
    try:
        here = shifted(centres, origin, desktop.client_geometry(desktop.window_of(process.pid, "Form1"))[:2])
        return click_through(desktop, process.pid, here[0], [here[60], here[0]] * 5)
    finally:
        end(process)


def missed(run):
    """A click that no paint followed within its bound (-1)."""
    return any(v < 0 for clicks in run.values() for click in clicks for v in click)


def clicks_against_floor(places, rounds):
    """Each round: the program and the floor freshly started, each on a display of its own with openbox, the
    order alternating. A round with a click that no paint followed is run again, at most three times in
    all; the rounds run again are returned with the results."""
    with Desktop() as ours, Desktop() as floors:
        displays = {"program": ours, "floor": floors}
        results, again = [], []
        while len(results) < rounds:
            order = ("program", "floor") if len(results) % 2 == 0 else ("floor", "program")
            runs = {name: fresh_clicks(displays[name], user_env(displays[name]), name, *places[name]) for name in order}
            if missed(runs) and len(again) < 3:
                again.append(runs)
            else:
                results.append(runs)
    return results, again


def click_report(results):
    """The first and later clicks (to the click's last paint), each round's program against its floor, and
    the medians over the rounds against the figures quoted for the other program."""
    for i, r in enumerate(results):
        if missed(r):
            raise AssertionError(f"round {i + 1}: a click not followed by a paint within 5 s (-1): {r}")
    first = {n: [r[n][0][2] for r in results] for n in ("program", "floor")}
    later = {n: [statistics.median(c[2] for c in r[n][1:]) for r in results] for n in ("program", "floor")}
    figures = {
        "first": statistics.median(first["program"]),
        "later": statistics.median(later["program"]),
        "first/floor": statistics.median(p / f for p, f in zip(first["program"], first["floor"])),
        "later/floor": statistics.median(p / f for p, f in zip(later["program"], later["floor"])),
        "floor first": statistics.median(first["floor"]),
        "floor later": statistics.median(later["floor"]),
    }
    every = lambda name, key, part: [c[key] for r in results for c in part(r[name])]  # noqa: E731
    rows = []
    for name in ("program", "floor"):
        for label, part in (("first click", lambda cs: cs[:1]), ("later clicks", lambda cs: cs[1:])):
            for key, what in ((0, "first paint"), (1, "first drawn"), (2, "last paint")):
                rows.append((f"{name}, {label}: {what}", every(name, key, part)))
    table = ["| | median | min | max | count |", "|---|---|---|---|---|"]
    for label, values in rows:
        med, low, high = stats(values)
        table.append(f"| {label} | {med:.2f} | {low:.2f} | {high:.2f} | {len(values)} |")
    return figures, table


# -- the first click taken apart ---------------------------------------------------------------------------
def wait_idle(pid, timeout=120):
    """Until the process has used no CPU for half a second."""
    def cpu():
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime

    last = [cpu()]

    def settled():
        time.sleep(0.5)
        now = cpu()
        still, last[0] = now == last[0], now
        return still

    wait_for(settled, timeout=timeout, interval=0, what="the program idle")


def click_instructions(desktop, env, name, centres, origin, out_prefix):
    """The program (or the floor) under callgrind, instrumented only from just before a click until it is idle after it:
    the first click on hydrogen, then (the detail window moved off the table) a later one, on element 61, and
    one back on hydrogen, whose lines the labels have shown before. Returns each click's instructions and
    profile file."""
    process = subprocess.Popen(["valgrind", "--tool=callgrind", "--instr-atstart=no",
                                f"--callgrind-out-file={out_prefix}.%p", *programs[name]],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    desktop.processes.append(process)

    def control(*args):
        subprocess.run(["callgrind_control", *args, str(process.pid)], capture_output=True, check=True, timeout=60)

    try:
        form1 = wait_for(lambda: desktop.window_of(process.pid, "Form1"), timeout=180, what="Form1 under callgrind")
        here = shifted(centres, origin, desktop.client_geometry(form1)[:2])
        wait_idle(process.pid)
        results = []
        for i, point in enumerate((here[0], here[60], here[0])):
            if i == 1:
                move_form2_away(desktop, process.pid)
                wait_idle(process.pid)
            control("-z")
            control("-i", "on")
            paint_latencies(desktop, process.pid, [point], 120000)
            wait_idle(process.pid)
            control("-d")
            control("-i", "off")
            dump = f"{out_prefix}.{process.pid}.{i + 1}"
            with open(dump, errors="replace") as f:
                results.append((next(int(line.split()[1]) for line in f if line.startswith("totals:")), dump))
        return results
    finally:
        end(process)


# What the click costs, by the functions that stand for its parts (inclusive instructions).
CLICK_PARTS = [
    ("the click handler: Show, the fifteen lines set", "TForm1::ButtonClick"),
    ("  the lines measured and laid out", "CaptionLabel::setCaption"),
    ("  the detail window shown (its map requested)", "Form::Show"),
    ("the button's press (its repaint)", "QAbstractButton::mousePressEvent"),
    ("the window activations", "QApplication::setActiveWindow"),
    ("painting and flushing the detail window", "QWidgetRepaintManager::paintAndFlush"),
    ("  the lines' text drawn", "QPainter::drawStaticText"),
    ("  glyphs rendered", "QFontEngineFT::loadGlyph"),
]


def click_profile_table(dumps):
    costs = [inclusive_costs(dump) for dump in dumps]
    table = ["| part (inclusive instructions, M) | first click (1) | a later click (61) | back to 1 |", "|---|---|---|---|"]
    for label, function in [("the whole click", "PROGRAM TOTALS"), *CLICK_PARTS]:
        table.append(f"| {label} (`{function}`) | " + " | ".join(f"{c.get(function, 0) / 1e6:.2f}" for c in costs) + " |")
    return table


# The steps of a click as the stopwatch and paintwatch see them: (label, from, to), each a stopwatch mark
# or an X event about the detail window ("X window mapped"); the click itself is "click".
FIRST_CLICK_STEPS = [
    ("the click reaches the button's release (X server, window manager's click grab, the press)", "click", "release"),
    ("the program until its map request (the native window made if it is not yet, hints)", "release", "shown"),
    ("the window manager frames and maps the window", "shown", "X window mapped"),
    ("the exposure reaches the program", "X window mapped", "expose"),
    ("the backing store made ready for the paint", "expose", "painting"),
    ("the paint and its flush, to the first damage it drew (after the fill of its background)", "painting",
     "X window drawn"),
    ("meanwhile: the click handler after the map request (the fifteen lines laid out)", "shown", "handled"),
]
LATER_CLICK_STEPS = [
    ("the click reaches the button's release (window manager's focus click, activation, the press)", "click",
     "release"),
    ("the click handler (raise, activation request, the lines set)", "release", "handled"),
    ("to the paint event", "handled", "painting"),
    ("the paint and its flush, to the first damage", "painting", "X window painted"),
]


def traced_click(desktop, pid, point, marks_from):
    """One click traced by paintwatch; the times of the program's stopwatch marks and of the X events about
    the detail window, in ms from the click."""
    out = subprocess.run([paintwatch, "trace", str(pid), "Form2", "150", "5000", *map(str, point)], env=desktop.env,
                         capture_output=True, text=True, timeout=60, check=True).stdout.splitlines()
    clicked = float(re.search(r"at ([\d.]+) ms", out[0]).group(1))
    times = {"click": 0.0}
    for line in out[1:]:
        ms, who, what = line.split()[:3]
        if f"{who} {what}" == "window painted" and "X window exposed" in times:
            times.setdefault("X window drawn", float(ms))
        times.setdefault(f"X {who} {what}", float(ms))
    for at, step in marks_from():
        if at >= clicked:
            times.setdefault(step, at - clicked)
    return times


def click_split(desktop, env, centres, origin, runs):
    """The first and a later click taken apart, the program started afresh each run with the stopwatch
    loaded. Returns, per step, the median ms of each."""
    first, later = [], []
    for _ in range(runs):
        with tempfile.TemporaryFile("w+") as log:
            process = subprocess.Popen(programs["program"], stdout=subprocess.DEVNULL, stderr=log,
                                       env={**env, "LD_PRELOAD": os.path.join(build, "bench", "libclickstopwatch.so")},
                                       start_new_session=True)
            desktop.processes.append(process)

            def marks():
                log.seek(0)
                return [(float(at), step) for _, at, step in (line.split() for line in log if line.startswith("stopwatch"))]

            try:
                form1 = wait_for(lambda: desktop.window_of(process.pid, "Form1"), what="Form1")
                here = shifted(centres, origin, desktop.client_geometry(form1)[:2])
                first.append(traced_click(desktop, process.pid, here[0], marks))
                move_form2_away(desktop, process.pid)
                later.append(traced_click(desktop, process.pid, here[60], marks))
            finally:
                end(process)

    def table(steps, samples):
        rows = ["| step | median ms |", "|---|---|"]
        for label, start, stop in steps:
            spans = [t[stop] - t[start] for t in samples if start in t and stop in t]
            rows.append(f"| {label} | {statistics.median(spans):.2f} |" if spans else f"| {label} | - |")
        whole = [t["X window painted"] for t in samples if "X window painted" in t]
        rows.append(f"| the whole click, to the first damage | {statistics.median(whole):.2f} |")
        return rows

    return table(FIRST_CLICK_STEPS, first), table(LATER_CLICK_STEPS, later)


# -- report ------------------------------------------------------------------------------------------------
def stats(values):
    return statistics.median(values), min(values), max(values)


def pair_ratios(results, a, b, key="first"):
    return [p[key] / r[key] for p, r in zip(results[a], results[b])]


def instructions_against_floor(work, runs=3):
    """Each program on a display of its own with openbox, alternating: instructions to the first paint and
    after it. Returns the runs' figures and the last run's profile files."""
    figures = {"program": [], "floor": []}
    dumps = {}
    with Desktop() as ours, Desktop() as floors:
        displays = {"program": ours, "floor": floors}
        for i in range(runs):
            for name in ("program", "floor") if i % 2 == 0 else ("floor", "program"):
                first, dumps[name], after = callgrind_startup(displays[name], user_env(displays[name]), name,
                                                              os.path.join(work, f"{name}{i}"))
                figures[name].append((first, after))
    return figures, dumps


def main():
    summary, report = [], []
    work = tempfile.mkdtemp(prefix="bench-")
    try:
        with Desktop() as desktop:
            os.environ.update(desktop.env)  # pyatspi finds the accessibility bus through it
            env = user_env(desktop)
            window = [str(v) for v in program_window(desktop, env)]
            programs["floor"] += window
            programs["bare"] += window

            # 1 and 2. Instructions from exec to the first paint and after it (callgrind).
            figures, dumps = instructions_against_floor(work)
            ir = {n: statistics.median(f for f, _ in v) for n, v in figures.items()}
            idle = {n: statistics.median(a for _, a in v) for n, v in figures.items()}
            summary.append(f"1. Instructions, exec to first paint (callgrind): program/floor "
                           f"**{ir['program'] / ir['floor']:.3f}** ({ir['program'] / 1e6:.2f} M / "
                           f"{ir['floor'] / 1e6:.2f} M; goal <= 1.0)")
            summary.append(f"2. Instructions after the first paint (idle work, {2:g} s idle, a close): program "
                           f"{idle['program'] / 1e6:.2f} M, floor {idle['floor'] / 1e6:.2f} M: floor "
                           f"**{(idle['program'] - idle['floor']) / 1e6:+.2f} M** (goal <= floor + "
                           f"{IDLE_GOAL / 1e6:g} M)")
            report.append("Instructions (callgrind, each program on its own Xvfb with openbox, median of 3 each, M), "
                          "to the first paint / after it: " + "; ".join(
                              f"{n} {ir[n] / 1e6:.2f} / {idle[n] / 1e6:.2f} (runs "
                              f"{', '.join(f'{f / 1e6:.2f} / {a / 1e6:.2f}' for f, a in figures[n])})" for n in ir))
            report.append("\nWhere program and floor differ before the first paint (the last run of each):\n")
            report.extend(profile_table(dumps["program"], dumps["floor"]))

            # 3. First paint by the clock, the three alternating, the order rotating every round.
            names = list(programs)
            for name in names:  # warm-up: caches, fontconfig, the loader
                for _ in range(3):
                    start_once(env, name)
            results = {name: [] for name in names}
            for i in range(rounds):
                order = names[i % len(names):] + names[:i % len(names)]
                for name in order:
                    results[name].append(start_once(env, name))
            floor_ratio = statistics.median(pair_ratios(results, "program", "floor"))
            summary.append(f"3. First paint, one alternating run: program/floor **{floor_ratio:.3f}** (goal <= 1.0)")
            report.append(f"\nStart-up under Xvfb with openbox, {rounds} rounds after 3 warm-up runs each, "
                          "alternating (ms from exec; memory at the last paint, each alone, MiB):\n")
            report.append("| | first paint median | min | max | first drawn median | last paint median | RSS | PSS | USS |")
            report.append("|---|---|---|---|---|---|---|---|---|")
            for name in names:
                first = stats([r["first"] for r in results[name]])
                med = {k: statistics.median([r[k] for r in results[name]])
                       for k in ("drawn", "last", "rss", "pss", "uss")}
                report.append(f"| {name} | {first[0]:.1f} | {first[1]:.1f} | {first[2]:.1f} | {med['drawn']:.1f} | "
                              f"{med['last']:.1f} | {med['rss']:.1f} | {med['pss']:.1f} | {med['uss']:.1f} |")
            for reference in names[1:]:
                ratios = pair_ratios(results, "program", reference)
                report.append(f"\nprogram/{reference}, first paint, pair by pair: median {statistics.median(ratios):.3f}, "
                              f"min {min(ratios):.3f}, max {max(ratios):.3f}")

            # 4. Memory after 109 clicks.
            centres, origin = button_centres(desktop, programs["program"])
            floor_centres, floor_origin = button_centres(desktop, programs["floor"])
            runs = max(3, rounds // 5)
            idle_memory, clicked = memory_side_by_side(desktop, env, {"program": centres, "floor": floor_centres}, runs)
            summary.append(f"4. Private memory (USS), program/floor: at idle **{idle_memory['program']['uss'] / idle_memory['floor']['uss']:.3f}**, "
                           f"after 109 clicks **{clicked['program']['uss'] / clicked['floor']['uss']:.3f}** (goal <= 1)")
            report.append(f"\nMemory, program and floor side by side (median of {runs}, MiB):\n")
            report.append("| | RSS | PSS | USS | of which Private_Dirty |")
            report.append("|---|---|---|---|---|")
            for when, memory in (("idle", idle_memory), ("after 109 clicks", clicked)):
                for n, m in memory.items():
                    report.append(f"| {n}, {when} | {m['rss']:.1f} | {m['pss']:.1f} | {m['uss']:.1f} | {m['dirty']:.1f} |")

            # The clicks taken apart: instructions (the floor's beside them), then wall clock.
            ours = click_instructions(desktop, env, "program", centres, origin, os.path.join(work, "click"))
            floors = click_instructions(desktop, env, "floor", floor_centres, floor_origin, os.path.join(work, "floorclick"))
            (first_ir, _), (later_ir, _), (back_ir, _) = ours
            (floor_first_ir, _), (floor_later_ir, _), (floor_back_ir, _) = floors
            summary.append(f"5. Instructions of a click (callgrind, to the program idle after it): first (hydrogen) "
                           f"**{first_ir / 1e6:.2f} M**, a later one (element 61) **{later_ir / 1e6:.2f} M**, back to "
                           f"hydrogen **{back_ir / 1e6:.2f} M**; the floor, plain labels set: {floor_first_ir / 1e6:.2f}, "
                           f"{floor_later_ir / 1e6:.2f} and {floor_back_ir / 1e6:.2f} M")
            report.append(f"\nInstructions of a click (callgrind, from just before it until the program is idle "
                          f"after it), program and floor: first {first_ir / 1e6:.2f} and {floor_first_ir / 1e6:.2f} M, "
                          f"element 61 {later_ir / 1e6:.2f} and {floor_later_ir / 1e6:.2f} M, back to hydrogen "
                          f"{back_ir / 1e6:.2f} and {floor_back_ir / 1e6:.2f} M\n")
            report.extend(click_profile_table([dump for _, dump in ours]))
            split_runs = max(5, rounds // 2)
            first_split, later_split = click_split(desktop, env, centres, origin, split_runs)
            report.append(f"\nThe first click step by step (stopwatch in the program, paintwatch's trace of the X "
                          f"server; median of {split_runs} runs, ms):\n")
            report.extend(first_split)
            report.append("\nA later click (element 61 after hydrogen, the detail window off the table):\n")
            report.extend(later_split)

        # 6. Clicks by the clock, against the floor in the same run and against the quoted figures.
        click_results, again = clicks_against_floor(
            {"program": (centres, origin), "floor": (floor_centres, floor_origin)}, rounds)
        clicks, table = click_report(click_results)
        summary.append(
            f"6. Clicks, XTest click to the click's last paint before {CLICK_QUIET_MS} ms of quiet (each program "
            f"on its own display with openbox, {rounds} rounds): first **{clicks['first']:.2f} ms**, later "
            f"**{clicks['later']:.2f} ms**; same run, against the floor: {clicks['first/floor']:.3f} and "
            f"{clicks['later/floor']:.3f} (the floor {clicks['floor first']:.2f} and {clicks['floor later']:.2f} ms); "
            f"against the figures quoted for the other program (QUOTED, not measured here: first {QUOTED_FIRST_MS} ms, "
            f"later {QUOTED_LATER_MS} ms): first **{clicks['first'] / QUOTED_FIRST_MS:.3f}** (goal <= {FIRST_GOAL}), "
            f"later **{clicks['later'] / QUOTED_LATER_MS:.3f}** (goal <= {LATER_GOAL})")
        report.append(f"\nClicks, ms from the XTest click ({rounds} rounds; the first paint of the detail window, its "
                      "first drawn (after the X server's fill of its background), and the last paint of any of the "
                      f"process's windows before {CLICK_QUIET_MS} ms of quiet, which the figures use):\n")
        report.extend(table)
        for run in again:
            report.append(f"\nA round run again, a click in it not followed by a paint within 5 s (-1): {run}")

        # 7. The program's own part of a later click: no window manager.
        own = [v for v in no_manager_clicks(programs["program"], centres, origin, 3) if v >= 0]
        summary.append(f"7. The program's part of a later click (no window manager, median of {len(own)}): "
                       f"**{statistics.median(own):.2f} ms**, {statistics.median(own) / CLICK_TARGET_MS:.2f}x "
                       f"the {CLICK_TARGET_MS:g} ms target")
        report.append(f"- later clicks without a window manager: median {statistics.median(own):.2f} "
                      f"(min {min(own):.2f}, max {max(own):.2f}, {len(own)} clicks)")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    out = subprocess.run([os.path.join(build, "bench", "selection-bench"), "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True,
                         env={**os.environ, "QT_QPA_PLATFORM": "offscreen"}).stdout
    report.append("\nIn process (Google Benchmark, offscreen, median of 5 repetitions):\n")
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            report.append(f"- {b['run_name']}: {b['real_time']:.0f} {b['time_unit']}")

    fonts = subprocess.run(["fc-list"], capture_output=True, text=True, check=True).stdout.count("\n")
    report.append(f"\nMachine: {platform.machine()}, {os.cpu_count()} cores, {platform.platform()}; "
                  f"{fonts} fonts installed (fc-list); load {os.getloadavg()[0]:.1f}; {time.strftime('%Y-%m-%d %H:%M')}")
    print("\n".join(["Figures:\n", *summary, "", *report]))


if __name__ == "__main__":
    main()
