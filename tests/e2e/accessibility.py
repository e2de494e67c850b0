"""Reads the program's windows over AT-SPI, as a screen reader does. The
test runs inside its own D-Bus session, where the accessibility bus starts
on demand."""

import os
import shutil
import sys
import time

from desktop import skip, wait_for

ON_PRIVATE_BUS = "MASKCRAFT_E2E_PRIVATE_BUS"


def ensure_private_bus():
    """Runs this script again inside dbus-run-session, once."""
    if os.environ.get(ON_PRIVATE_BUS) == "1":
        return
    if not shutil.which("dbus-run-session"):
        skip("dbus-run-session is not installed, so there is no accessibility bus")
    env = dict(os.environ, **{ON_PRIVATE_BUS: "1"})
    os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv], env)


BUS_LAUNCHERS = ["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]


def require_bus_launcher():
    if not any(os.access(path, os.X_OK) for path in BUS_LAUNCHERS) and not shutil.which("at-spi-bus-launcher"):
        skip("at-spi2-core is not installed, so there is no accessibility bus")


def load_pyatspi():
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip("pyatspi is not installed for " + sys.executable)
    import pyatspi
    return pyatspi


class ScreenReader:
    def __init__(self, application_name, timeout=30):
        self.pyatspi = load_pyatspi()
        require_bus_launcher()
        self.application_name = application_name
        # With every tool there, a program missing from the bus is a fault
        # of the program (or of its start), not a reason to skip.
        self.app = wait_for(self._find_app, timeout, f"{application_name!r} to join the accessibility bus")

    def _find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == self.application_name:
                return app
        return None

    @staticmethod
    def _has_text(node):
        try:
            node.queryText()
            return True
        except NotImplementedError:
            return False

    def _search(self, name, role, with_text=False, part=False):
        queue = [self.app]
        while queue:
            node = queue.pop(0)
            try:
                if ((name in node.name if part else node.name == name)
                        and (role is None or node.getRoleName() == role)
                        and (not with_text or self._has_text(node))):
                    return node
                queue.extend(node.getChildAtIndex(i) for i in range(node.childCount))
            except Exception:  # a window closed under our feet
                continue
        return None

    def find(self, name, role=None, timeout=10, with_text=False):
        return wait_for(lambda: self._search(name, role, with_text), timeout, f"an accessible named {name!r}")

    def find_containing(self, part, role=None, timeout=10):
        """The first accessible whose name holds `part`, as a long message's label does."""
        return wait_for(lambda: self._search(part, role, part=True), timeout, f"an accessible naming {part!r}")

    def text(self, name, role=None):
        # A caption may share its name with the value it introduces.
        return self.find(name, role, with_text=True).queryText().getText(0, -1)

    def editable(self, name):
        states = self.find(name).getState()
        return states.contains(self.pyatspi.STATE_EDITABLE) and not states.contains(self.pyatspi.STATE_READ_ONLY)

    def wait_text(self, name, expected, timeout=5):
        wait_for(lambda: self.text(name) == expected, timeout, f"{name!r} to read {expected!r}")
