#!/usr/bin/env bash
# The panel's cost while it polls the simulated board, measured side by side
# with openframe-floor (the same window and redraws over one plain read() and
# write() per tick), each against its own board on one virtual X server:
# CPU time and its ratio to the floor, system calls per tick, paint flushes
# per monitoring loop, peak resident memory, and how soon the panel's first
# tick can run.
# Usage: bench/panel_load.sh [bin-dir] [seconds]
# FLOOR_BIN: the floor to measure against (default: bin-dir/openframe-floor),
# so an older panel's bin-dir can be measured against a current floor.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/scripted_run.sh
bin=${1:-build/all/bin}
seconds=${2:-60}
floor_bin=${FLOOR_BIN:-$bin/openframe-floor}
for program in "$bin/openframe-panel" "$bin/openframe-boardsim" "$floor_bin"; do
    [ -x "$program" ] || {
        echo "missing $program" >&2
        exit 1
    }
done
command -v strace >/dev/null || {
    echo "strace is missing (tools/deps.sh lists it)" >&2
    exit 1
}
# strace slows whatever it is attached to, so system calls are counted after
# the CPU window, over a part of it; paint flushes are counted in a run of
# their own (see flush_run).
side_seconds=$((seconds / 3 > 10 ? seconds / 3 : 10))
tick_ms=50
ticks_per_loop=7
now_ms() { date +%s%3N; }
ratio() { awk "BEGIN {printf \"%.${3:-2}f\", $1 / $2}"; }
frames() { wc -l <"$1"; }

find_floor_window() {
    floor_window=$(xdotool search --onlyvisible --name '^Open frame floor panel$' 2>/dev/null |
        head -n1)
    [ -n "$floor_window" ]
}

# Starts the panel and the floor on boards of their own and waits until both
# poll. Sets panel, floor, their boards and frame logs, shown_ms and first_ms.
# $1: the board's delivery group; $2: a name for this run's files; the rest:
# environment for both programs (e.g. a logging rule).
start_pair() {
    local group=$1 name=$2 start clicked
    shift 2
    panel_log="$work/$name-panel-frames.log"
    floor_log="$work/$name-floor-frames.log"
    start_board "$bin" --status 1 --deliver-in "$group" --log "$panel_log"
    local panel_device=$device
    panel_board=$board_pid
    start_board "$bin" --status 1 --deliver-in "$group" --log "$floor_log"
    local floor_device=$device
    floor_board=$board_pid

    start=$(now_ms)
    env "$@" "$bin/openframe-panel" --port "$panel_device" 2>"$work/$name-panel.err" &
    panel=$!
    pids+=("$panel")
    until find_panel_window; do sleep 0.01; done
    shown_ms=$(($(now_ms) - start))
    # Apart, so neither window covers the other.
    xdotool windowmove "$window" 0 0
    click_connect
    clicked=$(now_ms)
    until [ -s "$panel_log" ]; do sleep 0.005; done
    first_ms=$(($(now_ms) - clicked))

    # The floor opens its port at start: no Connect to press.
    env "$@" "$floor_bin" --port "$floor_device" 2>"$work/$name-floor.err" &
    floor=$!
    pids+=("$floor")
    wait_for 15 find_floor_window
    xdotool windowmove "$floor_window" 500 0
    wait_for 5 test -s "$floor_log"
    # Past the panel's first pass: only monitoring loops from here on.
    sleep 1.5
}

stop_pair() {
    kill "$panel" "$floor" "$panel_board" "$floor_board" 2>/dev/null || true
    wait "$panel" "$floor" "$panel_board" "$floor_board" 2>/dev/null || true
}

# strace -c's table for $1 as "name calls/tick" rows, most calls first.
# $2: ticks; $3: rows to show.
per_tick_rows() {
    awk -v ticks="$2" -v rows="$3" '
        $NF != "total" && $NF != "syscall" && $4 ~ /^[0-9]+$/ && shown < rows {
            printf "%s %.2f/tick", $NF, $4 / ticks
            if ($5 ~ /^[0-9]+$/) printf " (%d failed)", $5
            printf "\n"
            shown++
        }' "$1"
}
total_calls() { awk '$NF == "total" {print $4}' "$1"; }

# The paint flushes ("Flushing REGION of WIDGET" lines, logged at info level
# by Qt 6's qt.widgets.painting) need the painting log on, and every logged
# line is one more write() and some CPU: counted in a run of their own,
# side_seconds long, both programs side by side again.
flush_run() {
    local group=$1 p0 f0 p1 f1 loops
    local rule=QT_LOGGING_RULES=qt.widgets.painting.info=true
    start_pair "$group" "flush-$group" "$rule"
    local perr="$work/flush-$group-panel.err" ferr="$work/flush-$group-floor.err"
    p0=$(wc -l <"$perr")
    f0=$(wc -l <"$ferr")
    sleep "$side_seconds"
    p1=$(wc -l <"$perr")
    f1=$(wc -l <"$ferr")
    stop_pair
    local pwin="$work/flush-$group-panel.window" fwin="$work/flush-$group-floor.window"
    sed -n "$((p0 + 1)),${p1}p" "$perr" >"$pwin"
    sed -n "$((f0 + 1)),${f1}p" "$ferr" >"$fwin"
    local pflush fflush
    pflush=$(grep -c 'painting: Flushing QRegion' "$pwin" || true)
    fflush=$(grep -c 'painting: Flushing QRegion' "$fwin" || true)
    loops=$(ratio "$((side_seconds * 1000 / tick_ms))" "$ticks_per_loop" 1)
    echo "paint flushes over ${side_seconds} s (${loops} loops; a separate run with" \
        "the painting log on):"
    echo "  panel $(ratio "$pflush" "$loops")/loop, floor $(ratio "$fflush" "$loops")/loop"
    echo "  panel's most frequent flushed regions (x,y w x h), per loop:"
    grep -o 'painting: Flushing QRegion.*bounds=([^)]*)' "$pwin" | sed 's/.*bounds=//' |
        sort | uniq -c | sort -rn | head -n 4 |
        awk -v loops="$loops" '{printf "    %s %.2f\n", $2 " " $3, $1 / loops}'
}

run() {
    local group=$1
    start_pair "$group" "load-$group"

    local p0 f0 p1 f1 pframes0 fframes0 pframes fframes
    pframes0=$(frames "$panel_log")
    fframes0=$(frames "$floor_log")
    p0=$(cpu_ns "$panel")
    f0=$(cpu_ns "$floor")
    sleep "$seconds"
    p1=$(cpu_ns "$panel")
    f1=$(cpu_ns "$floor")
    pframes=$(($(frames "$panel_log") - pframes0))
    fframes=$(($(frames "$floor_log") - fframes0))

    # Both traced at once, for the same stretch.
    local ptrace="$work/strace-$group-panel" ftrace="$work/strace-$group-floor" tp tf
    timeout -s INT "$side_seconds" strace -f -c -S calls -o "$ptrace" -p "$panel" 2>/dev/null &
    tp=$!
    timeout -s INT "$side_seconds" strace -f -c -S calls -o "$ftrace" -p "$floor" 2>/dev/null &
    tf=$!
    pids+=("$tp" "$tf")
    wait "$tp" "$tf" || true

    local phwm fhwm
    phwm=$(awk '/VmHWM/ {print $2}' "/proc/$panel/status")
    fhwm=$(awk '/VmHWM/ {print $2}' "/proc/$floor/status")
    stop_pair

    local pcpu=$(((p1 - p0) / 1000000)) fcpu=$(((f1 - f0) / 1000000))
    local ticks=$((seconds * 1000 / tick_ms)) side_ticks=$((side_seconds * 1000 / tick_ms))
    echo "== reply bytes handed over in groups of $group"
    echo "panel and floor polled side by side for ${seconds} s (${ticks} ticks);" \
        "frames received by the boards: panel ${pframes}, floor ${fframes}"
    echo "CPU time: ${pcpu} ms in ${seconds} s =" \
        "$(ratio "$pcpu" "$((seconds * 10))") % of one core" \
        "(floor: ${fcpu} ms = $(ratio "$fcpu" "$((seconds * 10))") %)"
    if [ "$f1" -gt "$f0" ]; then
        echo "CPU panel / floor: $(ratio "$((p1 - p0))" "$((f1 - f0))")"
    else
        echo "CPU panel / floor: floor used no measurable CPU"
    fi
    echo "peak resident memory: $((phwm / 1024)) MB (${phwm} kB); floor ${fhwm} kB"
    echo "start to window shown (timer running): ${shown_ms} ms"
    echo "Connect clicked to first frame at the board: ${first_ms} ms"
    echo "system calls per tick over ${side_seconds} s (${side_ticks} ticks, strace -f -c" \
        "after the CPU window): panel $(ratio "$(total_calls "$ptrace")" "$side_ticks")," \
        "floor $(ratio "$(total_calls "$ftrace")" "$side_ticks")"
    echo "  panel's top calls:"
    per_tick_rows "$ptrace" "$side_ticks" 6 | sed 's/^/    /'
    echo "  floor's top calls:"
    per_tick_rows "$ftrace" "$side_ticks" 4 | sed 's/^/    /'

    flush_run "$group"
}

run_begin
start_virtual_x 150
# Byte by byte is the costliest line; a PC's receive FIFO (trigger level 8)
# or a USB adapter hands over whole groups.
run 1
run 8
