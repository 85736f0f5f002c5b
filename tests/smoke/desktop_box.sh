#!/usr/bin/env bash
# The viewing box where a user meets it: the real program on a virtual X
# server (Xvfb) under a window manager (openbox), its window activated, real
# input from xdotool, and a screen reader's view of it through the
# accessibility bus (AT-SPI: a session bus, at-spi-bus-launcher and its
# registry), read by atspi_box.py beside this script:
#   1. what a screen reader hears: the window, the box and the search box by
#      name, role and states; the box's text, its visual line at the caret,
#      the caret and the selection after a search, the attribute runs; and
#      the text-changed and caret-moved events of typing and of "Open base";
#   2. drag and drop of the selection within the box (a move forwards and
#      backwards, a copy with Ctrl, onto itself, into the search box, into
#      another program's box), each undone by Ctrl+Z, with the text and caret
#      a QPlainTextEdit gives;
#   3. middle-click paste of the X11 primary selection: from the search box
#      into the box, from the box into the search box, and between two
#      programs, also a selection of more than a million characters;
#   4. the time AT-SPI calls take on the sample and, where MAKEBASE is given,
#      on a base of a million lines (printed, not judged).
# Each time "Exit" must end the program with status 0.
#   desktop_box.sh PROGRAM DRIVE_C LIST FACTS [MAKEBASE]
# LIST is the sample's list as plain text, FACTS the build's facts.sh (the
# window's layout), MAKEBASE the benchmarks' base writer.
set -euo pipefail
program=$1
driveC=$2
list=$3
# shellcheck source=/dev/null
source "$4"
makebase=${5:-}
# shellcheck source=desktop.sh
source "$(dirname "$0")/desktop.sh"
reader=(/usr/bin/python3 "$(dirname "$0")/atspi_box.py")
requireTools Xvfb openbox xdotool xprop
startDesktop
startAccessibility

# Starts the program on drive C: `1`; sets `viewer` and `window`.
start() {
    RATINGVIEW_DRIVE_C="$1" "$program" >"$work/$name.log" 2>&1 &
    viewer=$!
    started+=("$viewer")
    window=""
    for _ in $(seq "$patience"); do
        window=$(windowsOf "$viewer" | head -n 1)
        [[ -n "$window" ]] && break
        kill -0 "$viewer" 2>/dev/null || fail "$name: the program ended: $(cat "$work/$name.log")"
        sleep 0.05
    done
    [[ -n "$window" ]] || fail "$name: the window did not appear"
    xdotool windowactivate --sync "$window"
    "${reader[@]}" wait "$viewer" || fail "$name: the window is not on the accessibility bus"
}

# A press of "Open base", and the list in the box.
openBase() {
    click "$window" "$p_x" "$p_y"
    for _ in $(seq "$patience"); do
        (($(ask count) > 0)) && return 0
        sleep 0.05
    done
    fail "$name: Open base shows no list"
}

ask() {
    "${reader[@]}" "$1" "$viewer" "${@:2}"
}

# Waits until `ask ARGS...` prints `expected`; fails with `what` otherwise.
expect() {
    local what=$1 expected=$2 got=""
    shift 2
    for _ in $(seq 40); do
        got=$(ask "$@")
        [[ "$got" == "$expected" ]] && return 0
        sleep 0.1
    done
    fail "$name: $what: '$got', not '$expected'"
}

# Waits until the event log has a line matching `pattern`.
heard() {
    for _ in $(seq "$patience"); do
        grep -qE "$1" "$work/events" && return 0
        sleep 0.05
    done
    fail "$name: no event '$1' was heard: $(cat "$work/events")"
}

# Listens to the box's events in `work/events`, which the test may empty.
listen() {
    : >"$work/events"
    "${reader[@]}" listen "$viewer" "$work/events" &
    listener=$!
    started+=("$listener")
    for _ in $(seq "$patience"); do
        grep -q "listening" "$work/events" 2>/dev/null && break
        sleep 0.05
    done
    sleep 0.5 # the program hears of a new listener through the registry
}

# Clicks `button` at the screen point "X Y".
clickAt() {
    local x y
    read -r x y <<<"$1"
    xdotool mousemove "$x" "$y" sleep 0.1 click "$2"
}

# Double-clicks the word at `offset` of the box and waits out the time in
# which a further press would make it a triple click.
selectWord() {
    local x y
    read -r x y <<<"$(ask point "$1")"
    xdotool mousemove "$x" "$y" sleep 0.1 click --repeat 2 --delay 80 1 sleep 0.7
}

# Drags with the left button from the character at `from` to before the
# character at `to` (or to the screen point X,Y), holding `modifier` at the
# drop if given, in the steps a hand makes.
drag() {
    local from to modifier=${3:-}
    read -r -a from <<<"$(ask point "$1")"
    if [[ "$2" == *,* ]]; then read -r -a to <<<"${2/,/ }"; else read -r -a to <<<"$(ask point "$2")"; fi
    xdotool mousemove "${from[0]}" "${from[1]}" sleep 0.2 mousedown 1 sleep 0.2
    [[ -n "$modifier" ]] && xdotool keydown "$modifier"
    for step in 1 3 6 10; do
        xdotool mousemove $((from[0] + (to[0] - from[0]) * step / 10)) "${to[1]}" sleep 0.1
    done
    xdotool sleep 0.3 mouseup 1
    [[ -n "$modifier" ]] && xdotool keyup "$modifier"
    sleep 0.3
}

exitAndCheck() { exitAndWait "$window" "$work/$name.log"; }

first=$(head -n 1 "$list")
second=$(sed -n 2p "$list")
firstLength=${#first}

name="screen reader"
echo "desktop_box: $name"
start "$driveC"
names=$(ask names)
IFS='|' read -r role label states <<<"$(sed -n 1p <<<"$names")"
[[ "$label" == "Rating list" ]] || fail "$name: the window is called '$label'"
IFS='|' read -r role label states <<<"$(sed -n 2p <<<"$names")"
[[ "$role|$label" == "text|Player list" ]] || fail "$name: the box is '$role' '$label'"
for state in editable "multi line" focusable focused; do
    [[ ",$states," == *",$state,"* ]] || fail "$name: the box is not $state: $states"
done
IFS='|' read -r role label states <<<"$(sed -n 3p <<<"$names")"
[[ "$role|$label" == "text|Search text" ]] || fail "$name: the search box is '$role' '$label'"
listen
openBase
# As a QPlainTextEdit reports an assignment: the whole list inserted, and the
# caret at its start.
heard "^object:text-changed:insert 0 $(ask count) "
heard "^object:text-caret-moved 0 "
expect "the first line" "$first\\n$second" text 0 $((firstLength + 1 + ${#second}))
expect "the line at the end of line 1" "0 $firstLength $first" line $((firstLength - 1))
# Each attribute run holds its offset, so a reader that walks the runs moves on.
read -r from to attributes <<<"$(ask attributes 5)"
((from <= 5 && 5 < to)) || fail "$name: the attribute run at 5 is $from-$to"
[[ "$attributes" == *family-name* ]] || fail "$name: no font in the attributes: $attributes"

# Typing in the box: each key heard as a change and a caret move.
: >"$work/events"
clickAt "$(ask point 3)" 1
xdotool key ctrl+Home type Z
heard "^object:text-changed:insert 0 1 Z$"
heard "^object:text-caret-moved 1 "
expect "the typed line" "Z$first" text 0 $((firstLength + 1))
xdotool key BackSpace
heard "^object:text-changed:delete 0 1 "
heard "^object:text-caret-moved 0 "

# A line longer than the box is wide: the line at an offset is the visual line,
# where End goes.
long="alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho "
xdotool type --delay 5 "$long"
xdotool key ctrl+Home End
read -r caret _ <<<"$(ask caret)"
read -r from to _ <<<"$(ask line 0)"
((from == 0 && to == caret && caret < ${#long})) ||
    fail "$name: the visual line at 0 is $from-$to, End goes to $caret"
read -r from to _ <<<"$(ask line $((caret + 2)))"
((from > caret && from <= caret + 2)) || fail "$name: the next visual line starts at $from"
xdotool key ctrl+z
expect "the text after undoing the typing" "0 $firstLength $first" line 0

# A search selects the match; the caret moves to its end.
match=$(grep -b -o -m 1 "GER" "$list" | head -n 1 | cut -d: -f1)
: >"$work/events"
click "$window" "$ts_x" "$ts_y"
xdotool type GER
click "$window" "$p2_x" "$p2_y"
heard "^object:text-caret-moved $((match + 3)) "
expect "the selection after Searsh" "$((match + 3)) $match $((match + 3))" caret
expect "the line at the caret" "0 $firstLength $first" line $((match + 3))
echo "desktop_box: $name: AT-SPI calls on the sample"
ask time | sed 's/^/    /'
kill "$listener"
exitAndCheck

name="drag and drop"
echo "desktop_box: $name"
start "$driveC"
openBase
clickAt "$(ask point 3)" 1
xdotool key ctrl+Home
# Words of the first line: its first word after the 17th column and the next.
word1=$(awk '{ print $3 }' <<<"$first")
word2=$(awk '{ print $4 }' <<<"$first")
at1=$(awk -v w="$word1" '{ print index($0, w) - 1 }' <<<"$first")
at2=$(awk -v w="$word2" '{ print index($0, w) - 1 }' <<<"$first")
end2=$((at2 + ${#word2}))
mid=$((at2 + ${#word2} + 6))
# Each row: the move, where the drag starts and ends, the key held at the drop,
# then the line and the caret the box must show.
moveForward="${first:0:at1}${first:at1 + ${#word1}:mid - at1 - ${#word1}}$word1${first:mid}"
moveBack="${first:0:at1}$word2${first:at1:at2 - at1}${first:end2}"
copyForward="${first:0:mid}$word1${first:mid}"
rows=(
    "forward|$at1|$mid||$moveForward|$mid"
    "backward|$at2|$at1||$moveBack|$((at1 + ${#word2}))"
    "copy with Ctrl|$at1|$mid|ctrl|$copyForward|$((mid + ${#word1}))"
    "onto itself|$at1|$((at1 + 2))||$first|$((at1 + ${#word1}))"
)
for row in "${rows[@]}"; do
    IFS='|' read -r what from to modifier line caret <<<"$row"
    selectWord "$from"
    drag "$from" "$to" "$modifier"
    expect "$what: the line" "$line\\n" text 0 $((${#line} + 1))
    expect "$what: the caret" "$caret - -" caret
    xdotool key ctrl+z
    expect "$what: the line after Ctrl+Z" "0 $firstLength $first" line 0
    sleep 0.7
done
# Into the search box: the word leaves the box and arrives there.
selectWord "$at1"
target=$(ask search | sed -n 2p)
drag "$at1" "${target/ /,}"
got=$(ask search | sed -n 1p)
[[ "$got" == "$word1" ]] || fail "$name: the search box holds '$got' after the drop"
expect "the box after the drop" "${first:0:at1}${first:at1 + ${#word1}}\\n" text 0 $((firstLength - ${#word1} + 1))
clickAt "$(ask point 3)" 1
xdotool key ctrl+z
expect "the box after Ctrl+Z" "0 $firstLength $first" line 0
exitAndCheck

name="middle-click paste"
echo "desktop_box: $name"
start "$driveC"
openBase
one=$viewer
oneWindow=$window
# The search box's selection into the box, at the click.
click "$window" "$ts_x" "$ts_y"
xdotool type Zed
xdotool key shift+Home
sleep 0.3
clickAt "$(ask point "$at1")" 2
expect "the line after a middle click" "${first:0:at1}Zed${first:at1}\\n" text 0 $((firstLength + 4))
expect "the caret after a middle click" "$((at1 + 3)) - -" caret
[[ ",$(ask names | sed -n 2p | cut -d'|' -f3)," == *,focused,* ]] ||
    fail "$name: the middle click left the focus outside the box"
xdotool key ctrl+z
expect "the line after Ctrl+Z" "0 $firstLength $first" line 0
# The box's selection into the search box, at its end.
sleep 0.7
selectWord "$at2"
clickAt "$(ask search | sed -n 2p)" 2
got=$(ask search | sed -n 1p)
[[ "$got" == "Zed$word2" ]] || fail "$name: the search box holds '$got' after a middle click"

# Between two programs: a word by the middle button and by a drag, then a
# selection of more than a million characters, which the box hands out only
# when it is asked for.
name="between programs"
echo "desktop_box: $name"
mkdir -p "$work/long/$base_folder"
for _ in $(seq 250); do cat "$driveC/$base_folder/$first_file"; done >"$work/long/$base_folder/$first_file"
: >"$work/long/$base_folder/$second_file"
start "$work/long"
openBase
two=$viewer
twoWindow=$window
xdotool windowmove "$twoWindow" 100 450
sleep 0.5
count=$(ask count)
((count > 1048576)) || fail "$name: the long list has only $count characters"
viewer=$one
window=$oneWindow
xdotool windowactivate --sync "$window"
selectWord "$at2"
viewer=$two
window=$twoWindow
xdotool windowactivate --sync "$window"
clickAt "$(ask search | sed -n 2p)" 2
got=$(ask search | sed -n 1p)
[[ "$got" == "$word2" ]] || fail "$name: the other search box holds '$got'"
# A drag from one program's box into the other's moves the word across.
viewer=$one
window=$oneWindow
xdotool windowactivate --sync "$window"
target=$(viewer=$two ask point "$at1")
sleep 0.7
selectWord "$at2"
drag "$at2" "${target/ /,}"
expect "the box dragged from" "${first:0:at2}${first:end2}\\n" text 0 $((firstLength - ${#word2} + 1))
viewer=$two expect "the box dropped into" "${first:0:at1}$word2${first:at1}" \
    text 0 $((firstLength + ${#word2}))
for viewer in "$two" "$one"; do
    xdotool windowactivate --sync "$(windowsOf "$viewer" | head -n 1)"
    clickAt "$(ask point 3)" 1
    xdotool key ctrl+z
    expect "the line after Ctrl+Z in each" "$first\\n" text 0 $((firstLength + 1))
done
viewer=$two
window=$twoWindow
# The first box emptied (which takes the selection from nobody), the second's
# whole list selected, and a middle click into the first.
viewer=$one
window=$oneWindow
xdotool windowactivate --sync "$window"
clickAt "$(ask point 3)" 1
xdotool key ctrl+a Delete
expect "the emptied box" "0" count
viewer=$two
window=$twoWindow
xdotool windowactivate --sync "$window"
clickAt "$(ask point 3)" 1
xdotool key ctrl+a
sleep 0.3
viewer=$one
window=$oneWindow
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" "$all_x" "$all_y" click 2
expect "the length after the long paste" "$count" count
expect "the end after the long paste" "$(viewer=$two ask text $((count - 200)) "$count")" \
    text $((count - 200)) "$count"
[[ ",$(ask names | sed -n 4p | cut -d'|' -f3)," != *,enabled,* ]] ||
    fail "$name: Open base is still enabled after the paste"
exitAndCheck
viewer=$two
window=$twoWindow
exitAndCheck

if [[ -n "$makebase" ]]; then
    name="a million lines"
    echo "desktop_box: $name"
    "$makebase" "$work/big" 1000000
    start "$work/big"
    listen
    openBase
    heard "^object:text-changed:insert 0 "
    echo "desktop_box: $name: Open base is heard as $(grep -m 1 -o "^object:text-changed:insert 0 [0-9]*" "$work/events")"
    echo "desktop_box: $name: AT-SPI calls on a million lines"
    ask time | sed 's/^/    /'
    kill "$listener"
    exitAndCheck
else
    echo "desktop_box: no makebase in this build: the calls on a million lines are not timed"
fi
echo "desktop_box: passed"
