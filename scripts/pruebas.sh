#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds david and runs the whole test suite,
# the tests against a real headless OBS Studio and RTMP ingest included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh
bash scripts/compilar.sh
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
