#!/usr/bin/env bash
# Takes docs/panel.png (the panel connected to the simulated board) and
# docs/trends.png (its trend view after half a minute of polling, with a
# setting written and Start and Stop sent), on a virtual X server.
# Usage: tools/screenshot.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
source tools/scripted_run.sh
OPENFRAME_PACKAGES+=(imagemagick)
install_deps

build=${1:-build/all}
[ -x "$build/bin/openframe-panel" ] || {
    cmake -S . -B "$build" && cmake --build "$build" -j"$(nproc)"
}

find_trends_window() {
    trends=$(xdotool search --onlyvisible --name '^Trends$' 2>/dev/null | head -n1)
    [ -n "$trends" ]
}

run_begin
OPENFRAME_SCREEN=1700x800x24 start_virtual_x 90
start_board "$build/bin" --status 0 --set f=150 --set p=80
"$build/bin/openframe-panel" --port "$device" --trends &
pids+=($!)
wait_for 15 find_panel_window
wait_for 15 find_trends_window
xdotool windowmove "$trends" 780 113
sleep 0.5
click_connect
sleep 6
click_panel 253 476 # Start
sleep 8
click_panel 90 104 # the power slider, a step to the left
sleep 8
click_panel 333 476 # Stop
sleep 6
import -window "$window" docs/panel.png
import -window "$trends" docs/trends.png
echo "wrote docs/panel.png and docs/trends.png"
