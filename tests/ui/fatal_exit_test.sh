#!/usr/bin/env bash
# An error the panel cannot go on from: it is shown in a box and on standard
# error, and once the box is answered the panel exits with status 1, never 0.
# Usage: fatal_exit_test.sh <bin-dir>
set -euo pipefail
bin=$1
source "$(dirname "$0")/../../tools/scripted_run.sh"
run_begin

start_virtual_x 140 || fail "Xvfb did not start"
# An error nobody foresaw, raised as the window starts.
OPENFRAME_TEST_FATAL="Something nobody foresaw" "$bin/openframe-panel" 2>"$work/panel.err" &
panel=$!
pids+=($panel)
box() {
    window=$(xdotool search --onlyvisible --name '^Open frame control panel$' 2>/dev/null | head -n1)
    [ -n "$window" ]
}
wait_for 15 box || fail "no error box"
grep -q 'openframe-panel: Something nobody foresaw' "$work/panel.err" || fail "nothing on stderr"
answered() {
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key Return 2>/dev/null || true
    wait_for 2 sh -c "! kill -0 $panel 2>/dev/null"
}
wait_for 10 answered || fail "panel still running after the box was answered"
set +e
wait "$panel"
code=$?
set -e
[ "$code" -eq 1 ] || fail "exit code $code"
echo "PASS: a fatal error is shown, said on stderr, and exits 1"
