#!/usr/bin/env bash
# Configures and builds the programs into build/ (or the folder given as
# $1), without the suites and benchmarks, so what scripts/setup.sh installs
# for running is enough. Targets to build may follow (all when none are
# named).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMORA_TESTS=OFF -DVEXMORA_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
