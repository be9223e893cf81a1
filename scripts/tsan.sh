#!/usr/bin/env bash
# Builds with ThreadSanitizer into build-tsan/ and runs the tests that use
# libmarrel and its locks from many threads at once (./test.sh stays on
# AddressSanitizer and UBSan, which cannot run together with this one).
#
#   scripts/tsan.sh [PATTERN]
#
# PATTERN picks the test programs by name (ctest -R); by default those that
# run work on many threads: the common library's locks, threads and work
# sharing, the data files, libmarrel and libwendle, the AU/NZ plug-in, the
# builder's threaded steps, the project run and the services.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
corvane_install_deps

pattern=${1:-'^(common|datafiles|marrel|wendle|anzplugin|builder|tormic|selvane|servicehttp|servicerest|serviceui)_test$'}
build=${CORVANE_TSAN_BUILD:-build-tsan}
jobs=$(corvane_jobs)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE_THREAD=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCORVANE_PCH=OFF -DCORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
# A kernel with more address randomisation than ThreadSanitizer's memory map
# allows makes every program fail at start; running without it helps.
run=()
if command -v setarch >/dev/null && ! "$build/bin/common_test" --gtest_list_tests >/dev/null 2>&1; then
  run=(setarch "$(uname -m)" -R)
fi
"${run[@]}" ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" --timeout 600 -R "$pattern"
