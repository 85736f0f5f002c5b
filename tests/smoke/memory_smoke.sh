#!/usr/bin/env bash
# Starts the real program on a virtual X server under a window manager with
# less and less address space to spare (ulimit -v), and presses "Open base"
# on a base of some 75 MB each time. Wherever memory runs out (reading,
# decoding, the box taking the list), the program must show the error box
# with "Error 12" (each time the same box, pixel for pixel, as the lowest
# limit's), close it on Enter, show the box as it was (empty) and end on
# "Exit" with status 0; with room enough it shows the list. With
# MEMORY_SMOKE_LONG=1, then the same for long opens, with the progress
# dialog up while memory runs out. The limits run upward from
# what the program takes to start, in steps, until an open succeeds. For the
# build without sanitizers: theirs reserve more address space than any limit.
#   memory_smoke.sh PROGRAM DRIVE_C FACTS
set -euo pipefail
program=$1
driveC=$2
# shellcheck source=/dev/null
source "$3"
# shellcheck source=desktop.sh
source "$(dirname "$0")/desktop.sh"
requireTools Xvfb openbox xdotool xwininfo import convert compare
startDesktop

mkdir -p "$work/big/$base_folder"
for _ in $(seq 3000); do cat "$driveC/$base_folder/$first_file"; done >"$work/big/$base_folder/$first_file"
: >"$work/big/$base_folder/$second_file"

# Prints how many pixels of the viewing box of window `id` are dark: the box
# is white but for text.
darkPixelsOfBox() {
    grabBox "$1" "$work/box.png"
    darkPixels "$work/box.png"
}

# Starts the program with at most `limit` KiB of address space (and, with a
# second argument, on one processor); sets `window`, or leaves it empty when
# the program could not even start.
startLimited() {
    local pin=()
    [[ -n "${2:-}" ]] && pin=(taskset -c "$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')")
    (
        ulimit -v "$1"
        exec env RATINGVIEW_DRIVE_C="$work/big" "${pin[@]}" "$program"
    ) >"$work/$name.log" 2>&1 &
    viewer=$!
    window=$(waitForWindows "$viewer" 1) || window=""
    if [[ -z "$window" ]]; then
        kill "$viewer" 2>/dev/null || true
        wait "$viewer" 2>/dev/null || true
        viewer=""
        return
    fi
    xdotool windowactivate --sync "$window"
    sleep 0.3
}

# What the program takes to start, at its peak, with room to spare.
name="start"
start=0
RATINGVIEW_DRIVE_C="$work/big" "$program" >"$work/$name.log" 2>&1 &
viewer=$!
window=$(waitForWindows "$viewer" 1) || fail "$name: the window did not appear"
sleep 0.5
start=$(awk '/^VmPeak/ { print $2 }' "/proc/$viewer/status")
exitAndWait "$window" "$work/$name.log"
echo "memory_smoke: the program peaks at $start KiB to start"

# Whether the window `id` that is not the main one shows the first run's
# error box.
isTheErrorBox() {
    [[ -e "$work/error12.png" ]] || return 1
    import -window "$1" "$work/seen.png" 2>/dev/null || return 1
    [[ "$(compare -metric AE "$work/error12.png" "$work/seen.png" null: 2>&1 || true)" == "0" ]]
}

# Presses "Open base" under `limit` KiB and checks the outcome; sets
# `outcome` to error, list or none (too little to start). With a second
# argument the open is a long one: the program runs on one processor,
# stopped for nine tenths of the time, so that the progress dialog shows
# while memory runs out; a window other than the error box is then that
# dialog, and the open must end in the error box or the list all the same.
tryOpen() {
    local limit=$1 slow=${2:-} dark box differ other throttle=""
    name="limit $limit KiB${slow:+, a long open}"
    outcome=none
    startLimited "$limit" "$slow"
    if [[ -z "$window" ]]; then
        echo "memory_smoke: $name: too little to start"
        return
    fi
    if [[ -n "$slow" ]]; then
        slowDown
    fi
    click "$window" "$p_x" "$p_y"
    outcome=""
    for _ in $(seq $((patience / 4))); do
        kill -0 "$viewer" 2>/dev/null || fail "$name: the program ended during the open: $(cat "$work/$name.log")"
        other=$(windowsOf "$viewer" | grep -v "^$window$" | head -n 1 || true)
        if [[ -n "$other" ]]; then
            if [[ -z "$slow" ]] || isTheErrorBox "$other"; then
                outcome=error
                break
            fi
        elif (($(darkPixelsOfBox "$window") > 200)); then
            # Unless a box came meanwhile and covers the viewing box.
            if [[ -z "$(windowsOf "$viewer" | grep -v "^$window$" || true)" ]]; then
                outcome=list
                break
            fi
        fi
        sleep 0.1
    done
    if [[ -n "$throttle" ]]; then
        stopSlowing
        kill -CONT "$viewer" 2>/dev/null || true
    fi
    [[ -n "$outcome" ]] || fail "$name: neither an error box nor the list after Open base: the open hangs"
    if [[ "$outcome" == list ]]; then
        sleep 0.3
        xdotool windowactivate --sync "$window"
        exitAndWait "$window" "$work/$name.log"
        echo "memory_smoke: $name: the list is shown"
        return
    fi
    box=$(windowsOf "$viewer" | grep -v "^$window$" | head -n 1)
    [[ "$(xdotool getwindowname "$box")" == "Rating list" ]] ||
        fail "$name: a window titled '$(xdotool getwindowname "$box")' appeared"
    # Every box that comes shows the same: the one with "Error 12" that the
    # lowest limit gives, where the reader's room for the list cannot be had.
    # Taken once two pictures a tenth of a second apart agree: on a loaded
    # machine the box can still be growing to fit its title, or painting.
    import -window "$box" "$work/error.png"
    for _ in $(seq 50); do
        sleep 0.1
        mv "$work/error.png" "$work/error-before.png"
        import -window "$box" "$work/error.png"
        [[ "$(compare -metric AE "$work/error-before.png" "$work/error.png" null: 2>&1 || true)" == "0" ]] && break
    done
    if [[ -e "$work/error12.png" ]]; then
        differ=$(compare -metric AE "$work/error12.png" "$work/error.png" null: 2>&1 || true)
        [[ "$differ" == "0" ]] || fail "$name: another box than the first ($differ pixels differ)"
    else
        mv "$work/error.png" "$work/error12.png"
    fi
    xdotool windowactivate --sync "$box" key Return
    waitForWindowCount "$viewer" 1 || fail "$name: Enter did not close the box"
    kill -0 "$viewer" 2>/dev/null || fail "$name: the program ended after the box: $(cat "$work/$name.log")"
    dark=$(darkPixelsOfBox "$window")
    ((dark == 0)) || fail "$name: the box is not empty after the failed open ($dark dark pixels)"
    exitAndWait "$window" "$work/$name.log"
    echo "memory_smoke: $name: Error 12, the box empty"
    errors=$((errors + 1))
}

# Steps of 12 MiB up to the first open that succeeds, then steps of 2 MiB
# below it, where the last allocations of the open (the box's) run out. The
# steps reach 384 MiB past the start: what the open needs beyond it grows
# with the processors it decodes on (a stack each) and the start's own peak
# varies with when the toolkit's threads begin.
step=$((12 * 1024))
errors=0
opened=""
for k in $(seq 1 32); do
    limit=$((start + k * step))
    tryOpen "$limit"
    if [[ "$outcome" == list ]]; then
        opened=$limit
        break
    fi
done
[[ -n "$opened" ]] || fail "no open succeeded up to $limit KiB"
for k in 1 2 3 4 5; do
    tryOpen $((opened - k * 2048))
done
# Long opens, with the progress dialog up while memory runs out, from where
# a short open succeeded, in steps of 48 MiB: only on request
# (MEMORY_SMOKE_LONG=1), since on a loaded machine this test can still take
# the error box for the dialog and press "Exit" while the box is up.
if [[ -n "${MEMORY_SMOKE_LONG:-}" ]]; then
    for k in 0 1 2 3; do
        tryOpen $((opened + k * 48 * 1024)) slow
    done
fi
((errors > 0)) || fail "no open ran out of memory: the steps start too high"
echo "memory_smoke: passed ($errors opens ran out of memory, one succeeded at $opened KiB)"
