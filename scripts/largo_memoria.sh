#!/usr/bin/env bash
# The long memory run of the desktop program: an hour (DAVID_LARGO_MINUTOS to
# change it) of a busy front end's calls on the program beside the harness's
# real OBS (started by ctest as the fixture), with the program, its page's
# renderer and the whole process tree within 10 MB of their size at minute 10.
# Needs the desktop build and xvfb-run; the figures are printed minute by minute.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cache.sh
cmake --build build -j3 --target david pruebas_largas_escritorio
cd build
exec ctest -L largo -R '^largo_memoria_escritorio$' -V --timeout $(( ${DAVID_LARGO_MINUTOS:-60} * 60 + 1200 )) "$@"
