#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated board and the panel
# with the board's port already in the port box: press Connect. Arguments go
# to the board (see openframe-boardsim --help), e.g. --fault garble.
set -euo pipefail
cd "$(dirname "$0")/.."

# Said before minutes of installing and building, not after.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No desktop here (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "Run this from a desktop session, or see tools/screenshot.sh for a virtual one." >&2
    exit 1
fi

source tools/deps.sh
install_deps

cmake -S . -B build/all -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/all -j"$(nproc)" --target openframe-panel openframe-boardsim

source tools/scripted_run.sh
run_begin
start_board build/all/bin "$@"
echo "Simulated board on $device: press Connect."
build/all/bin/openframe-panel --port "$device"
