#!/usr/bin/python3
"""Start-up, memory and click latency of the program against two references, under Xvfb with openbox;
then the in-process benchmark. Prints a Markdown report. Usage: bench.py BUILD_DIR [RUNS]"""
import json
import os
import platform
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from desktop import Desktop, wait_for  # noqa: E402

build = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
paintwatch = os.path.join(build, "bench", "paintwatch")
programs = {
    "program": os.path.join(build, "app", "tabela-periodica"),
    "floor": os.path.join(build, "bench", "bench-floor"),
    "bare": os.path.join(build, "bench", "bench-bare"),
}


def start_once(desktop, program):
    out = subprocess.run([paintwatch, "start", "500", "Form1", program], env=desktop.env, capture_output=True,
                         text=True, timeout=60, check=True).stdout.split()
    return float(out[0]), float(out[1]), int(out[2])


def stats(values):
    return statistics.median(values), min(values), max(values)


def button_centres(desktop, program):
    """The 109 buttons' screen centres, read once over the accessibility bus."""
    import pyatspi
    process = desktop.launch(program, env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    try:
        from accessible import Accessible
        buttons = Accessible(process.pid).buttons()
        centres = []
        for b in buttons:
            e = b.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            centres.append((e.x + e.width // 2, e.y + e.height // 2))
        return centres
    finally:
        process.terminate()
        process.wait(10)


def paint_latencies(desktop, pid, points, timeout_ms):
    flat = [str(v) for p in points for v in p]
    out = subprocess.run([paintwatch, "clicks", str(pid), "Form2", "150", str(timeout_ms), *flat], env=desktop.env,
                         capture_output=True, text=True, timeout=600, check=True).stdout.split("\n")
    latencies = [float(v) for v in out if v and not v.startswith("rss")]
    rss = int([v for v in out if v.startswith("rss")][0].split()[1])
    return latencies, rss


def click_run(desktop, program, first, later, timeout_ms=5000):
    """Clicks first, moves the detail window off the table window (it opens over it), then clicks later."""
    process = desktop.launch(program)
    try:
        wait_for(lambda: desktop.window_of(process.pid, "Form1"), what="Form1")
        first_latency, _ = paint_latencies(desktop, process.pid, [first], timeout_ms)
        form2 = wait_for(lambda: desktop.window_of(process.pid, "Form2"), what="Form2")
        desktop.run_text(["wmctrl", "-i", "-r", hex(form2), "-e", "0,760,100,-1,-1"])
        wait_for(lambda: desktop.outer_geometry(form2)[0] == 760, what="Form2 moved")
        later_latencies, rss = paint_latencies(desktop, process.pid, later, timeout_ms)
        return first_latency + later_latencies, rss
    finally:
        process.terminate()
        process.wait(10)


def main():
    report = []
    with Desktop() as desktop:
        os.environ.update(desktop.env)
        names = list(programs)
        for name in names:  # warm-up: caches, fontconfig, the loader
            for _ in range(3):
                start_once(desktop, programs[name])
        results = {name: [] for name in names}
        for i in range(runs):
            order = names[i % 3:] + names[:i % 3]  # rotate, so a drift of the machine hits all alike
            for name in order:
                results[name].append(start_once(desktop, programs[name]))

        report.append(f"Start-up under Xvfb with openbox, {runs} runs each after 3 warm-up runs, alternating "
                      "(ms from exec):\n")
        report.append("| | first paint median | min | max | last paint median | idle RSS (MiB) |")
        report.append("|---|---|---|---|---|---|")
        for name in names:
            first = stats([r[0] for r in results[name]])
            last = statistics.median([r[1] for r in results[name]])
            rss = statistics.median([r[2] for r in results[name]]) / 1024
            report.append(f"| {name} | {first[0]:.1f} | {first[1]:.1f} | {first[2]:.1f} | {last:.1f} | {rss:.1f} |")
        for reference in ("floor", "bare"):
            ratios = [p[0] / r[0] for p, r in zip(results["program"], results[reference])]
            report.append(f"\nprogram/{reference}, first paint, pair by pair: median {statistics.median(ratios):.3f}, "
                          f"min {min(ratios):.3f}, max {max(ratios):.3f}")

        centres = button_centres(desktop, programs["program"])
        first_clicks, later_clicks = [], []
        for _ in range(max(5, runs // 2)):
            latencies, _ = click_run(desktop, programs["program"], centres[0], [centres[60], centres[0]] * 5)
            first_clicks.append(latencies[0])
            later_clicks.extend(latencies[1:])
        # Elements 61 to 109 mostly show the same lines, so most of these clicks paint nothing.
        _, program_rss = click_run(desktop, programs["program"], centres[0], centres, timeout_ms=300)
        # The floor has no detail window to paint; its RSS after 109 clicks on its own buttons.
        floor = desktop.launch(programs["floor"])
        wait_for(lambda: desktop.window_of(floor.pid, "Form1"), what="floor")
        for x, y in [(193 + 30 * (i % 18) + 15, 156 + 50 + 30 * (i // 18) + 15) for i in range(109)]:
            desktop.xdotool("mousemove", str(x), str(y), "click", "1")
        time.sleep(0.5)
        floor_rss = int(open(f"/proc/{floor.pid}/status").read().split("VmRSS:")[1].split()[0])
        floor.terminate()
        floor.wait(10)
        rss_after = {"program": program_rss / 1024, "floor": floor_rss / 1024}
        report.append("\nClicks (XTest click to the detail window's first paint, ms):\n")
        report.append(f"- first click: median {statistics.median(first_clicks):.2f} "
                      f"(min {min(first_clicks):.2f}, max {max(first_clicks):.2f}, {len(first_clicks)} runs)")
        report.append(f"- later clicks: median {statistics.median(later_clicks):.2f} "
                      f"(min {min(later_clicks):.2f}, max {max(later_clicks):.2f}, {len(later_clicks)} clicks)")
        report.append(f"- RSS after 109 clicks: program {rss_after['program']:.1f} MiB, "
                      f"floor {rss_after['floor']:.1f} MiB")

    out = subprocess.run([os.path.join(build, "bench", "selection-bench"), "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True,
                         env={**os.environ, "QT_QPA_PLATFORM": "offscreen"}).stdout
    report.append("\nIn process (Google Benchmark, offscreen, median of 5 repetitions):\n")
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            report.append(f"- {b['run_name']}: {b['real_time']:.0f} {b['time_unit']}")

    report.append(f"\nMachine: {platform.machine()}, {os.cpu_count()} cores, {platform.platform()}; "
                  f"{time.strftime('%Y-%m-%d')}")
    print("\n".join(report))


if __name__ == "__main__":
    main()
