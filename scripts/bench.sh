#!/usr/bin/env bash
# Builds the benchmarks and runs every one (bench/*.cpp →
# build-bench/bench/bench_<name>) against the real headless OBS and RTMP ingest
# of the test harness, which it starts and stops around them. They build in
# build-bench/, apart from the tests' build/, with the program's code at -O2 as
# a streamer runs it (the tests' build compiles it at -O1). Arguments go to each
# benchmark, for example --benchmark_filter=Instantanea. Each benchmark ends
# with VEREDICTO lines (its measure, floor, ratio and aim) and exits non-zero
# when it misses an aim. The run ends with every aim missed, its line whole
# (the figures), and apart the benchmarks that broke: one that stopped before
# a verdict, gave none at all (it measured nothing) or whose exit does not
# match its verdicts. Either fails the run. The web-engine benchmarks run
# under Xvfb (software rendering: the pessimistic case).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cache.sh
GENERADOR=()
if command -v ninja >/dev/null 2>&1; then GENERADOR=(-G Ninja); fi
if [ ! -f build-bench/CMakeCache.txt ]; then
  cmake -S . -B build-bench "${GENERADOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAVID_O1_PRUEBAS=OFF
fi
cmake --build build-bench --target benchmarks -j"$(nproc)"
DIR=build-bench/obs-prueba
salida=$(mktemp)
trap 'rm -f "$salida"; bash tests/harness/obs.sh parar "$DIR"' EXIT
bash tests/harness/obs.sh iniciar "$DIR"
# Handed to each benchmark alone: the harness knows its own processes by this
# variable, and a script that carried it would be stopped with OBS.
ARNES="$PWD/$DIR"
# With a filter, a benchmark it leaves out exits at once with nothing to say.
filtrado=no
for a in "$@"; do
  case "$a" in --benchmark_filter=*) filtrado=si ;; esac
done
no_llegan=()
rotos=()
hubo=no
for b in build-bench/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  hubo=si
  nombre=$(basename "$b")
  echo "== $b"
  case "$nombre" in
    bench_disenos_inactivo|bench_foto|bench_memoria) orden=(xvfb-run -a -s "-screen 0 1920x1080x24" "$b") ;;
    *) orden=("$b") ;;
  esac
  codigo=0
  DAVID_OBS_PRUEBA="$ARNES" "${orden[@]}" "$@" 2>&1 | tee "$salida" || codigo=${PIPESTATUS[0]}
  veredictos=$(grep -c '^VEREDICTO ' "$salida" || true)
  fallados=$(grep '^VEREDICTO .*: NO cumple$' "$salida" || true)
  if [ "$veredictos" -eq 0 ]; then
    if [ "$codigo" -eq 0 ] && [ "$filtrado" = si ] && [ ! -s "$salida" ]; then continue; fi
    rotos+=("$nombre: sin ningún veredicto (salió con $codigo)")
  elif [ -n "$fallados" ] && [ "$codigo" -ne 0 ]; then
    while IFS= read -r l; do no_llegan+=("$nombre: ${l#VEREDICTO }"); done <<< "$fallados"
  elif [ "$codigo" -ne 0 ]; then
    rotos+=("$nombre: salió con $codigo con todos sus veredictos cumplidos")
  elif [ -n "$fallados" ]; then
    rotos+=("$nombre: salió con 0 con un objetivo sin cumplir")
  fi
done
[ "$hubo" = si ] || rotos+=("no hay benchmarks en build-bench/bench")
if [ ${#no_llegan[@]} -gt 0 ]; then
  echo "== no llegan a su objetivo:"
  printf '  %s\n' "${no_llegan[@]}"
fi
if [ ${#rotos[@]} -gt 0 ]; then
  echo "== fallaron o no midieron nada:"
  printf '  %s\n' "${rotos[@]}"
fi
if [ ${#no_llegan[@]} -gt 0 ] || [ ${#rotos[@]} -gt 0 ]; then exit 1; fi
echo "== todos llegan a su objetivo"
