#!/usr/bin/env bash
# The program as a blind user meets it: the real program on a virtual X
# server (Xvfb) under a window manager (openbox), with the screen reader orca
# on the accessibility bus of a session bus of the script's own. Orca speaks
# through speech-dispatcher into nothing (its generic module, whose command
# does nothing: with no sound card orca would stall after its first words),
# and what it says is read from its debug log, the lines SPEECH OUTPUT:
#   1. "Open base" has it say the list's first line, and each press of
#      "Searsh" that finds the line that holds the occurrence, while the focus
#      stays on the button and the box keeps the occurrence selected; each
#      one that finds nothing has it read " Not found" and no line;
#   2. every caret key in the search box, Ctrl+Left over "Novak Eva" among
#      them, leaves the program answering, and Ctrl+Left has orca say the word
#      it moved to;
#   3. atspi_search.py reads the search box by every kind of boundary at every
#      offset, each call under a time limit, against a reference.
# Each time "Exit" must end the program with status 0.
#   [RATINGVIEW_ORCA_LOG=FILE] orca_smoke.sh PROGRAM DRIVE_C LIST FACTS
# LIST is the sample's list as plain text, FACTS the build's facts.sh.
set -euo pipefail
program=$1
driveC=$2
list=$3
# shellcheck source=/dev/null
source "$4"
# shellcheck source=desktop.sh
source "$(dirname "$0")/desktop.sh"
reader=(/usr/bin/python3 "$(dirname "$0")/atspi_search.py")
requireTools Xvfb openbox xdotool xprop orca speech-dispatcher script
startDesktop
startAccessibility
unset XDG_CONFIG_HOME XDG_DATA_HOME SPEECHD_ADDRESS

# Speech into nothing: the one module is the generic one, running `true`
# for each utterance. The server orca starts leaves soon after orca does.
speechd="$HOME/.config/speech-dispatcher"
mkdir -p "$speechd/modules"
cat >"$speechd/speechd.conf" <<CONF
Timeout 1
AddModule "silent" "sd_generic" "silent.conf"
DefaultModule silent
CONF
cat >"$speechd/modules/silent.conf" <<CONF
GenericExecuteSynth "true"
AddVoice "en" "MALE1" "silent"
DefaultVoice "silent"
CONF

# Orca writes its log a line at a time only to a terminal, so it runs on one
# of script(1)'s, which copies each line into the log at once. The log is
# kept where RATINGVIEW_ORCA_LOG says, if it says. Orca will not start while
# another process of the user's is named orca, such as another test's orca on
# buses of its own; it asks pgrep, which for it finds none.
speech="${RATINGVIEW_ORCA_LOG:-$work/orca.log}"
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/pgrep"
chmod +x "$work/bin/pgrep"
script --quiet --flush --command "PATH='$work/bin':\$PATH exec orca --debug-file=/dev/tty" \
    "$speech" </dev/null >/dev/null 2>&1 &
terminal=$!
started+=("$terminal")

# The log's SPEECH OUTPUT lines from line `1` on, blanks squeezed.
spoken() {
    tail -n "+$1" "$speech" | grep -a "SPEECH OUTPUT:" | tr -s ' ' || true
}

# Waits until orca has said `text` (blanks squeezed) since line `1` of its log.
expectSaid() {
    local from=$1 text
    text=$(tr -s ' ' <<<"$2")
    for _ in $(seq "$patience"); do
        spoken "$from" | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "$name: orca did not say '$text'; it said: $(spoken "$from")"
}

# Where orca's log stands now.
mark() { wc -l <"$speech"; }

# Waits until orca has done with what came before: its log stays as it is
# for a while. Orca takes the caret's place from the box when it gets to an
# event, so an event it reaches after the next key would take that key's.
settle() {
    local size=-1 now
    for _ in $(seq 100); do
        now=$(stat -c %s "$speech")
        ((now == size)) && return 0
        size=$now
        sleep 0.3
    done
}

# Clicks at `2`,`3` in window `1`, letting the button go only once orca has
# taken the press. Orca asks which window is active when it gets to a press,
# and a press it gets to after the window opened a box (as a click of
# "Searsh" that finds nothing does) has it take the box for the window
# clicked in, quietly, and then not present the box as it opens.
clickHeard() {
    local from
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.1
    from=$(mark)
    xdotool mousedown 1
    for _ in $(seq "$patience"); do
        tail -n "+$from" "$speech" | grep -aqF "^^^^^ PROCESS OBJECT EVENT mouse:button:1p" && break
        sleep 0.02
    done
    xdotool mouseup 1
}

name="orca starts"
for _ in $(seq "$patience"); do
    [[ -s "$speech" ]] && grep -aq "SPEECH OUTPUT: 'Screen reader on.'" "$speech" && break
    sleep 0.05
done
grep -aq "SPEECH OUTPUT: 'Screen reader on.'" "$speech" || fail "$name: orca did not start: $(tail -n 20 "$speech")"
# Orca itself, to be ended with the rest rather than left to its hangup.
started+=($(pgrep -P "$terminal" || true))
# The speech server orca started, to be ended with the rest.
server=""
for _ in $(seq "$patience"); do
    server=$(cat "$XDG_RUNTIME_DIR/speech-dispatcher/pid/speech-dispatcher.pid" 2>/dev/null || true)
    [[ "$server" =~ ^[0-9]+$ ]] && break
    sleep 0.05
done
[[ "$server" =~ ^[1-9][0-9]*$ ]] || fail "$name: orca started no speech server"
started+=("$server")

ask() {
    "${reader[@]}" "$1" "$viewer" "${@:2}"
}

# Starts the program on the sample base; sets `viewer` and `window`.
start() {
    RATINGVIEW_DRIVE_C="$driveC" "$program" >"$work/$name.log" 2>&1 &
    viewer=$!
    started+=("$viewer")
    window=$(waitForWindows "$viewer" 1) || fail "$name: the window did not appear"
    xdotool windowactivate --sync "$window"
    ask wait || fail "$name: the window is not on the accessibility bus"
}

# Presses `key` (such as ctrl+shift+Left) as a hand does, holding the
# modifiers until orca has spoken of what the key did (or a second), so that
# it sees them held when it asks what the caret moved over.
press() {
    local keys modifier from
    IFS=+ read -r -a keys <<<"$1"
    settle
    for modifier in "${keys[@]:0:${#keys[@]}-1}"; do xdotool keydown "$modifier"; done
    from=$(mark)
    xdotool key "${keys[-1]}"
    for _ in $(seq 20); do
        spoken "$from" | grep -qv -e "'left control '" -e "'left shift '" && break
        sleep 0.05
    done
    for modifier in "${keys[@]:0:${#keys[@]}-1}"; do xdotool keyup "$modifier"; done
}

name="open and search"
from=$(mark)
start
expectSaid "$from" "Player list"
from=$(mark)
click "$window" "$p_x" "$p_y"
expectSaid "$from" "$(head -n 1 "$list")"
# The search box has the focus after the open.
xdotool type --delay 60 "Novak"
for _ in $(seq 40); do [[ "$(ask answers)" == "Novak 5" ]] && break; sleep 0.05; done
[[ "$(ask answers)" == "Novak 5" ]] || fail "$name: the search box holds '$(ask answers)'"
hits=$(grep -c "Novak" "$list")
((hits >= 2)) || fail "$name: the sample has too few lines with Novak"
from=$(mark)
click "$window" "$p2_x" "$p2_y"
expectSaid "$from" "$(grep -m 1 "Novak" "$list")"
[[ "$(ask focused)" == "Searsh" ]] || fail "$name: the focus left Searsh for '$(ask focused)'"
# The second press, on the keyboard, finds the next line.
from=$(mark)
press space
expectSaid "$from" "$(grep "Novak" "$list" | sed -n 2p)"
[[ "$(ask focused)" == "Searsh" ]] || fail "$name: the focus left Searsh for '$(ask focused)'"
read -r first last <<<"$(ask selection)"
((last - first == 5)) || fail "$name: the box does not hold the occurrence selected: $first $last"
# A search that finds nothing is heard as its message box, and nothing else.
click "$window" "$ts_x" "$ts_y"
xdotool key ctrl+a type --delay 60 "Zzyzx"
for _ in $(seq 40); do [[ "$(ask answers)" == "Zzyzx 5" ]] && break; sleep 0.05; done
from=$(mark)
clickHeard "$window" "$p2_x" "$p2_y"
expectSaid "$from" "' Not found.'"
# Its OK pressed through the accessibility bus rather than by Enter: Qt's
# bridge loses a key event whose window closed before the screen reader
# answered for it, which the sanitizer build reports as a leak.
ask press OK
waitForWindowCount "$viewer" 1 || fail "$name: OK did not close the message box"
! spoken "$from" | grep -q "notification" || fail "$name: orca heard a line: $(spoken "$from")"
# The next press, on the keyboard, is heard the same: the box shows again.
[[ "$(ask focused)" == "Searsh" ]] || fail "$name: the focus left Searsh for '$(ask focused)'"
from=$(mark)
press space
expectSaid "$from" "' Not found.'"
ask press OK
waitForWindowCount "$viewer" 1 || fail "$name: OK did not close the second message box"
! spoken "$from" | grep -q "notification" || fail "$name: orca heard a line: $(spoken "$from")"
exitAndWait "$window" "$work/$name.log"

name="caret keys"
start
click "$window" "$ts_x" "$ts_y"
xdotool type --delay 60 "Novak Eva"
for _ in $(seq 40); do [[ "$(ask answers)" == "Novak Eva 9" ]] && break; sleep 0.05; done
[[ "$(ask answers)" == "Novak Eva 9" ]] || fail "$name: the search box holds '$(ask answers)'"
from=$(mark)
press ctrl+Left
expectSaid "$from" "'Eva'"
ask answers >/dev/null || fail "$name: the program stopped answering after Ctrl+Left"
for key in ctrl+Left ctrl+Right ctrl+Right Left Right Home End Up Down Prior Next ctrl+Home \
    ctrl+End shift+Left shift+Right shift+Home shift+End ctrl+shift+Left ctrl+shift+Right \
    ctrl+shift+Left End ctrl+a End; do
    press "$key"
    ask answers >/dev/null || fail "$name: the program stopped answering after $key"
done

name="boundaries"
texts=("Novak Eva" "GER" "" "$(grep -m 1 "Novak" "$list")" "Mr. X went.  Then? ok"
    "Новак Ева!" " lead, trail ")
differences=$(ask sweep "${texts[@]}") || fail "$name: the search box answered otherwise: $differences"
exitAndWait "$window" "$work/$name.log"

echo "$smoke: orca heard the list's lines; the search box answered every key and boundary"
