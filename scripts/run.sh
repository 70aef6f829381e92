#!/usr/bin/env bash
# Builds Vexmora and starts its main window. The serial buttons have no
# commands behind them yet, so no simulated box is attached.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build
if [ ! -x build/Vexmora ]; then
  echo "The Vexmora window is not built yet in this version; the libraries and tools are." >&2
  exit 1
fi
exec build/Vexmora "$@"
