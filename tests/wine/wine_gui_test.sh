#!/usr/bin/env bash
# Vexmora.exe's window under Wine: the window suites built for Windows
# (test_*.exe, the same cases the Linux build runs; each log kept as
# artifacts/wine-<suite>.log) against vexmora-sim on COM 1, then one run of the real program in an X server of our own: a click
# on "Read EDID" and screenshots (vexmora-wine.png, then the EDID Summary
# window, summary-wine.png) into SHOTS, the artifacts folder unless named
# (scripts/wine-test.sh --screenshots names docs/screenshots). COM 2 to 9
# lead to paths that do not exist.
#
# usage: wine_gui_test.sh LINUX_BUILD WINDOWS_BUILD [SHOTS]
set -euo pipefail
linux=${1:?usage: wine_gui_test.sh LINUX_BUILD WINDOWS_BUILD [SHOTS]}
windows=${2:?usage: wine_gui_test.sh LINUX_BUILD WINDOWS_BUILD [SHOTS]}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
shots=${3:-$root/artifacts}
shot=$shots/vexmora-wine.png
sim=$(cd "$linux" && pwd)/vexmora-sim
win=$(cd "$windows" && pwd)
wine=${WINE:-/usr/lib/wine/wine64}
suites=$(cd "$win" && ls test_*.exe 2>/dev/null || true)
[ -n "$suites" ] || { echo "wine_gui_test: no window suite (test_*.exe) in $win" >&2; exit 2; }
for f in "$sim" "$win/Vexmora.exe" "$wine"; do
  [ -e "$f" ] || { echo "wine_gui_test: $f is missing" >&2; exit 2; }
done
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null 2>&1 || { echo "wine_gui_test: $tool is missing (scripts/setup.sh --windows installs it)" >&2; exit 2; }
done

work=$(mktemp -d)
art=$root/artifacts
mkdir -p "$art" "$shots"
sim_pid="" xvfb_pid="" app_pid=""
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
cleanup() {
  stop_sim
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  WINEPREFIX=$work/prefix "${wine%/*}/wineserver" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An X server of our own; Xvfb picks a free number and tells it on fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "wine_gui_test: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$work/display")"

# A prefix of our own, without the Mono and Gecko prompts, and a server that
# stays up for the whole run.
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
"${wine%/*}/wineserver" -p >"$work/wineserver.log" 2>&1
"$wine" wineboot -u >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 2; }

# Without a window manager Wine must draw the frames itself, or keys and
# closing windows go astray; its own fonts give the dialogs "MS Sans Serif".
link=$work/com1
{
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Managed"="N"\n\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n"COM1"="%s"\n' "$link"
  for n in 2 3 4 5 6 7 8 9; do printf '"COM%d"="%s/no-such-port-%d"\n' "$n" "$work" "$n"; done
} >"$work/setup.reg"
"$wine" regedit /S "Z:${work//\//\\}\\setup.reg"
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
# Wine makes its dosdevices/comN links from the port key when a server starts.
"${wine%/*}/wineserver" -k
"${wine%/*}/wineserver" -w
"${wine%/*}/wineserver" -p >>"$work/wineserver.log" 2>&1
"$wine" cmd /c exit
for n in 1 2 3 4 5 6 7 8 9; do
  want=$link
  [ "$n" = 1 ] || want=$work/no-such-port-$n
  got=$(readlink "$WINEPREFIX/dosdevices/com$n" || true)
  [ "$got" = "$want" ] || { echo "wine_gui_test: COM $n leads to '$got', not $want; stopped before any port is opened" >&2; exit 2; }
done

start_sim() {
  stop_sim
  rm -f "$link"
  "$sim" --link "$link" --log "$@" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 50); do [ -L "$link" ] && return 0; sleep 0.1; done
  echo "wine_gui_test: the simulator did not start" >&2
  cat "$work/sim.out" >&2
  exit 2
}

rc=0
for exe in $suites; do
  suite=${exe%.exe}
  suite=${suite#test_}
  echo "== the $suite suite under Wine"
  start_sim
  log=$art/wine-$suite.log
  # A suite that hangs fails here instead of holding the run to its end.
  timeout -k 10 900 "$wine" "$win/$exe" 2>&1 | tee "$log" || true
  if grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log"; then
    echo "wine_gui_test: $suite: $(sed -n 's/^\[  PASSED  \] //p' "$log")"
  else
    echo "wine_gui_test: the $suite suite failed under Wine" >&2
    rc=1
  fi
  stop_sim
done

echo "== Vexmora.exe"
start_sim
(cd "$work" && "$wine" "$win/Vexmora.exe" >"$art/wine-vexmora.log" 2>&1) &
app_pid=$!
wid=""
for _ in $(seq 150); do
  wid=$(xdotool search --name '^Vexmora$' 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  sleep 0.2
done
if [ -z "$wid" ]; then
  echo "wine_gui_test: no window titled Vexmora appeared" >&2
  import -window root "$art/wine-failed.png" || true
  exit 1
fi
sleep 1.5  # let it paint
import -window root -crop 1024x768+0+0 "$art/wine-start.png"
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "wine_gui_test: window $wid at $X,$Y, ${WIDTH}x${HEIGHT}"
# "Read EDID" sits at 141,189 (75 x 14) in dialog units of 6 x 13 pixel base
# units; the client area sits below the caption that Wine draws itself.
caption=$((HEIGHT - 281 * 13 / 8))
bx=$(((141 * 2 + 75) * 6 / 8))
by=$((caption + (189 * 2 + 14) * 13 / 16))
xdotool mousemove --window "$wid" "$bx" "$by" click 1
box=""
for _ in $(seq 50); do
  box=$(xdotool search --name '^Transmission Message$' 2>/dev/null | head -n1 || true)
  [ -n "$box" ] && break
  sleep 0.2
done
sleep 0.5
import -window root "$work/shot.png"
# The program's windows, cut from the screen.
convert "$work/shot.png" -trim +repage "$shot"
echo "wine_gui_test: screenshot $shot"
if [ -z "$box" ]; then
  echo "wine_gui_test: no finish box after clicking Read EDID" >&2
  rc=1
elif ! grep -q '^52' "$work/sim.out"; then
  echo "wine_gui_test: the box was not asked for its image" >&2
  rc=1
else
  echo "wine_gui_test: Read EDID finished"
fi

# The finish box's OK (centred, 22 pixels above its bottom), then the system
# menu's "EDID Summary..." (the entry before the last) from the caption's
# icon: a picture of the summary window for the docs. Not a check: the
# window's suite above tests that window.
if [ -n "$box" ]; then
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 22)) click 1
  sleep 1
  xdotool mousemove --window "$wid" 10 10 click 1
  sleep 1
  xdotool key Up Up Return
  summary=""
  for _ in $(seq 25); do
    summary=$(xdotool search --name '^EDID Summary$' 2>/dev/null | head -n1 || true)
    [ -n "$summary" ] && break
    sleep 0.2
  done
  if [ -n "$summary" ]; then
    sleep 1
    import -window root "$work/summary.png"
    convert "$work/summary.png" -trim +repage "$shots/summary-wine.png"
    echo "wine_gui_test: screenshot $shots/summary-wine.png"
  else
    echo "wine_gui_test: no EDID Summary window came up from the system menu; no picture of it this time"
  fi
fi
exit "$rc"
