#!/usr/bin/env bash
# Takes docs/panel.png: the panel connected to the simulated board, on a
# virtual X server. Usage: tools/screenshot.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
source tools/session.sh
OPENFRAME_PACKAGES+=(imagemagick)
install_deps

build=${1:-build/all}
[ -x "$build/bin/openframe-panel" ] || {
    cmake -S . -B "$build" && cmake --build "$build" -j"$(nproc)"
}

session_begin
start_virtual_x 90
start_board "$build/bin" --status 1 --set f=150 --set p=80
"$build/bin/openframe-panel" --port "$device" &
pids+=($!)
wait_for 15 find_panel_window
sleep 0.5
click_connect
sleep 2.5 # the first pass and a few monitoring passes
import -window "$window" docs/panel.png
echo "wrote docs/panel.png"
