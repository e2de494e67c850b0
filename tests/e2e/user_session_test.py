"""The real program under a real X server, driven from the keyboard and read
back through the clipboard and AT-SPI.

usage: user_session_test.py MASKCRAFT MASKCRAFT_REPORT SHOTS_DIR"""

import sys

from accessibility import ScreenReader, ensure_private_bus
from desktop import Desktop, normalised, require

ensure_private_bus()
maskcraft, report_tool, shots = sys.argv[1:4]
require("xclip")

MAIN = "^The Maskcraft"
OCTETS = ["First octet", "Second octet", "Third octet", "Fourth octet"]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


with Desktop(shots) as desktop:
    app = desktop.start([maskcraft], QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    desktop.shot("splash")
    main = desktop.wait_window(r"^The Maskcraft - \[Network Details\]$")
    desktop.activate(main)
    reader = ScreenReader("Maskcraft")
    desktop.wait_centred(main, "the main frame")
    desktop.shot("main-frame")

    # Every field and output label has a name a screen reader speaks.
    for name in OCTETS + ["Number of subnets"]:
        check(reader.find(name, "text") is not None, f"no field named {name}")
    for name in ["Address class", "Subnet mask", "Increment"]:
        check(reader.text(name, "label") == "", f"{name} is not empty at start")

    # 1, 7, 2: the second field opens only at 172.
    for digit, typed, second_open in [("1", "1", False), ("7", "17", False), ("2", "172", True)]:
        desktop.type(digit)
        reader.wait_text("First octet", typed)
        check(reader.editable("Second octet") == second_open, f"second octet open={not second_open} at {typed}")
        check(reader.text("Second octet") == ("" if second_open else "0"), f"second octet text at {typed}")
        check(not reader.editable("Third octet") and reader.text("Third octet") == "0", f"third octet at {typed}")
    reader.wait_text("Address class", "Class B")
    desktop.shot("typed-172")

    # 300 is refused with the octet notice and leaves 255.
    desktop.keys("ctrl+a")
    desktop.type("300")
    notice = desktop.wait_window("^Octet out of range$")
    desktop.wait_centred(notice, "the octet notice")
    desktop.shot("octet-notice")
    reader.wait_text("First octet", "255")
    reader.wait_text("Address class", "Invalid host range! Class E Address")
    desktop.activate(notice)
    desktop.keys("Return")
    desktop.wait_gone("^Octet out of range$")

    # 255 subnets are refused and leave 254.
    desktop.activate(main)
    desktop.keys("Tab")
    desktop.type("255")
    notice = desktop.wait_window("^Out of range$")
    desktop.shot("count-notice")
    reader.wait_text("Number of subnets", "254")
    desktop.activate(notice)
    desktop.keys("Return")
    desktop.wait_gone("^Out of range$")

    # A plan to report: 172.16 with 6 subnets.
    desktop.activate(main)
    desktop.keys("shift+Tab", "ctrl+a")
    desktop.type("172")
    desktop.keys("Tab")
    desktop.type("16")
    desktop.keys("Tab", "ctrl+a")
    desktop.type("6")
    reader.wait_text("Subnet mask", "255.255.224.0")
    reader.wait_text("Increment", "32")

    # Alt+V, S shows the report; its text comes back through the clipboard.
    desktop.keys("alt+v", "s")
    desktop.wait_window(r"^The Maskcraft - \[Subnet Ranges\]$")
    desktop.shot("report")
    desktop.keys("ctrl+a", "ctrl+c")
    copied = [normalised(line) for line in desktop.clipboard().splitlines()]
    import subprocess
    expected = subprocess.run([report_tool, "172.16", "6"], capture_output=True, text=True, check=True).stdout
    expected = [normalised(line) for line in expected.splitlines()]
    check(copied[: len(expected)] == expected, "the copied report differs:\n" + "\n".join(copied))

    desktop.keys("alt+v", "n")
    desktop.wait_window(r"^The Maskcraft - \[Network Details\]$")
    desktop.shot("back-to-details")

    # The About box: Enter presses OK, Escape closes it as well.
    for closing_key in ["Return", "Escape"]:
        desktop.keys("alt+h", "a")
        about = desktop.wait_window("^About The Maskcraft$")
        desktop.wait_centred(about, "the About box")
        desktop.shot(f"about-{closing_key.lower()}")
        desktop.activate(about)
        desktop.keys(closing_key)
        desktop.wait_gone("^About The Maskcraft$")
        desktop.activate(main)

    # F1 opens help.
    desktop.keys("F1")
    desktop.wait_window("^Maskcraft Help$")
    desktop.shot("help")
    desktop.activate(main)

    desktop.keys("alt+f", "x")
    status = app.wait(10)
    check(status == 0, f"the program ended with status {status}")
    desktop.shot("after-exit")

print("end-to-end session passed")
