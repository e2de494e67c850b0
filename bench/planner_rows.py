"""The planner window's rows of the benchmark table: opening it on 10.0.0.0/8
into /30 and scrolling to the last row, its resident memory against the same
window on a /24, and a keystroke in the block field to repainted results at
plan sizes small and large.

planner_probe runs on the offscreen platform, so what is timed is the
window's own work (planning, laying out, painting), not a display server's."""

import os
import statistics
import subprocess

RUNS = 11
KEYSTROKES = 400
PLANS = [("10.0.0.0/24", "/30", "10.0.0.252/30"),
         ("10.0.0.0/8", "/30", "10.255.255.252/30"),
         ("2001:db8::/32", "/64", None)]  # 4 billion rows: past the int range, no last row to check


def _probe(build, block, prefix, keystrokes=0):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([os.path.join(build, "bench", "planner_probe"), block, prefix, str(keystrokes)],
                         capture_output=True, text=True, check=True, env=env).stdout.splitlines()
    fields = dict(kv.split("=", 1) for kv in out[0].split())
    return int(fields["open_ns"]) / 1e6, int(fields["rss_kib"]) / 1024, fields["last_row"], \
        [int(t) / 1e6 for t in out[1:]]


def _percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def measure(row, run, build):
    opened = {}
    for block, prefix, last in PLANS[:2]:
        runs = [_probe(build, block, prefix) for _ in range(RUNS)]
        if last not in runs[0][2]:
            raise SystemExit(f"planner_probe {block} {prefix} did not scroll to {last}: {runs[0][2]}")
        opened[block] = (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))
    row("planner: open on 10.0.0.0/8 into /30 and scroll to the last row", opened["10.0.0.0/8"][0], None, "ms", 50)
    row("planner: resident memory, 10.0.0.0/8 into /30 minus 10.0.0.0/24 into /30",
        opened["10.0.0.0/8"][1] - opened["10.0.0.0/24"][1], None, "MiB", 2)
    for block, prefix, _ in PLANS:
        times = _probe(build, block, prefix, KEYSTROKES)[3]
        row(f"planner: keystroke in the block field to repainted results, {block} into {prefix} (95th pct)",
            _percentile(times, 0.95), None, "ms", 5)
