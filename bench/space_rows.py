"""The companion's address-space rows of the benchmark table: `aggregate` of
a million random IPv4 prefixes against iprange (and the first 20,000 of them
against aggregate, which takes quadratic time: hours for a million), `free` of
10.0.0.0/8 less a million prefixes inside it against iprange --except, the
memory each input block costs, and the same for IPv6, which has no peer;
`aggregate` of a million random ranges against iprange, `free` less a
million-row IPAM CSV export, and the planner importing it as taken space.

Times are the CPU time (user + system) of the child, the median of paired
runs in alternating order; inputs come from fixed seeds.

usage: space_rows.py BUILD_DIR   (or through measure.py)"""

import ipaddress
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

from classless_rows import _paired, _usage

COUNT = 1_000_000
AGGREGATE_COUNT = 20_000


def _peak_kib(argv):
    """Peak RSS of argv in KiB, through GNU time: a child forked from this
    process would start with its resident size as its peak."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *argv], stdout=subprocess.DEVNULL, check=True)
        return int(report.read().split()[-1])


def _write(path, lines):
    with open(path, "w") as f:
        f.write("\n".join(lines))
        f.write("\n")


def _prefixes(seed, bits, base, base_prefix, low, high):
    """COUNT random networks of /low to /high inside base/base_prefix."""
    rng = random.Random(seed)
    text = str if bits == 32 else lambda v: str(ipaddress.IPv6Address(v))
    out = []
    for _ in range(COUNT):
        prefix = rng.randint(low, high)
        value = base | rng.getrandbits(bits - base_prefix)
        value &= ~((1 << (bits - prefix)) - 1)
        out.append(f"{text(value) if bits == 128 else str(ipaddress.IPv4Address(value))}/{prefix}")
    return out


def _ranges(seed):
    """COUNT random IPv4 ranges first-last of 1 to 65,536 addresses."""
    rng = random.Random(seed)
    out = []
    for _ in range(COUNT):
        first = rng.getrandbits(32)
        last = min(first + rng.randint(0, 65535), 2**32 - 1)
        out.append(f"{ipaddress.IPv4Address(first)}-{ipaddress.IPv4Address(last)}")
    return out


def _export(seed):
    """COUNT rows of a NetBox-style prefix export inside 10.0.0.0/8."""
    rows = ["Prefix,Status,Children,VRF,Utilization,Tenant,Site,VLAN,Role,Description"]
    for i, prefix in enumerate(_prefixes(seed, 32, 0x0A000000, 8, 24, 32)):
        rows.append(f'{prefix},Active,0,,0%,,,,,"row {i}, imported"')
    return rows


def _same_output(a, b):
    # iprange writes a single address without its /32.
    run = lambda argv: [w if b"/" in w else w + b"/32"
                        for w in subprocess.run(argv, capture_output=True, check=True).stdout.split()]
    return run(a) == run(b)


def measure_lists(row, tool, work):
    """Ranges against iprange, and a table export read as taken space."""
    ranges = os.path.join(work, "ranges.txt")
    _write(ranges, _ranges(5))
    if shutil.which("iprange"):
        ours_ranges = [tool, "aggregate", "--file", ranges]
        if not _same_output(ours_ranges, ["iprange", ranges]):
            raise SystemExit("aggregate and iprange disagree on the IPv4 ranges")
        (a, b), ratio = _paired([ours_ranges, ["iprange", ranges]], 5)
        row("aggregate 1M IPv4 ranges vs iprange (CPU)", a * 1000, b * 1000, "ms", 1.0, ratio)
    export = os.path.join(work, "export.csv")
    _write(export, _export(6))
    row("free 10.0.0.0/8 less a 1M-row IPAM CSV export (CPU)",
        statistics.median(_usage([tool, "free", "10.0.0.0/8", "--taken-file", export])[0] for _ in range(3)) * 1000,
        None, "ms", 1000)
    return export


def measure_import(row, build, export, work):
    """The planner's File > Import Taken of the export and of its first
    100,000 rows: the longest the window's thread went without answering,
    and the time to the plan around the rows."""
    head = os.path.join(work, "export-100k.csv")
    with open(export) as f, open(head, "w") as out:
        out.writelines(line for _, line in zip(range(100_001), f))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for label, path, rows in (("100k", head, 100_001), ("1M", export, COUNT + 1)):
        runs = []
        for _ in range(5):
            out = subprocess.run([os.path.join(build, "bench", "import_probe"), path, "10.0.0.0/8"],
                                 capture_output=True, text=True, check=True, env=env).stdout
            fields = dict(kv.split("=", 1) for kv in out.split())
            if int(fields["rows"]) != rows:
                raise SystemExit(f"import_probe took {fields['rows']} rows of {path}, not {rows}")
            runs.append((int(fields["total_ns"]) / 1e6, int(fields["longest_stall_ns"]) / 1e6))
        row(f"planner: import a {label}-row IPAM CSV as taken, to the plan shown",
            statistics.median(r[0] for r in runs), None, "ms", 1000 if label == "100k" else 5000)
        row(f"planner: import a {label}-row IPAM CSV as taken, longest the window's thread is held",
            statistics.median(r[1] for r in runs), None, "ms", 100)


def measure(row, run, build):
    tool = os.path.join(build, "app", "maskcraft-report")
    work = tempfile.mkdtemp(prefix="maskcraft-space-")
    try:
        v4 = os.path.join(work, "v4.txt")
        inside = os.path.join(work, "inside.txt")
        whole = os.path.join(work, "whole.txt")
        v6 = os.path.join(work, "v6.txt")
        v6inside = os.path.join(work, "v6inside.txt")
        _write(v4, _prefixes(1, 32, 0, 0, 8, 32))
        _write(inside, _prefixes(2, 32, 0x0A000000, 8, 26, 32))
        _write(whole, ["10.0.0.0/8"])
        _write(v6, _prefixes(3, 128, 0, 0, 16, 128))
        _write(v6inside, _prefixes(4, 128, 0x20010DB8 << 96, 32, 40, 128))
        small = statistics.median(_peak_kib([tool, "aggregate", "10.0.0.0/8"]) for _ in range(5))

        ours = [tool, "aggregate", "--file", v4]
        if shutil.which("iprange"):
            if not _same_output(ours, ["iprange", v4]):
                raise SystemExit("aggregate and iprange disagree on the IPv4 prefixes")
            (a, b), ratio = _paired([ours, ["iprange", v4]], 5)
            row("aggregate 1M IPv4 prefixes vs iprange (CPU)", a * 1000, b * 1000, "ms", 1.0, ratio)
        if shutil.which("aggregate"):
            head = os.path.join(work, "v4-20k.txt")
            with open(v4) as f, open(head, "w") as out:
                out.writelines(line for _, line in zip(range(AGGREGATE_COUNT), f))
            # Through sh's exec, so the times are aggregate's own.
            theirs = ["sh", "-c", 'exec aggregate -q < "$0"', head]
            if not _same_output([tool, "aggregate", "--file", head], theirs):
                raise SystemExit("aggregate and maskcraft-report aggregate disagree")
            (a, b), ratio = _paired([[tool, "aggregate", "--file", head], theirs], 3)
            row("aggregate 20k IPv4 prefixes vs aggregate -q (CPU)", a * 1000, b * 1000, "ms", 1.0, ratio)
        measure_import(row, build, measure_lists(row, tool, work), work)
        free = [tool, "free", "10.0.0.0/8", "--taken-file", inside]
        if shutil.which("iprange"):
            theirs = ["iprange", whole, "--except", inside]
            if not _same_output(free, theirs):
                raise SystemExit("free and iprange --except disagree")
            (a, b), ratio = _paired([free, theirs], 5)
            row("free 10.0.0.0/8 less 1M prefixes vs iprange --except (CPU)", a * 1000, b * 1000, "ms", 1.0, ratio)
        for label, argv in (("aggregate 1M IPv4 prefixes", ours), ("free 10.0.0.0/8 less 1M prefixes", free),
                            ("aggregate 1M IPv6 prefixes", [tool, "aggregate", "--file", v6]),
                            ("free 2001:db8::/32 less 1M prefixes",
                             [tool, "free", "2001:db8::/32", "--taken-file", v6inside])):
            peak = statistics.median(_peak_kib(argv) for _ in range(3))
            row(f"memory per input block, {label}", (peak - small) * 1024 / COUNT, None, "bytes", 64)
        for label, argv in (("aggregate 1M IPv6 prefixes (CPU)", [tool, "aggregate", "--file", v6]),
                            ("free 2001:db8::/32 less 1M prefixes (CPU)",
                             [tool, "free", "2001:db8::/32", "--taken-file", v6inside])):
            row(label, statistics.median(_usage(argv)[0] for _ in range(3)) * 1000, None, "ms", 1000)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    def show(what, ours, limit, unit, goal, ratio=None):
        if limit is None:
            print(f"{what}: {ours:.3g} {unit} (goal < {goal:g} {unit})")
        else:
            r = ours / limit if ratio is None else ratio
            print(f"{what}: {ours:.3g} {unit} vs {limit:.3g} {unit}, {r:.2f}x (goal <= {goal:g}x)")
    measure(show, None, os.path.abspath(sys.argv[1]))
