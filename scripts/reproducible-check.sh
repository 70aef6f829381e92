#!/usr/bin/env bash
# Builds the Release .deb twice, in build-deb/ and in a fresh folder elsewhere
# some time later, and compares what the two packages hold: every file's
# path, mode, link target and bytes, and the control data. Two builds of one
# commit must agree. Each build is a real one: ccache is kept out.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
n=0
for dir in build-deb "$work/build"; do
  n=$((n + 1))
  CCACHE_DISABLE=1 cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVEXMORA_TESTS=OFF -DVEXMORA_BENCH=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
  CCACHE_DISABLE=1 cmake --build "$dir" -j"$(nproc)" >/dev/null
  (cd "$dir" && rm -f vexmora_*.deb && cpack -G DEB >/dev/null)
  deb=$(ls "$dir"/vexmora_*.deb)
  dpkg-deb -x "$deb" "$work/files$n"
  dpkg-deb -e "$deb" "$work/control$n"
  (cd "$work/files$n" && find . -printf '%p %M %l\n' | LC_ALL=C sort) >"$work/list$n"
  echo "reproducible-check: build $n: $(basename "$deb") $(sha256sum <"$work/control$n/md5sums" | cut -c1-16)"
done
status=0
diff -u "$work/list1" "$work/list2" || status=1
diff -r "$work/files1" "$work/files2" || status=1
diff -r "$work/control1" "$work/control2" || status=1
if [ "$status" = 0 ]; then
  echo "reproducible-check: both builds hold the same $(wc -l <"$work/list1") files and control data"
else
  echo "reproducible-check: the two builds differ" >&2
fi
exit $status
