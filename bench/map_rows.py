"""The address map's rows of the benchmark table: the map's model and paint
at the planner's map size (640 x 240) for 10.0.0.0/8 into /30 with 10,000
random taken blocks and a VLSM plan of the same block around them, for
2001:db8::/32 into /64, and for small plans drawn block by block.

map_probe runs on the offscreen platform: what is timed is the map's own
work, from being given the listing to the end of its paint."""

import os
import subprocess

ROUNDS = 200
# The plan map_probe names, how the table says it, and the goal in ms.
GOALS = [("split_10_8_into_30_with_10000_taken", "10.0.0.0/8 into /30, 10,000 taken", 16),
         ("vlsm_10_8_300_requests_10000_taken", "VLSM of 10.0.0.0/8, 300 subnets, 10,000 taken", 16),
         ("split_2001_db8_32_into_64", "2001:db8::/32 into /64", 5),
         ("vlsm_small_named", "VLSM of 10.0.0.0/24, 5 named subnets, 2 taken", 5),
         ("split_192_168_0_0_22_into_26_with_taken", "192.168.0.0/22 into /26 with statuses", 5)]


def measure(row, run, build):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([os.path.join(build, "bench", "map_probe"), str(ROUNDS)], capture_output=True, text=True,
                         check=True, env=env).stdout.splitlines()
    figures = {}
    for line in out:
        fields = dict(kv.split("=", 1) for kv in line.split())
        figures[fields["name"]] = (int(fields["median_ns"]) / 1e6, int(fields["p95_ns"]) / 1e6)
    for name, label, goal in GOALS:
        median, p95 = figures[name]
        row(f"address map: model and paint, {label}, median", median, None, "ms", goal)
        row(f"address map: model and paint, {label}, 95th pct", p95, None, "ms", goal)
