"""Runs every benchmark and prints one table, each figure beside the limit
measured in the same run. Called by bench/run with the Release build folder.

usage: measure.py BUILD_DIR"""

import glob
import os
import platform
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The tests' one way of starting a private X server.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import start_private_x, stop_private_x  # noqa: E402

build = os.path.abspath(sys.argv[1])
rows = []


def row(what, ours, limit, unit, goal, ratio=None):
    """One line of the table; `goal` is the largest acceptable ratio, or an absolute bound when limit is None,
    or None for a figure shown for comparison only."""
    if goal is None:
        ratio = ours / limit if ratio is None else ratio
        rows.append((what, f"{ours:.3g} {unit}", f"{limit:.3g} {unit}", f"{ratio:.2f}x", "-", "-"))
    elif limit is None:
        met = ours <= goal
        rows.append((what, f"{ours:.3g} {unit}", "-", "-", f"< {goal:g} {unit}", "yes" if met else "NO"))
    else:
        ratio = ours / limit if ratio is None else ratio
        rows.append((what, f"{ours:.3g} {unit}", f"{limit:.3g} {unit}", f"{ratio:.2f}x", f"<= {goal:g}x",
                     "yes" if ratio <= goal else "NO"))


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, check=True, **kw).stdout


# --- In process: the composer and the refresh, each against the tightest code
# that produces the same bytes (see core_bench.cpp for how those are built).
core = run([os.path.join(build, "bench", "core_bench"), "--benchmark_repetitions=5",
            "--benchmark_report_aggregates_only=true"])
times = {m.group(1): float(m.group(2)) for m in
         re.finditer(r"^(BM_\w+)_median\s+[\d.]+ \w+\s+([\d.]+) (\w+)", core, re.M)}
unit_of = {m.group(1): m.group(2) for m in re.finditer(r"^(BM_\w+)_median\s+[\d.]+ \w+\s+[\d.]+ (\w+)", core, re.M)}
scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
us = {name: value * scale[unit_of[name]] for name, value in times.items()}
row("compose the 254-subnet report (CPU) vs tightest loop", us["BM_ComposeReport254"], us["BM_TightestReport"],
    "us", 1.5)
# The refresh runs its rules as the separate functions they are kept in (reader, classifier, sizing, mask text),
# each a call; the minimal function is one inlined body. See the README for what that leaves.
row("refresh cycle (CPU) vs minimal captions function", us["BM_RefreshCycle"], us["BM_MinimalCaptions"], "us", 2.5)


# --- Start-up to the first painted window, and memory, against a bare Qt program.
SPLASH_MS = 1000  # the splash's fixed wait, which no start-up work can shorten


def probe(argv, env):
    start = time.monotonic_ns()
    out = run([os.path.join(build, "bench", argv[0]), *argv[1:]], env=env)
    fields = dict(kv.split("=") for kv in out.split())
    wait = SPLASH_MS if argv == ["startup_probe"] else 0
    return ((int(fields["splash_ns"]) - start) / 1e6, (int(fields["frame_ns"]) - start) / 1e6 - wait,
            int(fields["rss_kib"]) / 1024)


def startup(label, env, runs=31):
    ours, frame, bare = [], [], []
    for _ in range(runs):  # paired, in random order
        group = [(["startup_probe"], ours), (["startup_probe", "--frame-only"], frame), (["bare_qt_probe"], bare)]
        random.shuffle(group)
        for argv, into in group:
            into.append(probe(argv, env))
    med = lambda values, i: statistics.median(v[i] for v in values)
    row(f"start-up to first painted splash, {label}", med(ours, 0), med(bare, 0), "ms", 1.2)
    row(f"start-up to first painted main frame, {label}", med(ours, 1), med(bare, 0), "ms", 1.15)
    row(f"start-up to main frame built on its own, {label}", med(frame, 1), med(bare, 0), "ms", 1.15)
    row(f"resident memory at first paint, {label}", med(ours, 2), med(bare, 2), "MiB", 1.1)


IDLE_SUBJECTS = {"ours": (("app", "maskcraft"), "^The Maskcraft"),
                 "bare": (("bench", "bare_line_edit"), "^Bare line edit$")}


def idle_subject(env, path, title, prefix=()):
    """Starts one idle subject and gives it the input focus under X; the caller ends it."""
    app = subprocess.Popen([*prefix, os.path.join(build, *path)], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    if "DISPLAY" in env:
        window = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title], env=env,
                     timeout=300).split()[0]
        run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=30)
    return app


def idle(label, env):
    """CPU time over 20 s of the real program, with nothing to do but its 250 ms ticks and the blinking caret in
    its focused field, and of a bare Qt window with a focused line edit, one after the other in random order.
    Under X each gets the input focus in turn, as only one window has it, and a caret blinks only there.
    Then the instructions each runs over 10 s of the same, counted by callgrind: the CPU time of a few wake-ups
    a second is as small as this machine's noise (the same two programs gave 0.94x to 1.37x within minutes),
    so the goal is on the instructions."""
    used = {}
    for name, (path, title) in random.sample(list(IDLE_SUBJECTS.items()), len(IDLE_SUBJECTS)):
        app = idle_subject(env, path, title)
        try:
            time.sleep(3)  # past the splash and the first paints

            def cpu_seconds():  # every thread, in nanoseconds of run time
                return sum(int(open(stat).read().split()[0])
                           for stat in glob.glob(f"/proc/{app.pid}/task/*/schedstat")) / 1e9

            before, t0 = cpu_seconds(), time.monotonic()
            time.sleep(20)
            used[name] = 100 * (cpu_seconds() - before) / (time.monotonic() - t0)
        finally:
            app.terminate()
            app.wait()
    row(f"idle CPU over 20 s, {label}", used["ours"], used["bare"], "% of a core", None)
    if not shutil.which("callgrind_control"):
        return
    counted = {}
    folder = tempfile.mkdtemp()
    try:
        for name, (path, title) in IDLE_SUBJECTS.items():
            out = os.path.join(folder, name)
            app = idle_subject(env, path, title, ("valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"))
            try:
                time.sleep(20)  # past the start-up, slow under valgrind, and the first paints
                run(["callgrind_control", "--zero", str(app.pid)])
                time.sleep(10)
                run(["callgrind_control", "--dump", str(app.pid)])
                counted[name] = int(re.search(r"^summary: (\d+)", open(out + ".1").read(), re.M).group(1))
            finally:
                app.terminate()
                app.wait()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    row(f"idle instructions over 10 s, {label}", counted["ours"] / 1e6, counted["bare"] / 1e6, "M", 1.1)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def drive(env, subjects, timed, rounds=2, samples=100):
    """Key to repaint through the X server, seen from outside: keystroke_driver sends each key with XTest and
    waits for the window's XDamage report. `subjects` maps a name to (argv, window title, untimed setup keys);
    each is started `rounds` times, in shuffled order, and gets `samples` of the `timed` keys in turn. Returns
    the times in milliseconds by name."""
    times = {name: [] for name in subjects}
    for _ in range(rounds):
        order = list(subjects.items())
        random.shuffle(order)
        for name, (argv, title, setup) in order:
            app = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                window = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title],
                             env=env, timeout=30).split()[0]
                out = run([os.path.join(build, "bench", "keystroke_driver"), window, str(samples), setup, timed],
                          env=env, timeout=120)
                times[name] += [float(v) / 1000 for v in out.split()]
            finally:
                app.terminate()
                app.wait()
    return times


def keystrokes(env):
    """The real program gets "172", Tab, "16", Tab once, then "6" and Backspace in turn in the subnet-count
    field, each changing the mask and increment captions; the bare line edit gets the same two keys. Eight
    short rounds rather than two long ones, so that a busy spell of the machine falls on both programs."""
    times = drive(env, {"ours": ([os.path.join(build, "app", "maskcraft")], "^The Maskcraft", "1 7 2 Tab 1 6 Tab"),
                        "bare": ([os.path.join(build, "bench", "bare_line_edit")], "^Bare line edit$", "")},
                  "6 BackSpace", rounds=8, samples=25)
    # The slow keys are the machine's: stalls of a few ms that hit 5 to 15 % of either program's keys alike.
    # Where the 95th percentile falls among them decides its ratio (0.27x to 4.38x across runs), so it is shown,
    # and the goal is on the mean, which weighs the same tail steadily.
    for what, pick, goal in (("median", statistics.median, 1.5), ("mean", statistics.mean, 1.5),
                             ("95th percentile", lambda v: percentile(v, 0.95), None)):
        row(f"keystroke to repainted captions through Xvfb, {what}", pick(times["ours"]), pick(times["bare"]),
            "ms", goal)


PLANNER_ROWS = 11  # rows the planner's table shows in the frame on Xvfb's 1024x768 screen
PLANNER_COLUMNS = 7  # #, network, mask, first and last host, broadcast, usable hosts


def planner_keystrokes(env):
    """The real planner opened on a plan file, its focus in the block field, gets Backspace (another
    plan, as 10.0.0.0/2 plans 0.0.0.0/2, or a block it refuses, 10.0.0.0/) and the block's last character typed
    back (the whole plan again) in turn; the bare table, at the frame's size and showing as many rows, gets the
    same keys and changes its visible rows' text on each."""
    folder = tempfile.mkdtemp()
    try:
        for block, prefix, name in (("10.0.0.0/24", 30, "v4-24"), ("10.0.0.0/8", 30, "v4-8"),
                                    ("2001:db8::/32", 64, "v6-32")):
            path = os.path.join(folder, f"{name}.mcplan")
            with open(path, "w") as plan:
                plan.write(f'{{"maskcraft_plan": 1, "block": "{block}", "plan_by": "prefix", "prefix": {prefix}}}\n')
            ours = ([os.path.join(build, "app", "maskcraft"), path], f"^The Maskcraft.*{name}", "End")
            size = frame_size(env, ours)
            bare = ([os.path.join(build, "bench", "bare_table"), *size, str(PLANNER_ROWS), str(PLANNER_COLUMNS)],
                    "^Bare table$", "")
            times = drive(env, {"ours": ours, "bare": bare}, f"BackSpace {block[-1]}")
            what = f"planner: keystroke in the block field to repainted results through Xvfb, {block} into /{prefix}"
            for which, pick in (("median", statistics.median), ("95th pct", lambda v: percentile(v, 0.95))):
                row(f"{what} ({which}) vs bare table", pick(times["ours"]), pick(times["bare"]), "ms", 1.5)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def frame_size(env, subject):
    """The width and height of the real window once it has made room for the planner."""
    argv, title, _ = subject
    app = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title], env=env, timeout=30).split()[0]
        time.sleep(1)
        shape = run(["xdotool", "getwindowgeometry", "--shell", window], env=env, timeout=30)
        fields = dict(line.split("=", 1) for line in shape.split())
        return fields["WIDTH"], fields["HEIGHT"]
    finally:
        app.terminate()
        app.wait()


base_env = dict(os.environ)
base_env.pop("WAYLAND_DISPLAY", None)
startup("offscreen", dict(base_env, QT_QPA_PLATFORM="offscreen"))
idle("offscreen", dict(base_env, QT_QPA_PLATFORM="offscreen"))

xvfb = None
if shutil.which("Xvfb"):
    runtime = tempfile.mkdtemp()
    number, xvfb = start_private_x(os.path.join(runtime, "xvfb.log"))
    x_env = dict(base_env, DISPLAY=f":{number}", XDG_RUNTIME_DIR=runtime)
    x_env.pop("QT_QPA_PLATFORM", None)
    try:
        startup("Xvfb", x_env)
        if shutil.which("xdotool"):
            keystrokes(x_env)
            planner_keystrokes(x_env)
        else:
            print("xdotool is not installed: the keystroke figures are missing", file=sys.stderr)
        idle("Xvfb", x_env)
    finally:
        stop_private_x(xvfb)
        shutil.rmtree(runtime, ignore_errors=True)
else:
    print("Xvfb is not installed: the Xvfb start-up and idle figures are missing", file=sys.stderr)

# --- The companion as a whole process, against its floor, a C++ program linked as it is that prints one line
# through the same streams, and against the small C tools of the field.
report_tool = os.path.join(build, "app", "maskcraft-report")
commands = {"maskcraft-report": [report_tool, "10", "254"],
            "maskcraft-report --json": [report_tool, "--json", "10", "254"],
            "C++ floor": [os.path.join(build, "bench", "companion_floor")],
            "ipcalc-ng": ["ipcalc-ng", "-S", "16", "10.0.0.0/8"],
            "sipcalc": ["sipcalc", "-s", "16", "10.0.0.0/8"],
            "ipcalc-ng -j": ["ipcalc-ng", "-j", "-S", "16", "10.0.0.0/8"]}
# Each of ours against the floor, with a goal: what the program does beyond starting a C++ runtime.
# --json writes its figures through the JSON library, whose code is pages of its own.
floor_pairs = [("maskcraft-report", "C++ floor", "maskcraft-report 10 254 vs C++ floor", 1.5),
               ("maskcraft-report --json", "C++ floor", "maskcraft-report --json 10 254 vs C++ floor", 2.0)]
# Shown beside them: the floor against the C tools (what a C++ runtime's start costs beyond a C program's),
# and each of ours against the peers that print the same plan in the same kind of output.
peer_pairs = [("C++ floor", "ipcalc-ng", "C++ floor (one line, companion's link) vs ipcalc-ng"),
              ("C++ floor", "sipcalc", "C++ floor (one line, companion's link) vs sipcalc"),
              ("maskcraft-report", "ipcalc-ng", "maskcraft-report 10 254 vs ipcalc-ng"),
              ("maskcraft-report", "sipcalc", "maskcraft-report 10 254 vs sipcalc"),
              ("maskcraft-report --json", "ipcalc-ng -j", "maskcraft-report --json 10 254 vs ipcalc-ng -j")]
available = {name: argv for name, argv in commands.items() if shutil.which(argv[0])}
if len(available) == len(commands):
    walls = {name: [] for name in available}
    faults = {name: [] for name in available}
    for _ in range(300):  # paired run by run, in random order
        order = list(available.items())
        random.shuffle(order)
        for name, argv in order:
            t = time.perf_counter()
            child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(child.pid, 0)
            walls[name].append((time.perf_counter() - t) * 1000)
            child.returncode = os.waitstatus_to_exitcode(status)
            if child.returncode != 0:
                raise subprocess.CalledProcessError(child.returncode, argv)
            faults[name].append(usage.ru_minflt + usage.ru_majflt)
    for ours, other, label, goal in floor_pairs + [(*pair, None) for pair in peer_pairs]:
        # The median of the paired ratios, so a noisy moment hits both sides.
        paired = statistics.median(a / b for a, b in zip(walls[ours], walls[other]))
        row(f"{label}, wall", statistics.median(walls[ours]), statistics.median(walls[other]), "ms", goal, paired)
        row(f"{label}, page faults", statistics.median(faults[ours]), statistics.median(faults[other]), "faults", goal)

    def instructions(argv):
        err = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *argv],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
        return int(re.search(r"Collected : (\d+)", err).group(1))

    if shutil.which("valgrind"):
        counts = {name: instructions(argv) for name, argv in available.items()}
        for ours, other, label in peer_pairs[2:]:
            row(f"{label}, instructions", counts[ours] / 1e6, counts[other] / 1e6, "M", 1.0)
else:
    print("ipcalc-ng or sipcalc is not installed: the companion's figures are missing", file=sys.stderr)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
__import__("classless_rows").measure(row, run, build)
__import__("planner_rows").measure(row, run, build)
__import__("tree_rows").measure(row, run, build)
__import__("output_rows").measure(row, run, build)
__import__("map_rows").measure(row, run, build)
__import__("space_rows").measure(row, run, build)

cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "unknown CPU")
print(f"Machine: {cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}, "
      f"{time.strftime('%Y-%m-%d')}")
print()
header = ("Measure", "Maskcraft", "Limit", "Ratio", "Goal", "Met")
widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
print(line(header))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
sys.exit(0 if all(r[-1] != "NO" for r in rows) else 1)
