#!/usr/bin/env bash
# Starts the real program on a virtual X server (Xvfb, Qt's xcb platform)
# under a window manager (openbox), activates its window as a user's click
# would, and drives it with real input events from xdotool, looking at what
# is painted on the screen:
#   1. with no base: a bordered window without a title bar; "Open base" shows
#      the error box, which Enter closes;
#   2. with the base in DRIVE_C: "Open base" paints the list's first line and
#      leaves the focus in the search box; after two searches scroll the box,
#      a third shows " Not found" with its title whole, and the box is emptied
#      by hand, "Open base" paints the same first line;
#      the border resizes the window and an empty part of it moves it, and a
#      drag 2 px inside each edge and corner resizes it from there, over the
#      box and the buttons too, clicking nothing;
#   3. a long open shows its progress dialog, which Esc and Alt+F4 do not
#      hide; a press of "Open base" during it starts no second open, and the
#      list shows, with the focus in the search box, when the open ends;
# each time "Exit" must end the program with status 0.
#   x11_smoke.sh PROGRAM DRIVE_C FACTS
# FACTS is the build's facts.sh: the window's layout and the base's names.
set -euo pipefail
program=$1
driveC=$2
# shellcheck source=/dev/null
source "$3"
# shellcheck source=desktop.sh
source "$(dirname "$0")/desktop.sh"
requireTools Xvfb openbox xdotool xwininfo xprop xmessage import convert identify compare taskset
startDesktop

# Waits, polling as desktop.sh does, until the command given holds.
waitUntil() {
    for _ in $(seq "$patience"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# Says whether window `id` is shown, active and framed by the window manager.
settled() {
    xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable" &&
        [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]] &&
        xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "= "
}

# Activates window `id` as a user's click would and waits until it settles.
activate() {
    xdotool windowactivate --sync "$1"
    waitUntil settled "$1" || fail "$name: the window did not settle: $(xwininfo -id "$1")"
}

start() {
    RATINGVIEW_DRIVE_C="$1" "$program" >"$work/$name.log" 2>&1 &
    viewer=$!
    window=$(waitForWindows "$viewer" 1) || fail "$name: the window did not appear"
    activate "$window"
}

# Writes the control NAME of window `id`, as shown, to `file`.
grabControl() {
    local x y left top width height
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print $4 }')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ { print $4 }')
    left=${2}_left top=${2}_top width=${2}_width height=${2}_height
    import -window root -crop "${!width}x${!height}+$((x + ${!left}))+$((y + ${!top}))" +repage "$3"
}

# Says whether two pictures are the same, pixel for pixel.
samePictures() {
    [[ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" == "0" ]]
}

# Says whether the control NAME of window `id` shows other than `file`, and
# fails when the program ended.
controlChanged() {
    kill -0 "$viewer" 2>/dev/null || fail "$name: the program ended: $(cat "$work/$name.log")"
    grabControl "$1" "$2" "$work/control.png"
    ! samePictures "$3" "$work/control.png"
}

# Says whether the viewing box of window `id` shows what `file` shows, with
# no other window of the program over it; fails when another one came.
boxShows() {
    (($(windowsOf "$viewer" | grep -c .) == 1)) ||
        fail "$name: a box appeared: $(cat "$work/$name.log")"
    grabBox "$1" "$work/box.png"
    samePictures "$2" "$work/box.png"
}

# Says whether the viewing box of window `id` shows the list (many dark
# pixels), with no other window of the program over it.
boxShowsAList() {
    (($(windowsOf "$viewer" | grep -c .) == 1)) ||
        fail "$name: a box appeared: $(cat "$work/$name.log")"
    grabBox "$1" "$work/box.png"
    (($(darkPixels "$work/box.png") > 200))
}

# A Space typed now must go into the search box, not press "Exit": "Searsh",
# greyed while the search box is empty, turns enabled, and the program goes
# on.
spaceGoesToTheSearchBox() {
    grabControl "$window" p2 "$work/p2.png"
    xdotool key space
    waitUntil controlChanged "$window" p2 "$work/p2.png" ||
        fail "$name: a Space did not go into the search box"
}

exitAndCheck() { exitAndWait "$window" "$work/$name.log"; }

# Writes the title bar of window `id`, above the window's own width, as the
# window manager draws it, to `file`; fails while it has drawn none.
grabTitleBar() {
    local info top
    info=$(xwininfo -id "$1")
    top=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | cut -d, -f3 | tr -d ' ')
    [[ -n "$top" ]] && ((top > 1)) || return 1
    import -window root -crop "$(awk '/Width:/ { print $2 }' <<<"$info")x${top}+$(
        awk '/Absolute upper-left X/ { print $4 }' <<<"$info")+$(($(
        awk '/Absolute upper-left Y/ { print $4 }' <<<"$info") - top))" +repage "$2" 2>/dev/null
}

# Says whether window `id`, activated, shows its whole title `title`: the
# title as the window manager draws it on a wide window of its own is found,
# pixel for pixel, in the title bar of `id`.
showsWholeTitle() {
    local id=$1 title=$2 pid reference height text
    xmessage -title "$title" -geometry 500x60 " " >/dev/null 2>&1 &
    pid=$!
    started+=("$pid")
    reference=$(xdotool search --sync --onlyvisible --class Xmessage | head -n 1)
    activate "$reference"
    # Once the window manager has drawn the active title: two grabs agree.
    steadyTitle() {
        grabTitleBar "$reference" "$work/reference-next.png" || return 1
        [[ -e "$work/reference.png" ]] && samePictures "$work/reference.png" "$work/reference-next.png" &&
            return 0
        mv "$work/reference-next.png" "$work/reference.png"
        return 1
    }
    rm -f "$work/reference.png"
    waitUntil steadyTitle || fail "$name: no title bar on the reference"
    kill "$pid"
    # The title's columns: where the middle of the reference's bar differs
    # from its plain column a fifth of the way in.
    height=$(identify -format '%h' "$work/reference.png")
    text=$(convert "$work/reference.png" \( +clone -crop "1x$height+100+0" +repage \
        -scale "500x$height!" \) -compose difference -composite -crop "300x$height+100+0" +repage \
        -colorspace gray -threshold 1% -format '%@' info:)
    [[ "$text" =~ ^([0-9]+)x[0-9]+\+([0-9]+)\+ ]] || fail "$name: no title on the reference: $text"
    convert "$work/reference.png" -crop "$((BASH_REMATCH[1] + 2))x$height+$((BASH_REMATCH[2] + 99))+0" \
        +repage "$work/whole.png"
    xdotool windowactivate --sync "$id"
    for _ in $(seq 40); do
        sleep 0.25
        grabTitleBar "$id" "$work/title.png" || continue
        [[ "$(compare -metric AE -subimage-search "$work/title.png" "$work/whole.png" null: 2>&1)" == "0 @ "* ]] &&
            return 0
    done
    return 1
}

window=""

name="no base"
echo "x11_smoke: $name"
mkdir -p "$work/no-base"
start "$work/no-base"
geometry=$(xwininfo -id "$window")
grep -q "Width: $window_width$" <<<"$geometry" && grep -q "Height: $window_height$" <<<"$geometry" ||
    fail "$name: the window is not $window_width x $window_height: $geometry"
# Motif hints: functions move and resize, decorations the border alone.
hints=$(xprop -id "$window" _MOTIF_WM_HINTS)
grep -q "= 0x3, 0x6, 0x2," <<<"$hints" || fail "$name: the window asks for $hints"
extents=$(xprop -id "$window" _NET_FRAME_EXTENTS)
grep -Eq "= [1-9][0-9]*, [1-9][0-9]*, [1-9][0-9]*, [1-9][0-9]*$" <<<"$extents" ||
    fail "$name: the window manager drew no border on each side: $extents"
click "$window" "$p_x" "$p_y" # "Open base"
box=$(waitForWindows "$viewer" 2) || fail "$name: no error box after Open base"
[[ "$box" != "$window" ]] || fail "$name: no error box after Open base"
[[ "$(xdotool getwindowname "$box")" == "Rating list" ]] ||
    fail "$name: the error box is titled '$(xdotool getwindowname "$box")'"
xdotool windowactivate --sync "$box" key Return
waitForWindowCount "$viewer" 1 || fail "$name: Enter did not close the box"
exitAndCheck

name="sample base"
echo "x11_smoke: $name"
start "$driveC"
click "$window" "$p_x" "$p_y"
waitUntil boxShowsAList "$window" ||
    fail "$name: the box shows no list after Open base ($(darkPixels "$work/box.png") dark pixels)"
mv "$work/box.png" "$work/first.png"
# The focus went on to the search box, not to "Exit".
spaceGoesToTheSearchBox
# Two searches scroll the box down the list.
xdotool key BackSpace type GER
click "$window" "$p2_x" "$p2_y" # "Searsh"
click "$window" "$p2_x" "$p2_y"
waitForWindowCount "$viewer" 1 || fail "$name: a box appeared on Searsh"
grabBox "$window" "$work/scrolled.png"
if compare -metric AE "$work/first.png" "$work/scrolled.png" null: 2>/dev/null; then
    fail "$name: two searches did not scroll the box"
fi
# " Not found" is titled in full: its box is wide enough for the title bar.
click "$window" "$ts_x" "$ts_y"
xdotool key ctrl+a type zzzz
click "$window" "$p2_x" "$p2_y"
box=$(waitForWindows "$viewer" 2) || fail "$name: no box after a search for nothing"
showsWholeTitle "$box" "Rating list" ||
    fail "$name: the title of \" Not found\" is cut ($(xwininfo -id "$box" | grep Width))"
echo "x11_smoke: $name: \" Not found\" is $(xwininfo -id "$box" | awk '/Width:/ { print $2 }') px wide"
placed=$(xwininfo -id "$box" | awk '/Absolute upper-left/ { print $4 }' | paste -sd ,)
xdotool windowactivate --sync "$box" key Return
waitForWindowCount "$viewer" 1 || fail "$name: Enter did not close \" Not found\""
# Each search for nothing opens its box where the first opened.
for press in second third; do
    click "$window" "$p2_x" "$p2_y"
    box=$(waitForWindows "$viewer" 2) || fail "$name: no box after the $press search for nothing"
    at=$(xwininfo -id "$box" | awk '/Absolute upper-left/ { print $4 }' | paste -sd ,)
    [[ "$at" == "$placed" ]] || fail "$name: the $press \" Not found\" opened at $at, the first at $placed"
    xdotool windowactivate --sync "$box" key Return
    waitForWindowCount "$viewer" 1 || fail "$name: Enter did not close the $press \" Not found\""
done
# Emptied by hand, the box takes the list again from its first line.
click "$window" "$all_x" "$all_y"
grabControl "$window" p "$work/p.png"
xdotool key ctrl+a Delete
# "Open base" turns enabled once the box is empty.
waitUntil controlChanged "$window" p "$work/p.png" || fail "$name: emptying the box left Open base grey"
click "$window" "$p_x" "$p_y"
waitUntil boxShows "$window" "$work/first.png" ||
    fail "$name: the second load shows other pixels than the first ($(compare -metric AE \
        "$work/first.png" "$work/box.png" null: 2>&1 || true) differ)"
# The right border resizes the window; an empty part of it moves it.
X=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $4 }')
Y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $4 }')
edge=$((X + window_width)) y=$((Y + all_y))
xdotool mousemove "$edge" "$y" sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove $((edge + 23)) "$y" sleep 0.2 mousemove $((edge + 50)) "$y" sleep 0.3 mouseup 1
widthIs() { grep -q "Width: $2$" <<<"$(xwininfo -id "$1")"; }
waitUntil widthIs "$window" $((window_width + 50)) ||
    fail "$name: dragging the border did not resize: $(xwininfo -id "$window" | grep Width)"
before="$X,$Y"
# Above the captions, in the middle: no control there.
xdotool mousemove --window "$window" "$window_x" $((Label1_top / 2)) sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove $((X + 280)) $((Y + 30)) sleep 0.2 mousemove $((X + 250)) $((Y + 60)) sleep 0.3 mouseup 1
geometryOf() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
moved() { [[ "$(geometryOf "$1" | awk '{ print $1 "," $2 }')" != "$2" ]]; }
waitUntil moved "$window" "$before" || fail "$name: dragging an empty part did not move the window"
# A drag from 2 px inside each edge and corner resizes the window from there,
# 20 px outwards.
# Moved (--sync waits for that) to where a drag 20 px outwards has room on
# every side, frame and all.
xdotool windowmove --sync "$window" 200 200
roomAround() {
    local x y w h
    read -r x y w h < <(geometryOf "$1")
    ((x >= 50 && y >= 50 && x + w + 50 <= 1024 && y + h + 50 <= 768))
}
waitUntil roomAround "$window" || fail "$name: the window did not move to 200,200: $(geometryOf "$window")"
for edge in "top left" top "top right" right "bottom right" bottom "bottom left" left; do
    read -r X Y W H < <(geometryOf "$window")
    # Along an edge, under the buttons or in the middle, clear of controls.
    px=$((W / 2)) py=$((H - 7)) dx=0 dy=0
    case $edge in *left*) px=2 dx=-20 ;; *right*) px=$((W - 3)) dx=20 ;; esac
    case $edge in top*) py=2 dy=-20 ;; bottom*) py=$((H - 3)) dy=20 ;; esac
    xdotool mousemove $((X + px)) $((Y + py)) sleep 0.2 mousedown 1 sleep 0.2 \
        mousemove $((X + px + dx / 2)) $((Y + py + dy / 2)) sleep 0.2 \
        mousemove $((X + px + dx)) $((Y + py + dy)) sleep 0.3 mouseup 1
    expected="$X $Y $W $H"
    case $edge in *left*) expected="$((X + dx)) $Y $((W - dx)) $H" ;; *right*) expected="$X $Y $((W + dx)) $H" ;; esac
    read -r eX eY eW eH <<<"$expected"
    case $edge in top*) expected="$eX $((eY + dy)) $eW $((eH - dy))" ;; bottom*) expected="$eX $eY $eW $((eH + dy))" ;; esac
    geometryIs() { [[ "$(geometryOf "$1")" == "$2" ]]; }
    waitUntil geometryIs "$window" "$expected" || fail "$name: a drag 2 px inside the window at its \
$edge made x y width height $(geometryOf "$window"), not $expected"
done
# Where the box and the buttons reach the left or right edge, the band is
# over them: a drag from 2 px inside resizes the window and reaches no
# control. The box, emptied, would show the list again if "Open base" were
# pressed, and letters typed after the drag go on into the search box, not
# into the box, unless the drag took the focus there.
xdotool windowsize --sync "$window" "$window_width" "$window_height"
sleep 0.3
click "$window" "$all_x" "$all_y"
xdotool key ctrl+a Delete
click "$window" "$ts_x" "$ts_y"
grabBox "$window" "$work/empty.png"
empty=$(darkPixels "$work/empty.png")
for edge in "left at the box" "left at Open base" "right at Exit"; do
    read -r X Y W H < <(geometryOf "$window")
    case $edge in
    *box) px=2 py=$all_y dx=-20 expected="$((X - 20)) $Y $((W + 20)) $H" ;;
    *base) px=2 py=$p_y dx=-20 expected="$((X - 20)) $Y $((W + 20)) $H" ;;
    *Exit) px=$((W - 3)) py=$Command1_y dx=20 expected="$X $Y $((W + 20)) $H" ;;
    esac
    xdotool mousemove $((X + px)) $((Y + py)) sleep 0.2 mousedown 1 sleep 0.2 \
        mousemove $((X + px + dx / 2)) $((Y + py)) sleep 0.2 \
        mousemove $((X + px + dx)) $((Y + py)) sleep 0.3 mouseup 1
    sleep 0.3
    kill -0 "$viewer" 2>/dev/null || fail "$name: a drag 2 px inside the $edge ended the program"
    got=$(geometryOf "$window")
    [[ "$got" == "$expected" ]] ||
        fail "$name: a drag 2 px inside the $edge made x y width height $got, not $expected"
    xdotool key x x x x
    grabBox "$window" "$work/dragged.png"
    dark=$(darkPixels "$work/dragged.png")
    ((dark < empty + 100)) ||
        fail "$name: a drag 2 px inside the $edge reached a control: the box shows $dark dark pixels, $empty when empty"
    # Back to the size where the buttons reach the edges.
    xdotool windowsize --sync "$window" "$window_width" "$window_height"
    sleep 0.3
done
exitAndCheck

# A long open: the sample's first file many times over, read by the program
# on one processor and slowed as a loaded machine would slow it (stopped for
# nine tenths of every tenth of a second), and held open until the checks
# below are done, in any build on any machine.
name="long open"
echo "x11_smoke: $name"
writeLongBase "$driveC" "$work/long" 200 # some 6 MB, and more as it is held
cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
RATINGVIEW_DRIVE_C="$work/long" taskset -c "$cpu" "$program" >"$work/$name.log" 2>&1 &
viewer=$!
window=$(waitForWindows "$viewer" 1) || fail "$name: the window did not appear"
activate "$window"
slowDown
holdOpen "$work/long"
click "$window" "$p_x" "$p_y"
opened=$(date +%s%N)
waitForWindows "$viewer" 2 >/dev/null || fail "$name: no progress dialog during the open"
dialog=$(windowsOf "$viewer" | grep -v "^$window$" | head -n 1)
waited=$((($(date +%s%N) - opened) / 1000000))
[[ "$(xdotool getwindowname "$dialog")" == "Rating list" ]] ||
    fail "$name: the dialog is titled '$(xdotool getwindowname "$dialog")'"
# Esc and the window manager's close neither hide the dialog nor let the
# window take input: a press of "Open base" starts no second open.
# What must not happen has no end to wait for: each is watched for a bounded
# 0.3 s (the program, slowed to a tenth, runs some 30 ms of it), about as long
# as a hide or a new window takes to show even so.
shown() {
    xwininfo -id "$dialog" 2>/dev/null | grep -q "IsViewable"
}
holdsFor03s() {
    for _ in $(seq 6); do
        "$@" || return 1
        sleep 0.05
    done
}
twoWindows() { (($(windowsOf "$viewer" | grep -c .) == 2)); }
xdotool windowactivate "$dialog" 2>/dev/null || true
xdotool key Escape
holdsFor03s shown || fail "$name: Esc hid the progress dialog while the open went on"
xdotool key alt+F4
holdsFor03s shown || fail "$name: Alt+F4 hid the progress dialog while the open went on"
click "$window" "$p_x" "$p_y"
holdsFor03s twoWindows ||
    fail "$name: more than the window and the dialog: $(windowsOf "$viewer" | grep -c .) windows"
releaseOpen
waitForWindowCountLong "$viewer" 1 || fail "$name: the progress dialog did not go away"
lasted=$((($(date +%s%N) - opened) / 1000000))
stopSlowing
kill -CONT "$viewer" 2>/dev/null || true
echo "x11_smoke: $name: the dialog showed after $waited ms of an open of $lasted ms"
kill -0 "$viewer" 2>/dev/null || fail "$name: the program ended during the open: $(cat "$work/$name.log")"
waitUntil boxShows "$window" "$work/first.png" ||
    fail "$name: the list's first line is not shown ($(compare -metric AE "$work/first.png" \
        "$work/box.png" null: 2>&1 || true) pixels differ)"
# The focus went on to the search box, not to "Exit", as after a short open.
spaceGoesToTheSearchBox
exitAndCheck
echo "x11_smoke: passed"
