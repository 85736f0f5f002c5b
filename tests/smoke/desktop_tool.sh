#!/usr/bin/env bash
# The real program on the virtual desktop (Xvfb, openbox, the accessibility
# bus) driven by an assistive tool that sends what no screen reader should,
# through atspi_tool.py beside this script, each call under a time limit:
#   1. offsets at and past the ends of the int range into every call of the
#      viewing box that takes one, and places on the screen asked for over
#      ranges far past the text: each answered at once and soundly (clamped to
#      the text; off the screen, no place), and the program goes on.
# Each time "Exit" must end the program with status 0.
#   desktop_tool.sh PROGRAM DRIVE_C LIST FACTS
# LIST is the sample's list as plain text, FACTS the build's facts.sh.
set -euo pipefail
program=$1
driveC=$2
list=$3
# shellcheck source=/dev/null
source "$4"
# shellcheck source=desktop.sh
source "$(dirname "$0")/desktop.sh"
tool=(/usr/bin/python3 "$(dirname "$0")/atspi_tool.py")
reader=(/usr/bin/python3 "$(dirname "$0")/atspi_box.py")
requireTools Xvfb openbox xdotool xprop
startDesktop
startAccessibility

# Starts the program on drive C: `1`; sets `viewer` and `window`.
start() {
    RATINGVIEW_DRIVE_C="$1" "$program" >"$work/$name.log" 2>&1 &
    viewer=$!
    started+=("$viewer")
    window=$(waitForWindows "$viewer" 1) || fail "$name: the window did not appear"
    xdotool windowactivate --sync "$window"
    "${tool[@]}" wait "$viewer" || fail "$name: the window is not on the accessibility bus"
}

alive() {
    kill -0 "$viewer" 2>/dev/null || fail "$name: the program ended: $(cat "$work/$name.log")"
}

exitAndCheck() { exitAndWait "$window" "$work/$name.log"; }

name="offsets past the text"
echo "desktop_tool: $name"
start "$driveC"
click "$window" "$p_x" "$p_y"
for _ in $(seq "$patience"); do
    (($("${reader[@]}" count "$viewer") > 0)) && break
    sleep 0.05
done
"${tool[@]}" offsets "$viewer" | sed 's/^/    /' || fail "$name: $(tail -n 5 "$work/$name.log")"
alive
exitAndCheck

echo "desktop_tool: passed"
