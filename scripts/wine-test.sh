#!/usr/bin/env bash
# Cross-builds vexmora-cli.exe and Vexmora.exe for Windows with mingw-w64,
# packs them with the README as a zip (kept in artifacts/), runs the CLI
# under Wine against the Linux build of the same source
# (tests/wine/wine_test.sh), a release build like the Windows one, so neither
# prints debug traces, and runs the window's suite and the program itself
# under Wine (tests/wine/wine_gui_test.sh). LINUX_BUILD names its folder
# (default build). Screenshots go to artifacts/; --screenshots puts them
# into docs/screenshots instead, to refresh the README's.
#
# usage: wine-test.sh [--screenshots]
set -euo pipefail
cd "$(dirname "$0")/.."
linux=${LINUX_BUILD:-build}
shots=artifacts
case "${1:-}" in
  "") ;;
  --screenshots) shots=docs/screenshots ;;
  *) echo "usage: wine-test.sh [--screenshots]" >&2; exit 2 ;;
esac
scripts/setup.sh --windows

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DVEXMORA_WERROR=ON \
  >/dev/null
cmake --build build-win -j"$(nproc)" --target vexmora-cli Vexmora window_suites
rm -f build-win/vexmora-*.zip
(cd build-win && cpack -G ZIP >/dev/null)
zip=$(ls build-win/vexmora-[0-9]*.zip)
# The zip holds the programs and the README; they need only DLLs
# that come with Windows.
listing=$(cmake -E tar tf "$zip")
for f in vexmora-cli.exe Vexmora.exe README.md; do
  grep -q "/$f\$" <<<"$listing" || { echo "wine-test: $f is missing from $zip" >&2; exit 1; }
done
for exe in vexmora-cli.exe Vexmora.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "build-win/$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z')
  for dll in $dlls; do
    case "$dll" in
      KERNEL32.DLL | MSVCRT.DLL | ADVAPI32.DLL | SETUPAPI.DLL | SHELL32.DLL | WINMM.DLL | USER32.DLL) ;;
      GDI32.DLL | COMCTL32.DLL | COMDLG32.DLL | OLE32.DLL | SECUR32.DLL | WS2_32.DLL) ;;
      *) echo "wine-test: $exe needs $dll, which Windows does not bring" >&2; exit 1 ;;
    esac
  done
  echo "wine-test: $exe needs $(echo $dlls | tr ' ' ',')"
done
mkdir -p artifacts
cp "$zip" artifacts/
echo "wine-test: artifacts/${zip##*/}"

scripts/build.sh "$linux" vexmora-cli vexmora-sim
tests/wine/wine_test.sh "$linux" build-win
tests/wine/wine_gui_test.sh "$linux" build-win "$shots"
