#!/usr/bin/env bash
# What the open trend view costs while polling: two panels side by side on one
# virtual X server, each against its own simulated board, one with the trend
# view open. Reports CPU time of each and the ratio, and whether the monitoring
# loop kept its 350 ms beat with the view open (from the board's frame log).
# Usage: bench/trend_load.sh [bin-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/scripted_run.sh
bin=${1:-build/all/bin}
seconds=${2:-60}

run_begin
start_virtual_x 170
start_board "$bin" --status 1 --log "$work/closed.log"
closed_device=$device
start_board "$bin" --status 1 --log "$work/open.log"
open_device=$device
"$bin/openframe-panel" --port "$closed_device" --connect 2>/dev/null &
closed=$!
pids+=($closed)
"$bin/openframe-panel" --port "$open_device" --connect --trends 2>/dev/null &
open=$!
pids+=($open)
wait_for 15 test -s "$work/open.log"
wait_for 15 test -s "$work/closed.log"
sleep 2
c0=$(cpu_ns "$closed")
o0=$(cpu_ns "$open")
sleep "$seconds"
c1=$(cpu_ns "$closed")
o1=$(cpu_ns "$open")
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$open/status")
closed_ms=$(((c1 - c0) / 1000000))
open_ms=$(((o1 - o0) / 1000000))
echo "polling for ${seconds} s side by side"
echo "CPU, trend view closed: ${closed_ms} ms; open: ${open_ms} ms;" \
    "open / closed: $(awk "BEGIN {printf \"%.2f\", $open_ms / $closed_ms}")"
echo "peak resident memory with the view open: $((hwm / 1024)) MB"
# The b query opens each monitoring loop's last step; its spacing is the beat.
awk '$2 == "%04b\\r" { if (last) { d = $1 - last; n++; sum += d; if (d > max) max = d; if (d < min || !min) min = d } last = $1 }
     END { printf "loop beat with the view open: mean %.1f ms, min %d, max %d over %d loops\n", sum / n, min, max, n }' \
    "$work/open.log"
