#!/usr/bin/env bash
# Builds the .edd reader's fuzz target with clang into build-fuzz/ and runs it
# over the seed corpus for a bounded time (VEXMORA_FUZZ_SECONDS, default 60).
# Any finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -Wall -Wextra -Werror \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc/platform -Isrc/edid \
  src/platform/afxbase.cpp src/platform/afxfile.cpp src/edid/*.cpp \
  tests/fuzz/edd_fuzz.cpp -o "$out/edd_fuzz"
seconds=${VEXMORA_FUZZ_SECONDS:-60}
EDD_FUZZ_DIR=$(mktemp -d /dev/shm/edd-fuzz.XXXXXX)
export EDD_FUZZ_DIR
trap 'rm -rf "$EDD_FUZZ_DIR"' EXIT
# New inputs go to build-fuzz/corpus; the seeds in the repository stay as they are.
"$out/edd_fuzz" "$out/corpus" tests/fuzz/corpus \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/" -print_final_stats=1 2>"$out/fuzz.log" || {
  tail -n 40 "$out/fuzz.log" >&2
  echo "fuzz: the .edd reader failed; reproducer in $out/" >&2
  exit 1
}
grep -E '^stat::number_of_executed_units|^Done' "$out/fuzz.log" || true
echo "fuzz: no finding in ${seconds} s"
