#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds david and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh
bash scripts/compilar.sh
exec build/david
