#!/usr/bin/env bash
# Installs every Debian package that building, running and testing david needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PAQUETES=(
  build-essential cmake ninja-build ccache mold pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-webengine-dev qt6-webchannel-dev
  qt6-tools-dev-tools libqt6svg6 qt6-qpa-plugins qt6-wayland
  qcoro-qt6-dev nlohmann-json3-dev libbrotli-dev libssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils dbus-x11 fonts-dejavu-core
  obs-studio nginx-light libnginx-mod-rtmp
  clang libclang-rt-dev
  procps iproute2 netcat-openbsd curl python3 locales
  dbus-daemon
  g++-mingw-w64-x86-64-posix wine64
)

# Node.js: keep a newer one that the machine already has (Debian 12's own is 18).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  PAQUETES+=(nodejs npm)
fi

export DEBIAN_FRONTEND=noninteractive

# Another apt on the machine (a second run, the system's own updates) holds
# its locks for a while: wait for them instead of failing at once. dpkg's lock
# has apt's own timeout; the package lists' lock (apt-get update) has none in
# Debian 12's apt, so that call is tried again while its only fault is the lock.
apt_esperando() {  # apt_esperando <apt-get arguments...>
  local limite=$((SECONDS + 900)) salida codigo
  while :; do
    codigo=0
    salida=$($SUDO apt-get -o DPkg::Lock::Timeout=900 "$@" 2>&1) || codigo=$?
    printf '%s\n' "$salida"
    if [ "$codigo" -eq 0 ]; then return 0; fi
    if ! grep -q 'Could not get lock' <<<"$salida" || [ "$SECONDS" -ge "$limite" ]; then
      return "$codigo"
    fi
    echo "dependencias: otro apt tiene el cerrojo; espero y vuelvo a probar"
    sleep 5
  done
}

# Nothing to do when every package is already there: no network and no lock.
faltan=()
for paquete in "${PAQUETES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$paquete" 2>/dev/null | grep -q '^install ok installed$'; then
    faltan+=("$paquete")
  fi
done
if [ ${#faltan[@]} -gt 0 ]; then
  echo "dependencias: faltan ${faltan[*]}"
  apt_esperando update
  apt_esperando install -y --no-install-recommends "${PAQUETES[@]}"
fi

# The unit tests run with the C library in Spanish (decimal comma), as the
# program runs for a streamer whose Linux speaks Spanish: that locale must
# exist, or the tests fail saying so.
if ! locale -a 2>/dev/null | grep -qix 'es_ES\.utf-\?8'; then
  if grep -q '^# *es_ES\.UTF-8 UTF-8' /etc/locale.gen; then
    $SUDO sed -i 's/^# *\(es_ES\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -qx 'es_ES\.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'es_ES.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen
fi
