#!/usr/bin/env bash
# The long reliability run of the autoclip watcher: an hour of simulated
# watching (DAVID_LARGO_MINUTOS to change it) with three streams, clips,
# warnings and chat; the clip list bounded and memory flat.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cache.sh
cmake --build build -j3 --target pruebas_largas
exec build/tests/pruebas_largas --gtest_filter='VigiaUnaHora.*' "$@"
