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
# build/release); $RUNS presses a size and pinning (default 5). With
# $RATINGVIEW_OTHER_BUILD, the program of that build is pressed too, in turn
# with this one's in the same runs, for a change's before and after. Prints a
# row a size, pinning and build: the press's and grep's median ms and the
# min, median and max of press / grep over the runs.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=("$@")
((${#sizes[@]})) || sizes=(1000000 10000000)
scratch=${RATINGVIEW_BENCH_DIR:-/tmp/ratingview-bench}
build=${RATINGVIEW_BUILD_DIR:-build/release}
runs=${RUNS:-5}
needle=Zzyzx
builds=("$build")
[[ -z "${RATINGVIEW_OTHER_BUILD:-}" ]] || builds+=("$RATINGVIEW_OTHER_BUILD")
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


# One press in a fresh program of build `program`'s, pinned by "$@"
# (nothing, or taskset ...): prints its milliseconds.
press() {
    local program=$1/app/ratingview driveC=$2 left top
    shift 2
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
        { kill "$viewer"; fail "no box after the press: $(cat "$work/program.log")"; }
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

words() { tr -s ' ' '\n' <<<"$1" | grep .; }
stats() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f %.2f %.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] }'; }

printf 'lines\tcores\tbuild\tpress ms\tgrep ms\tpress/grep min median max\n'
for n in "${sizes[@]}"; do
    cat "$scratch/$n/$base_folder/"* "$scratch/$n/list.txt" >/dev/null # into the page cache
    for pin in all "0,1"; do
        pinned=()
        [[ $pin == all ]] || pinned=(taskset -c "$pin")
        declare -A presses=() greps=() ratios=()
        for ((i = 0; i < runs; ++i)); do
            for b in "${!builds[@]}"; do
                # Once more where the press went astray (the open or the
                # typing missed on a loaded machine): each run a press.
                p=$(press "${builds[$b]}" "$scratch/$n" "${pinned[@]}") ||
                    p=$(press "${builds[$b]}" "$scratch/$n" "${pinned[@]}")
                g=$(grepMs "$scratch/$n/list.txt" "${pinned[@]}")
                presses[$b]+="$p " greps[$b]+="$g "
                ratios[$b]+="$(echo "$p / $g" | bc -l) "
            done
        done
        for b in "${!builds[@]}"; do
            printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$pin" "${builds[$b]}" \
                "$(words "${presses[$b]}" | median)" "$(words "${greps[$b]}" | median)" \
                "$(words "${ratios[$b]}" | stats)"
        done
        unset presses greps ratios
    done
done
