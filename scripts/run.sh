#!/usr/bin/env bash
# Builds Vexmora and starts it with a simulated box attached as COM 1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build
if [ ! -x build/Vexmora ]; then
  echo "The Vexmora window is not built yet in this version; the libraries and tools are." >&2
  exit 1
fi
exec build/Vexmora "$@"
