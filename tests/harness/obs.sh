#!/usr/bin/env bash
# The real peers of the tests labelled `obs`: OBS Studio headless under Xvfb,
# with its WebSocket server on and a password, and an RTMP ingest (nginx) on
# loopback that OBS can stream to.
#
#   obs.sh iniciar DIR   stop leftovers of an earlier run for DIR, start both,
#                        wait until OBS answers a request over the WebSocket,
#                        then write DIR/conexion.json
#   obs.sh parar DIR     stop both (SIGTERM, then SIGKILL after a grace time)
#
# DIR/conexion.json: {"url": "ws://127.0.0.1:<p>", "contrasena": "<generated>",
#   "rtmp": "rtmp://127.0.0.1:<q>/live", "puerto": <p>, "grabaciones": "<dir>",
#   "registro_rtmp": "<nginx error log, publish lines included>"}
#
# Environment (all optional):
#   OBS_PRUEBA_ESPERA   seconds to wait for OBS to serve requests (default 90)
#   OBS_PRUEBA_HILOS_GL llvmpipe render threads (default 2)
#
# Everything started here runs in its own session (setsid) and carries the
# variable DAVID_OBS_PRUEBA=<DIR> (nginx overwrites its environment, so it is
# recognised by its command line instead); `parar` finds processes only by
# those marks, never by name, so harnesses of other build folders and a
# developer's own OBS are left alone.
set -euo pipefail

AQUI=$(cd "$(dirname "$0")" && pwd)
ACCION=${1:-}
if [ $# -ne 2 ] || { [ "$ACCION" != iniciar ] && [ "$ACCION" != parar ]; }; then
  echo "uso: $0 iniciar|parar DIR" >&2
  exit 2
fi
DIR=$(realpath -m "$2")
case "$DIR" in /|"") echo "obs.sh: DIR no válido: $2" >&2; exit 2 ;; esac
MARCA="DAVID_OBS_PRUEBA=$DIR"
ESPERA=${OBS_PRUEBA_ESPERA:-90}
HILOS_GL=${OBS_PRUEBA_HILOS_GL:-2}

CASA="$DIR/home"
CONFIG="$CASA/.config/obs-studio"
NGINX="$DIR/nginx"

decir() { echo "obs.sh: $*" >&2; }

# --- Finding and stopping our processes -------------------------------------

nuestros() { python3 "$AQUI/procesos.py" "$MARCA" "$NGINX/nginx.conf"; }
es_nuestro() { python3 "$AQUI/procesos.py" "$MARCA" "$NGINX/nginx.conf" "$1"; }

vivos() {  # keeps only the pids that still run (zombies count as gone)
  local p estado
  for p in "$@"; do
    estado=$(ps -o stat= -p "$p" 2>/dev/null) || continue
    case "$estado" in Z*) ;; *) echo "$p" ;; esac
  done
}

parar() {
  local pids restantes pantallas=() p n
  mapfile -t pids < <(nuestros)
  if [ ${#pids[@]} -gt 0 ]; then
    # Remember Xvfb's display so a killed Xvfb leaves no stale lock behind.
    for p in "${pids[@]}"; do
      if [ "$(ps -o comm= -p "$p" 2>/dev/null)" = Xvfb ]; then
        n=$(tr '\0' '\n' 2>/dev/null <"/proc/$p/cmdline" | grep -m1 -E '^:[0-9]+$' || true)
        [ -n "$n" ] && pantallas+=("${n#:}")
      fi
    done
    kill -TERM "${pids[@]}" 2>/dev/null || true
    for _ in $(seq 1 50); do
      mapfile -t restantes < <(vivos "${pids[@]}")
      [ ${#restantes[@]} -eq 0 ] && break
      sleep 0.2
    done
    mapfile -t restantes < <(vivos "${pids[@]}")
    if [ ${#restantes[@]} -gt 0 ]; then
      decir "forzando el cierre de: ${restantes[*]}"
      kill -KILL "${restantes[@]}" 2>/dev/null || true
      sleep 0.5
    fi
    for n in "${pantallas[@]}"; do
      p=$(tr -d ' ' 2>/dev/null <"/tmp/.X$n-lock" || true)
      if [ -n "$p" ] && ! kill -0 "$p" 2>/dev/null; then
        rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
      fi
    done
  fi
  rm -f "$DIR/conexion.json"
}

# --- Starting ---------------------------------------------------------------

# A port that nothing uses on any address, below Linux's ephemeral range so
# outgoing connections do not take it between now and the bind.
puerto_libre() {
  python3 - <<'EOF'
import random, socket
for _ in range(200):
    p = random.randint(20000, 32000)
    try:
        for fam, dire in ((socket.AF_INET, "0.0.0.0"), (socket.AF_INET6, "::")):
            s = socket.socket(fam, socket.SOCK_STREAM)
            try:
                s.bind((dire, p))
            finally:
                s.close()
    except OSError:
        continue
    print(p)
    break
else:
    raise SystemExit("no free port")
EOF
}

escuchando() {  # port → pids that listen on it
  ss -Hltnp "( sport = :$1 )" 2>/dev/null | grep -oE 'pid=[0-9]+' | cut -d= -f2 | sort -u
}

mostrar_registro_obs() {
  local registro
  registro=$(ls -t "$CONFIG"/logs/*.txt 2>/dev/null | head -n1 || true)
  if [ -n "$registro" ]; then
    decir "últimas líneas del registro de OBS ($registro):"
    tail -n 80 "$registro" >&2
  fi
  if [ -s "$DIR/obs.salida" ]; then
    decir "últimas líneas de la salida de OBS:"
    grep -v '^debug:' "$DIR/obs.salida" | tail -n 40 >&2
  fi
  # The windows on screen tell whether a dialog blocked start-up.
  local p entorno id nombre
  command -v xwininfo >/dev/null || return 0
  for p in $(nuestros); do
    [ "$(ps -o comm= -p "$p" 2>/dev/null)" = obs ] || continue
    entorno=$(tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -E '^(DISPLAY|XAUTHORITY)=') || continue
    decir "ventanas visibles de OBS:"
    (
      export $entorno
      xwininfo -root -children 2>/dev/null | grep -oE '^\s+0x[0-9a-f]+ "[^"]*"' |
        while read -r id nombre; do
          xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && echo "  $nombre" >&2
        done
    ) || true
  done
}

fallar() {
  decir "$*"
  mostrar_registro_obs
  [ -s "$NGINX/error.log" ] && { decir "registro de nginx:"; tail -n 20 "$NGINX/error.log" >&2; }
  parar
  exit 1
}

escribir_config() {  # port_ws password port_rtmp
  local pws=$1 clave=$2 prtmp=$3
  mkdir -p "$CONFIG/basic/profiles/Prueba" "$CONFIG/basic/scenes" "$DIR/grabaciones"

  # FirstRun=true keeps the auto-configuration wizard from opening on a fresh
  # HOME; FirstLoad=false keeps obs-websocket from inventing its own password
  # and showing it in a dialog. OBS 29 has no shutdown check or "what's new"
  # dialog on Linux.
  cat >"$CONFIG/global.ini" <<EOF
[General]
FirstRun=true

[Basic]
Profile=Prueba
ProfileDir=Prueba
SceneCollection=Prueba
SceneCollectionFile=Prueba

[BasicWindow]
WarnBeforeStartingStream=false
WarnBeforeStoppingStream=false
WarnBeforeStoppingRecord=false
SysTrayEnabled=true
SysTrayWhenStarted=true
PreviewEnabled=false

[OBSWebSocket]
FirstLoad=false
ServerEnabled=true
ServerPort=$pws
AuthRequired=true
ServerPassword=$clave
AlertsEnabled=false
EOF

  # A small canvas at a low frame rate: llvmpipe renders every frame on the CPU.
  cat >"$CONFIG/basic/profiles/Prueba/basic.ini" <<EOF
[General]
Name=Prueba

[Video]
BaseCX=320
BaseCY=180
OutputCX=320
OutputCY=180
FPSType=1
FPSInt=10

[Audio]
SampleRate=48000
ChannelSetup=Stereo

[Output]
Mode=Simple

[SimpleOutput]
FilePath=$DIR/grabaciones
RecFormat=mkv
StreamEncoder=x264
RecEncoder=x264
RecQuality=Stream
VBitrate=300
ABitrate=64
Preset=ultrafast

[AdvOut]
RecFilePath=$DIR/grabaciones
FFFilePath=$DIR/grabaciones
EOF

  # Stream to our own ingest unless a test says otherwise, never to a service.
  cat >"$CONFIG/basic/profiles/Prueba/service.json" <<EOF
{"type":"rtmp_custom","settings":{"server":"rtmp://127.0.0.1:$prtmp/live","key":"david-prueba","use_auth":false,"bwtest":false}}
EOF

  # One empty scene and no audio devices: tests create what they need.
  cat >"$CONFIG/basic/scenes/Prueba.json" <<'EOF'
{"name":"Prueba","current_scene":"Escena","current_program_scene":"Escena","scene_order":[{"name":"Escena"}],"sources":[{"id":"scene","versioned_id":"scene","name":"Escena","settings":{"items":[],"id_counter":0,"custom_size":false}}],"groups":[],"transitions":[],"current_transition":"Fade","transition_duration":300,"quick_transitions":[],"modules":{}}
EOF
}

iniciar_nginx() {  # port
  local prtmp=$1 modulo
  modulo=$(ls /usr/lib/nginx/modules/ngx_rtmp_module.so 2>/dev/null || true)
  [ -n "$modulo" ] || fallar "falta el módulo RTMP de nginx (paquete libnginx-mod-rtmp)"
  command -v nginx >/dev/null || fallar "falta nginx (paquete nginx-light)"
  mkdir -p "$NGINX"
  # Our own prefix, pid and logs; the rtmp block only, no http server.
  cat >"$NGINX/nginx.conf" <<EOF
load_module $modulo;
daemon off;
master_process on;
worker_processes 1;
pid $NGINX/nginx.pid;
error_log $NGINX/error.log info;
events { worker_connections 64; }
rtmp {
    server {
        listen 127.0.0.1:$prtmp;
        application live { live on; record off; }
    }
}
EOF
  setsid env "$MARCA" nginx -p "$NGINX/" -c "$NGINX/nginx.conf" -e "$NGINX/error.log" \
    </dev/null >>"$NGINX/salida" 2>&1 &
  local pid=$!
  for _ in $(seq 1 50); do
    if escuchando "$prtmp" | grep -qx "$pid"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$NGINX/salida" >&2 || true
  fallar "nginx no escucha en 127.0.0.1:$prtmp"
}

iniciar() {
  parar
  for programa in obs xvfb-run Xvfb dbus-run-session python3 ss; do
    command -v "$programa" >/dev/null || fallar "falta $programa: bash scripts/dependencias.sh lo instala"
  done
  umask 077
  mkdir -p "$DIR"
  chmod 700 "$DIR"
  rm -rf "$CASA" "$DIR/run" "$NGINX" "$DIR/grabaciones" "$DIR/obs.salida" "$DIR/conexion.json.tmp"

  local pws prtmp clave inicio=$SECONDS
  pws=$(puerto_libre)
  prtmp=$(puerto_libre)
  while [ "$prtmp" = "$pws" ]; do prtmp=$(puerto_libre); done
  # obs-websocket 5.1 listens on every address, not only loopback: the
  # password is what keeps others out, so it is long and fresh every run.
  clave=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')

  escribir_config "$pws" "$clave" "$prtmp"
  iniciar_nginx "$prtmp"

  mkdir -p "$DIR/run"
  # xvfb-run -a takes the first free display, and two harnesses starting at
  # once would both take :99; a random one of our own does not collide.
  local pantalla
  for _ in $(seq 1 100); do
    pantalla=$((100 + RANDOM % 800))
    [ -e "/tmp/.X$pantalla-lock" ] || [ -e "/tmp/.X11-unix/X$pantalla" ] || break
  done
  # OBS wants a D-Bus session bus (it would autolaunch one that outlives it
  # and ignores SIGTERM), so it gets its own.
  # --multi: no "already running" question when a developer's OBS or another
  # build folder's harness is up. --disable-shutdown-check is accepted and
  # ignored by OBS 29 (newer versions would otherwise ask after a SIGKILL).
  setsid env "$MARCA" HOME="$CASA" XDG_CONFIG_HOME="$CASA/.config" \
      XDG_RUNTIME_DIR="$DIR/run" LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS="$HILOS_GL" \
      QT_QPA_PLATFORM=xcb \
    xvfb-run -n "$pantalla" -s "-screen 0 1920x1080x24" dbus-run-session -- \
      obs --multi --minimize-to-tray --disable-shutdown-check --disable-updater \
          --disable-missing-files-check \
    </dev/null >"$DIR/obs.salida" 2>&1 &
  local sesion=$!

  local fin=$((SECONDS + ESPERA)) rc dueno
  while :; do
    kill -0 "$sesion" 2>/dev/null || fallar "OBS terminó mientras arrancaba"
    rc=0
    OBS_PRUEBA_CLAVE="$clave" python3 "$AQUI/sonda.py" "$pws" >"$DIR/version.json" 2>"$DIR/sonda.err" || rc=$?
    if [ "$rc" -eq 0 ]; then break; fi
    if [ "$rc" -eq 2 ]; then
      dueno=$(escuchando "$pws" | tr '\n' ' ')
      fallar "OBS rechazó la contraseña en el puerto $pws (escucha: ${dueno:-nadie}): $(cat "$DIR/sonda.err")"
    fi
    [ "$SECONDS" -lt "$fin" ] || fallar "OBS no sirvió peticiones en ${ESPERA}s: $(cat "$DIR/sonda.err")"
    sleep 0.5
  done
  # The answer must come from our OBS, not from whatever else took the port.
  for dueno in $(escuchando "$pws"); do
    es_nuestro "$dueno" || fallar "el puerto $pws lo sirve otro proceso ($dueno)"
  done

  local tmp="$DIR/conexion.json.tmp"
  python3 - "$tmp" "$pws" "$clave" "$prtmp" "$DIR" "$NGINX/error.log" <<'EOF'
import json, sys
tmp, pws, clave, prtmp, dire, registro = sys.argv[1:]
with open(tmp, "w") as f:
    json.dump({"url": f"ws://127.0.0.1:{pws}", "contrasena": clave,
               "rtmp": f"rtmp://127.0.0.1:{prtmp}/live", "puerto": int(pws),
               "grabaciones": f"{dire}/grabaciones", "registro_rtmp": registro}, f)
    f.write("\n")
EOF
  mv -f "$tmp" "$DIR/conexion.json"
  decir "OBS $(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["obsVersion"], "obs-websocket", d["obsWebSocketVersion"])' "$DIR/version.json") listo en ws://127.0.0.1:$pws, RTMP en 127.0.0.1:$prtmp ($((SECONDS - inicio))s)"
}

case "$ACCION" in
  iniciar) iniciar ;;
  parar) parar; decir "parado ($DIR)" ;;
esac
