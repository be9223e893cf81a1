#!/usr/bin/env bash
# Builds everything and runs every test, in two builds: with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), then optimised as ./run.sh builds it
# (build-reltest/, without the benchmarks), where faults that only optimisation
# brings out show.
#
#   ./test.sh           both builds
#   ./test.sh asan      the sanitizer build only ("release": the optimised one only)
#
# CORVANE_TEST_BUILDS="asan" in the environment picks the builds the same way.
# CORVANE_TEST_DEBUG=1 gives the sanitizer build line tables (-g1), for
# reports that name the lines.
# CORVANE_TEST_DISCARD=1 removes each build's folder once its tests have run,
# so that the disk holds one build at a time (CI does this).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
corvane_install_deps

builds=${*:-${CORVANE_TEST_BUILDS:-asan release}}
jobs=$(corvane_jobs)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "test.sh: $(df -h --output=avail . | tail -n 1 | tr -d ' ') free on the disk of $(pwd)"
status=0
passed=0
failed=0
summary=()

# test_build <name> <folder> <cmake arguments>...: configures, builds and runs
# every test of one build; the times and counts go to the summary.
test_build() {
  local name=$1 dir=$2
  shift 2
  # shellcheck disable=SC2086
  cmake -S . -B "$dir" -G Ninja "$@" ${CORVANE_CMAKE_ARGS:-}
  local start=$SECONDS
  cmake --build "$dir" -j "$jobs"
  local built=$SECONDS
  local log="$dir/ctest-summary.log"
  local rc=0
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" --timeout 600 | tee "$log" || rc=$?
  # "N% tests passed, F tests failed out of T"
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  if [ -n "$line" ]; then
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  fi
  [ "$rc" -eq 0 ] || status=$rc
  summary+=("$name: build $((built - start)) s, tests $((SECONDS - built)) s${line:+ ($line)}, $(du -sh "$dir" | cut -f1) on disk")
  if [ "${CORVANE_TEST_DISCARD:-0}" = 1 ]; then
    rm -rf "$dir"
  fi
}

for b in $builds; do
  case $b in
    asan)
      # Without debug information the build takes half the disk and less
      # time; the sanitizers' reports then name functions, not lines.
      debug=-g0
      [ "${CORVANE_TEST_DEBUG:-0}" = 1 ] && debug=-g1
      test_build asan "${CORVANE_TEST_BUILD:-build-asan}" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 $debug" -DCMAKE_C_FLAGS_DEBUG="-O1 $debug" -DCORVANE_BENCH=OFF
      ;;
    release)
      test_build release "${CORVANE_RELTEST_BUILD:-build-reltest}" -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=OFF
      ;;
    *)
      echo "test.sh: unknown build '$b' (asan or release)" >&2
      exit 2
      ;;
  esac
done

printf '%s\n' "${summary[@]}"
echo "Tests: $passed passed, $failed failed"
exit $status
