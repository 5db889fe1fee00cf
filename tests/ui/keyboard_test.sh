#!/usr/bin/env bash
# The panel driven from the keyboard alone, on a virtual X server, with no
# mouse event at all: Tab to Connect, arrow keys on Power, Start, F12 from
# inside the trend window, then a resonance scan started from the Board menu
# and cancelled with Esc, which puts the board back.
# Usage: keyboard_test.sh <bin-dir>
set -euo pipefail
bin=$1
source "$(dirname "$0")/../../tools/scripted_run.sh"
run_begin
logged() { grep -qF -- "$1" "$work/frames.log"; }
# Lines of the frame log after line $1 that hold $2.
logged_after() { tail -n +"$(($1 + 1))" "$work/frames.log" | grep -qF -- "$2"; }
lines() { wc -l <"$work/frames.log"; }
keys() { xdotool key --delay 60 "$@"; }
# Gives the named top-level window the keyboard; no window manager runs, so
# the focus is set on the window itself.
focus_window() {
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null
}

start_virtual_x 140 || fail "Xvfb did not start"
export XDG_CONFIG_HOME=$work/config
start_board "$bin" --log "$work/frames.log" --set p=65 --set f=128 || fail "simulator printed no device"

"$bin/openframe-panel" --lang en --port "$device" 2>"$work/panel.err" &
pids+=($!)
wait_for 15 find_panel_window || fail "no panel window"
wait_for 5 focus_window '^Open frame control panel$' || fail "panel took no focus"

# The port box has the focus first; Tab goes to Connect.
connected() {
    local try
    for try in 1 2 3; do
        keys Tab space
        wait_for 5 logged '%04b' && return 0
        focus_window '^Open frame control panel$' || true
        keys shift+Tab
    done
    return 1
}
connected || fail "no polling after Tab, Space on Connect"
# Tab skips a slider that is still disabled: wait for the settings first.
sleep 1
keys Tab Tab Tab                     # the frequency slider, its box, Power
keys Right Right Right Right Right    # 65 -> 70
wait_for 5 logged '#04p070' || fail "Power never reached 70 from the arrow keys"

# Power's box, then six more settings with their boxes, to Start.
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
wait_for 5 logged '@04start' || fail "Start from its focused button sent nothing"

mark=$(lines)
keys alt+v t                          # View, Trends
wait_for 10 focus_window '^Trends$' || fail "the trend window did not open"
keys F12
wait_for 5 logged_after "$mark" '@04stop' || fail "F12 in the trend window sent no Stop"

focus_window '^Open frame control panel$' || fail "panel took no focus back"
keys alt+b f                          # Board, Find resonance...
wait_for 10 focus_window '^Find resonance$' || fail "the scan dialog did not open"
# Cancel is the default button: Enter must not drive the board. Tab to Start scan.
mark=$(lines)
keys shift+Tab space
wait_for 10 logged_after "$mark" '#04r000' || fail "the scan did not start"
# The dialog has gone; the scan's window of the same title takes the keys.
wait_for 5 focus_window '^Find resonance$' || fail "the scan window took no focus"
keys Escape
# Cancelled, the board gets its tracking range, power and frequency back and
# the output, off before, is stopped.
wait_for 10 logged_after "$mark" '#04r010' || fail "Esc did not put the tracking range back"
wait_for 5 logged_after "$mark" '#04p070' || fail "Esc did not put the power back"
wait_for 5 logged_after "$mark" '@04stop' || fail "Esc did not stop the output the scan started"
echo "PASS: keyboard alone: Connect, Power to 70, Start, F12 from the trends, scan cancelled with Esc"
