#!/usr/bin/env bash
# The long runs of simulated traffic (ctest label `largo`, left out of the
# usual suite): an hour each unless DAVID_LARGO_MINUTOS says otherwise.
#   bash scripts/largo.sh             (after scripts/compilar.sh)
#   DAVID_LARGO_MINUTOS=3 bash scripts/largo.sh
set -euo pipefail
cd "$(dirname "$0")/../build"
ctest --output-on-failure -L largo
