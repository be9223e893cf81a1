#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
corvane_install_deps

build=${CORVANE_TEST_BUILD:-build-asan}
jobs=$(corvane_jobs)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCORVANE_BENCH=OFF ${CORVANE_CMAKE_ARGS:-}
start=$SECONDS
cmake --build "$build" -j "$jobs"
built=$SECONDS
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" --timeout 600 || status=$?
echo "Build $((built - start)) s, tests $((SECONDS - built)) s."
exit $status
