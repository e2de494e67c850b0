#!/usr/bin/env python3
"""The companion's NetBox import CSV, read back with Python's csv module and
compared with the plan tree: every prefix in order, its status, and
descriptions that carry quotes, commas and other scripts.

usage: netbox_out.py MASKCRAFT_REPORT
"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile

REPORT = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def report(*args):
    return subprocess.run([REPORT, *args], capture_output=True, text=True, encoding="utf-8")


def rows(*args):
    run = report(*args)
    if run.returncode != 0:
        raise SystemExit(f"{' '.join(args)}: status {run.returncode}: {run.stderr}")
    # newline="" as the csv module asks, so a line end inside a field stays one.
    return list(csv.reader(io.StringIO(run.stdout, newline="")))


ARABIC = "\u0645\u0631\u0643\u0632"
# A tree of three levels around taken space: containers are the subnets with
# plans, the taken /18 and a VLSM plan's unused rest are not listed.
tree = {
    "maskcraft_plan": 2, "block": "10.0.0.0/16", "plan_by": "count", "count": 4,
    "taken": ["10.0.192.0/18"],
    "subnets": {
        "10.0.0.0/18": {"name": 'eu, "west"', "note": "racks 1,2", "plan": {
            "plan_by": "hosts", "requests": [{"name": "web", "hosts": 60}, {"name": ARABIC, "hosts": 30}],
            "subnets": {"10.0.0.64/27": {"note": 'say "hi", then go'}},
        }},
        "10.0.64.0/18": {"plan": {"plan_by": "prefix", "prefix": 20, "subnets": {
            "10.0.80.0/20": {"name": "lab", "plan": {"plan_by": "count", "count": 2}},
        }}},
        "10.0.128.0/18": {"note": "backup only"},
    },
}
# NetBox keeps 200 characters of a description and refuses an import over a longer one.
LONG_NOTE = ARABIC * 100
expected = [
    ["10.0.0.0/18", "container", 'eu, "west": racks 1,2'],
    ["10.0.0.0/26", "active", "web"],
    ["10.0.0.64/27", "active", f'{ARABIC}: say "hi", then go'],
    ["10.0.64.0/18", "container", ""],
    ["10.0.64.0/20", "active", ""],
    ["10.0.80.0/20", "container", "lab"],
    ["10.0.80.0/21", "active", ""],
    ["10.0.88.0/21", "active", ""],
    ["10.0.96.0/20", "active", ""],
    ["10.0.112.0/20", "active", ""],
    ["10.0.128.0/18", "active", "backup only"],
]
with tempfile.TemporaryDirectory() as work:
    path = os.path.join(work, "tree.mcplan")
    with open(path, "w", encoding="utf-8") as file:
        json.dump(tree, file, ensure_ascii=False)
    got = rows("plan", path, "--netbox-csv")
    check(got[:1] == [["prefix", "status", "description"]], f"header {got[:1]}")
    check(got[1:] == expected, "tree rows:\n" + "\n".join(map(repr, got[1:])))
    # --node starts at a plan inside, its own subnets as they are; --depth stops below.
    got = rows("plan", path, "--node", "10.0.64.0/18", "--netbox-csv")
    check(got[1:] == expected[4:10], f"--node rows {got[1:]}")
    got = rows("plan", path, "--depth", "1", "--netbox-csv")
    check(got[1:] == expected[:6] + expected[8:], f"--depth 1 rows {got[1:]}")
    got = rows("plan", path, "--depth", "0", "--netbox-csv")
    check(got[1:] == [expected[0], expected[3], expected[10]], f"--depth 0 rows {got[1:]}")

    tree["subnets"]["10.0.128.0/18"]["note"] = LONG_NOTE
    with open(path, "w", encoding="utf-8") as file:
        json.dump(tree, file, ensure_ascii=False)
    got = rows("plan", path, "--depth", "0", "--netbox-csv")
    check(got[3] == ["10.0.128.0/18", "active", LONG_NOTE[:199] + "\u2026"], f"a long note: {got[3]}")

# split and vlsm: a plan alone, without the taken or unused space.
got = rows("split", "192.0.2.0/24", "4", "--taken", "192.0.2.64/26", "--netbox-csv")
check(got == [["prefix", "status", "description"], ["192.0.2.0/26", "active", ""], ["192.0.2.128/26", "active", ""],
              ["192.0.2.192/26", "active", ""]], f"split rows {got}")
got = rows("vlsm", "2001:db8::/56", "core=/60", "/64", "--netbox-csv")
check(got[1:] == [["2001:db8::/60", "active", "core"], ["2001:db8:0:10::/64", "active", ""]], f"vlsm rows {got}")

run = report("split", "10.0.0.0/24", "4", "--netbox-csv", "--csv")
check(run.returncode == 2 and run.stdout == "", f"--netbox-csv with --csv: status {run.returncode}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
