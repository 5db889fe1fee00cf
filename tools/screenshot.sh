#!/usr/bin/env bash
# Takes docs/panel.png: the panel connected to the simulated board, on a
# virtual X server. Usage: tools/screenshot.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
OPENFRAME_PACKAGES+=(xdotool imagemagick)
install_deps

build=${1:-build/all}
[ -x "$build/bin/openframe-panel" ] || {
    cmake -S . -B "$build" && cmake --build "$build" -j"$(nproc)"
}

display=:$((90 + RANDOM % 100))
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$build/bin/openframe-boardsim" --status 1 --set f=150 --set p=80 >"$work/sim.out" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
device=$(head -n1 "$work/sim.out")

"$build/bin/openframe-panel" --port "$device" &
pids+=($!)
window=""
for _ in $(seq 100); do
    window=$(xdotool search --name "Open frame control panel" 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.1
done
sleep 0.5
xdotool mousemove --window "$window" 165 476 click 1  # Connect
sleep 2.5                                              # first pass and a few loops
import -window "$window" docs/panel.png
echo "wrote docs/panel.png"
