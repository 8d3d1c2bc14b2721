#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang, libFuzzer, the address and
# undefined-behaviour sanitizers) in build/fuzz and runs each of them:
#   scripts/fuzz.sh             every target for 5 minutes
#   scripts/fuzz.sh 1800        every target for 30 minutes
#   scripts/fuzz.sh humo        every target for 5 seconds (CI's smoke run)
#   scripts/fuzz.sh 600 redactor    one target only
#   scripts/fuzz.sh compilar    builds the targets and runs none
# Each target first replays its seeds (tests/fuzz/semillas/<target>), then
# fuzzes from a working corpus in build/fuzz/corpus/<target>. An input that
# breaks a target is kept in build/fuzz/hallazgos/<target>/: once the fault is
# mended, copy it into the target's seeds, so every crash ever found is
# replayed on every run. Exits 77 (skipped) when clang or libFuzzer is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cache.sh

SEGUNDOS=${1:-300}
[ "$SEGUNDOS" = humo ] && SEGUNDOS=5
SOLO_COMPILAR=no
[ "$SEGUNDOS" = compilar ] && SOLO_COMPILAR=si
shift || true
OBJETIVOS=("$@")
[ ${#OBJETIVOS[@]} -gt 0 ] || OBJETIVOS=(json_estricto json_obs respaldo redactor plegado plan flujo_modelo registro conversacion habilidad diario winget_tabla marcado_kit telegram_updates linea_irc trama_eventsub linea_deck respuestas_obs)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: no hay clang++; nada que hacer"
  exit 77
fi
prueba=$(mktemp -d)
trap 'rm -rf "$prueba"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$prueba/f.cpp"
if ! clang++ -fsanitize=fuzzer "$prueba/f.cpp" -o "$prueba/f" >/dev/null 2>&1; then
  echo "fuzz: clang++ no trae libFuzzer (paquete libclang-rt-dev); nada que hacer"
  exit 77
fi

DIR=${DAVID_FUZZ_DIR:-build/fuzz}
GENERADOR=()
if command -v ninja >/dev/null 2>&1; then GENERADOR=(-G Ninja); fi
LANZADOR=()
if command -v ccache >/dev/null 2>&1; then LANZADOR=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
if [ ! -f "$DIR/CMakeCache.txt" ]; then
  cmake -S tests/fuzz -B "$DIR" "${GENERADOR[@]}" "${LANZADOR[@]}" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Two jobs: CI's machines have two cores, and the tests run beside this.
cmake --build "$DIR" -j2
[ "$SOLO_COMPILAR" = no ] || exit 0

# One target: its seeds, then fuzzing; what it says goes to its own logs and,
# when it fails, to <target>.fallo, so targets can run side by side.
correr() {  # correr <target>
  local t=$1
  local semillas=tests/fuzz/semillas/$t corpus=$DIR/corpus/$t hallazgos=$DIR/hallazgos/$t
  mkdir -p "$corpus" "$hallazgos"
  rm -f "$DIR/$t.fallo"
  if ! "$DIR/fuzz_$t" "$semillas"/* >"$DIR/$t-semillas.log" 2>&1; then
    { tail -n 40 "$DIR/$t-semillas.log"; echo "fuzz: $t falla con una de sus semillas"; } >"$DIR/$t.fallo"
    return
  fi
  if ! "$DIR/fuzz_$t" -max_total_time="$SEGUNDOS" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$hallazgos/" "$corpus" "$semillas" >"$DIR/$t.log" 2>&1; then
    { tail -n 60 "$DIR/$t.log"; echo "fuzz: $t encontró un fallo; la entrada está en $hallazgos/"; } >"$DIR/$t.fallo"
  fi
}

# As many targets at once as there are cores: each is one process on one core.
EN_MARCHA=${DAVID_FUZZ_A_LA_VEZ:-$(nproc)}
for t in "${OBJETIVOS[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$EN_MARCHA" ]; do wait -n || true; done
  echo "== $t: semillas y ${SEGUNDOS} s"
  correr "$t" &
done
wait
estado=0 fallidos=0
for t in "${OBJETIVOS[@]}"; do
  if [ -f "$DIR/$t.fallo" ]; then
    cat "$DIR/$t.fallo"
    estado=1 fallidos=$((fallidos + 1))
  fi
done
echo "$(( ${#OBJETIVOS[@]} - fallidos )) passed, $fallidos failed"
exit "$estado"
