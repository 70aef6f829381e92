#!/usr/bin/env bash
# vexmora-cli.exe under Wine against the Linux build of the same source: every
# case runs both programs in twin folders holding the same inputs and
# expects the same exit code, stdout, stderr and files, byte for byte. The
# device commands talk to vexmora-sim, which Wine reaches as COM 1 through
# its port map (HKLM\Software\Wine\Ports). COM 2 to 9 are mapped to a path
# that does not exist, so no real port of this machine is ever opened (COM 8's
# is where a second simulator appears for the production cases); COM 10
# and up still lead to the machine's ttyS ports and are never used here.
# The production cases run the two builds side by side instead: stations
# that share an SQLite ledger or a PostgreSQL server the script starts.
#
# usage: wine_test.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
linux=${1:?usage: wine_test.sh LINUX_BUILD WINDOWS_BUILD}
windows=${2:?usage: wine_test.sh LINUX_BUILD WINDOWS_BUILD}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
linux_cli=$(cd "$linux" && pwd)/vexmora-cli
sim=$(cd "$linux" && pwd)/vexmora-sim
win_cli=$(cd "$windows" && pwd)/vexmora-cli.exe
wine=${WINE:-/usr/lib/wine/wine64}
for f in "$linux_cli" "$sim" "$win_cli" "$wine"; do
  [ -e "$f" ] || { echo "wine_test: $f is missing" >&2; exit 2; }
done

samples=${VEXMORA_SAMPLES:-$root/tests/data/edid}
[ -d "$samples" ] || { echo "wine_test: no sample EDIDs" >&2; exit 2; }

work=$(mktemp -d)
sim_pid="" sim8_pid="" pg_stop="" pg_dir=""
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
stop_sim8() {
  if [ -n "$sim8_pid" ]; then
    kill "$sim8_pid" 2>/dev/null || true
    wait "$sim8_pid" 2>/dev/null || true
    sim8_pid=""
  fi
  rm -f "$link8"
}
cleanup() {
  stop_sim
  stop_sim8
  [ -n "$pg_stop" ] && eval "$pg_stop" >/dev/null 2>&1 || true
  [ -n "$pg_dir" ] && rm -rf "$pg_dir"
  WINEPREFIX=$work/prefix "${wine%/*}/wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A prefix of our own, without the Mono and Gecko prompts.
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
# A server that stays up for the whole run, with its own log: a server that
# a program starts writes its exit report into that program's stderr.
mkdir -p "$WINEPREFIX"
"${wine%/*}/wineserver" -p >"$work/wineserver.log" 2>&1
"$wine" wineboot -u >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 2; }

link=$work/com1
link8=$work/com8
{
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n'
  printf '"COM1"="%s"\n' "$link"
  for n in 2 3 4 5 6 7 9; do printf '"COM%d"="%s/no-such-port-%d"\n' "$n" "$work" "$n"; done
  printf '"COM8"="%s"\n' "$link8"
} >"$work/ports.reg"
"$wine" regedit /S "Z:${work//\//\\}\\ports.reg"
# Wine makes its dosdevices/comN links from that key when a server starts.
"${wine%/*}/wineserver" -k
"${wine%/*}/wineserver" -w
"${wine%/*}/wineserver" -p >>"$work/wineserver.log" 2>&1
"$wine" cmd /c exit
check_port() {
  local got
  got=$(readlink "$WINEPREFIX/dosdevices/com$1" || true)
  [ "$got" = "$2" ] || { echo "wine_test: COM $1 leads to '$got', not $2; stopped before any port is opened" >&2; exit 2; }
}
check_port 1 "$link"
for n in 2 3 4 5 6 7 9; do check_port "$n" "$work/no-such-port-$n"; done
check_port 8 "$link8"

# The Linux build sees the same ports.
export VEXMORA_COM1=$link
for n in 2 3 4 5 6 7 9; do export "VEXMORA_COM$n=$work/no-such-port-$n"; done
export VEXMORA_COM8=$link8

start_sim() {
  stop_sim
  rm -f "$link"
  "$sim" --link "$link" "$@" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 50); do [ -L "$link" ] && return 0; sleep 0.1; done
  echo "wine_test: the simulator did not start" >&2
  cat "$work/sim.out" >&2
  exit 2
}

# The inputs every case starts from, the same in both folders.
inputs=$work/inputs
mkdir -p "$inputs"
cp "$samples/dell-u2414h-badck.bin" "$inputs/u2414h.bin"
cp "$samples/asus-vp247.bin" "$inputs/vp247.bin"
cp "$root/tests/fuzz/corpus/two-block-upper-spaced.edd" "$inputs/spaced.edd"
cp "$root/tests/fuzz/corpus/one-block.edd" "$inputs/one.edd"
cp "$inputs/u2414h.bin" "$inputs/prüfung é.bin"
# Writable, whatever the samples' own modes; one file nobody may write.
chmod -R u+w "$inputs"
cp "$inputs/vp247.bin" "$inputs/readonly.bin"
chmod a-w "$inputs/readonly.bin"

failures=0
cases=0
# run_case NAME [SIM_ARGS...] -- CLI_ARGS...
# With SIM_ARGS (or a lone "sim"), each side gets a freshly started simulator.
# With err_lines=N set, only the first N lines of stderr are compared.
run_case() {
  local name=$1
  shift
  local sim_args=() use_sim=0
  while [ "$1" != "--" ]; do
    use_sim=1
    [ "$1" != "sim" ] && sim_args+=("$1")
    shift
  done
  shift
  cases=$((cases + 1))
  local dir=$work/case$cases
  mkdir -p "$dir"
  local side
  for side in linux windows; do
    cp -r "$inputs" "$dir/$side"
    [ "$use_sim" = 1 ] && start_sim "${sim_args[@]}"
    local rc=0
    if [ "$side" = linux ]; then
      (cd "$dir/$side" && "$linux_cli" "$@" >"$dir/$side.out" 2>"$dir/$side.err" <"${stdin_file:-/dev/null}") || rc=$?
    else
      (cd "$dir/$side" && "$wine" "$win_cli" "$@" >"$dir/$side.out" 2>"$dir/$side.err" <"${stdin_file:-/dev/null}") || rc=$?
      # A failing run that printed nothing at all is Wine failing to start the
      # program, not the program: every failure of the tool says why. Once
      # more, from fresh inputs, and said in the log.
      if [ "$rc" != 0 ] && [ ! -s "$dir/$side.out" ] && [ ! -s "$dir/$side.err" ]; then
        echo "note $name: the Windows run ended with $rc and no output; run again"
        stop_sim
        rm -rf "${dir:?}/$side"
        cp -r "$inputs" "$dir/$side"
        [ "$use_sim" = 1 ] && start_sim "${sim_args[@]}"
        rc=0
        (cd "$dir/$side" && "$wine" "$win_cli" "$@" >"$dir/$side.out" 2>"$dir/$side.err" <"${stdin_file:-/dev/null}") || rc=$?
      fi
    fi
    echo "$rc" >"$dir/$side.rc"
    stop_sim
  done
  local bad=""
  for part in rc out err; do
    cmp -s "$dir/linux.$part" "$dir/windows.$part" || bad="$bad $part"
  done
  # err_lines=N: only the first N lines of stderr must agree.
  if [ -n "${err_lines:-}" ] && [[ $bad == *err* ]] &&
    cmp -s <(head -n "$err_lines" "$dir/linux.err") <(head -n "$err_lines" "$dir/windows.err"); then
    bad=${bad/ err/}
  fi
  diff -r "$dir/linux" "$dir/windows" >"$dir/files.diff" 2>&1 || bad="$bad files"
  if [ -n "$bad" ]; then
    failures=$((failures + 1))
    echo "FAIL $name (differs:$bad)"
    for part in rc out err; do
      diff -u --label "linux.$part" --label "windows.$part" "$dir/linux.$part" "$dir/windows.$part" | head -20 || true
    done
    head -20 "$dir/files.diff"
  else
    echo "ok   $name (exit $(cat "$dir/linux.rc"))"
  fi
}

# A case whose message carries the system's own text or a full path, and so
# differs by design: the same exit code, stdout and files, and a stderr line
# that starts the same.
run_case_system_text() {
  local name=$1 prefix=$2
  shift 2
  cases=$((cases + 1))
  local dir=$work/case$cases rc_l=0 rc_w=0
  mkdir -p "$dir"
  cp -r "$inputs" "$dir/linux"
  cp -r "$inputs" "$dir/windows"
  (cd "$dir/linux" && "$linux_cli" "$@" >"$dir/linux.out" 2>"$dir/linux.err" </dev/null) || rc_l=$?
  (cd "$dir/windows" && "$wine" "$win_cli" "$@" >"$dir/windows.out" 2>"$dir/windows.err" </dev/null) || rc_w=$?
  if [ "$rc_l" = "$rc_w" ] && grep -q "^$prefix" "$dir/linux.err" && grep -q "^$prefix" "$dir/windows.err" &&
    cmp -s "$dir/linux.out" "$dir/windows.out" && diff -r "$dir/linux" "$dir/windows" >/dev/null; then
    echo "ok   $name (exit $rc_l; linux: $(grep -m1 "^$prefix" "$dir/linux.err"); windows: $(grep -m1 "^$prefix" "$dir/windows.err"))"
  else
    failures=$((failures + 1))
    echo "FAIL $name (exit $rc_l against $rc_w)"
    cat "$dir/linux.err" "$dir/windows.err"
  fi
}

echo "== files"
run_case "show raw" -- show u2414h.bin
run_case "show .edd" -- show spaced.edd
run_case "check, a wrong checksum" -- check u2414h.bin
run_case "check, all right" -- check vp247.bin
run_case "diff, different" -- diff u2414h.bin vp247.bin
run_case "diff, equal" -- diff spaced.edd spaced.edd
run_case "convert to .edd" -- convert u2414h.bin out.edd
run_case "convert .edd to hex" -- convert spaced.edd out.hex
run_case "convert with --to over an existing file" -- convert one.edd vp247.bin --to bin
run_case "fix-checksums" -- fix-checksums u2414h.bin fixed.bin
run_case "fix-checksums to .edd" -- fix-checksums u2414h.bin fixed.edd
run_case "a UTF-8 file name" -- convert "prüfung é.bin" "ausgabe ü.edd"
run_case "output is the input" -- convert u2414h.bin u2414h.bin
run_case "edit: name and a CVT reduced-blanking mode" -- edit u2414h.bin lab7.bin --name "LAB 7" --preferred 2560x1440@60,rb
run_case "edit: GTF, serial, audio off, --dry-run" -- edit vp247.bin x.bin --preferred 1600x1200@75,gtf --serial 0x1234 --audio off --dry-run
run_case "edit: DMT mode, date, to .edd" -- edit spaced.edd edited.edd --preferred 1280x1024@75 --week 12 --year 2021
run_case "edit: a name too long" -- edit u2414h.bin x.bin --name "LABORATORY 007"
run_case "raw binary on stdout" -- convert u2414h.bin - --to bin
stdin_file=$inputs/spaced.edd run_case "an .edd on stdin" -- show -
stdin_file=$inputs/u2414h.bin run_case "raw binary on stdin to a file" -- fix-checksums - fixed.bin
run_case_system_text "a read-only output is refused" "readonly.bin: cannot write: Access to " convert u2414h.bin readonly.bin
run_case "missing input" -- show nothing-here.bin
run_case "unknown command" -- frobnicate
run_case "--help" -- --help
run_case "--version" -- --version

echo "== displays"
# Wine (8.0) without a display driver offers one present monitor,
# DISPLAY\DEFAULT_MONITOR\0000&0000, whose device key holds BAD_EDID and no
# EDID; it rebuilds that key when its server starts, and the server runs on
# from here. An EDID value put into the key stands in for a monitor's, so the
# Windows reader is tested on real bytes. These cases run the Windows build
# alone: the Linux build sees this machine's own connectors.
monitor='DISPLAY\DEFAULT_MONITOR\0000&0000'
# wine_case NAME RC TEXT ARGS...: exit code RC and TEXT in stdout or stderr.
wine_case() {
  local name=$1 want=$2 text=$3
  shift 3
  cases=$((cases + 1))
  local dir=$work/case$cases rc=0
  cp -r "$inputs" "$dir"
  (cd "$dir" && "$wine" "$win_cli" "$@" >"$dir.out" 2>"$dir.err" </dev/null) || rc=$?
  if [ "$rc" = "$want" ] && cat "$dir.out" "$dir.err" | grep -qF -- "$text"; then
    echo "ok   $name (exit $rc)"
  else
    failures=$((failures + 1))
    echo "FAIL $name (exit $rc, wanted $want and: $text)"
    cat "$dir.out" "$dir.err"
  fi
}
wine_case "displays: Wine's monitor without EDID" 0 "$monitor  connected  (no EDID)" displays
wine_case "display: refused without EDID" 2 "display:$monitor: connected, but it gives no EDID" show display:
hex=$(od -An -v -tx1 "$inputs/u2414h.bin" | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\Default_Monitor\\0000&0000\\Device Parameters]\n"EDID"=hex:%s\n' \
  "$hex" >"$work/edid.reg"
"$wine" regedit /S "Z:${work//\//\\}\\edid.reg"
wine_case "displays: the monitor's EDID" 0 "$monitor  connected  DEL    A0A4     DELL U2414H   1920x1080 @ 60.00 Hz  2" displays
wine_case "displays --json" 0 '"card": null, "name": "DISPLAY\\DEFAULT_MONITOR\\0000&0000", "status": "connected"' displays --json
wine_case "a name not there" 2 "display:VGA-1: no such display (connectors: $monitor connected)" show display:VGA-1
# The display read on Windows shows as the same bytes read from a file on Linux.
cases=$((cases + 1))
dir=$work/case$cases
cp -r "$inputs" "$dir"
rc_w=0
(cd "$dir" && "$wine" "$win_cli" show 'display:display\default_monitor\0000&0000' >"$dir/windows.out" 2>"$dir/windows.err") || rc_w=$?
(cd "$dir" && "$wine" "$win_cli" convert display: clone.bin >/dev/null 2>>"$dir/windows.err") || rc_w=$?
(cd "$dir" && "$linux_cli" show u2414h.bin >"$dir/linux.out" 2>"$dir/linux.err") || true
if [ "$rc_w" = 0 ] && cmp -s <(tail -n +2 "$dir/windows.out") <(tail -n +2 "$dir/linux.out") &&
  cmp -s "$dir/clone.bin" "$inputs/u2414h.bin"; then
  echo "ok   show and convert display: (the same as the file on Linux)"
else
  failures=$((failures + 1))
  echo "FAIL show and convert display: (exit $rc_w)"
  diff "$dir/windows.out" "$dir/linux.out" | head -10
  cat "$dir/windows.err"
fi
start_sim
# That EDID has a wrong checksum in block 1: cloned as it is.
wine_case "write display: --verify clones it into the box" 0 "verified: the box holds the image written (256 bytes)" \
  write display: --verify --force
stop_sim
run_case "a display is never written" -- convert u2414h.bin display:HDMI-A-1 --to bin

echo "== the box on COM 1"
run_case "read to stdout" sim -- read
run_case "read -o" sim -- read -o box.edd
run_case "write --verify --backup" sim -- write vp247.bin --verify --backup old.edd
run_case "write --verify, the box corrupts byte 5" --corrupt-write 5 -- write vp247.bin --verify
# Its second line names the port's device, which differs by system.
err_lines=1 run_case "write, the box never answers" --never-answer -- write vp247.bin
run_case "write, a wrong checksum is refused" sim -- write u2414h.bin
run_case "write --force, a wrong checksum" sim -- write u2414h.bin --force --verify
run_case "write --verify, one block" sim -- write one.edd --verify
run_case "monitor --yes" sim -- monitor vp247.bin --yes
run_case "monitor without --yes" sim -- monitor vp247.bin
run_case "show box" sim -- show box
run_case "scan" sim -- scan
# `ports` is not run: it opens every port Wine lists, and Wine lists the
# machine's own ttyS ports from COM 10 on.
run_case_system_text "read on COM 2 (no device)" "COM 2 " read --port 2
# No box: Windows opens a COM number mapped to a missing path and fails at
# its first comm call; the scan passes over it, and every other port, to the
# end, as on Linux.
run_case_system_text "scan passes over ports that cannot be set up" "scan: COM 9" scan

echo "== production"
# verdict NAME FAILED [FILES...]: one case's outcome, with the files that
# show why when it failed.
verdict() {
  local name=$1 bad=$2
  shift 2
  cases=$((cases + 1))
  if [ "$bad" = 0 ]; then
    echo "ok   $name"
  else
    failures=$((failures + 1))
    echo "FAIL $name"
    local f
    for f in "$@"; do [ -f "$f" ] && { echo "-- ${f##*/}"; head -n 20 "$f"; }; done
  fi
  return 0
}
start_sim8() {
  stop_sim8
  "$sim" --link "$link8" >"$work/sim8.out" 2>&1 &
  sim8_pid=$!
  for _ in $(seq 50); do [ -L "$link8" ] && return 0; sleep 0.1; done
  echo "wine_test: the second simulator did not start" >&2
  exit 2
}
# units_ok CSV FIRST COUNT STATION...: the ledger's CSV holds COUNT units, all
# ok, serials FIRST to FIRST+COUNT-1 each once, shared evenly by the stations.
units_ok() {
  local csv=$1 first=$2 count=$3
  shift 3
  [ "$(head -n1 "$csv")" = "serial,serialText,product,station,port,time,result,reason,sha256" ] || return 1
  [ "$(tail -n +2 "$csv" | cut -d, -f7 | sort -u)" = ok ] || return 1
  [ "$(tail -n +2 "$csv" | cut -d, -f1 | sort -n | tr '\n' ' ')" = "$(seq -s ' ' "$first" $((first + count - 1))) " ] ||
    return 1
  local station
  for station in "$@"; do
    [ "$(tail -n +2 "$csv" | cut -d, -f4 | grep -cx "$station")" = $((count / $#)) ] || return 1
  done
}
prod=$work/production
mkdir -p "$prod"
cp "$inputs/vp247.bin" "$prod/"

# Two Windows processes at once on the default ledger, an SQLite file in the
# local application-data folder; the Linux build reads the same file alike.
start_sim
start_sim8
(cd "$prod" && "$wine" "$win_cli" produce --yes --units 3 --serial-from 5001 --station win-a --port 1 vp247.bin \
  >"$prod/a.out" 2>"$prod/a.err") &
pa=$!
(cd "$prod" && "$wine" "$win_cli" produce --yes --units 3 --serial-from 5001 --station win-b --port 8 vp247.bin \
  >"$prod/b.out" 2>"$prod/b.err") &
pb=$!
rc_a=0 rc_b=0
wait "$pa" || rc_a=$?
wait "$pb" || rc_b=$?
stop_sim
stop_sim8
sqlite_ledger=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/vexmora/ledger.sqlite3 2>/dev/null | head -n1 || true)
rc_l=0
(cd "$prod" && "$wine" "$win_cli" ledger --csv >"$prod/sqlite-win.csv" 2>"$prod/sqlite-win.err") || rc_l=$?
bad=0
[ "$rc_a" = 0 ] && [ "$rc_b" = 0 ] && [ "$rc_l" = 0 ] && [ -n "$sqlite_ledger" ] || bad=1
[ "$bad" = 0 ] && "$linux_cli" ledger --csv --ledger "$sqlite_ledger" >"$prod/sqlite-linux.csv" 2>&1 || bad=1
[ "$bad" = 0 ] && units_ok "$prod/sqlite-win.csv" 5001 6 win-a win-b || bad=1
cmp -s "$prod/sqlite-win.csv" "$prod/sqlite-linux.csv" || bad=1
verdict "two Windows processes on one SQLite ledger, in the local application-data folder" "$bad" \
  "$prod/a.out" "$prod/a.err" "$prod/b.out" "$prod/b.err" "$prod/sqlite-win.csv" "$prod/sqlite-win.err" \
  "$prod/sqlite-linux.csv"

# A Windows and a Linux station on one PostgreSQL server over TCP on
# 127.0.0.1, which asks for a password: the Windows one takes it from
# PGPASSWORD, the Linux one from a password file; neither from its command.
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | tail -n1 || true)
if [ -z "$pg_bin" ]; then
  verdict "a PostgreSQL server to share (Debian's postgresql; scripts/setup.sh --windows)" 1
else
  # A folder of its own beside the work folder, which only this user may enter.
  pg=$(mktemp -d)
  pg_dir=$pg
  as=()
  if [ "$(id -u)" = 0 ]; then
    as=(runuser -u postgres --)
    chown postgres "$pg"
  fi
  pg_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  "${as[@]}" "$pg_bin/initdb" -D "$pg/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 --no-sync \
    >"$pg/initdb.log" 2>&1 || { cat "$pg/initdb.log" >&2; exit 2; }
  # A log file of its own, or the server keeps this script's output open.
  "${as[@]}" "$pg_bin/pg_ctl" -D "$pg/data" -l "$pg/log" -w \
    -o "-k $pg -c listen_addresses=127.0.0.1 -p $pg_port -F" start >/dev/null || { cat "$pg/log" >&2; exit 2; }
  pg_stop="${as[*]} $pg_bin/pg_ctl -D $pg/data -m immediate stop"
  "${as[@]}" "$pg_bin/psql" -q -h "$pg" -p "$pg_port" -U postgres -d postgres -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE station LOGIN PASSWORD '$password'" -c "CREATE DATABASE ledger OWNER station" >/dev/null
  server="host=127.0.0.1 port=$pg_port dbname=ledger user=station"
  printf '127.0.0.1:%s:ledger:station:%s\n' "$pg_port" "$password" >"$work/pgpass"
  chmod 600 "$work/pgpass"

  start_sim
  start_sim8
  (cd "$prod" && PGPASSWORD=$password "$wine" "$win_cli" produce --yes --units 3 --serial-from 8001 \
    --station windows-1 --ledger "$server" vp247.bin >"$prod/win.out" 2>"$prod/win.err") &
  pw=$!
  (cd "$prod" && PGPASSFILE=$work/pgpass "$linux_cli" produce --yes --units 3 --serial-from 8001 \
    --station linux-1 --port 8 --ledger "$server" vp247.bin >"$prod/linux.out" 2>"$prod/linux.err") &
  pl=$!
  rc_w=0 rc_l=0
  wait "$pw" || rc_w=$?
  wait "$pl" || rc_l=$?
  stop_sim
  stop_sim8
  mkdir -p "$root/artifacts"
  csv=$root/artifacts/wine-ledger.csv
  bad=0
  [ "$rc_w" = 0 ] && [ "$rc_l" = 0 ] || bad=1
  PGPASSFILE=$work/pgpass "$linux_cli" ledger --csv --ledger "$server" >"$csv" 2>"$prod/ledger.err" || bad=1
  units_ok "$csv" 8001 6 windows-1 linux-1 || bad=1
  verdict "a Windows and a Linux station share one PostgreSQL server (artifacts/wine-ledger.csv)" "$bad" \
    "$prod/win.out" "$prod/win.err" "$prod/linux.out" "$prod/linux.err" "$csv" "$prod/ledger.err"
  sed 's/^/     /' "$csv"

  # Windows' own place for the password file, %APPDATA%\postgresql\pgpass.conf,
  # serves as well; with no password at all the server refuses, and says so.
  roaming=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming 2>/dev/null | grep -v /Public/ | head -n1 || true)
  bad=0
  if [ -n "$roaming" ]; then
    mkdir -p "$roaming/postgresql"
    cp "$work/pgpass" "$roaming/postgresql/pgpass.conf"
    (cd "$prod" && "$wine" "$win_cli" ledger --csv --ledger "$server" >"$prod/pgpass.csv" 2>"$prod/pgpass.err") ||
      bad=1
    cmp -s "$prod/pgpass.csv" "$csv" || bad=1
    rm -f "$roaming/postgresql/pgpass.conf"
  else
    bad=1
  fi
  verdict "the Windows station reads the password file in its application-data folder" "$bad" \
    "$prod/pgpass.csv" "$prod/pgpass.err"
  rc=0
  (cd "$prod" && "$wine" "$win_cli" ledger --csv --ledger "$server" >"$prod/nopass.out" 2>"$prod/nopass.err") ||
    rc=$?
  bad=0
  [ "$rc" != 0 ] && [ ! -s "$prod/nopass.out" ] && grep -q "password" "$prod/nopass.err" || bad=1
  verdict "without a password the Windows station is refused (exit $rc)" "$bad" "$prod/nopass.err"
fi

echo "$cases cases, $failures failed"
[ "$failures" = 0 ]
