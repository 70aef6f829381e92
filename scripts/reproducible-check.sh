#!/usr/bin/env bash
# Builds the Release .deb twice, in build-deb/ and in a fresh folder elsewhere
# some time later, and compares the two packages byte for byte; when they
# differ, says where: every file's path, mode, link target and bytes, and the
# control data. Two builds of one commit must agree. Each build is a real
# one: ccache is kept out.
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
  cp "$deb" "$work/deb$n"
  dpkg-deb -x "$deb" "$work/files$n"
  dpkg-deb -e "$deb" "$work/control$n"
  (cd "$work/files$n" && find . -printf '%p %M %l\n' | LC_ALL=C sort) >"$work/list$n"
  echo "reproducible-check: build $n in $dir: $(sha256sum <"$deb" | cut -c1-16)"
done
if cmp -s "$work/deb1" "$work/deb2"; then
  echo "reproducible-check: both builds give the same package, $(sha256sum <"$work/deb1" | cut -c1-16) ($(wc -l <"$work/list1") files)"
  exit 0
fi
echo "reproducible-check: the packages differ" >&2
status=0
diff -u "$work/list1" "$work/list2" || status=1
diff -r "$work/files1" "$work/files2" || status=1
diff -r "$work/control1" "$work/control2" || status=1
[ "$status" = 0 ] && echo "reproducible-check: the files are the same; only the packaging differs" >&2
exit 1
