#!/usr/bin/env bash
# The Windows side: cross-builds the back end without Qt and its tests with
# mingw-w64 (tests/windows, cmake/mingw.cmake) into build/windows, and runs
# them under Wine in a fresh throw-away prefix (CTest label `windows`).
# A missing cross compiler or Wine is a failure, not a skip.
# `scripts/windows.sh compilar` only builds.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cache.sh
RAIZ=$(pwd)
SALIDA=${DAVID_WINDOWS_DIR:-$RAIZ/build/windows}

WINE=$(command -v wine64 || true)
[ -n "$WINE" ] || WINE=/usr/lib/wine/wine64
WINESERVER=$(dirname "$WINE")/wineserver
for falta in x86_64-w64-mingw32-g++-posix "$WINE" "$WINESERVER"; do
  if ! command -v "$falta" >/dev/null 2>&1; then
    echo "windows: falta $falta (bash scripts/dependencias.sh lo instala)" >&2
    exit 1
  fi
done

mkdir -p "$SALIDA"
configurar_y_compilar() {
  cmake -S tests/windows -B "$SALIDA" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$RAIZ/cmake/mingw.cmake" \
    -DWINE_PROGRAMA="$WINE"
  cmake --build "$SALIDA" -j"$(nproc)"
}
if [ "${1:-}" = compilar ]; then
  configurar_y_compilar
  exit 0
fi
# Headless and quiet: no display, no debug channels, no Mono or Gecko
# installer prompts.
export WINEPREFIX="$SALIDA/prefijo"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
# Stops the servers of this run's prefixes and waits until they are gone:
# `wineserver -k` returns once it has sent its signals, and a server that is
# still saving its registry holds the prefix a moment longer.
parar_wine() {
  local prefijo
  for prefijo in "$WINEPREFIX" "$SALIDA/prefijo-ajeno"; do
    [ -d "$prefijo" ] || continue
    WINEPREFIX="$prefijo" timeout 30 "$WINESERVER" -k >/dev/null 2>&1 || true
    WINEPREFIX="$prefijo" timeout 30 "$WINESERVER" -w >/dev/null 2>&1 || true
  done
}
trap parar_wine EXIT

# A new prefix every run: nothing of an earlier run's registry is kept (and
# no wineserver of an earlier run still holds it). What Wine says while it
# makes the prefix is kept in wineboot-<try>.log beside the build.
preparar_prefijo() {
  parar_wine
  rm -rf "$WINEPREFIX" "$SALIDA/prefijo-ajeno"
  timeout 180 "$WINE" wineboot --init >"$SALIDA/wineboot-$1.log" 2>&1
}
contar_fallo() {
  echo "windows: wineboot no preparó el prefijo (intento $1, salida $2); lo que dijo Wine:" >&2
  tail -n 40 "$SALIDA/wineboot-$1.log" >&2 || true
}
rm -f "$SALIDA"/wineboot-*.log
preparar_prefijo 1 &
preparar=$!

configurar_y_compilar

estado=0
wait "$preparar" || estado=$?
if [ "$estado" -ne 0 ]; then
  contar_fallo 1 "$estado"
  # Wine that cannot be run at all fails again: only a failure of the
  # machine's moment gets a second, fresh try.
  [ "$estado" -ne 126 ] && [ "$estado" -ne 127 ] || exit 1
  estado=0
  preparar_prefijo 2 || estado=$?
  if [ "$estado" -ne 0 ]; then
    contar_fallo 2 "$estado"
    exit 1
  fi
  echo "windows: el segundo intento preparó el prefijo" >&2
fi
# Wine's server and its own services (services.exe, winedevice, conhost…)
# kept up for the whole run and started here with their output thrown away:
# when the first test starts them instead, they inherit that test's output
# pipe, outlive it, and CTest waits for them until its time limit.
WINEPREFIX="$WINEPREFIX" timeout 30 "$WINESERVER" -k >/dev/null 2>&1 || true
WINEPREFIX="$WINEPREFIX" timeout 30 "$WINESERVER" -w >/dev/null 2>&1 || true
"$WINESERVER" -p >/dev/null 2>&1 </dev/null || true
timeout 120 "$WINE" cmd /c exit >/dev/null 2>&1 </dev/null || true
cd "$SALIDA"
# A test that fails runs once more: on a busy machine Wine can fail to start
# a child process at all («Internal error», os error 1359), which Windows
# does not do. A test that fails twice fails the run.
ctest --output-on-failure --no-tests=error -L windows --timeout 300 --repeat until-pass:2
