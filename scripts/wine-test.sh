#!/usr/bin/env bash
# Cross-builds vexmora-cli.exe for Windows with mingw-w64, packs it with the
# README as a zip (kept in artifacts/), and runs it under Wine against the
# Linux build (tests/wine/wine_test.sh). LINUX_BUILD names the Linux build
# folder to use (default build-test, as scripts/test.sh leaves it).
set -euo pipefail
cd "$(dirname "$0")/.."
linux=${LINUX_BUILD:-build-test}

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win -j"$(nproc)"
rm -f build-win/vexmora-cli-*.zip
(cd build-win && cpack -G ZIP >/dev/null)
mkdir -p artifacts
cp build-win/vexmora-cli-*.zip artifacts/
echo "wine-test: $(ls artifacts/vexmora-cli-*.zip)"

if [ ! -f "$linux/CMakeCache.txt" ]; then
  cmake -S . -B "$linux" -DVEXMORA_TESTS=OFF -DVEXMORA_BENCH=OFF >/dev/null
fi
cmake --build "$linux" -j"$(nproc)" --target vexmora-cli vexmora-sim
tests/wine/wine_test.sh "$linux" build-win
