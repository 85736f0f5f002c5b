#!/usr/bin/env bash
# Starts the real program where the machine around it is missing something,
# and looks at what it does there and what it leaves behind:
#   1. no display (no DISPLAY, no WAYLAND_DISPLAY, or a display that does not
#      answer): a message on standard error that says so and how to name one,
#      and status 1, not an abort; likewise a window platform that is not
#      installed or cannot start (the message names it and those installed);
# then on a virtual X server (Xvfb) under a window manager (openbox):
#   2. no session bus and no runtime folder (no DBUS_SESSION_BUS_ADDRESS, no
#      XDG_RUNTIME_DIR), with a scratch HOME and TMPDIR: after "Exit" nothing
#      has appeared in them, and no process the program started outlives it;
#      the same with no HOME, with a runtime folder of the wrong mode (0500)
#      and with a home others may enter (0755);
#   3. a session bus named by DBUS_SESSION_BUS_ADDRESS: the program asks it
#      for the accessibility bus, as before;
#   4. a session bus started for the X display earlier (D-Bus's autolaunch):
#      the program finds and uses that one and starts no other;
#   5. a named pipe where the first base file should be: "Open base" shows
#      the error box at once, and "Exit" still ends the program.
# Each time "Exit" must end the program with status 0.
#   session_smoke.sh PROGRAM FACTS
# FACTS is the build's facts.sh: the window's layout and the base's names.
set -euo pipefail
program=$(realpath "$1")
# shellcheck source=/dev/null
source "$2"
# shellcheck source=desktop.sh
source "$(dirname "$0")/desktop.sh"
requireTools Xvfb openbox xdotool xprop dbus-daemon dbus-launch dbus-monitor timeout

# The processes whose environment holds `tag`: what was started with it and
# everything that those started in turn.
processesTagged() {
    local file pid
    for file in /proc/[0-9]*/environ; do
        pid=${file#/proc/}
        pid=${pid%/environ}
        { tr '\0' '\n' <"$file"; } 2>/dev/null | grep -qxF "RATINGVIEW_SESSION_SMOKE=$1" && echo "$pid"
    done
    return 0
}

# Runs the program with no display at all, or one that is not there.
noDisplay() {
    local name=$1 status=0
    shift
    echo "session_smoke: $name"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$@" \
        timeout 30 "$program" >"$work/out" 2>"$work/err" || status=$?
    ((status == 1)) || fail "$name: status $status, not 1: $(cat "$work/err")"
    grep -q "no display found" "$work/err" || fail "$name: standard error says: $(cat "$work/err")"
    grep -q "DISPLAY=:0 ratingview" "$work/err" || fail "$name: no word of how to name one: $(cat "$work/err")"
}
noDisplay "no display"
grep -q "DISPLAY is not set; WAYLAND_DISPLAY is not set" "$work/err" ||
    fail "no display: does not say what was looked for: $(cat "$work/err")"
noDisplay "a display that does not answer" DISPLAY=:4095
grep -q "the X display :4095 does not answer" "$work/err" ||
    fail "a display that does not answer: $(cat "$work/err")"
noDisplay "a Wayland display that does not answer" WAYLAND_DISPLAY="$work/no-such-socket"

# Runs the program on a window platform that is not there or cannot start:
# the toolkit would abort and leave a core file.
#   noPlatform NAME SAID [VARIABLE=VALUE...] [-- ARGUMENT...]
noPlatform() {
    local name=$1 said=$2 status=0 variables=() arguments=()
    shift 2
    while (($#)) && [[ "$1" != "--" ]]; do
        variables+=("$1")
        shift
    done
    (($#)) && shift && arguments=("$@")
    echo "session_smoke: $name"
    (cd "$work" && ulimit -c unlimited 2>/dev/null
        env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${variables[@]}" timeout 30 "$program" \
            "${arguments[@]}" >"$work/out" 2>"$work/err") || status=$?
    ((status == 1)) || fail "$name: status $status, not 1: $(cat "$work/err")"
    grep -qF "$said" "$work/err" || fail "$name: standard error says: $(cat "$work/err")"
    grep -q "Installed are: .*offscreen.*xcb" "$work/err" ||
        fail "$name: does not say what is installed: $(cat "$work/err")"
    [[ -z "$(find "$work" -maxdepth 1 -name 'core*')" ]] || fail "$name: left a core file"
}
mkdir "$work/plugins"
noPlatform "a platform that is not installed" \
    'the window platform "nonsense" (named by QT_QPA_PLATFORM) is not installed' \
    QT_QPA_PLATFORM=nonsense QT_QPA_PLATFORM_PLUGIN_PATH="$work/plugins"
grep -qF "(looked for in $work/plugins, " "$work/err" ||
    fail "does not say it looked first where QT_QPA_PLATFORM_PLUGIN_PATH says: $(cat "$work/err")"
noPlatform "a platform that is not installed, as an argument" \
    'the window platform "nonsense" (named by -platform) is not installed' \
    -- -platform nonsense
noPlatform "a frame buffer that is not there" \
    'the window platform "linuxfb" (named by QT_QPA_PLATFORM) could not start' \
    QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb0
echo '{"device": "/nonexistent/card0"}' >"$work/kms.json"
noPlatform "a graphics device that is not there" \
    'the window platform "eglfs" (named by QT_QPA_PLATFORM) could not start' \
    QT_QPA_PLATFORM=eglfs QT_QPA_EGLFS_INTEGRATION=eglfs_kms QT_QPA_EGLFS_KMS_CONFIG="$work/kms.json"

startDesktop

# Starts the program in a fresh home and temporary folder, with no session
# bus or runtime folder but what `env` arguments give it, tagged `name`.
start() {
    local home="$work/$name/home" tmp="$work/$name/tmp"
    mkdir -p "$work/$name" "$tmp"
    mkdir -m "${homeMode:-700}" "$home"
    env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$tmp" \
        RATINGVIEW_SESSION_SMOKE="$work/$name" RATINGVIEW_DRIVE_C="$work/$name/drive-c" "$@" \
        "$program" >"$work/$name/log" 2>&1 &
    viewer=$!
    for _ in $(seq "$patience"); do
        window=$(windowsOf "$viewer" | head -n 1)
        [[ -n "$window" ]] && break
        kill -0 "$viewer" 2>/dev/null || fail "$name: the program ended: $(cat "$work/$name/log")"
        sleep 0.05
    done
    [[ -n "$window" ]] || fail "$name: the window did not appear"
    xdotool windowactivate --sync "$window"
    sleep 0.5 # let it settle and finish starting
}

exitAndCheck() {
    exitAndWait "$window" "$work/$name/log"
    # Whatever the program started has its tag; give it a moment to go.
    local left=""
    for _ in $(seq 20); do
        left=$(processesTagged "$work/$name")
        [[ -z "$left" ]] && break
        sleep 0.05
    done
    [[ -z "$left" ]] || fail "$name: left running after Exit: $(ps -o pid,args -p "${left//$'\n'/,}")"
}

# Waits for the monitor writing `log` to be on its bus: it is told its name.
waitForMonitor() {
    for _ in $(seq "$patience"); do
        grep -q "NameAcquired" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# Waits for the program's accessibility bridge to ask the bus watched into
# `log` for the accessibility bus.
waitForAccessibility() {
    for _ in $(seq "$patience"); do
        grep -q "org.a11y.Bus" "$1" && return 0
        sleep 0.05
    done
    return 1
}

name="no bus"
echo "session_smoke: $name"
start
grep -q "QStandardPaths" "$work/$name/log" && fail "$name: the toolkit warned: $(cat "$work/$name/log")"
# No title shows, but the window manager's task list has a name for it.
[[ "$(xdotool getwindowname "$window")" == "Rating list" ]] ||
    fail "$name: the window manager is told the window is '$(xdotool getwindowname "$window")'"
exitAndCheck
made=$(find "$work/$name/home" "$work/$name/tmp" -mindepth 1)
[[ -z "$made" ]] || fail "$name: the program made $made"
[[ -z "$(processesTagged "$work/$name")" ]]

# Where the session's runtime folder cannot be used, the toolkit would make
# one in the temporary folder and warn: nothing may appear in HOME, TMPDIR or
# the runtime folder named, and the toolkit may not warn.
nothingMade() {
    grep -q "QStandardPaths" "$work/$name/log" && fail "$name: the toolkit warned: $(cat "$work/$name/log")"
    local made
    made=$(find "$work/$name/home" "$work/$name/tmp" "$@" -mindepth 1)
    [[ -z "$made" ]] || fail "$name: the program made $made"
}
name="no HOME"
echo "session_smoke: $name"
start env -u HOME
exitAndCheck
nothingMade
name="a runtime folder of the wrong mode"
echo "session_smoke: $name"
mkdir -p "$work/$name"
mkdir -m 500 "$work/$name/runtime"
start XDG_RUNTIME_DIR="$work/$name/runtime"
exitAndCheck
nothingMade "$work/$name/runtime"
name="a home others may enter"
echo "session_smoke: $name"
homeMode=755 start
exitAndCheck
nothingMade

name="bus named"
echo "session_smoke: $name"
busConfig named
dbus-daemon --config-file="$work/named.conf" --nofork --nopidfile >"$work/named.log" 2>&1 &
started+=($!)
for _ in $(seq "$patience"); do [[ -S "$work/named.socket" ]] && break; sleep 0.05; done
address="unix:path=$work/named.socket"
dbus-monitor --address "$address" >"$work/named.monitor" 2>&1 &
started+=($!)
waitForMonitor "$work/named.monitor" || fail "$name: the bus did not start: $(cat "$work/named.log")"
start DBUS_SESSION_BUS_ADDRESS="$address"
waitForAccessibility "$work/named.monitor" ||
    fail "$name: the program did not ask the bus for accessibility: $(cat "$work/named.monitor")"
exitAndCheck

name="bus of the display"
echo "session_smoke: $name"
busConfig display
mkdir -m 700 "$work/launcher"
machine=$(cat /var/lib/dbus/machine-id 2>/dev/null || cat /etc/machine-id)
HOME="$work/launcher" RATINGVIEW_SESSION_SMOKE="$work/launcher" \
    dbus-launch --autolaunch="$machine" --config-file="$work/display.conf" --sh-syntax \
    >"$work/launcher.env"
for pid in $(processesTagged "$work/launcher"); do started+=("$pid"); done
dbus-monitor --address "unix:path=$work/display.socket" >"$work/display.monitor" 2>&1 &
started+=($!)
waitForMonitor "$work/display.monitor" || fail "$name: the bus did not start: $(cat "$work/display.monitor")"
start
waitForAccessibility "$work/display.monitor" ||
    fail "$name: the program did not use the display's bus: $(cat "$work/display.monitor")"
exitAndCheck
[[ -z "$(find "$work/$name/home" "$work/$name/tmp" -mindepth 1)" ]] ||
    fail "$name: the program made $(find "$work/$name/home" "$work/$name/tmp" -mindepth 1)"

name="named pipe"
echo "session_smoke: $name"
mkdir -p "$work/$name/drive-c/$base_folder"
mkfifo "$work/$name/drive-c/$base_folder/$first_file"
: >"$work/$name/drive-c/$base_folder/$second_file"
start
click "$window" "$p_x" "$p_y" # "Open base"
waitForWindowCount "$viewer" 2 || fail "$name: no error box after Open base"
box=$(windowsOf "$viewer" | grep -v "^$window$" | head -n 1)
xdotool windowactivate --sync "$box" key Return
waitForWindowCount "$viewer" 1 || fail "$name: Enter did not close the box"
exitAndCheck
echo "session_smoke: passed"
