"""The rows of the benchmark table for what leaves the planner at its largest:
Save As CSV of 10.0.0.0/8 into /30 against the companion writing the same
file, Print Preview of that plan (its first page, and the memory it takes and
gives back), and the list of hosts with 200,000 requests (a paste, Ctrl+A and
Delete, and a keystroke in the block field).

output_probe runs on the offscreen platform: what is timed is the window's
own work."""

import os
import statistics
import subprocess
import tempfile
import time

RUNS = 5
HOST_ROWS = 200000
KEYSTROKES = 100


def _probe(build, *args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    return subprocess.run([os.path.join(build, "bench", "output_probe"), *args], capture_output=True, text=True,
                          check=True, env=env).stdout.splitlines()


def _fields(line):
    return {k: int(v) for k, v in (kv.split("=", 1) for kv in line.split())}


def measure(row, run, build):
    companion = os.path.join(build, "app", "maskcraft-report")
    with tempfile.TemporaryDirectory() as folder:
        ours_path, theirs_path = os.path.join(folder, "window.csv"), os.path.join(folder, "companion.csv")
        ours, theirs = [], []
        for _ in range(RUNS):  # paired, one after the other
            ours.append(_fields(_probe(build, "save", "10.0.0.0/8", "/30", "csv", ours_path)[0])["elapsed_ns"] / 1e6)
            start = time.monotonic_ns()
            with open(theirs_path, "wb") as out:
                subprocess.run([companion, "split", "10.0.0.0/8", "/30", "--csv"], stdout=out, check=True)
            theirs.append((time.monotonic_ns() - start) / 1e6)
        with open(ours_path, "rb") as a, open(theirs_path, "rb") as b:
            if a.read() != b.read():
                raise SystemExit("the window's CSV and the companion's differ")
    row("planner: Save As CSV, 10.0.0.0/8 into /30 vs maskcraft-report split --csv into a file (wall)",
        statistics.median(ours), statistics.median(theirs), "ms", 1.5)

    previews = [_fields(_probe(build, "preview", "10.0.0.0/8", "/30")[0]) for _ in range(RUNS)]
    row("planner: Print Preview of 10.0.0.0/8 into /30, first page shown",
        statistics.median(p["first_page_ns"] for p in previews) / 1e6, None, "ms", 1000)
    row("planner: Print Preview of 10.0.0.0/8 into /30, resident memory while open",
        statistics.median(p["rss_open_kib"] - p["rss_before_kib"] for p in previews) / 1024, None, "MiB", 100)
    row("planner: Print Preview of 10.0.0.0/8 into /30, resident memory kept once closed",
        statistics.median(p["rss_closed_kib"] - p["rss_before_kib"] for p in previews) / 1024, None, "MiB", 10)

    hosts = [_probe(build, "hosts", str(HOST_ROWS), str(KEYSTROKES)) for _ in range(3)]
    first = [_fields(h[0]) for h in hosts]
    keys = sorted(int(t) / 1e6 for h in hosts for t in h[1:])
    row(f"planner: paste {HOST_ROWS:,} host requests into the list, to the plan",
        statistics.median(f["paste_ns"] for f in first) / 1e6, None, "ms", 1000)
    row(f"planner: Ctrl+A, Delete in the list of {HOST_ROWS:,} requests, to the plan",
        statistics.median(f["clear_ns"] for f in first) / 1e6, None, "ms", 1000)
    row(f"planner: keystroke in the block field with {HOST_ROWS:,} requests listed (95th pct)",
        keys[int(0.95 * len(keys))], None, "ms", 5)
