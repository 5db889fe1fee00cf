#!/usr/bin/env bash
# The code without Qt (engine, session, trend, port names and what else builds
# with -DOPENFRAME_ENGINE_ONLY=ON) cross-compiled for 64-bit Windows with
# MinGW-w64, warnings as errors, and every test program run under Wine in a
# Wine prefix of its own, removed afterwards with every Wine process. Builds in build/mingw; arguments go to each test
# program, e.g. --gtest_filter='WindowsFiles.*'. tools/test.sh runs it too.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_deps

build=build/mingw
# Release without debug data: the build is most of the time this takes.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DOPENFRAME_ENGINE_ONLY=ON -DOPENFRAME_WERROR=ON \
    -DOPENFRAME_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)"

# Debian 12 keeps the 64-bit loader and its server off PATH.
wine_dir=/usr/lib/wine
wine=$wine_dir/wine64
wineserver=$wine_dir/wineserver
work=$(mktemp -d "${TMPDIR:-/tmp}/openframe-wine.XXXXXX")
mkdir "$work/tmp"
# Wine keeps its server's socket under TMPDIR: in here it goes with the prefix.
export WINEPREFIX=$work/prefix TMPDIR=$work/tmp WINEDEBUG=-all
# No window is ever needed, and none may open on a desktop that is there.
unset DISPLAY WAYLAND_DISPLAY
finish() {
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# Setting up the prefix takes most of ten seconds, once; every test program
# then starts in a tenth of a second. One process per program, not per test:
# a Wine process per test would cost more than the tests.
"$wine" wineboot --init >/dev/null 2>&1
failed=()
for test in "$build"/bin/*_tests.exe; do
    name=$(basename "$test")
    echo "== $name"
    timeout 600 "$wine" "$test" --gtest_brief=1 "$@" || failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "Failed under Wine: ${failed[*]}" >&2
    exit 1
fi
echo "Every Windows test program passed under Wine."
