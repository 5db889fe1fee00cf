#!/usr/bin/env bash
# The panel's cost while it polls the simulated board: CPU time per minute,
# peak resident memory, and how soon after start its first tick can run.
# Runs on a virtual X server. Usage: bench/panel_load.sh [bin-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/session.sh
bin=${1:-build/all/bin}
seconds=${2:-60}
now_ms() { date +%s%3N; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# One run: a fresh board and panel, polled for $seconds.
# $1: bytes the board's line hands over at once (1 = every byte on its own).
run() {
    local group=$1 log="$work/frames-$1.log"
    start_board "$bin" --status 1 --deliver-in "$group" --log "$log"
    local start shown clicked first
    start=$(now_ms)
    "$bin/openframe-panel" --port "$device" 2>/dev/null &
    local panel=$!
    pids+=($panel)
    until find_panel_window; do sleep 0.01; done
    shown=$(now_ms)
    click_connect
    clicked=$(now_ms)
    until [ -s "$log" ]; do sleep 0.005; done
    first=$(now_ms)

    local t0 t1 hwm frames cpu_ms
    t0=$(cpu_ticks "$panel")
    sleep "$seconds"
    t1=$(cpu_ticks "$panel")
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$panel/status")
    frames=$(wc -l <"$log")
    kill "$panel" "$board_pid"
    wait "$panel" "$board_pid" 2>/dev/null || true

    cpu_ms=$(((t1 - t0) * 1000 / hz))
    echo "== reply bytes handed over in groups of $group"
    echo "polling for ${seconds} s: ${frames} frames received by the board"
    echo "CPU time: ${cpu_ms} ms in ${seconds} s =" \
        "$(awk "BEGIN {printf \"%.2f\", $cpu_ms / ($seconds * 10)}") % of one core"
    echo "peak resident memory: $((hwm / 1024)) MB (${hwm} kB)"
    echo "start to window shown (timer running): $((shown - start)) ms"
    echo "Connect clicked to first frame at the board: $((first - clicked)) ms"
}

session_begin
start_virtual_x 150
# Byte by byte is the costliest line; a PC's receive FIFO (trigger level 8)
# or a USB adapter hands over whole groups.
run 1
run 8
