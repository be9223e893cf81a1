#!/usr/bin/env bash
# Builds with ThreadSanitizer into build-tsan/ and runs the tests that use
# libmarrel and its locks from many threads at once (./test.sh stays on
# AddressSanitizer and UBSan, which cannot run together with this one).
#
#   scripts/tsan.sh [PATTERN]
#
# PATTERN picks the tests by name (ctest -R); by default the libmarrel tests,
# the thread tests of the engine, the locks, thread handle and shared files of
# the common library and the data files (geocode files included), and the
# shared tables of libsarvo.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
corvane_install_deps

pattern=${1:-'^Stan(Local|Remote|Binding|MaxStans|Mode|RemoteValues|RemoteTimeout)|^SampleGrammar\.InstancesRunInParallel|^QZMutex|^QZScopedLock|^MTFile\.ManyThreads|^VBase\.ManyThreads|^DbIndex\.ManyThreads|^HashIndex\.ManyThreads|^GrammarTable|^QZThread|^LookupLists\.Threads|^PointInShape\.Threads|^EmailServerCache\.Writers|^BoundaryCounts\.CountsWhile|^GifFile\.Threads'}
build=${CORVANE_TSAN_BUILD:-build-tsan}
jobs=$(corvane_jobs)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE_THREAD=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$build" -j "$jobs"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
# A kernel with more address randomisation than ThreadSanitizer's memory map
# allows makes every program fail at start; running without it helps.
run=()
if command -v setarch >/dev/null && ! "$build/bin/common_test" --gtest_list_tests >/dev/null 2>&1; then
  run=(setarch "$(uname -m)" -R)
fi
"${run[@]}" ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" --timeout 600 -R "$pattern"
