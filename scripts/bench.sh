#!/usr/bin/env bash
# Builds david and runs every benchmark (bench/*.cpp → build/bench/bench_<name>)
# against the real headless OBS and RTMP ingest of the test harness, which it
# starts and stops around them. Arguments go to each benchmark, for example
# --benchmark_filter=Instantanea. Not while ctest runs in the same build folder:
# both use build/obs-prueba.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/compilar.sh
DIR=build/obs-prueba
trap 'bash tests/harness/obs.sh parar "$DIR"' EXIT
bash tests/harness/obs.sh iniciar "$DIR"
estado=0
hubo=no
for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  hubo=si
  echo "== $b"
  "$b" "$@" || estado=1
done
[ "$hubo" = si ] || echo "no hay benchmarks en build/bench"
exit "$estado"
