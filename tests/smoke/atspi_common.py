# What the desktop tests' AT-SPI readers share: finding the program's window
# on the accessibility bus and its controls by name, and showing a text on
# one line.
import sys
import time

import pyatspi


def application(pid, control, reader, patience=30.0):
    """The program `pid` once its first window, holding the control named
    `control`, is on the bus; ends `reader` with a message after `patience`
    seconds without it."""
    deadline = time.monotonic() + patience
    while True:
        try:
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    window = app[0]
                    if any(child.name == control for child in window):
                        return app
        except Exception:
            pass  # the bus or the program is still starting
        if time.monotonic() > deadline:
            sys.exit("%s: no window of process %d on the accessibility bus" % (reader, pid))
        time.sleep(0.1)


def child(app, name):
    return next(c for c in app[0] if c.name == name)


def shown(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n")
