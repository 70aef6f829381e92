#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as $1). Targets to
# build may follow (all when none are named).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
