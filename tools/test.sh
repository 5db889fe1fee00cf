#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs
# every test headless, then again under the sanitizers. CI runs exactly this on
# a clean clone.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_deps

jobs=$(nproc)
# Code stays in the repository's .clang-format style.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# The engine must build, link and pass its tests with Qt left out of the build.
cmake -S . -B build/engine-only -DOPENFRAME_ENGINE_ONLY=ON -DOPENFRAME_WERROR=ON \
    -DOPENFRAME_BUILD_BENCH=OFF
cmake --build build/engine-only -j"$jobs"
ctest --test-dir build/engine-only --output-on-failure
# The same parts built for Windows and tested under Wine.
tools/test_windows.sh

cmake -S . -B build/all -DOPENFRAME_WERROR=ON
cmake --build build/all -j"$jobs"
export QT_QPA_PLATFORM=offscreen
# Two at a time: the tests mostly wait for the simulated board, and those that
# must run alone say so (RUN_SERIAL).
ctest --test-dir build/all --output-on-failure --timeout 300 -j"$jobs"

# The same suite again with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
tools/test_sanitized.sh

# The Debian package: built, checked, unpacked and run.
deb=$(tools/package.sh)
tools/check_package.sh "$deb"
