#!/usr/bin/env bash
# Starts the real program on a virtual X server (Xvfb, Qt's xcb platform, no
# window manager) and drives it with real input events from xdotool:
#   1. with no base: "Open base" shows the error box, which Enter closes;
#   2. with the base in DRIVE_C: "Open base" shows no box;
# each time the window must have its 617 x 137 client area and "Exit" must
# end the program with status 0.
#   x11_smoke.sh PROGRAM DRIVE_C
set -euo pipefail
program=$1
driveC=$2
for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "x11_smoke: $tool is missing" >&2; exit 1; }
done

# Polls of 50 ms before giving up: generous, for a loaded machine and the
# sanitizer build; a passing run waits only as long as it must.
patience=400
# In the sanitizer build, what the system's libraries keep to the end is theirs.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0}"

work=$(mktemp -d)
server=""
viewer=""
cleanup() {
    [[ -n "$viewer" ]] && kill "$viewer" 2>/dev/null || true
    [[ -n "$server" ]] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "x11_smoke: $*" >&2
    exit 1
}

# The server picks a free display and writes its number to fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
server=$!
exec 3>&-
for _ in $(seq "$patience"); do
    [[ -s "$work/display" ]] && break
    sleep 0.05
done
[[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# The visible windows of the program, one a line.
windowsOf() {
    xdotool search --all --onlyvisible --pid "$1" 2>/dev/null || true
}

# Waits for the program to show `count` windows; prints the newest.
waitForWindows() {
    local pid=$1 count=$2 found
    for _ in $(seq "$patience"); do
        found=$(windowsOf "$pid")
        if (($(grep -c . <<<"$found") >= count)); then
            tail -n 1 <<<"$found"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Clicks at x,y inside window `id` with the pointer, as a user does.
click() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.1
    xdotool click 1
}

run() {
    local name=$1 base=$2 expectBox=$3
    echo "x11_smoke: $name"
    RATINGVIEW_DRIVE_C="$base" "$program" >"$work/$name.log" 2>&1 &
    viewer=$!
    local window
    window=$(waitForWindows "$viewer" 1) || fail "$name: the window did not appear"
    sleep 0.3 # let it map and settle
    local geometry
    geometry=$(xwininfo -id "$window")
    grep -q "Width: 617$" <<<"$geometry" && grep -q "Height: 137$" <<<"$geometry" ||
        fail "$name: the window is not 617 x 137: $geometry"

    # "Open base" lies at 0,88 and is 81 x 33 pixels.
    click "$window" 40 104
    if ((expectBox)); then
        local box
        box=$(waitForWindows "$viewer" 2) || fail "$name: no error box after Open base"
        [[ "$box" != "$window" ]] || fail "$name: no error box after Open base"
        [[ "$(xdotool getwindowname "$box")" == "Rating list" ]] ||
            fail "$name: the error box is titled '$(xdotool getwindowname "$box")'"
        xdotool windowfocus --sync "$box" key Return
        for _ in $(seq "$patience"); do
            (($(windowsOf "$viewer" | grep -c .) == 1)) && break
            sleep 0.05
        done
        (($(windowsOf "$viewer" | grep -c .) == 1)) || fail "$name: Enter did not close the box"
    else
        sleep 1
        (($(windowsOf "$viewer" | grep -c .) == 1)) ||
            fail "$name: a box appeared after Open base: $(cat "$work/$name.log")"
    fi

    # "Exit" lies at 528,88 and is 89 x 33 pixels.
    click "$window" 572 104
    local status=0
    for _ in $(seq "$patience"); do
        kill -0 "$viewer" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$viewer" 2>/dev/null && fail "$name: the program did not end on Exit"
    wait "$viewer" || status=$?
    viewer=""
    ((status == 0)) || fail "$name: the program ended with status $status: $(cat "$work/$name.log")"
}

mkdir -p "$work/no-base"
run "no base" "$work/no-base" 1
run "sample base" "$driveC" 0
echo "x11_smoke: passed"
