"""A real desktop for end-to-end runs: Xvfb on a free display, a window
manager when one is installed, xdotool for the keyboard, AT-SPI to read the
windows as a screen reader does, and a screenshot of every step."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(reason):
    print(f"SKIP: {reason}", flush=True)
    sys.exit(SKIP)


def require(*programs):
    missing = [p for p in programs if not shutil.which(p)]
    if missing:
        skip("not installed: " + ", ".join(missing))


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


PRIVATE_X = os.path.join(os.path.dirname(os.path.abspath(__file__)), "private_x.sh")


def start_private_x(log, screen="1024x768x24"):
    """Xvfb on a free display, as the shell tests start it: (number, pid)."""
    started = subprocess.run(["sh", PRIVATE_X, log, screen], capture_output=True, text=True, timeout=60)
    if started.returncode != 0:
        raise AssertionError(f"no private X server: {started.stderr.strip()}")
    number, pid = started.stdout.split()
    return int(number), int(pid)


def ended(pid):
    # Not our child: where nothing reaps it, it stays a zombie.
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def stop_private_x(pid):
    """Ends the server start_private_x started, killing it when it lingers."""
    try:
        os.kill(pid, signal.SIGTERM)
        wait_for(lambda: ended(pid), 5, "the X server to end")
    except ProcessLookupError:
        pass
    except AssertionError:
        os.kill(pid, signal.SIGKILL)


class Desktop:
    def __init__(self, shots_dir, window_manager=True, screen="1024x768x24"):
        require("Xvfb", "xdotool")
        self.shots_dir = shots_dir
        os.makedirs(shots_dir, exist_ok=True)
        self.runtime = tempfile.mkdtemp(prefix="maskcraft-e2e-")
        os.chmod(self.runtime, 0o700)
        self.processes = []
        self.step = 0
        self.xvfb = None
        try:
            number, self.xvfb = start_private_x(os.path.join(self.runtime, "xvfb.log"), screen)
        except AssertionError:
            self.close()
            raise
        self.display = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        # The program's data (its recovery files) under that home, not the user's.
        self.env.pop("XDG_DATA_HOME", None)
        # Focus moves between top-level windows as on a user's desktop.
        if window_manager and shutil.which("openbox"):
            self._start(["openbox", "--config-file", "/dev/null"], env=self.env)
            require("xprop")
            wait_for(self._window_manager_running, 10, "the window manager to start")

    def _window_manager_running(self):
        # A window manager that follows the freedesktop rules names itself on the root window.
        found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                               text=True).stdout
        return "window id" in found

    def _start(self, argv, env=None):
        process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        if self.xvfb:
            stop_private_x(self.xvfb)
            self.xvfb = None
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self, argv, **extra_env):
        env = dict(self.env, **extra_env)
        process = subprocess.Popen(argv, env=env)
        self.processes.append(process)
        return process

    def open_planner(self, maskcraft, planner, size=None, **extra_env):
        """Starts the program and opens View > Classless Plan from the keyboard, the
        frame resized to `size` (width, height) first if given; the block field has
        the focus. Gives the process, the frame and the planner's window."""
        app = self.start([maskcraft], **extra_env)
        main = self.wait_window(r"^The Maskcraft - \[Network Details\]$")
        self.activate(main)
        if size:
            self.xdotool("windowsize", "--sync", main, *map(str, size))
        self.keys("alt+v", "c")
        return app, main, self.wait_window(planner)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout.strip()

    def keys(self, *keys):
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.15)

    def type(self, text):
        for ch in text:
            self.xdotool("type", "--delay", "60", ch)
            time.sleep(0.1)

    def windows(self, pattern):
        found = self.xdotool("search", "--onlyvisible", "--name", pattern)
        return [w for w in found.split() if w]

    def wait_window(self, pattern, timeout=15):
        return wait_for(lambda: self.windows(pattern), timeout, f"a window named /{pattern}/")[0]

    def wait_gone(self, pattern, timeout=10):
        wait_for(lambda: not self.windows(pattern), timeout, f"no window named /{pattern}/")

    def window_name(self, window):
        return self.xdotool("getwindowname", window)

    def activate(self, window):
        # --sync returns once the window is active; keys sent after it reach it in order.
        self.xdotool("windowactivate", "--sync", window)

    def _geometry(self, window):
        info = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True).stdout
        fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]), int(fields["Width"]),
                int(fields["Height"]))

    def frame_geometry(self, window):
        """The window with its frame, as the window manager decorated it, and
        the screen: two (x, y, width, height)."""
        require("xwininfo")
        tree = subprocess.run(["xwininfo", "-id", window, "-children"], env=self.env, capture_output=True,
                              text=True).stdout
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree)
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree)
        framed = parent and root and parent.group(1) != root.group(1)
        return self._geometry(parent.group(1) if framed else window), self._geometry(root.group(1))

    def frame_off_centre(self, window):
        """How far the middle of the window with its frame lies from the
        middle of the screen, in pixels."""
        (x, y, width, height), (_, _, screen_width, screen_height) = self.frame_geometry(window)
        return max(abs(2 * x + width - screen_width), abs(2 * y + height - screen_height)) / 2

    def wait_centred(self, window, what):
        wait_for(lambda: self.frame_off_centre(window) <= 1, 5, f"{what} to be centred on the screen")

    def clipboard(self):
        require("xclip")
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, capture_output=True,
                              text=True, timeout=10).stdout

    def shot(self, name):
        """Keeps a picture of the screen for a person to look at."""
        self.step += 1
        if not shutil.which("import"):
            return
        path = os.path.join(self.shots_dir, f"{self.step:02d}-{name}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, capture_output=True, timeout=20)


def normalised(line):
    return re.sub(r"\s+", " ", line).strip()
