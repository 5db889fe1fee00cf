#!/usr/bin/env bash
# The panel as an operator runs it, on a real (virtual) X server: start it with
# the board's port, press Connect, see frames flow, press Exit. The program
# must end with code 0, release the port and leave no process behind.
# Usage: exit_test.sh <bin-dir>
set -euo pipefail
bin=$1
source "$(dirname "$0")/../../tools/scripted_run.sh"
run_begin

start_virtual_x 100 || fail "Xvfb did not start"
start_board "$bin" --log "$work/frames.log" || fail "simulator printed no device"

"$bin/openframe-panel" --port "$device" 2>"$work/panel.err" &
panel=$!
pids+=($panel)
wait_for 15 find_panel_window || fail "no panel window"
# A click that lands before the window takes input is lost; pressing Connect
# on an open port does nothing, so pressing again is safe.
connected() {
    local try
    for try in 1 2 3 4 5; do
        click_connect
        wait_for 3 grep -q '%04b' "$work/frames.log" && return 0
    done
    return 1
}
connected || fail "no polling after Connect"

ended() {
    local try
    for try in 1 2 3; do
        click_exit 2>/dev/null || true
        wait_for 3 sh -c "! kill -0 $panel 2>/dev/null" && return 0
    done
    return 1
}
ended || fail "panel still running after Exit"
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
    case $fd in "/proc/$board_pid/"*) continue ;; esac
    [ "$(readlink "$fd" 2>/dev/null)" != "$device" ] || fail "port still held by $fd"
done
pgrep -f "openframe-panel --port $device" >/dev/null && fail "panel process left"
echo "PASS: Connect, polling, Exit with code 0, port released"
