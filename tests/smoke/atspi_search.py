#!/usr/bin/python3
# Reads the program's window as a screen reader does, through the
# accessibility bus (AT-SPI), each call under a time limit, so that a
# program that no longer answers fails the call instead of hanging the test:
#   atspi_search.py wait PID            until the program's window is on the bus
#   atspi_search.py focused PID         the name of the window's focused control
#   atspi_search.py selection PID       START END of the viewing box's selection
#   atspi_search.py answers PID         the search box's text and caret, if the
#                                       program answers at all
#   atspi_search.py press PID NAME      presses the push button NAME in any of
#                                       the program's windows (a message box's)
#   atspi_search.py sweep PID TEXT...   puts each TEXT into the search box through
#                                       its editable text and reads it back by
#                                       every kind of boundary at every offset,
#                                       before, at and after, against the
#                                       reference below; prints each difference
import re
import sys
import time

import pyatspi
from atspi_common import application as find_application, child, shown
from gi.repository import Atspi

# Milliseconds a call may take: a call that sees none of the program's
# answer in this time fails. Generous for the sanitizer build.
LIMIT = 5000


def application(pid):
    return find_application(pid, "Search text", "atspi_search")


# What a single-line text box answers, written from the units a reader
# expects rather than from the program's code: a character; a word, or the
# run of blanks and signs between two words; a sentence with the blanks
# after it; the whole line. At the end of the text the unit is the last one
# (a character: none); before and after are the units next to it.
WORDS = re.compile(r"\w+|\W+")
SENTENCES = re.compile(r"[^.!?]*[.!?]+\s*|[^.!?]+")
KINDS = [
    ("char", pyatspi.TEXT_BOUNDARY_CHAR, "char"),
    ("word start", pyatspi.TEXT_BOUNDARY_WORD_START, "word"),
    ("word end", pyatspi.TEXT_BOUNDARY_WORD_END, "word"),
    ("sentence start", pyatspi.TEXT_BOUNDARY_SENTENCE_START, "sentence"),
    ("sentence end", pyatspi.TEXT_BOUNDARY_SENTENCE_END, "sentence"),
    ("line start", pyatspi.TEXT_BOUNDARY_LINE_START, "line"),
    ("line end", pyatspi.TEXT_BOUNDARY_LINE_END, "line"),
]


def units(text, unit):
    if unit == "char":
        return [(i, i + 1) for i in range(len(text))]
    if unit == "word":
        return [m.span() for m in WORDS.finditer(text)]
    if unit == "sentence":
        return [m.span() for m in SENTENCES.finditer(text)]
    return [(0, len(text))] if text else []


def expected(text, unit, offset, call):
    size = len(text)
    offset = min(max(offset, 0), size)
    pieces = units(text, unit)
    holding = lambda at: next(u for u in pieces if u[0] <= at < u[1])
    if size == 0 or (offset == size and unit == "char"):
        at = (size, size)
    else:
        at = holding(min(offset, size - 1))
    if call == "before":
        at = holding(at[0] - 1) if at[0] > 0 else (0, 0)
    elif call == "after":
        at = holding(at[1]) if at[1] < size else (size, size)
    return (text[at[0]:at[1]], at[0], at[1])


def sweep(app, texts):
    box = child(app, "Search text")
    text = box.queryText()
    editable = box.queryEditableText()
    calls = [("at", text.getTextAtOffset), ("before", text.getTextBeforeOffset),
             ("after", text.getTextAfterOffset)]
    differences = 0
    for wanted in texts:
        editable.setTextContents(wanted)
        got = text.getText(0, -1)
        if got != wanted:
            print("'%s': the box holds '%s'" % (shown(wanted), shown(got)))
            differences += 1
            continue
        # The character codes the bridge gives are right for Latin-1 only
        # (for others it gives a byte of their UTF-8), whatever the box says.
        for offset in (o for o in range(len(wanted)) if ord(wanted[o]) < 256):
            character = text.getCharacterAtOffset(offset)
            if character != ord(wanted[offset]):
                print("'%s': character at %d is %d" % (shown(wanted), offset, character))
                differences += 1
        for name, kind, unit in KINDS:
            for offset in range(-1, len(wanted) + 2):
                for call, ask in calls:
                    answer = tuple(ask(offset, kind))
                    reference = expected(wanted, unit, offset, call)
                    if answer != reference:
                        print("'%s': %s %s offset %d: %r, reference %r"
                              % (shown(wanted), name, call, offset, answer, reference))
                        differences += 1
    return differences


def press(app, name):
    for window in app:
        found = pyatspi.findDescendant(
            window, lambda a: a.getRoleName() == "push button" and a.name == name)
        if found:
            action = found.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            action.doAction(names.index("press") if "press" in names else 0)
            return
    sys.exit("atspi_search: no button %s" % name)


def main():
    Atspi.set_timeout(LIMIT, 30000)
    command, pid = sys.argv[1], int(sys.argv[2])
    app = application(pid)
    try:
        if command == "wait":
            return
        if command == "focused":
            for control in app[0]:
                if control.getState().contains(pyatspi.STATE_FOCUSED):
                    print(control.name)
        elif command == "selection":
            text = child(app, "Player list").queryText()
            print(*(text.getSelection(0) if text.getNSelections() else ("-", "-")))
        elif command == "answers":
            text = child(app, "Search text").queryText()
            print(shown(text.getText(0, -1)), text.caretOffset)
        elif command == "press":
            press(app, sys.argv[3])
        elif command == "sweep":
            if sweep(app, sys.argv[3:]):
                sys.exit(1)
        else:
            sys.exit("atspi_search: no command " + command)
    except Exception as error:
        sys.exit("atspi_search: %s: the program did not answer: %s" % (command, error))


main()
