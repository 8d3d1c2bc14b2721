#!/usr/bin/env bash
# Builds the benchmarks and runs every one (bench/*.cpp →
# build-bench/bench/bench_<name>) against the real headless OBS and RTMP ingest
# of the test harness, which it starts and stops around them. They build in
# build-bench/, apart from the tests' build/, with the program's code at -O2 as
# a streamer runs it (the tests' build compiles it at -O1). Arguments go to each
# benchmark, for example --benchmark_filter=Instantanea. Each benchmark ends
# with VEREDICTO lines (its
# measure, floor, ratio and aim) and exits non-zero when it misses an aim; the
# run then lists which ones missed and fails. The web-engine benchmarks run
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
trap 'bash tests/harness/obs.sh parar "$DIR"' EXIT
bash tests/harness/obs.sh iniciar "$DIR"
export DAVID_OBS_PRUEBA="$PWD/$DIR"
fallidos=()
hubo=no
for b in build-bench/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  hubo=si
  echo "== $b"
  case "$(basename "$b")" in
    bench_disenos_inactivo|bench_foto|bench_memoria) orden=(xvfb-run -a -s "-screen 0 1920x1080x24" "$b") ;;
    *) orden=("$b") ;;
  esac
  "${orden[@]}" "$@" || fallidos+=("$(basename "$b")")
done
[ "$hubo" = si ] || echo "no hay benchmarks en build-bench/bench"
if [ ${#fallidos[@]} -gt 0 ]; then
  echo "== no llegan a su objetivo (o fallaron): ${fallidos[*]}"
  exit 1
fi
echo "== todos llegan a su objetivo"
