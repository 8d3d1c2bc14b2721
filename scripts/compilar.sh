#!/usr/bin/env bash
# Configures and builds david (and its tests) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cache.sh
GENERADOR=()
if command -v ninja >/dev/null 2>&1; then GENERADOR=(-G Ninja); fi
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build "${GENERADOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build build -j"$(nproc)"
