#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds david and runs the whole test suite:
# the unit tests and the tests labelled `obs`, which run against a real headless
# OBS Studio and a loopback RTMP ingest (tests/harness/obs.sh starts and stops
# both as a CTest fixture). Then the Windows side (scripts/windows.sh): the
# back end without Qt cross-built with mingw-w64 and its tests under Wine,
# label `windows`. Any failure, a missing or broken OBS, cross compiler or
# Wine included, ends with a non-zero exit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh
bash scripts/compilar.sh
cd build
estado=0
ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout 600 || estado=$?
if [ "$estado" -ne 0 ]; then
  # The harness keeps OBS's log after stopping it; CI shows its end.
  registro=$(ls -t obs-prueba/home/.config/obs-studio/logs/*.txt 2>/dev/null | head -n1 || true)
  if [ -n "$registro" ]; then
    echo "--- final del registro de OBS ($registro):"
    tail -n 100 "$registro"
  fi
fi
cd ..
bash scripts/windows.sh || estado=$?
exit "$estado"
