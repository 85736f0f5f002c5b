# What the smoke tests that drive the real program on a virtual X server
# share; sourced, not run, after the build's facts.sh. Sourcing it makes a
# scratch folder `work` and ends, at the script's end, the program `viewer`
# and everything whose pid is in `started`; the script sets `name`, the case
# under way, for the messages.

# Polls of 50 ms before giving up: generous, for a loaded machine and the
# sanitizer build; a passing run waits only as long as it must.
patience=600
# In the sanitizer build, what the system's libraries keep to the end is theirs.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0}"

smoke=$(basename "$0" .sh)
work=$(mktemp -d)
started=()
viewer=""
cleanup() {
    [[ -n "$viewer" ]] && kill "$viewer" 2>/dev/null || true
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'fail "line $LINENO: $BASH_COMMAND failed"' ERR

fail() {
    echo "$smoke: $*" >&2
    exit 1
}

# Stops at once when a tool the test needs is missing.
requireTools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$smoke: $tool is missing" >&2; exit 1; }
    done
}

# Starts Xvfb on a free display and openbox on it, with openbox's own
# defaults and nothing of the user's, and points Qt at it.
startDesktop() {
    # The server picks a free display and writes its number to fd 3.
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    started+=($!)
    exec 3>&-
    for _ in $(seq "$patience"); do
        [[ -s "$work/display" ]] && break
        sleep 0.05
    done
    [[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(cat "$work/display")"
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY

    mkdir -m 700 "$work/wm"
    HOME="$work/wm" XDG_CONFIG_HOME="$work/wm/config" openbox >"$work/openbox.log" 2>&1 &
    started+=($!)
    for _ in $(seq "$patience"); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.05
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" ||
        fail "openbox did not start: $(cat "$work/openbox.log")"
}

# Writes `work`/NAME.conf, the configuration of a private session bus of the
# script's own at `work`/NAME.socket, whose messages all may be watched; it
# starts nothing of its own.
busConfig() {
    cat >"$work/$1.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/$1.socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
}

# Starts a session bus of the script's own (HOME and the runtime folder in
# `work`) and the accessibility bus on it, and has Qt programs started from
# now on put themselves on it, for a screen reader's or a tool's view through
# python3-pyatspi; when the buses end, so does the registry they started.
startAccessibility() {
    local launcher=/usr/libexec/at-spi-bus-launcher
    requireTools dbus-daemon "$launcher"
    /usr/bin/python3 -c "import pyatspi" 2>/dev/null || fail "python3-pyatspi is missing"
    export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"
    busConfig session
    dbus-daemon --config-file="$work/session.conf" --nofork --nopidfile >"$work/session.log" 2>&1 &
    started+=($!)
    for _ in $(seq "$patience"); do [[ -S "$work/session.socket" ]] && break; sleep 0.05; done
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session.socket"
    "$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
    started+=($!)
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# The visible windows of the program `pid`, one a line.
windowsOf() {
    xdotool search --all --onlyvisible --pid "$1" 2>/dev/null || true
}

# Waits for the program `pid` to show `count` windows; prints the newest.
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

# Waits until the program `pid` shows exactly `count` windows.
waitForWindowCount() {
    for _ in $(seq "$patience"); do
        (($(windowsOf "$1" | grep -c .) == $2)) && return 0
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

# Writes a picture of the viewing box of window `id` to `file`, with the
# pointer parked off the window.
grabBox() {
    xdotool mousemove 1000 700
    sleep 0.4
    local x y
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print $4 }')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ { print $4 }')
    import -window root -crop "${all_width}x${all_height}+$((x + all_left))+$((y + all_top))" +repage "$2"
}

# Prints how many pixels of a picture are dark: the box is white but for text.
darkPixels() {
    convert "$1" -colorspace gray -threshold 50% -format '%[fx:int(w*h*(1-mean)+0.5)]' info:
}

# Presses "Exit" in window `id` and expects the program `viewer` to end at
# once with status 0; `log` holds what it wrote, for the message.
exitAndWait() {
    local window=$1 log=$2 status=0
    click "$window" "$Command1_x" "$Command1_y"
    for _ in $(seq "$patience"); do
        kill -0 "$viewer" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$viewer" 2>/dev/null && fail "$name: the program did not end on Exit"
    wait "$viewer" || status=$?
    viewer=""
    ((status == 0)) || fail "$name: the program ended with status $status: $(cat "$log")"
}

# Makes the program `viewer` run a tenth of the time (stopped for nine tenths
# of every tenth of a second), so that an open of a modest base lasts long
# enough to be watched; sets `throttle` to the pid that does it. Its end
# wakes the program at once.
slowDown() {
    (
        trap 'kill -CONT "$viewer" 2>/dev/null; exit 0' TERM
        while kill -STOP "$viewer" 2>/dev/null; do
            sleep 0.09
            kill -CONT "$viewer" 2>/dev/null || break
            sleep 0.01
        done
    ) &
    throttle=$!
    started+=("$throttle")
}

# Writes a drive C: at `folder` whose base is long: the first file of the
# drive C: at `from` `repeats` times over (some 30 KB each), the second
# empty. Each field carries a plus sign, which leaves the list as it was but
# takes the reader's slow way, byte by byte. How long its open lasts is for
# holdOpen to say, not for how fast this build reads on this processor.
writeLongBase() {
    local from=$1 folder=$2 repeats=$3
    mkdir -p "$folder/$base_folder"
    sed 's/^\([0-9]\)/+\1/' "$from/$base_folder/$first_file" >"$work/signed"
    for _ in $(seq "$repeats"); do cat "$work/signed"; done >"$folder/$base_folder/$first_file"
    : >"$folder/$base_folder/$second_file"
}

# What the program `1` has read so far, in bytes, by every thread of it.
bytesRead() {
    awk '/^rchar:/ { print $2 }' "/proc/$1/io" 2>/dev/null
}

# Keeps the open of the long base at `folder` (written by writeLongBase) going
# until releaseOpen: the first file grows ahead of what the program `viewer`
# has read, by whole lines, so that the reader never reaches its end, however
# fast this build and machine read. The reader reads on to a file's end as
# it finds it when it gets there.
holdOpen() {
    local file="$1/$base_folder/$first_file" block="$work/hold.block"
    local ahead=$((12 * 1024 * 1024)) before size taken
    for _ in $(seq 100); do cat "$work/signed"; done >"$block"
    rm -f "$work/hold.release"
    before=$(bytesRead "$viewer")
    (
        while [[ ! -e "$work/hold.release" ]]; do
            taken=$(bytesRead "$viewer") || break
            [[ -n "$taken" ]] || break
            size=$(stat -c %s "$file")
            if ((size - (taken - before) < ahead)); then
                cat "$block" >>"$file"
            else
                sleep 0.02
            fi
        done
    ) &
    holder=$!
    started+=("$holder")
}

# Lets the open that holdOpen held end: the file stops growing after the
# whole lines it has, and the reader reads to that end.
releaseOpen() {
    touch "$work/hold.release"
    wait "$holder" || true
}

# Polls of 50 ms before an open of a long base is taken to hang: some
# minutes, as long as the slowed sanitizer build reads one.
longPatience=4800

# Waits until the program `pid` shows exactly `count` windows, as long as
# an open of a long base may last.
waitForWindowCountLong() {
    for _ in $(seq "$longPatience"); do
        (($(windowsOf "$1" | grep -c .) == $2)) && return 0
        sleep 0.05
    done
    return 1
}

# Ends what slowDown started.
stopSlowing() {
    kill "$throttle"
    wait "$throttle" || true
}
