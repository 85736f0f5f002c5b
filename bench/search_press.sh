#!/usr/bin/env bash
# Times a press of "Searsh" that finds nothing as a user feels it, against
# grep -c -F over the same list as UTF-8, in the same run: each time a fresh
# program on a virtual X server (Xvfb) under openbox, its window activated,
# the list opened and the search text typed, 3 s idle, then a real click
# (bench/xpress, the X test extension) and the time until the pixels where
# the " Not found" box appears change; grep is run right after it, pinned
# the same. On all the cores the process may use, and on two (taskset -c 0,1).
#
#   bench/search_press.sh [LINES...]     default 1000000 10000000
#
# Bases come from $RATINGVIEW_BENCH_DIR (default /tmp/ratingview-bench), as
# scripts/bench writes them (makebase, with list.txt beside), and are written
# there when missing; the build is $RATINGVIEW_BUILD_DIR (default
# build/release); $RUNS presses a size and pinning (default 5). Prints a row
# a size and pinning: the press's and grep's median ms and the min, median
# and max of press / grep over the runs.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=("$@")
((${#sizes[@]})) || sizes=(1000000 10000000)
scratch=${RATINGVIEW_BENCH_DIR:-/tmp/ratingview-bench}
build=${RATINGVIEW_BUILD_DIR:-build/release}
runs=${RUNS:-5}
needle=Zzyzx
program=$build/app/ratingview
# shellcheck source=/dev/null
source "$build/facts.sh"
# shellcheck source=../tests/smoke/desktop.sh
source tests/smoke/desktop.sh
requireTools Xvfb openbox xdotool xwininfo import convert taskset bc
startDesktop

for n in "${sizes[@]}"; do
    if [[ ! -s "$scratch/$n/$base_folder/$second_file" || ! -s "$scratch/$n/list.txt" ]]; then
        echo "search_press: writing a base of $n lines to $scratch/$n" >&2
        "$build/bench/makebase" "$scratch/$n" "$n"
    fi
done


# One press in a fresh program, pinned by "$@" (nothing, or taskset ...):
# prints its milliseconds.
press() {
    local driveC=$1 left top
    shift
    RATINGVIEW_DRIVE_C="$driveC" "$@" "$program" >"$work/program.log" 2>&1 &
    viewer=$!
    window=$(waitForWindows "$viewer" 1) || fail "the window did not appear"
    xdotool windowactivate --sync "$window"
    sleep 0.3
    click "$window" "$p_x" "$p_y" # "Open base"; the list shows once it is the one window left
    for _ in $(seq "$patience"); do
        sleep 0.2
        (($(windowsOf "$viewer" | grep -c .) == 1)) || continue
        grabBox "$window" "$work/box.png"
        (($(darkPixels "$work/box.png") > 0)) && break
    done
    click "$window" "$ts_x" "$ts_y"
    xdotool type --delay 20 "$needle"
    sleep 3 # idle, as before a user's press
    left=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $4 }')
    top=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $4 }')
    # The box is centred on the window: its middle, over the list's line.
    "$build/bench/xpress" $((left + p2_x)) $((top + p2_y)) \
        $((left + window_width / 2 - 32)) $((top + all_top + all_height / 2 - 4)) 64 8 ||
        fail "no box after the press: $(cat "$work/program.log")"
    kill "$viewer"
    wait "$viewer" 2>/dev/null || true
    viewer=""
}

# grep's milliseconds over the list, pinned by "$@".
grepMs() {
    local list=$1 t0 t1
    shift
    t0=$(date +%s%N)
    "$@" grep -c -F "$needle" "$list" >/dev/null || true
    t1=$(date +%s%N)
    echo "($t1 - $t0) / 1000000" | bc -l
}

stats() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f %.2f %.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] }'; }

printf 'lines\tcores\tpress ms\tgrep ms\tpress/grep min median max\n'
for n in "${sizes[@]}"; do
    cat "$scratch/$n/$base_folder/"* "$scratch/$n/list.txt" >/dev/null # into the page cache
    for pin in all "0,1"; do
        pinned=()
        [[ $pin == all ]] || pinned=(taskset -c "$pin")
        presses=() greps=() ratios=()
        for ((i = 0; i < runs; ++i)); do
            p=$(press "$scratch/$n" "${pinned[@]}")
            g=$(grepMs "$scratch/$n/list.txt" "${pinned[@]}")
            presses+=("$p") greps+=("$g")
            ratios+=("$(echo "$p / $g" | bc -l)")
        done
        printf '%s\t%s\t%s\t%s\t%s\n' "$n" "$pin" \
            "$(printf '%s\n' "${presses[@]}" | median)" "$(printf '%s\n' "${greps[@]}" | median)" \
            "$(printf '%s\n' "${ratios[@]}" | stats)"
    done
done
