#!/usr/bin/env bash
# A test floor on one machine: STATIONS openframe-cli monitor --publish
# processes, each against its own simulated board, into one local mosquitto
# for MINUTES. Then one panel publishing beside one that does not, on one
# virtual X server. Prints readings received / loops polled, CPU per
# publishing station, the broker's CPU and memory, and the panel's cost of
# publishing.
# Usage: bench/fleet.sh [bin-dir] [minutes] [stations]
# (FLEET_SECONDS overrides the minutes; PANEL_SECONDS=120 the panels' run)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/scripted_run.sh
bin=${1:-build/all/bin}
minutes=${2:-5}
stations=${3:-50}
panel_seconds=${PANEL_SECONDS:-120}
seconds=${FLEET_SECONDS:-$((minutes * 60))}
for program in openframe-cli openframe-boardsim openframe-panel; do
    [ -x "$bin/$program" ] || {
        echo "missing $bin/$program" >&2
        exit 1
    }
done
for tool in mosquitto mosquitto_sub Xvfb xdpyinfo; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing (tools/deps.sh lists it)" >&2
        exit 1
    }
done
listening() { awk -v p="$(printf '0100007F:%04X' "$1")" '$2 == p && $4 == "0A" {f = 1} END {exit !f}' /proc/net/tcp; }
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 20000))
        listening "$port" || break
    done
    echo "$port"
}
ratio() { awk "BEGIN {printf \"%.${3:-3}f\", $1 / $2}"; }
# CPU of a process in ns, or $2 once it has ended (a station whose board
# went silent under load): its time after the start is then not counted.
cpu_of() {
    if [ -r "/proc/$1/stat" ]; then
        cpu_ns "$1" 2>/dev/null || echo "${2:-0}"
    else
        echo "${2:-0}"
    fi
}
# CPU in percent of one core from ns over seconds
percent() { awk "BEGIN {printf \"%.2f\", $1 / ($2 * 1e7)}"; }

run_begin
port=$(free_port)
cat >"$work/mosquitto.conf" <<CONF
user $(id -un)
persistence false
allow_anonymous true
listener $port 127.0.0.1
CONF
mosquitto -c "$work/mosquitto.conf" 2>"$work/mosquitto.err" &
broker=$!
pids+=("$broker")
wait_for 10 listening "$port"
mosquitto_sub -h 127.0.0.1 -p "$port" -t 'fleet/+/reading' -v >"$work/received" &
pids+=($!)

echo "== $stations stations publishing to one mosquitto for $seconds s"
monitors=()
for i in $(seq "$stations"); do
    start_board "$bin" --status 1
    "$bin/openframe-cli" --port "$device" monitor --duration "${seconds}s" \
        --publish "mqtt://127.0.0.1:$port/fleet/s$i" >"$work/loops.$i" 2>"$work/err.$i" &
    monitors+=($!)
    pids+=($!)
done
broker_start=$(cpu_ns "$broker")
declare -A cli_start
for pid in "${monitors[@]}"; do cli_start[$pid]=$(cpu_of "$pid"); done
# Measured over the middle of the run: every station is up and none has ended.
window=$((seconds - 10))
sleep "$window"
broker_cpu=$(($(cpu_ns "$broker") - broker_start))
cli_total=0
for pid in "${monitors[@]}"; do
    cli_total=$((cli_total + $(cpu_of "$pid" "${cli_start[$pid]}") - cli_start[$pid]))
done
broker_rss=$(awk '/VmRSS/ {print $2}' "/proc/$broker/status")
broker_hwm=$(awk '/VmHWM/ {print $2}' "/proc/$broker/status")
early=0
for i in "${!monitors[@]}"; do
    status=0
    wait "${monitors[$i]}" || status=$?
    if [ "$status" -ne 0 ]; then
        early=$((early + 1))
        echo "station s$((i + 1)) ended with status $status: $(tail -n1 "$work/err.$((i + 1))")"
    fi
done
sleep 1
loops=0
received=0
for i in $(seq "$stations"); do
    loops=$((loops + $(wc -l <"$work/loops.$i")))
    received=$((received + $(grep -c "^fleet/s$i/reading " "$work/received" || true)))
done
dropped=$(cat "$work"/err.* | awk '/^published/ {d += $5} END {print d + 0}')
echo "loops polled: $loops, readings received: $received, ratio $(ratio "$received" "$loops" 4)"
echo "readings dropped (told by the stations): $dropped; stations that ended early: $early"
echo "loops per station per second: $(ratio "$loops" $((stations * seconds)) 2)"
echo "CPU per publishing station: $(percent $((cli_total / stations)) "$window") % of one core"
echo "broker CPU: $(percent "$broker_cpu" "$window") % of one core; memory: ${broker_rss} kB resident (peak ${broker_hwm} kB)"

echo "== one panel publishing beside one not publishing, ${panel_seconds} s"
start_virtual_x 160
start_board "$bin" --status 1
"$bin/openframe-panel" --port "$device" --connect 2>"$work/panel-plain.err" &
plain=$!
pids+=("$plain")
start_board "$bin" --status 1
"$bin/openframe-panel" --port "$device" --connect \
    --publish "mqtt://127.0.0.1:$port/fleet/panel" 2>"$work/panel-publish.err" &
publishing=$!
pids+=("$publishing")
sleep 5
plain_start=$(cpu_ns "$plain")
publishing_start=$(cpu_ns "$publishing")
sleep "$panel_seconds"
plain_cpu=$(($(cpu_ns "$plain") - plain_start))
publishing_cpu=$(($(cpu_ns "$publishing") - publishing_start))
echo "panel without publishing: $(percent "$plain_cpu" "$panel_seconds") % of one core"
echo "panel publishing:         $(percent "$publishing_cpu" "$panel_seconds") % of one core"
echo "cost of publishing: $(ratio "$publishing_cpu" "$plain_cpu" 3) x"
