#!/usr/bin/env bash
# Runs the whole suite two at a time while stress-ng keeps both cores busy:
# a test that passes only on an idle machine fails here. Expects a build in
# build/all (tools/test.sh makes one).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_deps
stress-ng --cpu "$(nproc)" --timeout 3600s >/dev/null 2>&1 &
stress=$!
trap 'kill "$stress" 2>/dev/null || true' EXIT
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/all -j2 --output-on-failure --timeout 600 "$@"
