"""The rows of the benchmark table for plans as trees: a tree of 10,001 plans
and about a million subnets (0.0.0.0/0 into /16, 10,000 of its subnets
holding an equal split, a VLSM plan or one by hand of about 93 subnets)
opened from its file, typed in, walked in the outline, drawn in the map and
undone, with keystrokes timed while a recovery write of the whole tree runs
against keystrokes while none does (in wall time, and in the window thread's
CPU time, which the write would raise if it made the window work more);
and a tree holding 2001:db8::/32 into /64 opened at that plan and scrolled
to its last row, against the planner opened on the same plan alone.

tree_probe runs on the offscreen platform, so what is timed is the window's
own work; its folders for recovery files and settings are temporary."""

import os
import random
import statistics
import subprocess
import tempfile

OPENS = 5
ROUNDS = 200  # keys a field, selections; a tenth as many undos of each step
LAZY_RUNS = 11


def _percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def _fields(line):
    return dict(kv.split("=", 1) for kv in line.split())


def measure(row, run, build):
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_DATA_HOME=os.path.join(folder, "data"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"))

        def probe(*args):
            return subprocess.run([os.path.join(build, "bench", "tree_probe"), *args], capture_output=True,
                                  text=True, check=True, env=env).stdout.splitlines()

        large, lazy = os.path.join(folder, "large.mcplan"), os.path.join(folder, "lazy.mcplan")
        made = _fields(probe("write", large)[0])
        probe("write-v6", lazy)

        opened = [_fields(probe("open", large)[0]) for _ in range(OPENS)]
        if any(o["nodes"] != made["nodes"] for o in opened):
            raise SystemExit("tree_probe opened another tree than it wrote")
        row(f"plan trees: open a file of {int(made['nodes']):,} plans, {int(made['subnets']):,} subnets, to the "
            "window shown", statistics.median(int(o["open_ns"]) for o in opened) / 1e6, None, "ms", 1000)

        samples = {}
        for line in probe("use", large, str(ROUNDS)):
            what, ns = line.split()
            samples.setdefault(what, []).append(int(ns) / 1e6)
        p95 = {what: _percentile(times, 0.95) for what, times in samples.items()}
        for what, label in (("key_root_size", "the top plan's size (/16 to /1 and back)"),
                            ("key_root_block", "the top plan's block"),
                            ("key_child_size", "an inner plan's size (93 to 9 and back)")):
            row(f"plan trees: keystroke in {label} to repainted results (95th pct)", p95[what], None, "ms", 16)
        row("plan trees: a plan chosen in the outline, shown (95th pct)", p95["select"], None, "ms", 50)
        row("plan trees: the map's paint, top plan (95th pct)", p95["map_root"], None, "ms", 16)
        row("plan trees: the map's paint, inner plans (95th pct)", p95["map_child"], None, "ms", 16)
        row("plan trees: the top plan's map zoomed to 64 or 4 subnets, painted (95th pct)", p95["map_zoomed"], None, "ms", 16)
        for what, label in (("undo_key_child", "a key typed in an inner plan"),
                            ("undo_split_child", "a split in an inner plan"),
                            ("undo_key_root", "a key typed in the top plan"),
                            ("undo_split_root", "a split in the top plan (65,536 subnets by hand)"),
                            ("undo_plan_inside", "a plan made inside a subnet")):
            row(f"plan trees: undo of {label} (slowest of {len(samples[what])})", max(samples[what]), None, "ms",
                100)
        if statistics.median(samples["recovery_left"]) <= 0:
            raise SystemExit("tree_probe's recovery writes ended before the keys timed during them")
        row("plan trees: start of a recovery write on the window's thread (slowest)", max(samples["recovery_start"]),
            None, "ms", 16)
        # Wall time is what the user waits, the writer's core included; the window
        # thread's CPU time shows whether the write makes the window work more.
        for which, pick in (("median", statistics.median), ("95th pct", lambda v: _percentile(v, 0.95))):
            row(f"plan trees: keystroke in an inner plan while a recovery write runs ({which}) vs none running",
                pick(samples["key_writing"]), pick(samples["key_not_writing"]), "ms", 1.5)
            row(f"plan trees: the same keystroke's CPU time on the window's thread ({which}), write vs none",
                pick(samples["cpu_writing"]), pick(samples["cpu_not_writing"]), "ms", 1.2)
        row("plan trees: keystroke in an inner plan while a recovery write runs (95th pct)",
            p95["key_writing"], None, "ms", 16)

        tree_open, plain_open = [], []
        for _ in range(LAZY_RUNS):  # paired, in random order
            pair = [("tree", tree_open), ("plain", plain_open)]
            random.shuffle(pair)
            for name, into in pair:
                if name == "tree":
                    fields = _fields(probe("open-v6", lazy)[0])
                    if fields["last_row"] != "2001:db8:ffff:ffff::/64":
                        raise SystemExit(f"tree_probe open-v6 did not scroll to the last row: {fields['last_row']}")
                else:
                    out = subprocess.run([os.path.join(build, "bench", "planner_probe"), "2001:db8::/32", "/64", "0"],
                                         capture_output=True, text=True, check=True, env=env).stdout
                    fields = _fields(out.splitlines()[0])
                into.append(int(fields["open_ns"]) / 1e6)
        row("plan trees: open a tree at its plan of 2001:db8::/32 into /64 and scroll to the last row, vs the planner "
            "on that plan alone", statistics.median(tree_open), statistics.median(plain_open), "ms", 1.2)
        row("plan trees: open a tree at its plan of 2001:db8::/32 into /64 and scroll to the last row",
            statistics.median(tree_open), None, "ms", 50)
