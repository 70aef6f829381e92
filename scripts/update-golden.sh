#!/usr/bin/env bash
# The golden outputs: what `vexmora-cli show` and `show --json` print for
# every sample in tests/data/edid, kept in tests/data/golden as NAME.show.txt
# and NAME.show.json, so a review sees every change of output.
#
#   scripts/update-golden.sh [CLI]           write them anew from CLI
#   scripts/update-golden.sh --check [CLI]   compare, print the differences
#
# CLI defaults to build-test/vexmora-cli. The tool runs inside the samples'
# folder, so the outputs name the file and no path. The JSON is laid out one
# member a line, its text otherwise as printed, so a diff points at the key.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
cli=$(realpath "${1:-$root/build-test/vexmora-cli}")
[ -x "$cli" ] || { echo "update-golden: no vexmora-cli at $cli (build first)" >&2; exit 2; }
samples=$root/tests/data/edid
golden=$root/tests/data/golden

# Whitespace only: strings, numbers and literals stay as the tool wrote them.
layout='
import sys
text, out, depth, i = sys.stdin.read(), [], 0, 0
n = len(text)
while i < n:
    c = text[i]
    if c == "\"":
        j = i + 1
        while text[j] != "\"":
            j += 2 if text[j] == "\\" else 1
        out.append(text[i:j + 1])
        i = j + 1
        continue
    if c in "{[":
        close = "}" if c == "{" else "]"
        k = i + 1
        while k < n and text[k] in " \n\t\r":
            k += 1
        if k < n and text[k] == close:
            out.append(c + close)
            i = k + 1
            continue
        depth += 1
        out.append(c + "\n" + "  " * depth)
    elif c in "}]":
        depth -= 1
        out.append("\n" + "  " * depth + c)
    elif c == ",":
        out.append(",\n" + "  " * depth)
    elif c == ":":
        out.append(": ")
    elif c not in " \n\t\r":
        out.append(c)
    i += 1
sys.stdout.write("".join(out) + "\n")
'

out=$golden
if [ "$check" = 1 ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
else
  mkdir -p "$golden"
  rm -f "$golden"/*.show.txt "$golden"/*.show.json
fi

cd "$samples"
status=0
count=0
for file in *.bin; do
  count=$((count + 1))
  name=${file%.bin}
  "$cli" show "$file" >"$out/$name.show.txt" || { echo "update-golden: show $file failed" >&2; status=1; }
  "$cli" show --json "$file" | python3 -c "$layout" >"$out/$name.show.json" ||
    { echo "update-golden: show --json $file failed" >&2; status=1; }
done
[ "$status" = 0 ] || exit 1

if [ "$check" = 1 ]; then
  if ! diff -ru "$golden" "$out"; then
    echo "update-golden: the outputs differ from tests/data/golden; if the change is meant, run" >&2
    echo "  scripts/update-golden.sh $cli" >&2
    echo "and commit tests/data/golden with it" >&2
    exit 1
  fi
  echo "update-golden: the outputs of all $count samples are as in tests/data/golden"
fi
