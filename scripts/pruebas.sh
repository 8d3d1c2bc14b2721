#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds david and runs the whole test suite:
# the unit tests and the tests labelled `obs`, which run against a real headless
# OBS Studio and a loopback RTMP ingest (tests/harness/obs.sh starts and stops
# both as a CTest fixture); beside them, the fuzz targets' smoke run (label
# `fuzz`). Then the
# Windows side (scripts/windows.sh): the back end without Qt cross-built with
# mingw-w64 and its tests under Wine, label `windows`. Any failure, a missing
# or broken OBS, cross compiler or Wine included, ends with a non-zero exit.
# The time of each phase is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/fases.sh

pruebas() (
  cd build
  local estado=0
  # Twice as many tests as processors: most of them wait on OBS, a web
  # engine or a timer; the locks keep the program's runs one at a time.
  ctest --output-on-failure --no-tests=error -j"$((2 * $(nproc)))" --timeout 600 -LE 'fuzz|largo' || estado=$?
  if [ "$estado" -ne 0 ]; then
    # The harness keeps OBS's log after stopping it; CI shows its end.
    local registro
    registro=$(ls -t obs-prueba/home/.config/obs-studio/logs/*.txt 2>/dev/null | head -n1 || true)
    if [ -n "$registro" ]; then
      echo "--- final del registro de OBS ($registro):"
      tail -n 100 "$registro"
    fi
  fi
  exit "$estado"
)
# The builds the tests do not need (the fuzz targets, the Windows side) and
# the fuzz targets' smoke run (what the test fuzz_humo runs; not through
# ctest, whose files in build/ the tests' own run is writing) go on while the
# tests run, at the lowest priority: most of the tests' time is spent waiting
# on OBS, the web engine and timers, so they use what the tests leave idle.
# The Windows phase then finds its tests built; a failure here shows its
# log's end and fails the run. The benchmarks are built by scripts/bench.sh,
# which runs them: on a cold two-core machine their build alone kept this run
# ten minutes past what the tests take.
RESTO_PID=
RESTO_INICIO=0
resto_empezar() {
  RESTO_INICIO=$SECONDS
  nice -n 19 bash -c 'set -e
    bash scripts/fuzz.sh compilar || [ $? -eq 77 ]
    bash scripts/windows.sh compilar
    bash scripts/fuzz.sh humo || [ $? -eq 77 ]' >build/resto.log 2>&1 &
  RESTO_PID=$!
}
resto_esperar() {
  local codigo=0
  wait "$RESTO_PID" || codigo=$?
  FASES+=("$(printf '%-10s %5d s  (a la vez que las pruebas)%s' resto $((SECONDS - RESTO_INICIO)) \
    "$([ "$codigo" -eq 0 ] || echo "  (falló: $codigo)")")")
  if [ "$codigo" -ne 0 ]; then
    echo "--- final de build/resto.log:"
    tail -n 60 build/resto.log
  fi
  return "$codigo"
}

fase paquetes bash scripts/dependencias.sh
fase compilar bash scripts/compilar.sh
estado=0
resto_empezar
fase pruebas pruebas || estado=$?
resto_esperar || estado=$?
fase windows bash scripts/windows.sh || estado=$?
exit "$estado"
