#!/usr/bin/env bash
# Builds the test configuration (debug, address and undefined-behaviour
# sanitizers) and runs every suite, installing first what they need.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVEXMORA_SANITIZE=ON -DVEXMORA_WERROR=ON -DVEXMORA_BENCH=OFF >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure "$@"
if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh
fi
