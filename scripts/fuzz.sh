#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each over its
# seed corpus for a bounded time (VEXMORA_FUZZ_SECONDS each, default 25, so
# both finish within a minute). Any finding fails the script.
#   edd_fuzz    the .edd reader and writer of the image
#   input_fuzz  every input format vexmora-cli reads, the decoders of show, check and diff,
#               and what displays says of a display giving those bytes
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-fuzz
mkdir -p "$out/corpus" "$out/corpus-input"
flags=(-std=c++20 -g -O1 -Wall -Wextra -Werror
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
  -Isrc/platform -Isrc/edid)
base=(src/platform/afxbase.cpp src/platform/afxfile.cpp src/platform/linux/afxfile_linux.cpp
  src/platform/displays.cpp src/platform/linux/displays_linux.cpp src/edid/*/*.cpp)
clang++ "${flags[@]}" "${base[@]}" tests/fuzz/edd_fuzz.cpp -o "$out/edd_fuzz" &
edd=$!
clang++ "${flags[@]}" "${base[@]}" tests/fuzz/input_fuzz.cpp -o "$out/input_fuzz" &
input=$!
wait $edd
wait $input
seconds=${VEXMORA_FUZZ_SECONDS:-25}
EDD_FUZZ_DIR=$(mktemp -d /dev/shm/edd-fuzz.XXXXXX)
export EDD_FUZZ_DIR
trap 'rm -rf "$EDD_FUZZ_DIR"' EXIT

# run TARGET NEW-CORPUS SEEDS [FLAGS...]: new inputs go to build-fuzz/; the
# seeds in the repository stay as they are.
run() {
  "$out/$1" "$out/$2" "$3" "${@:4}" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/$1-" -print_final_stats=1 2>"$out/$1.log" || {
    tail -n 40 "$out/$1.log" >&2
    echo "fuzz: $1 failed; reproducer in $out/" >&2
    return 1
  }
  grep -E '^stat::number_of_executed_units|^Done' "$out/$1.log" || true
  echo "fuzz: $1: no finding in ${seconds} s"
}
run edd_fuzz corpus tests/fuzz/corpus &
edd=$!
run input_fuzz corpus-input tests/fuzz/corpus-input -dict=tests/fuzz/input.dict &
input=$!
status=0
wait $edd || status=1
wait $input || status=1
exit $status
