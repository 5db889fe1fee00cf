#!/usr/bin/env bash
# The panel's cost while it polls the simulated board: CPU time per minute,
# peak resident memory, and how soon after start its first tick can run.
# Runs on a virtual X server. Usage: bench/panel_load.sh [bin-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/all/bin}
seconds=${2:-60}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
now_ms() { date +%s%3N; }

for d in $(seq 150 190); do [ -e "/tmp/.X11-unix/X$d" ] || break; done
export DISPLAY=:$d QT_QPA_PLATFORM=xcb
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

# One run: a fresh board and panel, polled for $seconds.
# $1: bytes the board's line hands over at once (1 = every byte on its own).
run() {
    local group=$1 log="$work/frames-$1.log" out="$work/sim-$1.out"
    "$bin/openframe-boardsim" --status 1 --deliver-in "$group" --log "$log" >"$out" &
    local sim=$!
    pids+=($sim)
    for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
    local device
    device=$(head -n1 "$out")

    local start shown clicked first window=""
    start=$(now_ms)
    "$bin/openframe-panel" --port "$device" 2>/dev/null &
    local panel=$!
    pids+=($panel)
    until window=$(xdotool search --name '^Open frame control panel$' 2>/dev/null | head -n1) &&
        [ -n "$window" ]; do
        sleep 0.01
    done
    shown=$(now_ms)
    xdotool mousemove --window "$window" 165 476 click 1 # Connect
    clicked=$(now_ms)
    until [ -s "$log" ]; do sleep 0.005; done
    first=$(now_ms)

    local t0 t1 hwm frames cpu_ms
    t0=$(ticks "$panel")
    sleep "$seconds"
    t1=$(ticks "$panel")
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$panel/status")
    frames=$(wc -l <"$log")
    kill "$panel" "$sim"
    wait "$panel" "$sim" 2>/dev/null || true

    cpu_ms=$(((t1 - t0) * 1000 / hz))
    echo "== reply bytes handed over in groups of $group"
    echo "polling for ${seconds} s: ${frames} frames received by the board"
    echo "CPU time: ${cpu_ms} ms in ${seconds} s = $(awk "BEGIN {printf \"%.2f\", $cpu_ms / ($seconds * 10)}") % of one core"
    echo "peak resident memory: $((hwm / 1024)) MB (${hwm} kB)"
    echo "start to window shown (timer running): $((shown - start)) ms"
    echo "Connect clicked to first frame at the board: $((first - clicked)) ms"
}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# Byte by byte is the costliest line: every byte wakes the panel. A PC's
# receive FIFO (trigger level 8) or a USB adapter hands over whole groups.
run 1
run 8
