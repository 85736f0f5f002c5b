#!/usr/bin/python3
# Reads the program's window the way a screen reader does, through the
# accessibility bus (AT-SPI), and prints what it finds, one fact a line:
#   atspi_box.py wait PID            until the program's window is on the bus
#   atspi_box.py names PID           role, name and states of the window, the
#                                    viewing box, the search box, "Open base"
#   atspi_box.py count PID           the box's length in characters
#   atspi_box.py text PID FROM TO    the box's text (line breaks as \n)
#   atspi_box.py line PID OFFSET     START END TEXT of the line at OFFSET
#   atspi_box.py caret PID           CARET and the selection START END, or - -
#   atspi_box.py attributes PID OFFSET  START END ATTRIBUTES of the run there
#   atspi_box.py point PID OFFSET    X Y on the screen where a click puts the
#                                    caret just before the character at OFFSET
#   atspi_box.py search PID          the search box's text, and X Y past its end
#   atspi_box.py listen PID LOG      writes each text, caret and selection
#                                    event of the box to LOG until killed
#   atspi_box.py time PID            milliseconds a call of each kind takes
import sys
import time

import pyatspi
from atspi_common import application as find_application, child, shown


def application(pid):
    return find_application(pid, "Player list", "atspi_box")


def names(app):
    for accessible in (app[0], child(app, "Player list"), child(app, "Search text"),
                       child(app, "Open base")):
        states = sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())
        print("%s|%s|%s" % (accessible.getRoleName(), accessible.name, ",".join(states)))


def listen(app, log):
    # Appended, so that the test may empty the log between its steps.
    out = open(log, "a", buffering=1)
    pid = app.get_process_id()

    def heard(event):
        try:
            if event.source.get_process_id() != pid or event.source.name != "Player list":
                return
        except Exception:
            return
        data = event.any_data if isinstance(event.any_data, str) else ""
        out.write("%s %d %d %s\n" % (event.type, event.detail1, event.detail2, shown(data[:80])))

    pyatspi.Registry.registerEventListener(heard, "object:text-changed",
                                           "object:text-caret-moved",
                                           "object:text-selection-changed")
    out.write("listening\n")
    pyatspi.Registry.start()


def timings(app):
    text = child(app, "Player list").queryText()
    count = text.characterCount
    caret = text.caretOffset
    middle = count // 2
    line = pyatspi.TEXT_BOUNDARY_LINE_START
    calls = [
        ("characterCount", lambda: text.characterCount),
        ("caretOffset", lambda: text.caretOffset),
        ("getText 60 at the middle", lambda: text.getText(middle, middle + 60)),
        ("line at the caret", lambda: text.getTextAtOffset(caret, line)),
        ("line at the middle", lambda: text.getTextAtOffset(middle, line)),
        ("line before the end", lambda: text.getTextBeforeOffset(count, line)),
        ("word at the middle", lambda: text.getTextAtOffset(middle, pyatspi.TEXT_BOUNDARY_WORD_START)),
        ("character extents at the caret",
         lambda: text.getCharacterExtents(caret, pyatspi.DESKTOP_COORDS)),
        ("attributes at the middle", lambda: text.getAttributes(middle)),
        ("selections", lambda: text.getNSelections()),
    ]
    print("%d characters, the caret at %d" % (count, caret))
    for name, call in calls:
        call()
        rounds = 50
        start = time.perf_counter()
        for _ in range(rounds):
            call()
        print("%-32s %.3f ms" % (name, (time.perf_counter() - start) * 1000 / rounds))


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    arguments = [int(a) if a.lstrip("-").isdigit() else a for a in sys.argv[3:]]
    app = application(pid)
    if command == "wait":
        return
    if command == "names":
        return names(app)
    if command == "listen":
        return listen(app, arguments[0])
    if command == "time":
        return timings(app)
    if command == "search":
        search = child(app, "Search text")
        x, y, width, height = search.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(shown(search.queryText().getText(0, -1)))
        print(x + width - 10, y + height // 2)
        return
    text = child(app, "Player list").queryText()
    if command == "count":
        print(text.characterCount)
    elif command == "text":
        print(shown(text.getText(*arguments)))
    elif command == "line":
        found, start, end = text.getTextAtOffset(arguments[0], pyatspi.TEXT_BOUNDARY_LINE_START)
        print(start, end, shown(found))
    elif command == "caret":
        selection = text.getSelection(0) if text.getNSelections() else ("-", "-")
        print(text.caretOffset, *selection)
    elif command == "attributes":
        attributes, start, end = text.getAttributes(arguments[0])
        print(start, end, attributes)
    elif command == "point":
        x, y, width, height = text.getCharacterExtents(arguments[0], pyatspi.DESKTOP_COORDS)
        print(x + max(1, width // 4), y + height // 2)
    else:
        sys.exit("atspi_box: no command " + command)


main()
