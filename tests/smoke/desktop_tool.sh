#!/usr/bin/env bash
# The real program on the virtual desktop (Xvfb, openbox, the accessibility
# bus) driven by an assistive tool that sends what no screen reader should,
# through atspi_tool.py beside this script, each call under a time limit:
#   1. offsets at and past the ends of the int range into every call of the
#      viewing box that takes one, and places on the screen asked for over
#      ranges far past the text: each answered at once and soundly (clamped to
#      the text; off the screen, no place), and the program goes on;
#   2. during a long open, a press of each button, a text set into both boxes,
#      a selection, a caret move and the focus asked for in each: the window's
#      controls are disabled meanwhile, no second open starts (one progress
#      dialog), "Exit" does not end the program inside it, and once the open
#      ends the list shows, "Open base" is greyed and "Searsh" is enabled
#      exactly when the search box holds a text.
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
requireTools Xvfb openbox xdotool xprop taskset
startDesktop
startAccessibility

# Starts the program on drive C: `1` (on one processor of this script's,
# when `2` is given); sets `viewer` and `window`.
start() {
    local pin=()
    [[ -n "${2:-}" ]] && pin=(taskset -c "$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')")
    RATINGVIEW_DRIVE_C="$1" "${pin[@]}" "$program" >"$work/$name.log" 2>&1 &
    viewer=$!
    started+=("$viewer")
    window=$(waitForWindows "$viewer" 1) || fail "$name: the window did not appear"
    xdotool windowactivate --sync "$window"
    "${tool[@]}" wait "$viewer" || fail "$name: the window is not on the accessibility bus"
}

alive() {
    kill -0 "$viewer" 2>/dev/null || fail "$name: the program ended: $(cat "$work/$name.log")"
}

# The state of the control `1` as `states` tells it: enabled or disabled.
stateOf() {
    grep "^$1|" <<<"$("${tool[@]}" states "$viewer")" | cut -d'|' -f2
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

name="input during a long open"
echo "desktop_tool: $name"
# Held open, slowed as below, until the tool's input is in and checked.
writeLongBase "$driveC" "$work/long" 200
start "$work/long" pinned
"${tool[@]}" during "$viewer" "$work/go" >"$work/during" 2>&1 &
started+=($!)
driver=$!
for _ in $(seq "$patience"); do
    grep -q "^ready" "$work/during" && break
    kill -0 "$driver" 2>/dev/null || fail "$name: the tool failed: $(cat "$work/during")"
    sleep 0.05
done
slowDown
holdOpen "$work/long"
click "$window" "$p_x" "$p_y"
waitForWindows "$viewer" 2 >/dev/null || fail "$name: no progress dialog during the open"
touch "$work/go"
wait "$driver" || fail "$name: the tool failed: $(cat "$work/during")"
sed 's/^/    /' "$work/during"
alive
# The tool's input came while the base was read, with the dialog taking the
# window's events: the controls were disabled before it and still after it.
for when in before after; do
    [[ "$(grep -c "^$when|.*|disabled$" "$work/during")" == 5 ]] ||
        fail "$name: not every control is disabled $when the tool's input"
done
(($(windowsOf "$viewer" | grep -c .) == 2)) ||
    fail "$name: $(windowsOf "$viewer" | grep -c .) windows during the open, not the window and one dialog"
releaseOpen
waitForWindowCountLong "$viewer" 1 || fail "$name: the progress dialog did not go away"
stopSlowing
kill -CONT "$viewer" 2>/dev/null || true
alive
sleep 0.5
(($(windowsOf "$viewer" | grep -c .) == 1)) || fail "$name: a second open or a box followed the open"
first=$(head -n 1 "$list")
shown=$("${reader[@]}" text "$viewer" 0 "${#first}")
[[ "$shown" == "$first" ]] || fail "$name: the box shows '$shown' after the open, not '$first'"
[[ "$(stateOf "Open base")" == disabled ]] || fail "$name: Open base is enabled after the open"
# All of it is read and its first line kept: a reader cut off by a pipe
# once it has a line fails on the rest.
search=$("${reader[@]}" search "$viewer")
search=${search%%$'\n'*}
if [[ -n "$search" ]]; then want=enabled; else want=disabled; fi
[[ "$(stateOf Searsh)" == "$want" ]] ||
    fail "$name: Searsh is $(stateOf Searsh) with the search text '$search'"
echo "desktop_tool: $name: the search box holds '$search' after the open"
exitAndCheck
echo "desktop_tool: passed"
