#!/usr/bin/env bash
# A board over the network against the same board on a local pty: the round
# trip of one frame (openframe-net-latency, no tick in between) and the
# panel's CPU while it polls through each, on one virtual X server. ser2net
# bridges a raw TCP port and an RFC 2217 port on 127.0.0.1 to the simulated
# board's pty; its own CPU is shown beside the panel's.
# Usage: bench/net_load.sh [bin-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/scripted_run.sh
bin=${1:-build/all/bin}
seconds=${2:-30}
for program in "$bin/openframe-panel" "$bin/openframe-boardsim" "$bin/openframe-net-latency"; do
    [ -x "$program" ] || {
        echo "missing $program" >&2
        exit 1
    }
done
command -v ser2net >/dev/null || {
    echo "ser2net is missing (tools/deps.sh lists it)" >&2
    exit 1
}
percent() { awk "BEGIN {printf \"%.2f\", $1 / ($2 * 1e7)}"; }
listening() { awk -v p="$(printf '0100007F:%04X' "$1")" '$2 == p && $4 == "0A" {f = 1} END {exit !f}' /proc/net/tcp; }
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 20000))
        listening "$port" || break
    done
    echo "$port"
}

run_begin
start_board "$bin" --status 1 --log "$work/frames.log"
raw=$(free_port)
rfc=$(free_port)
cat >"$work/ser2net.yaml" <<YAML
connection: &raw
  accepter: tcp,127.0.0.1,$raw
  connector: serialdev,$device,19200n81,local
connection: &rfc2217
  accepter: telnet(rfc2217),tcp,127.0.0.1,$rfc
  connector: serialdev,$device,19200n81,local
YAML
ser2net -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" 2>"$work/ser2net.err" &
server=$!
pids+=("$server")
wait_for 10 listening "$raw"
wait_for 10 listening "$rfc"
names=("$device" "socket://127.0.0.1:$raw" "rfc2217://127.0.0.1:$rfc")

echo "== round trip of one query frame (%04p\\r) and its reply, $((${FRAMES:-300})) frames each"
"$bin/openframe-net-latency" --frames "${FRAMES:-300}" "${names[@]}"

echo "== CPU while the panel polls for ${seconds} s ($((seconds * 20)) ticks)"
start_virtual_x 150
for name in "${names[@]}"; do
    "$bin/openframe-panel" --port "$name" --connect 2>"$work/panel.err" &
    panel=$!
    pids+=("$panel")
    wait_for 15 find_panel_window
    # Past the first pass: only monitoring loops from here on.
    sleep 2
    frames0=$(wc -l <"$work/frames.log")
    p0=$(cpu_ns "$panel")
    s0=$(cpu_ns "$server")
    sleep "$seconds"
    p1=$(cpu_ns "$panel")
    s1=$(cpu_ns "$server")
    frames=$(($(wc -l <"$work/frames.log") - frames0))
    kill "$panel"
    wait "$panel" 2>/dev/null || true
    line="panel $(((p1 - p0) / 1000000)) ms = $(percent "$((p1 - p0))" "$seconds") % of one core"
    case $name in
    /*) line="$line (ser2net idle)" ;;
    *) line="$line; ser2net $(((s1 - s0) / 1000000)) ms = $(percent "$((s1 - s0))" "$seconds") %" ;;
    esac
    printf '%-36s %s; %d frames at the board\n' "$name" "$line" "$frames"
done
