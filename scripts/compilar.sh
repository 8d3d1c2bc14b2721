#!/usr/bin/env bash
# Configures and builds david and its tests in build/: the test build, whose
# program code compiles at -O1 (DAVID_O1_PRUEBAS, cmake/rapidez.cmake).
# scripts/arrancar.sh builds what a streamer runs, at -O2, apart.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cache.sh
GENERADOR=()
if command -v ninja >/dev/null 2>&1; then GENERADOR=(-G Ninja); fi
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${GENERADOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAVID_O1_PRUEBAS=ON "$@"
elif ! grep -q '^DAVID_O1_PRUEBAS:' build/CMakeCache.txt; then
  # A build folder configured before the option existed was a test build.
  cmake -S . -B build -DDAVID_O1_PRUEBAS=ON
fi
cmake --build build -j"$(nproc)"
