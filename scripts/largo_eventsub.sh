#!/usr/bin/env bash
# The long reliability run of the follower listener: an hour of simulated
# EventSub traffic (DAVID_LARGO_MINUTOS to change it) with reconnects, a dead
# connection and a token renewal; no alert lost or doubled, memory flat.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cache.sh
cmake --build build -j3 --target pruebas_largas
exec build/tests/pruebas_largas --gtest_filter='EventSubUnaHora.*' "$@"
