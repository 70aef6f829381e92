#!/usr/bin/env bash
# Starts the real Vexmora in a real X server (Xvfb), finds its window by the
# title "Vexmora", checks its size, keeps a screenshot in <builddir>/artifacts/
# and closes it with Escape. Exit 77 (skipped) only when Xvfb is missing.
set -euo pipefail
exe=${1:?usage: smoke.sh <Vexmora executable> <build dir>}
build=${2:?usage: smoke.sh <Vexmora executable> <build dir>}

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "smoke: Xvfb is not installed (scripts/setup.sh installs it); skipped" >&2
  exit 77
fi
for tool in xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "smoke: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

art="$build/artifacts"
mkdir -p "$art"
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and tells it on fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "smoke: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 "$exe" >"$art/smoke-vexmora.log" 2>&1 &
app_pid=$!

wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --name '^Vexmora$' 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  kill -0 "$app_pid" 2>/dev/null || { echo "smoke: Vexmora exited early" >&2; cat "$art/smoke-vexmora.log" >&2; exit 1; }
  sleep 0.2
done
[ -n "$wid" ] || { echo "smoke: no window titled Vexmora appeared" >&2; exit 1; }
sleep 1  # let it paint

eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "smoke: window $wid is ${WIDTH}x${HEIGHT}"
import -window root "$art/smoke.png"
echo "smoke: screenshot $art/smoke.png"
# The main dialog is 225 x 281 dialog units, about 382 x 457 pixels.
if [ "$WIDTH" -lt 300 ] || [ "$WIDTH" -gt 600 ] || [ "$HEIGHT" -lt 350 ] || [ "$HEIGHT" -gt 700 ]; then
  echo "smoke: implausible window size ${WIDTH}x${HEIGHT}" >&2
  exit 1
fi

# Escape is the dialog's Cancel: the program ends.
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" Escape
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$app_pid" 2>/dev/null; then
  echo "smoke: Vexmora did not close on Escape" >&2
  exit 1
fi
wait "$app_pid" && rc=0 || rc=$?
app_pid=""
[ "$rc" -eq 0 ] || { echo "smoke: Vexmora exited with $rc" >&2; cat "$art/smoke-vexmora.log" >&2; exit 1; }
echo "smoke: ok"
