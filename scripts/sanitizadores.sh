#!/usr/bin/env bash
# Builds the unit tests and the real-OBS tests with the address and
# undefined-behaviour sanitizers in build-san/ (the option DAVID_SANITIZADORES,
# which only this script sets; cmake/sanitizadores.cmake) and runs them, the
# real-OBS ones against the harness's OBS of that folder (its own fixture,
# build-san/obs-prueba). Run before every merge:
#   scripts/sanitizadores.sh        as many jobs as processors
#   scripts/sanitizadores.sh 3      three compile jobs, three tests at a time
# Every instrumented process (the test programs and the helpers they start)
# writes what the address sanitizer finds (leaks included) to
# build-san/sanitizadores/asan.<pid> instead of its error output; undefined
# behaviour goes to the error output whatever the options say (GCC's runtime
# with both sanitizers), so the tests' log is searched for it too. The run
# fails when a test fails or when any report is left, and shows the reports
# at the end. Leaks that Qt's and
# the system's libraries keep for the life of the process are suppressed by
# name (scripts/sanitizadores.supp, never a frame of our own code).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cache.sh

TRABAJOS=${1:-$(nproc)}
DIR=build-san
RAIZ=$(pwd -P)
INFORMES=$RAIZ/$DIR/sanitizadores

source scripts/fases.sh

compilar() {
  local generador=()
  if command -v ninja >/dev/null 2>&1; then generador=(-G Ninja); fi
  # The desktop shell is left out: neither test program needs it.
  if [ ! -f "$DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$DIR" "${generador[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAVID_O1_PRUEBAS=ON \
      -DDAVID_SANITIZADORES=ON -DDAVID_ESCRITORIO=OFF
  fi
  cmake --build "$DIR" -j"$TRABAJOS" --target pruebas_unidad pruebas_obs
}

pruebas() (
  rm -rf "$INFORMES"
  mkdir -p "$INFORMES"
  # An address fault, a leak or undefined behaviour ends the process with a
  # non-zero code; the report goes to its file.
  export ASAN_OPTIONS="log_path=$INFORMES/asan:detect_leaks=1:check_initialization_order=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$RAIZ/scripts/sanitizadores.supp:print_suppressions=0"
  cd "$DIR"
  ctest --output-on-failure --no-tests=error -j"$TRABAJOS" --timeout 600 -L '^(unidad|obs)$'
)

informes() {
  local f hay=0 registro=$DIR/Testing/Temporary/LastTest.log
  for f in "$INFORMES"/*; do
    [ -e "$f" ] || continue
    hay=1
    echo "--- $f"
    head -n 80 "$f"
  done
  if [ -f "$registro" ] && grep -qE 'runtime error:|Sanitizer' "$registro"; then
    hay=1
    echo "--- $registro"
    grep -nE -A30 'runtime error:|Sanitizer' "$registro" | head -n 200
  fi
  if [ "$hay" -ne 0 ]; then
    echo "sanitizadores: hay informes (arriba; los de direcciones en $INFORMES)"
    return 1
  fi
  echo "sanitizadores: ningún informe"
}

fase compilar compilar
estado=0
fase pruebas pruebas || estado=$?
fase informes informes || estado=$?
exit "$estado"
