#!/usr/bin/env bash
# Builds the Release .deb into build-deb/, checks it with lintian --pedantic
# (a warning fails), installs it
# with apt-get, runs the installed programs (the window under Xvfb, found by
# its title) and removes the package again. Needs root (CI).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
dir=build-deb
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVEXMORA_TESTS=OFF -DVEXMORA_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"
(cd "$dir" && rm -f vexmora_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/vexmora_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
# Every tag lintian has for us is shown; any warning (or error) fails.
lintian --pedantic --info --display-info --fail-on error,warning "$deb"

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
  if dpkg -s vexmora >/dev/null 2>&1; then apt-get remove -y vexmora >/dev/null || true; fi
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y "./$deb"
cd "$work"
# --version is checked wherever the usage lists it.
if /usr/bin/vexmora-cli --help | grep -q -- --version; then /usr/bin/vexmora-cli --version; fi
cp "$OLDPWD/tests/data/edid/dell-u2414h-badck.bin" u2414h.bin
/usr/bin/vexmora-cli show u2414h.bin | tee show.txt
grep -q 'Monitor name:  DELL U2414H' show.txt
/usr/bin/vexmora-sim --help >/dev/null
# The ledger's database clients are loaded with its modules, which the
# installed tool finds in the package's private folder, and libudev when
# ports are discovered; the package depends on them all the same.
for client in libsqlite3-0 libpq5 libudev1; do
  dpkg-deb --field "$OLDPWD/$deb" Depends | grep -q "\b$client\b" ||
    { echo "package-check: the package does not depend on $client" >&2; exit 1; }
done
: >ledger.sqlite3
/usr/bin/vexmora-cli ledger --ledger ledger.sqlite3
if /usr/bin/vexmora-cli ledger --ledger 'host=/nonexistent dbname=vexmora' 2>ledger.err ||
  ! grep -q 'nonexistent' ledger.err || grep -q -E 'module|Debian package' ledger.err; then
  echo "package-check: the installed tool did not reach the PostgreSQL client" >&2
  cat ledger.err >&2
  exit 1
fi
# A password in a server's string is read by the installed module's libpq:
# noted, and shown nowhere.
/usr/bin/vexmora-cli ledger --ledger 'host=/nonexistent dbname=vexmora password=XYZZY' 2>ledger.err || true
if ! grep -q PGPASSWORD ledger.err || ! grep -q 'dbname=vexmora host=/nonexistent' ledger.err ||
  grep -q XYZZY ledger.err; then
  echo "package-check: the installed tool did not read the password through the PostgreSQL module" >&2
  cat ledger.err >&2
  exit 1
fi
test -f /usr/share/applications/org.vexmora.Vexmora.desktop
test -f /usr/share/man/man1/vexmora-cli.1.gz
zgrep -q '^## Install' /usr/share/doc/vexmora/README.md.gz
zgrep -q "^\.TH VEXMORA\\\\-CLI 1 \"[0-9-]*\" \"Vexmora $(/usr/bin/vexmora-cli --version | cut -d' ' -f2)\"" \
  /usr/share/man/man1/vexmora-cli.1.gz

# The installed window on a display of its own, found by its title.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display 2>xvfb.log &
xvfb_pid=$!
for _ in $(seq 50); do [ -s display ] && break; sleep 0.1; done
[ -s display ] || { echo "package-check: Xvfb did not start" >&2; cat xvfb.log >&2; exit 1; }
export DISPLAY=":$(head -n1 display)"
QT_QPA_PLATFORM=xcb /usr/bin/Vexmora >vexmora.log 2>&1 &
app_pid=$!
found=""
for _ in $(seq 100); do
  found=$(xdotool search --name '^Vexmora$' 2>/dev/null | head -n1) && [ -n "$found" ] && break
  sleep 0.1
done
[ -n "$found" ] || { echo "package-check: the installed Vexmora showed no window" >&2; cat vexmora.log >&2; exit 1; }
echo "package-check: the installed Vexmora shows its window ($found)"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""

apt-get remove -y vexmora
! dpkg -s vexmora >/dev/null 2>&1 || { echo "package-check: vexmora is still installed" >&2; exit 1; }
test ! -e /usr/bin/vexmora-cli
echo "package-check: installed, ran and removed $(basename "$deb")"
