#!/usr/bin/env bash
# Builds Vexmora and starts its main window with a simulated Vexmora box on
# COM 1 (a pseudo-terminal), so Read, Write, DVI Moniter Writer and Auto Scan
# work without hardware. The simulator stops when the window closes.
# With VEXMORA_COM1 already set (a real adapter), no simulator is started.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${VEXMORA_BUILD_DIR:-build}
scripts/build.sh "$dir" Vexmora vexmora-sim vexmora-cli

if [ -n "${VEXMORA_COM1:-}" ]; then
  exec "$dir/Vexmora" "$@"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/vexmora-run.XXXXXX")
link="$run/com1"
sim_pid=""
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$run"
}
trap stop_sim EXIT
trap 'exit 130' INT TERM

"$dir/vexmora-sim" --link "$link" >"$run/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
if [ ! -e "$link" ]; then
  echo "run: the simulated box did not start:" >&2
  cat "$run/sim.log" >&2
  exit 1
fi
echo "run: simulated Vexmora on COM 1 ($(readlink "$link"))" >&2
VEXMORA_COM1="$link" "$dir/Vexmora" "$@"
