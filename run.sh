#!/usr/bin/env bash
# Builds an optimised build and runs the main job end to end on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
corvane_install_deps

build=${CORVANE_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF
cmake --build "$build" -j "$(corvane_jobs)"

echo
echo "Built:"
find "$build/lib" "$build/bin" -maxdepth 1 -type f 2>/dev/null | sort | sed 's/^/  /'
find "$build/archive" -maxdepth 1 -name '*.a' 2>/dev/null | sort | sed 's/^/  /'
