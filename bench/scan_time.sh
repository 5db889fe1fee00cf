#!/usr/bin/env bash
# A default resonance scan (81 indices, 40 either side of the board's index)
# with openframe-cli against the simulated board: wall time from the command's
# start to its exit, restore included, and how far the suggestion lands from
# the simulator's resonance at 28.000 kHz, in table indices and in kHz.
# Usage: bench/scan_time.sh [bin-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/all/bin}
runs=${2:-1}
work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
resonance_hz=28000
for run in $(seq 1 "$runs"); do
    "$bin/openframe-boardsim" --set f=172 --set p=60 --set r=10 --seed "$run" \
        --log "$work/frames.log" >"$work/device" &
    sim_pid=$!
    for _ in $(seq 1 100); do [ -s "$work/device" ] && break; sleep 0.05; done
    device=$(head -n1 "$work/device")
    start=$(date +%s%3N)
    "$bin/openframe-cli" --port "$device" scan --yes --json >"$work/result.json"
    end=$(date +%s%3N)
    kill "$sim_pid" && wait "$sim_pid" 2>/dev/null || true
    sim_pid=
    python3 - "$work/result.json" "$((end - start))" "$resonance_hz" <<'PY'
import json, sys
result = json.load(open(sys.argv[1]))
ms, resonance = int(sys.argv[2]), int(sys.argv[3]) / 1000
khz = result["suggested_khz"]
steps = result["steps"]
# The table index nearest the resonance, from the scan's own rows.
nearest = min(steps, key=lambda s: abs(s["khz"] - resonance))["index"]
print(f"{len(steps)} indices in {ms / 1000:.1f} s; suggested index "
      f"{result['suggested_index']} ({khz:.3f} kHz, {result['basis']}), "
      f"{result['suggested_index'] - nearest:+d} indices from the nearest ({nearest}), "
      f"{khz - resonance:+.3f} kHz from the resonance; current peak at "
      f"{result['peak_current_index']}")
PY
done
