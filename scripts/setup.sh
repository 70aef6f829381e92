#!/usr/bin/env bash
# Installs what building, running and testing Vexmora needs on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev libudev-dev umockdev
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool imagemagick x11-utils
  fonts-dejavu-core fonts-wqy-microhei
  edid-decode xxd jq python3
  dpkg-dev file lintian desktop-file-utils appstream bash-completion
  g++-mingw-w64-x86-64-posix wine64 fonts-wine googletest
  postgresql libsqlite3-dev libpq-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
