"""The frame stretched to the X11 limit, as a script or a window-manager
rule may do, stays within the desktop and keeps its memory: once under a
window manager, which enforces the frame's maximum, and once without one,
where the frame has to take its size back itself. Then, on a larger screen,
the frame grown for the planner stays whole on the screen.

usage: frame_size_test.py MASKCRAFT SHOTS_DIR"""

import sys

from desktop import Desktop, wait_for

maskcraft, shots = sys.argv[1:3]
SCREEN = (1024, 768)  # Desktop's Xvfb screen
LIMIT = 32000
RESIDENT_MIB = 200  # about 40 in use; the stretched frame's backing store alone is gigabytes


def geometry(desktop, window):
    out = desktop.xdotool("getwindowgeometry", window)
    width, height = out.split("Geometry:")[1].split()[0].split("x")
    return int(width), int(height)


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        line = next(l for l in status if l.startswith("VmRSS:"))
    return int(line.split()[1]) / 1024


for window_manager in (True, False):
    case = "with a window manager" if window_manager else "without a window manager"
    with Desktop(f"{shots}/{'wm' if window_manager else 'bare'}", window_manager=window_manager) as desktop:
        app = desktop.start([maskcraft])
        main = desktop.wait_window(r"^The Maskcraft - \[Network Details\]$")
        opened = geometry(desktop, main)
        desktop.xdotool("windowsize", main, str(LIMIT), str(LIMIT))
        # The frame opens smaller than the screen: a new size says the request was dealt with.
        wait_for(lambda: geometry(desktop, main) != opened, 10, f"the stretch to reach the frame {case}")

        def within():
            size = geometry(desktop, main)
            return size if size[0] <= SCREEN[0] and size[1] <= SCREEN[1] else None

        size = wait_for(within, 10, f"the frame within {SCREEN} {case}")
        resident = resident_mib(app.pid)
        desktop.shot("stretched")
        if resident > RESIDENT_MIB:
            raise AssertionError(f"{resident:.0f} MiB resident {case} after the stretch")
        print(f"{case}: {size[0]}x{size[1]}, {resident:.0f} MiB resident")
        app.terminate()
        app.wait(10)


# Left where it opened, in the middle of a 1280x1024 screen, the frame grows
# for the planner: it moves up as far as it needs to, and all of it shows.
with Desktop(f"{shots}/grown", screen="1280x1024x24") as desktop:
    app = desktop.start([maskcraft])
    main = desktop.wait_window(r"^The Maskcraft - \[Network Details\]$")
    desktop.wait_centred(main, "the frame")
    opened = geometry(desktop, main)
    desktop.activate(main)
    desktop.keys("alt+v", "c")
    desktop.wait_window(r"^The Maskcraft - \[Classless Plan\*?\]$")
    wait_for(lambda: geometry(desktop, main) != opened, 10, "the frame to grow for the planner")

    def whole():
        (x, y, width, height), (_, _, screen_width, screen_height) = desktop.frame_geometry(main)
        return (x, y, width, height) if x >= 0 and y >= 0 and x + width <= screen_width and \
            y + height <= screen_height else None

    frame = wait_for(whole, 10, "the grown frame whole on the screen")
    desktop.shot("grown")
    print(f"grown for the planner: {frame[2]}x{frame[3]} at ({frame[0]}, {frame[1]})")
    app.terminate()
    app.wait(10)
