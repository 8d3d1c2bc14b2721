#!/usr/bin/env bash
# The long reliability run of the alerts chat reader: an hour of simulated
# Twitch chat (DAVID_LARGO_MINUTOS to change it) with RECONNECTs and cuts
# through the alerts engine; every alert once, memory flat.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cache.sh
cmake --build build -j3 --target pruebas_largas
exec build/tests/pruebas_largas --gtest_filter='ChatUnaHora.*' "$@"
