"""The classless planner under a real X server, from the keyboard: opened from
the View menu, a plan by hosts typed into the list with names, saved as CSV through the
real file dialog, and a print preview opened and closed.

usage: planner_session_test.py MASKCRAFT MASKCRAFT_REPORT SHOTS_DIR"""

import os
import subprocess
import sys
import tempfile

from desktop import Desktop, wait_for

maskcraft, report_tool, shots = sys.argv[1:4]
PLANNER = r"^The Maskcraft - \[Classless Plan\]$"


def check(condition, message):
    if not condition:
        raise AssertionError(message)


with Desktop(shots) as desktop, tempfile.TemporaryDirectory() as saved_dir:
    app = desktop.start([maskcraft])
    main = desktop.wait_window(r"^The Maskcraft - \[Network Details\]$")
    desktop.activate(main)
    desktop.xdotool("windowsize", "--sync", main, "1000", "740")

    # View > Classless Plan; the block field has the focus.
    desktop.keys("alt+v", "c")
    planner = desktop.wait_window(PLANNER)
    desktop.type("10.0.0.0/24")
    # Plan by: the third way, hosts per subnet; then the list.
    desktop.keys("Tab", "Down", "Down", "Tab")
    requests = [("sales", "100"), ("office", "50"), ("link", "2")]
    # As in a spreadsheet: Tab to the hosts, Enter to the next row.
    for name, hosts in requests:
        desktop.keys("F2")
        desktop.type(name)
        desktop.keys("Tab")
        desktop.type(hosts)
        desktop.keys("Return", "Left")
    desktop.shot("planner-vlsm")

    # Save As CSV: the file name field of the dialog has the focus.
    path = os.path.join(saved_dir, "plan.csv")
    desktop.activate(planner)
    desktop.keys("alt+f", "a")
    dialog = desktop.wait_window("^Save As$")
    desktop.activate(dialog)
    desktop.keys("ctrl+a")
    desktop.type(path)
    desktop.keys("Return")
    wait_for(lambda: os.path.exists(path), 15, path)
    desktop.wait_gone("^Save As$")
    expected = subprocess.run([report_tool, "vlsm", "10.0.0.0/24", *(f"{n}={h}" for n, h in requests), "--csv"],
                              capture_output=True, check=True).stdout
    with open(path, "rb") as saved:
        content = saved.read()
        check(content == expected, f"the saved CSV differs from the companion's:\n{content.decode()}")

    # Print preview, opened from the File menu and closed with Escape.
    desktop.activate(planner)
    desktop.keys("alt+f", "v")
    preview = desktop.wait_window("^Print Preview$")
    desktop.shot("planner-preview")
    desktop.activate(preview)
    desktop.keys("Escape")
    desktop.wait_gone("^Print Preview$")

    # A large plan shows at once.
    desktop.activate(planner)
    desktop.keys("shift+Tab", "shift+Tab", "ctrl+a")
    desktop.type("2001:db8::/32")
    desktop.keys("Tab", "Up", "Tab", "ctrl+a")
    desktop.type("/64")
    desktop.shot("planner-ipv6")

    desktop.keys("alt+f", "x")
    status = app.wait(10)
    check(status == 0, f"the program ended with status {status}")

print("planner session passed")
