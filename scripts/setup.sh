#!/usr/bin/env bash
# Installs the Debian 12 packages Vexmora needs: by default what building
# and running it needs (scripts/run.sh); --test adds what the suites,
# the fuzzers and the package check need (scripts/test.sh asks for it
# itself); --windows what the Windows build and its Wine tests need,
# with the Debian source packages it builds SQLite and libpq from
# (scripts/wine-test.sh asks for it itself).
#
# usage: setup.sh [--test] [--windows]
set -euo pipefail
test=0 windows=0
for a in "$@"; do
  case "$a" in
    --test) test=1 ;;
    --windows) windows=1 ;;
    *) echo "usage: setup.sh [--test] [--windows]" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev libudev-dev libsqlite3-dev libpq-dev
  fonts-dejavu-core fonts-wqy-microhei
)
[ "$test" = 1 ] && packages+=(
  umockdev libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool imagemagick x11-utils
  edid-decode xxd jq python3 postgresql
  dpkg-dev file lintian desktop-file-utils appstream bash-completion
)
# tcl makes SQLite's one-file source; dpkg-dev unpacks source packages.
[ "$windows" = 1 ] && packages+=(
  g++-mingw-w64-x86-64-posix wine64 fonts-wine googletest
  tcl dpkg-dev xz-utils imagemagick python3 xvfb xauth xdotool postgresql
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
updated=0
update() {
  [ "$updated" = 1 ] || $SUDO apt-get update
  updated=1
}

# Source packages come from the Debian archive the machine already uses: a
# deb-src twin of each of its Debian entries, in a file of our own.
if [ "$windows" = 1 ] && ! apt-cache showsrc sqlite3 2>/dev/null | grep -q '^Package: sqlite3'; then
  update
  if ! apt-cache showsrc sqlite3 2>/dev/null | grep -q '^Package: sqlite3'; then
    src=""
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] || continue
      # deb822 stanzas, kept whole when they are of type deb and name a Debian archive.
      src+=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
        /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ {
          sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f")$'\n\n'
    done
    list=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb-src \1/p' || true)
    if [ -n "${src//[[:space:]]/}" ]; then
      printf '%s\n' "$src" | $SUDO tee /etc/apt/sources.list.d/vexmora-deb-src.sources >/dev/null
    fi
    if [ -n "$list" ]; then
      printf '%s\n' "$list" | $SUDO tee /etc/apt/sources.list.d/vexmora-deb-src.list >/dev/null
    fi
    [ -n "${src//[[:space:]]/}$list" ] || { echo "setup: no Debian archive in the apt sources to take source packages from" >&2; exit 1; }
    updated=0
    update
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
