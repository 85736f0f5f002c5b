#!/usr/bin/python3
# Drives the program's window the way a careless or hostile assistive tool
# may, through the accessibility bus (AT-SPI), each call under a time limit
# (a call that takes longer fails, and so does one whose program is gone):
#   atspi_tool.py wait PID           until the program's window is on the bus
#   atspi_tool.py states PID         NAME|enabled or NAME|disabled for the box,
#                                    the search box and the three buttons
#   atspi_tool.py offsets PID        offsets at and past the ends of the int
#                                    range into every call of the box that
#                                    takes one; prints what each gave and fails
#                                    on an answer that is not the sound one
#   atspi_tool.py during PID FILE    finds the controls, prints "ready", waits
#                                    for FILE to exist (the shell makes it once
#                                    an open shows its dialog), then prints the
#                                    states, sends a press of each button, a
#                                    text into the search box and the box, a
#                                    selection, a caret move and a focus
#                                    request in each (every route of input the
#                                    bus offers), and prints the states again
import os
import sys
import time

import pyatspi

INT_MIN = -2**31
INT_MAX = 2**31 - 1
# Generous for the sanitizer build on a loaded machine; a sound answer takes
# milliseconds.
LIMIT = 5.0


def window_of(pid, patience=30.0):
    deadline = time.monotonic() + patience
    while True:
        try:
            for app in pyatspi.Registry.getDesktop(0):
                if app is None or app.get_process_id() != pid:
                    continue
                for window in app:
                    if any(child.name == "Player list" for child in window):
                        return window
        except Exception:
            pass  # the bus or the program is still starting
        if time.monotonic() > deadline:
            sys.exit("atspi_tool: no window of process %d on the accessibility bus" % pid)
        time.sleep(0.1)


def child(window, name):
    return next(c for c in window if c.name == name)


def attempted(what, call):
    """The call's result, or "refused: ..." where the program turned it away
    at once, as it may a press of a disabled button."""
    start = time.monotonic()
    try:
        return call()
    except Exception as error:
        if time.monotonic() - start > LIMIT:
            sys.exit("atspi_tool: %s: %s after %.1f s" % (what, error, time.monotonic() - start))
        return "refused: %s" % str(error).split(":")[0]


def timed(what, call):
    start = time.monotonic()
    try:
        result = call()
    except Exception as error:
        sys.exit("atspi_tool: %s: %s after %.1f s" % (what, error, time.monotonic() - start))
    took = time.monotonic() - start
    if took > LIMIT:
        sys.exit("atspi_tool: %s took %.1f s" % (what, took))
    return result


CONTROLS = ("Player list", "Search text", "Open base", "Searsh", "Exit")


def states(controls, prefix=""):
    for name in CONTROLS:
        state = timed("GetState of " + name, lambda: controls[name].getState())
        print("%s%s|%s" % (prefix, name,
                           "enabled" if state.contains(pyatspi.STATE_ENABLED) else "disabled"))


def offsets(window):
    box = child(window, "Player list")
    text = box.queryText()
    editable = box.queryEditableText()
    count = text.characterCount
    failed = []

    def caret_and_selection():
        selection = text.getSelection(0) if text.getNSelections() else ("-", "-")
        return "%d %s %s" % (text.caretOffset, *selection)

    def check(what, call, expected, observe):
        timed(what, call)
        got = timed(what + ", read back", observe)
        print("%-44s %s" % (what, got))
        if got != expected:
            failed.append("%s gave '%s', not '%s'" % (what, got, expected))

    extents = lambda *a: lambda: tuple(text.getRangeExtents(*a, pyatspi.DESKTOP_COORDS))
    # Each row: the call, what it must give, what to read back.
    check("SetSelection(0, 10, INT_MIN)", lambda: text.setSelection(0, 10, INT_MIN),
          "10 - -", caret_and_selection)
    check("SetSelection(0, INT_MIN, 0)", lambda: text.setSelection(0, INT_MIN, 0),
          "0 - -", caret_and_selection)
    check("SetSelection(0, INT_MIN, INT_MAX)", lambda: text.setSelection(0, INT_MIN, INT_MAX),
          "%d 0 %d" % (count, count), caret_and_selection)
    check("SetCaretOffset(INT_MIN)", lambda: text.setCaretOffset(INT_MIN), "0 - -",
          caret_and_selection)
    check("SetCaretOffset(INT_MAX)", lambda: text.setCaretOffset(INT_MAX), "%d - -" % count,
          caret_and_selection)
    # A tool adds a selection only where there is none.
    check("AddSelection(INT_MIN, INT_MAX)", lambda: text.addSelection(INT_MIN, INT_MAX),
          "%d 0 %d" % (count, count), caret_and_selection)
    check("GetText(INT_MIN, INT_MAX)", lambda: None, count,
          lambda: len(text.getText(INT_MIN, INT_MAX)))
    check("GetTextAtOffset(INT_MAX, line)", lambda: None, count,
          lambda: text.getTextAtOffset(INT_MAX, pyatspi.TEXT_BOUNDARY_LINE_START)[2])
    check("GetTextBeforeOffset(INT_MIN, word)", lambda: None, 0,
          lambda: text.getTextBeforeOffset(INT_MIN, pyatspi.TEXT_BOUNDARY_WORD_START)[1])
    check("DeleteText(INT_MAX, INT_MIN)", lambda: editable.deleteText(INT_MAX, INT_MIN), count,
          lambda: text.characterCount)
    check("InsertText(INT_MIN, Z)", lambda: editable.insertText(INT_MIN, "Z", 1), "Z",
          lambda: text.getText(0, 1))
    check("DeleteText(INT_MIN, 1)", lambda: editable.deleteText(INT_MIN, 1), count,
          lambda: text.characterCount)
    # Places on the screen: only what the box shows has one, and asking for
    # any other costs nothing, however far the range.
    text.setCaretOffset(0)
    shown = text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)[2]
    line = timed("GetRangeExtents of the line in view", extents(0, shown))
    if line[2] <= 0 or line[3] <= 0:
        failed.append("the line in view has no place: %s" % (line,))
    check("GetCharacterExtents(INT_MIN)", lambda: None, (0, 0, 0, 0),
          lambda: tuple(text.getCharacterExtents(INT_MIN, pyatspi.DESKTOP_COORDS)))
    check("GetCharacterExtents(middle)", lambda: None, (0, 0, 0, 0),
          lambda: tuple(text.getCharacterExtents(count // 2, pyatspi.DESKTOP_COORDS)))
    check("GetRangeExtents(-2, -1)", lambda: None, line, extents(-2, -1))
    check("GetRangeExtents(0, 10000000)", lambda: None, line, extents(0, 10000000))
    check("GetOffsetAtPoint(INT_MIN, INT_MIN)", lambda: None, -1,
          lambda: text.getOffsetAtPoint(INT_MIN, INT_MIN, pyatspi.DESKTOP_COORDS))
    if failed:
        sys.exit("atspi_tool: " + "; ".join(failed))


def during(window, go):
    # Everything looked up before the open, so that the calls during it are
    # only the input and the states: each waits for the program to take its
    # events, a few times a second while it reads, slowed.
    controls = {name: child(window, name) for name in CONTROLS}
    for accessible in controls.values():
        accessible.getState()
    print("ready", flush=True)
    while not os.path.exists(go):
        time.sleep(0.02)
    states(controls, "before|")
    inputs(controls)
    states(controls, "after|")


def inputs(controls):
    for name in ("Open base", "Searsh", "Exit"):
        accessible = controls[name]
        # A press is the first action of a button.
        print("%s: Press %s" % (name, attempted("Press " + name,
                                                lambda: accessible.queryAction().doAction(0))))
    for name in ("Search text", "Player list"):
        accessible = controls[name]
        calls = [
            ("SetTextContents", lambda: accessible.queryEditableText().setTextContents("Zed")),
            ("InsertText", lambda: accessible.queryEditableText().insertText(0, "Q", 1)),
            ("SetSelection", lambda: accessible.queryText().setSelection(0, 0, 2)),
            ("SetCaretOffset", lambda: accessible.queryText().setCaretOffset(1)),
            ("GrabFocus", lambda: accessible.queryComponent().grabFocus()),
        ]
        for call, run in calls:
            print("%s: %s %s" % (name, call, attempted(call + " of " + name, run)))


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    pyatspi.setTimeout(int(LIMIT * 1000) + 1000, 30000)
    window = window_of(pid)
    sys.stdout.reconfigure(line_buffering=True)
    if command == "wait":
        return
    if command == "states":
        return states({name: child(window, name) for name in CONTROLS})
    if command == "offsets":
        return offsets(window)
    if command == "during":
        return during(window, sys.argv[3])
    sys.exit("atspi_tool: no command " + command)


main()
