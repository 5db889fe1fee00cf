#!/usr/bin/env bash
# Builds the project with AddressSanitizer (LeakSanitizer on) and
# UndefinedBehaviorSanitizer in build/asan and runs the whole suite there, one
# test at a time. Any report fails the run, whether it comes from a test or
# from a program a test starts (the simulated board, the panel,
# openframe-cli): reports go to files, not only to output a test may swallow.
# Arguments go to ctest, e.g. -R e2e_tests. tools/test.sh runs it too.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_deps

build=build/asan
# Debug: no optimisation to wait for. Line tables (-g1) are all a report
# needs to name its lines, and build a tenth faster than full debug data. No
# benchmarks: what they measure means nothing here.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DOPENFRAME_SANITIZE=ON -DOPENFRAME_WERROR=ON -DOPENFRAME_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)"

reports=$PWD/$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
# exitcode 86: a report cannot pass for an exit status a test expects.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:exitcode=86:\
detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:\
log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=86"
# Without print_suppressions=0 a suppressed leak would still leave a file.
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitizer.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

# Built together with AddressSanitizer, GCC's UndefinedBehaviorSanitizer
# ignores log_path and writes to standard error: every test's whole output is
# kept and searched for its reports.
output=$PWD/$build/ctest-output.xml
status=0
ctest --test-dir "$build" --output-on-failure --timeout 600 --output-junit "$output" \
    --test-output-size-passed 100000000 --test-output-size-failed 100000000 "$@" || status=$?
for report in "$reports"/*; do
    [ -e "$report" ] || continue
    echo "Sanitizer report $report:" >&2
    cat "$report" >&2
    status=1
done
if [ -f "$output" ] && grep -q 'runtime error:' "$output"; then
    echo "Undefined behaviour in $output:" >&2
    grep -B2 -A20 'runtime error:' "$output" >&2
    status=1
fi
exit "$status"
