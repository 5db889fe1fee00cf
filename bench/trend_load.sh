#!/usr/bin/env bash
# What the open trend view costs while polling: panels side by side on one
# virtual X server, each against its own simulated board, one with the trend
# view closed, one with it open, and one that opens an 8-hour recording in a
# window of its own as it starts. Reports CPU time of each against the closed
# one, and whether the monitoring loop kept its 350 ms beat with the view open
# and while the recording loaded (from the boards' frame logs).
# Usage: bench/trend_load.sh [bin-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/scripted_run.sh
bin=${1:-build/all/bin}
seconds=${2:-60}

# An 8-hour recording in the recorder's own form: a loop every 350 ms with
# drifting values, a set frame every few hundred loops.
eight_hours() {
    awk 'BEGIN {
        srand(7)
        printf "time,seconds,f,frequency_khz,p,w,m,s,d,r,potentiometer,phase,current,tracking,ac_current,status_code,status_text,event\r\n"
        start = 1765864800
        for (i = 0; i < 82000; i++) {
            ms = i * 350; t = start + int(ms / 1000); frac = ms % 1000
            stamp = strftime("%Y-%m-%dT%H:%M:%S", t, 1) sprintf(".%03dZ", frac)
            w = sin(i / 500)
            printf "%s,%d.%03d,,,,,,,,,%d,%d,%d,%d,%d,1,Frequency adjustable,\r\n", stamp, int(ms / 1000), frac,
                50 + int(30 * w), 500 + int(80 * w) + int(rand() * 12) - 6, 300 + int(60 * w) + int(rand() * 12) - 6,
                int(rand() * 12) - 6, 780 + int(rand() * 12) - 6
            if (i % 300 == 150) printf "%s,%d.%03d,,,,,,,,,,,,,,,,set f=128\r\n", stamp, int(ms / 1000), frac
        }
    }'
}

run_begin
eight_hours >"$work/eight_hours.csv"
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
start_board "$bin" --status 1 --log "$work/replay.log"
replay_device=$device
"$bin/openframe-panel" --port "$replay_device" --connect --open "$work/eight_hours.csv" 2>/dev/null &
replay=$!
pids+=($replay)
wait_for 15 test -s "$work/open.log"
wait_for 15 test -s "$work/closed.log"
wait_for 15 test -s "$work/replay.log"
sleep 2
c0=$(cpu_ns "$closed")
o0=$(cpu_ns "$open")
r0=$(cpu_ns "$replay")
sleep "$seconds"
c1=$(cpu_ns "$closed")
o1=$(cpu_ns "$open")
r1=$(cpu_ns "$replay")
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$open/status")
replay_hwm=$(awk '/VmHWM/ {print $2}' "/proc/$replay/status")
closed_ms=$(((c1 - c0) / 1000000))
open_ms=$(((o1 - o0) / 1000000))
replay_ms=$(((r1 - r0) / 1000000))
echo "polling for ${seconds} s side by side"
echo "CPU, trend view closed: ${closed_ms} ms; open: ${open_ms} ms;" \
    "open / closed: $(awk "BEGIN {printf \"%.2f\", $open_ms / $closed_ms}")"
echo "CPU with an 8-hour recording open beside the panel (after it loaded): ${replay_ms} ms;" \
    "/ closed: $(awk "BEGIN {printf \"%.2f\", $replay_ms / $closed_ms}")"
echo "peak resident memory with the view open: $((hwm / 1024)) MB;" \
    "with the recording open: $((replay_hwm / 1024)) MB"
# The b query opens each monitoring loop's last step; its spacing is the beat.
beat() {
    awk -v what="$1" '$2 == "%04b\\r" { if (last) { d = $1 - last; n++; sum += d; if (d > max) max = d; if (d < min || !min) min = d } last = $1 }
         END { printf "loop beat %s: mean %.1f ms, min %d, max %d over %d loops\n", what, sum / n, min, max, n }' "$2"
}
beat "with the view open" "$work/open.log"
beat "while the recording loaded and after" "$work/replay.log"
