#!/usr/bin/env bash
# The panel as an operator runs it, on a real (virtual) X server: start it with
# the board's port, press Connect, see frames flow, press Exit. The program
# must end with code 0, release the port and leave no process behind.
# Usage: exit_test.sh <bin-dir>
set -euo pipefail
bin=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/frames.log" ] && tail -n 20 "$work/frames.log" >&2; exit 1; }
wait_for() { # seconds, command...
    local tries=$(($1 * 20)); shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.05; done
    return 1
}

for d in $(seq 100 140); do [ -e "/tmp/.X11-unix/X$d" ] || break; done
export DISPLAY=:$d QT_QPA_PLATFORM=xcb
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
wait_for 10 xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"

"$bin/openframe-boardsim" --log "$work/frames.log" >"$work/sim.out" &
sim=$!
pids+=($sim)
wait_for 10 test -s "$work/sim.out" || fail "simulator printed no device"
device=$(head -n1 "$work/sim.out")

"$bin/openframe-panel" --port "$device" 2>"$work/panel.err" &
panel=$!
pids+=($panel)
find_window() { window=$(xdotool search --name '^Open frame control panel$' 2>/dev/null | head -n1); [ -n "$window" ]; }
wait_for 15 find_window || fail "no panel window"
sleep 0.3
xdotool mousemove --window "$window" 165 476 click 1 # Connect
wait_for 10 grep -q '%04b' "$work/frames.log" || fail "no polling after Connect"

xdotool mousemove --window "$window" 437 476 click 1 # Exit
wait_for 10 sh -c "! kill -0 $panel 2>/dev/null" || fail "panel still running after Exit"
set +e
wait "$panel"
code=$?
set -e
[ "$code" -eq 0 ] || fail "exit code $code"

frames=$(wc -l <"$work/frames.log")
sleep 0.3
[ "$(wc -l <"$work/frames.log")" -eq "$frames" ] || fail "frames after the end"
tail -n 1 "$work/frames.log" | grep -q -E '%(@04SR|04.)\\r$' || fail "last frame was not a query"
for fd in /proc/[0-9]*/fd/*; do
    case $fd in "/proc/$sim/"*) continue ;; esac
    [ "$(readlink "$fd" 2>/dev/null)" != "$device" ] || fail "port still held by $fd"
done
pgrep -f "openframe-panel --port $device" >/dev/null && fail "panel process left"
echo "PASS: Connect, polling, Exit with code 0, port released"
