#!/usr/bin/env bash
# Starts the real program on a headless Wayland compositor (weston, Qt's
# wayland platform) and looks at the screen: the window shows no title bar,
# neither the compositor's nor one Qt draws itself, so what it covers is its
# client area alone.
#   wayland_smoke.sh PROGRAM FACTS
# FACTS is the build's facts.sh: the window's size.
set -euo pipefail
program=$1
# shellcheck source=/dev/null
source "$2"
# shellcheck source=desktop.sh
source "$(dirname "$0")/desktop.sh"
requireTools weston weston-screenshooter convert

name="no title bar"
echo "wayland_smoke: $name"
unset DISPLAY
export XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="ratingview-smoke"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A plain blue desktop without a panel, so that the window is all that is not
# blue; --debug lets weston-screenshooter take the screen.
cat >"$work/weston.ini" <<INI
[shell]
background-color=0xff0000ff
panel-position=none
locking=false
animation=none
startup-animation=none
INI
weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --debug \
    --socket="$WAYLAND_DISPLAY" --config="$work/weston.ini" >"$work/weston.log" 2>&1 &
started+=($!)
for _ in $(seq "$patience"); do
    [[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]] && break
    sleep 0.05
done
[[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]] || fail "weston did not start: $(cat "$work/weston.log")"

# The box of what is not the desktop's blue on the screen, as WxH+X+Y.
shown() {
    rm -rf "$work/shots"
    mkdir "$work/shots"
    (cd "$work/shots" && weston-screenshooter >/dev/null 2>&1) || return 0
    convert "$work/shots/"*.png -fuzz 1% -trim -format '%wx%h%O' info: 2>/dev/null || true
}

mkdir -p "$work/no-base"
QT_QPA_PLATFORM=wayland RATINGVIEW_DRIVE_C="$work/no-base" "$program" >"$work/$name.log" 2>&1 &
viewer=$!
# Until the window has been painted and stays as it is.
last="" seen=""
for _ in $(seq 150); do
    seen=$(shown)
    # A screen of the desktop's blue alone trims to 1x1 (or stays whole).
    [[ -n "$seen" && "$seen" == "$last" && "$seen" != 1024x768* && "$seen" != 1x1* ]] && break
    last=$seen
    kill -0 "$viewer" 2>/dev/null || fail "$name: the program ended: $(cat "$work/$name.log")"
    sleep 0.2
done
[[ -n "$seen" && "$seen" == "$last" ]] || fail "$name: the window did not show: $(cat "$work/$name.log")"
[[ "$seen" == "${window_width}x${window_height}+"* ]] ||
    fail "$name: the window covers $seen, not its client area of ${window_width}x${window_height}"
echo "wayland_smoke: the window covers $seen"
echo "wayland_smoke: passed"
