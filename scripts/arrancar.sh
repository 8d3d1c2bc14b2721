#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds david as it ships (the program
# alone, at -O2, in build-programa/; the tests' build/ stays apart) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh
source scripts/cache.sh
GENERADOR=()
if command -v ninja >/dev/null 2>&1; then GENERADOR=(-G Ninja); fi
if [ ! -f build-programa/CMakeCache.txt ]; then
  cmake -S . -B build-programa "${GENERADOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAVID_PRUEBAS=OFF
fi
cmake --build build-programa -j"$(nproc)" --target david
exec build-programa/david
