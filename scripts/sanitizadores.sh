#!/usr/bin/env bash
# Builds the unit tests and the real-OBS tests with the address and
# undefined-behaviour sanitizers in build-san/ (the option DAVID_SANITIZADORES,
# which only this script sets; cmake/sanitizadores.cmake) and runs them, the
# real-OBS ones against the harness's OBS of that folder (its own fixture,
# build-san/obs-prueba). Run before every merge:
#   scripts/sanitizadores.sh        as many jobs as processors
#   scripts/sanitizadores.sh 3      three compile jobs, the unit tests in
#                                   three processes
# Every instrumented process (the test programs and the helpers they start)
# writes what the address sanitizer finds (leaks included) to
# build-san/sanitizadores/asan.<pid> instead of its error output; undefined
# behaviour goes to the error output whatever the options say (GCC's runtime
# with both sanitizers), so the tests' log is searched for it too. The run
# fails when a test fails or when any report is left, and shows the reports
# at the end. Leaks that Qt's and the system's libraries keep for the life of
# the process (scripts/sanitizadores.supp) and undefined behaviour inside Qt's
# own headers (scripts/sanitizadores_ub.supp) are suppressed by name, never a
# frame of our own code.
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

# An address fault, a leak or undefined behaviour ends the process with a
# non-zero code; the address sanitizer's report goes to its file.
export ASAN_OPTIONS="log_path=$INFORMES/asan:detect_leaks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$RAIZ/scripts/sanitizadores_ub.supp"
export LSAN_OPTIONS="suppressions=$RAIZ/scripts/sanitizadores.supp:print_suppressions=0"

# The unit program passes as one process: it runs in as many processes as
# jobs, each a share of its tests (GoogleTest's shards), which under the
# sanitizers takes a fraction of the time one process per test does. Each
# share's output goes to build-san/unidad-<n>.log.
unidad() {
  local i estado=0 pids=()
  for ((i = 0; i < TRABAJOS; i++)); do
    (cd "$DIR/tests" && GTEST_TOTAL_SHARDS=$TRABAJOS GTEST_SHARD_INDEX=$i ./pruebas_unidad) >"$DIR/unidad-$i.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      estado=1
      echo "--- $DIR/unidad-$i.log (falló):"
      grep -E '^\[  FAILED  \]' "$DIR/unidad-$i.log" || tail -n 40 "$DIR/unidad-$i.log"
    fi
  done
  return "$estado"
}

# The real-OBS tests through ctest, whose fixture starts the harness's OBS.
obs() (
  cd "$DIR"
  ctest --output-on-failure --no-tests=error -j"$TRABAJOS" --timeout 600 -L '^obs$'
)

informes() {
  local f hay=0
  for f in "$INFORMES"/*; do
    [ -e "$f" ] || continue
    hay=1
    echo "--- $f"
    head -n 80 "$f"
  done
  for f in "$DIR"/unidad-*.log "$DIR/Testing/Temporary/LastTest.log"; do
    if [ -f "$f" ] && grep -qE 'runtime error:|Sanitizer' "$f"; then
      hay=1
      echo "--- $f"
      grep -nE -A30 'runtime error:|Sanitizer' "$f" | head -n 200
    fi
  done
  if [ "$hay" -ne 0 ]; then
    echo "sanitizadores: hay informes (arriba; los de direcciones en $INFORMES)"
    return 1
  fi
  echo "sanitizadores: ningún informe"
}

fase compilar compilar
rm -rf "$INFORMES" "$DIR"/unidad-*.log "$DIR/Testing/Temporary/LastTest.log"
mkdir -p "$INFORMES"
estado=0
fase unidad unidad || estado=$?
fase obs obs || estado=$?
fase informes informes || estado=$?
exit "$estado"
