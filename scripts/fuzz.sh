#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan) into
# build-fuzz/ and runs each for a given time, starting from its seeds.
#
#   scripts/fuzz.sh [SECONDS] [PATTERN]
#
# SECONDS per target (default 60); PATTERN picks targets by name (grep -E).
# New inputs that libFuzzer finds go to build-fuzz/corpus/<target>/; a crash
# leaves its input in build-fuzz/crashes/. Copy an input worth keeping into the
# target's testdata/fuzz/<target>/ folder: the test build runs those seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
corvane_packages+=(clang libclang-rt-dev)
corvane_install_deps

seconds=${1:-60}
pattern=${2:-.}
build=${CORVANE_FUZZ_BUILD:-build-fuzz}
mkdir -p "$build"
# Several runs may share the build folder: one at a time configures (which
# writes the target list afresh) and builds, and each keeps its own copy of
# the list to run from.
list=$(mktemp "${TMPDIR:-/tmp}/corvane-fuzz-targets.XXXXXX")
trap 'rm -f "$list"' EXIT
exec 9>"$build/.fuzz.lock"
flock 9
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF >/dev/null
cp "$build/fuzz_targets.txt" "$list"
targets=$(awk '{ print $1 }' "$list" | grep -E -- "$pattern" || true)
if [ -z "$targets" ]; then
  echo "No fuzz target matches '$pattern'." >&2
  exit 1
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "$(corvane_jobs)" --target $targets
flock -u 9
exec 9>&-
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
mkdir -p "$build/crashes"
while read -r name seeds; do
  echo "$targets" | grep -qx -- "$name" || continue
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  echo "== $name (${seconds}s)"
  if ! "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=0 \
       -artifact_prefix="$build/crashes/$name-" "${dirs[@]}" 2>"$build/fuzz-$name.log"; then
    echo "   FAILED: see $build/fuzz-$name.log and $build/crashes/"
    failed=1
  else
    tail -n 1 "$build/fuzz-$name.log" | sed 's/^/   /'
  fi
done <"$list"
exit $failed
