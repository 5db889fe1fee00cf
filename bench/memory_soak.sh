#!/usr/bin/env bash
# The panel's resident memory over a long session with the trend view open,
# two ways on one virtual X server:
#  - the panel itself polling the simulated board in real time for MINUTES,
#    its resident memory printed every minute;
#  - openframe-trend-soak: HOURS of monitoring loops through the trend history
#    and the open view on a clock that runs as fast as the machine draws,
#    resident memory and heap in use every simulated half hour.
# Usage: bench/memory_soak.sh [bin-dir] [minutes] [hours]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/scripted_run.sh
bin=${1:-build/all/bin}
minutes=${2:-45}
hours=${3:-12}

run_begin
start_virtual_x 175
start_board "$bin" --status 1
"$bin/openframe-panel" --port "$device" --connect --trends 2>/dev/null &
panel=$!
pids+=($panel)
wait_for 15 find_panel_window

echo "panel polling in real time, trend view open (1 min window):"
printf '%8s %10s %10s\n' minutes rss_kib hwm_kib
for minute in $(seq 0 "$minutes"); do
    printf '%8d %10s %10s\n' "$minute" "$(awk '/VmRSS/ {print $2}' "/proc/$panel/status")" \
        "$(awk '/VmHWM/ {print $2}' "/proc/$panel/status")"
    [ "$minute" -lt "$minutes" ] && sleep 60
done
kill "$panel"

echo
echo "$hours hours of loops through the trend view on a fast clock:"
"$bin/openframe-trend-soak" "$hours" 1min 2>/dev/null
