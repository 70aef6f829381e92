#!/usr/bin/env bash
# Starts the real Vexmora in a real X server (Xvfb) with a simulated box on
# COM 1, finds its window by the title "Vexmora", checks its size, clicks
# "Read EDID", waits for the finish box (screenshot kept in
# <builddir>/artifacts/), dismisses it, checks the box was asked for its
# image, checks that Escape keeps the window, and closes it from File > Exit.
# Exit 77 (skipped) only when Xvfb is missing.
set -euo pipefail
exe=${1:?usage: smoke.sh <Vexmora executable> <build dir>}
build=${2:?usage: smoke.sh <Vexmora executable> <build dir>}

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "smoke: Xvfb is not installed (scripts/setup.sh --test installs it); skipped" >&2
  exit 77
fi
for tool in xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "smoke: $tool is missing (scripts/setup.sh --test installs it)" >&2; exit 1; }
done

art="$build/artifacts"
mkdir -p "$art"
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
sim_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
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

# The simulated box, built beside the program; it logs every byte it receives.
sim="$(dirname "$exe")/vexmora-sim"
[ -x "$sim" ] || { echo "smoke: $sim is not built" >&2; exit 1; }
ASAN_OPTIONS=detect_leaks=0 "$sim" --link "$work/com1" --log >"$art/smoke-sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.1; done
[ -e "$work/com1" ] || { echo "smoke: the simulated box did not start" >&2; cat "$art/smoke-sim.log" >&2; exit 1; }

VEXMORA_COM1="$work/com1" QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 "$exe" >"$art/smoke-vexmora.log" 2>&1 &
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

# "Read EDID" sits at 141,189 (75 x 14) in dialog units: its centre, in pixels
# of this window's font (one unit is width/225 across and height/281 down).
bx=$(( (141 * 2 + 75) * WIDTH / (225 * 2) ))
by=$(( (189 * 2 + 14) * HEIGHT / (281 * 2) ))
xdotool mousemove --window "$wid" "$bx" "$by" click 1
box=""
for _ in $(seq 50); do
  box=$(xdotool search --name '^Transmission Message$' 2>/dev/null | head -n1 || true)
  [ -n "$box" ] && break
  sleep 0.2
done
[ -n "$box" ] || { echo "smoke: no finish box after clicking Read EDID" >&2; import -window root "$art/smoke-failed.png"; exit 1; }
sleep 0.5
import -window root "$art/smoke-read.png"
echo "smoke: Read EDID finished; screenshot $art/smoke-read.png"
grep -q '^52' "$art/smoke-sim.log" || { echo "smoke: the box was not asked for its image" >&2; exit 1; }
# The box has the focus; Return presses its OK button.
xdotool windowfocus "$box" 2>/dev/null || true
xdotool key Return
for _ in $(seq 50); do xdotool search --name '^Transmission Message$' >/dev/null 2>&1 || break; sleep 0.2; done
if xdotool search --name '^Transmission Message$' >/dev/null 2>&1; then
  echo "smoke: the finish box did not go away" >&2
  exit 1
fi
sleep 0.3
import -window root "$art/smoke-after-read.png"

# Escape keeps the main window; File > Exit ends the program without a
# question, since the image read has not been changed.
xdotool windowfocus --sync "$wid"
xdotool key Escape
sleep 1
kill -0 "$app_pid" 2>/dev/null || { echo "smoke: Vexmora closed on Escape" >&2; exit 1; }
xdotool key alt+f
sleep 0.5
xdotool key x
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$app_pid" 2>/dev/null; then
  import -window root "$art/smoke-failed.png"
  echo "smoke: Vexmora did not close from File > Exit" >&2
  exit 1
fi
wait "$app_pid" && rc=0 || rc=$?
app_pid=""
[ "$rc" -eq 0 ] || { echo "smoke: Vexmora exited with $rc" >&2; cat "$art/smoke-vexmora.log" >&2; exit 1; }
echo "smoke: ok"
