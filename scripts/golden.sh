#!/usr/bin/env bash
# Writes the golden show and show --json outputs of every sample
# (tests/data/golden/) from the current build, so a review sees each change.
#   scripts/golden.sh [BUILD-DIR]   (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
cmake --build "$build" --target test_edid -j"$(nproc)"
VEXMORA_GOLDEN_WRITE=1 "$build/tests/test_edid" --gtest_filter='EdidGolden.*' >/dev/null
git status --short tests/data/golden
