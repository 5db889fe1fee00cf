#!/usr/bin/env bash
# Starts what a screen reader needs (a D-Bus session, the accessibility bus,
# a virtual X server) with the simulated board and the panel, then checks
# the panel through AT-SPI with a11y_check.py.
# Usage: a11y_test.sh <bin-dir>
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${OPENFRAME_A11Y_SESSION:-}" ]; then
    exec env OPENFRAME_A11Y_SESSION=1 dbus-run-session -- "$0" "$@"
fi
bin=$1
here=$(dirname "$0")
source "$here/../../tools/scripted_run.sh"
run_begin

start_virtual_x 170 || fail "Xvfb did not start"
/usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
pids+=($!)
export XDG_CONFIG_HOME=$work/config QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_board "$bin" --status-after 8 1 || fail "simulator printed no device"
"$bin/openframe-panel" --lang en --port "$device" 2>"$work/panel.err" &
pids+=($!)
wait_for 15 find_panel_window || fail "no panel window"
/usr/bin/python3 "$here/a11y_check.py" "$window" "$device"
echo "PASS: names, roles, Tab's path, status and paced readouts through AT-SPI"
