#!/usr/bin/env bash
# A secret protected in this run's Wine prefix opens there and is refused by
# another account: another prefix whose user has another name. (Wine derives
# the protection key from the account's name, so the same name in a second
# prefix would still open it, as the same account would on Windows.)
#   dos_prefijos.sh <wine> <caja_secreta_ayudante.exe> <folder for the other prefix>
set -euo pipefail
WINE=$1 AYUDANTE=$2 AJENO=$3
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT

"$WINE" "$AYUDANTE" proteger "clave-de-emision-123" "$trabajo/secreto.bin"
abierto=$("$WINE" "$AYUDANTE" abrir "$trabajo/secreto.bin")
if [ "$abierto" != "clave-de-emision-123" ]; then
  echo "el mismo prefijo no abre su propio secreto: «$abierto»" >&2
  exit 1
fi

# The other prefix is made once and kept beside the build; its wineserver is
# its own and is stopped before leaving.
if [ ! -f "$AJENO/system.reg" ]; then
  USER=otra LOGNAME=otra WINEPREFIX="$AJENO" timeout 180 "$WINE" wineboot --init >/dev/null 2>&1
fi
estado=0
USER=otra LOGNAME=otra WINEPREFIX="$AJENO" "$WINE" "$AYUDANTE" abrir "$trabajo/secreto.bin" >/dev/null || estado=$?
WINEPREFIX="$AJENO" timeout 30 "$(dirname "$WINE")/wineserver" -k 2>/dev/null || true
if [ "$estado" -ne 3 ]; then
  echo "otra cuenta no rechazó el secreto (salida $estado, se esperaba 3)" >&2
  exit 1
fi
echo "secreto abierto por su cuenta y rechazado por otra"
