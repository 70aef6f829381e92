#!/usr/bin/env bash
# Screenshots of the EDID Summary window on a 1024x768 screen, for the docs:
# empty (nothing read yet), then with an image read from a simulated box, on
# its Decode, Fields, Timings and Audio pages. Run it inside an X server of that size:
#   xvfb-run -a -s '-screen 0 1024x768x24' scripts/summary-screenshots.sh BUILD_DIR [SAMPLE.bin]
set -euo pipefail
build=${1:?usage: summary-screenshots.sh BUILD_DIR [SAMPLE.bin]}
root=$(cd "$(dirname "$0")/.." && pwd)
sample=${2:-$root/tests/data/edid/asus-vw246-hdmi.bin}
out=$root/docs/screenshots
mkdir -p "$out"
for tool in xdotool import; do
  command -v "$tool" >/dev/null || { echo "summary-screenshots: $tool is missing (scripts/setup.sh --test installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
sim_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export ASAN_OPTIONS=detect_leaks=0

"$build/vexmora-cli" convert -q --to edd "$sample" "$work/box.edd"
"$build/vexmora-sim" --link "$work/com1" --load "$work/box.edd" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.1; done
VEXMORA_COM1="$work/com1" QT_QPA_PLATFORM=xcb "$build/Vexmora" >"$work/vexmora.log" 2>&1 &
app_pid=$!

window() {  # the id of the window titled $1, waiting for it
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.2
  done
  echo "summary-screenshots: no window titled $1" >&2
  cat "$work/vexmora.log" >&2
  exit 1
}
main=$(window Vexmora)
sleep 1

# The system menu's "EDID Summary...", the entry before the last.
xdotool mousemove --window "$main" 200 40 click 3
sleep 0.5
xdotool key Up Up Return
summary=$(window 'EDID Summary')
sleep 1
import -window root "$out/summary-empty.png"

# "Read EDID" (dialog units 141,189, 75 x 14 of 225 x 281), then the finish box's OK.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $(( (141 * 2 + 75) * WIDTH / 450 )) $(( (189 * 2 + 14) * HEIGHT / 562 )) click 1
box=$(window 'Transmission Message')
sleep 0.5
xdotool windowfocus "$box" 2>/dev/null || true
xdotool key Return
sleep 1

# The Decode page, then the others by a click on their tabs: the strip
# lies 7 and 26 dialog units into the window, its tabs as wide as their
# titles.
xdotool windowactivate --sync "$summary" 2>/dev/null || xdotool windowfocus "$summary"
sleep 0.5
import -window root "$out/summary-1024x768.png"
eval "$(xdotool getwindowgeometry --shell "$summary")"
tab() {  # clicks the tab whose left edge is $1 pixels right of the strip's
  xdotool mousemove --window "$summary" $(( 7 * WIDTH / 340 + $1 )) $(( 26 * HEIGHT / 301 + 8 )) click 1
  sleep 0.5
}
tab 100
import -window root "$out/summary-fields.png"
tab 165
import -window root "$out/summary-timings.png"
tab 225
import -window root "$out/summary-audio.png"
echo "summary-screenshots: $out/summary-{empty,1024x768,fields,timings,audio}.png"
