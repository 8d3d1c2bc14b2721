#!/usr/bin/env bash
# The real peers of the tests labelled `obs`: OBS Studio headless under Xvfb,
# with its WebSocket server on and a password, and an RTMP ingest (nginx) on
# loopback that OBS can stream to.
#
#   obs.sh iniciar DIR   stop leftovers of an earlier run for DIR, start both,
#                        wait until OBS answers a request over the WebSocket,
#                        then write DIR/conexion.json
#   obs.sh parar DIR     stop both (SIGTERM, then SIGKILL after a grace time)
#   obs.sh cerrar-obs DIR  kill OBS alone, as a crash would (SIGKILL); the
#                        ingest and conexion.json stay
#   obs.sh cerrar-obs-bien DIR  close OBS alone as its own exit does (SIGINT,
#                        which OBS 29 answers by shutting down cleanly: its
#                        WebSocket server closes every session with 1001;
#                        SIGTERM would end it like a crash)
#   obs.sh abrir-obs DIR   start that OBS again (same home, port and password)
#                        and wait until it answers a request
#
# DIR/conexion.json: {"url": "ws://127.0.0.1:<p>", "contrasena": "<generated>",
#   "rtmp": "rtmp://127.0.0.1:<q>/live", "puerto": <p>, "grabaciones": "<dir>",
#   "registro_rtmp": "<nginx error log, publish lines included>"}
#
# OBS starts from a fresh HOME under DIR each time: profile "Prueba" (a
# 320x180 canvas at 10 fps, simple output mode, x264 ultrafast at 300 kbps,
# recordings and a 10 s replay buffer in DIR/grabaciones), scene collection
# "Prueba" with the scene "Escena" holding one colour source "Fondo", and the
# stream set to the ingest (rtmp_custom, key "david-prueba"). A second
# collection, "Quinta", waits beside it for the tests that need what only a
# collection file makes (obs-websocket cannot create a group): «Directo
# Principal» on air holding «Cámara Facecam», «Micro Rode», «Música Lofi»,
# «Audio del escritorio», the group «Redes» (with «Texto Redes» inside) and
# the scene «Capa Alertas» (with «Alerta Sub»); «Entrevista» and «Pantalla
# Compartida» beside it. A third, "Grupos", holds «Dentro G» (a colour
# source) and «Otra G» (a text, whose size only OBS tells) only inside the
# group «Caja G», in the scene «Fuera G» off the air («Aire G»
# on air). A test switches to one (SetCurrentSceneCollection)
# and back to "Prueba" when it is done. The harness keeps
# OBS's log (DIR/home/.config/obs-studio/logs) after stopping it, and `iniciar`
# moves the logs and crash reports of the OBS before into DIR/anteriores (the
# newest 20), so a test that starts OBS again after it fell over leaves the log
# of the fall behind. `parar` fails
# when OBS fell over during the tests or was left with a dialog open.
#
# Environment (all optional):
#   OBS_PRUEBA_ESPERA   seconds to wait for OBS to serve requests (default 150)
#   OBS_PRUEBA_HILOS_GL llvmpipe render threads (default 2)
#   OBS_PRUEBA_TRANSICIONES  transition kinds (ids, space-separated) that the
#                       scene collection holds besides Cut and Fade, each named
#                       by its id: obs-websocket 5.1 cannot create one, so a
#                       test that writes their settings asks for them here
#
# Everything started here runs in its own session (setsid) and carries the
# variable DAVID_OBS_PRUEBA=<DIR> (nginx overwrites its environment, so it is
# recognised by its command line instead); `parar` finds processes only by
# those marks, never by name, so harnesses of other build folders and a
# developer's own OBS are left alone.
#
# A folder belongs to the test run (the ctest) that started its OBS until that
# run stops it: DIR/tanda names the run. A second run in the same build folder
# would otherwise stop the first run's OBS in the middle of its tests (every
# action starts by stopping what runs for DIR, or stops it outright); it is
# refused instead, and the first run goes on. A run that has ended owns
# nothing, and outside ctest (a developer's own call) a folder is nobody's.
# One action at a time runs on a folder (DIR.cerrojo).
set -euo pipefail

AQUI=$(cd "$(dirname "$0")" && pwd)
ACCION=${1:-}
case "$ACCION" in iniciar|parar|cerrar-obs|cerrar-obs-bien|abrir-obs) ;; *) ACCION= ;; esac
if [ $# -ne 2 ] || [ -z "$ACCION" ]; then
  echo "uso: $0 iniciar|parar|cerrar-obs|cerrar-obs-bien|abrir-obs DIR" >&2
  exit 2
fi
DIR=$(realpath -m "$2")
case "$DIR" in /|"") echo "obs.sh: DIR no válido: $2" >&2; exit 2 ;; esac
MARCA="DAVID_OBS_PRUEBA=$DIR"
ESPERA=${OBS_PRUEBA_ESPERA:-150}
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

# Sends SIGTERM to the given pids and waits up to $1 tenths of a second for
# them to end; prints those that did not.
terminar_procesos() {
  local decimas=$1 restantes
  shift
  [ $# -gt 0 ] || return 0
  kill -TERM "$@" 2>/dev/null || true
  for _ in $(seq 1 "$decimas"); do
    mapfile -t restantes < <(vivos "$@")
    [ ${#restantes[@]} -eq 0 ] && return 0
    sleep 0.1
  done
  vivos "$@"
}

parar() {
  local pids obs=() restantes pantallas=() p n
  mapfile -t pids < <(nuestros)
  if [ ${#pids[@]} -gt 0 ]; then
    for p in "${pids[@]}"; do
      case "$(ps -o comm= -p "$p" 2>/dev/null)" in
        obs) obs+=("$p") ;;
        Xvfb)  # its display, so a killed Xvfb leaves no stale lock behind
          n=$(tr '\0' '\n' 2>/dev/null <"/proc/$p/cmdline" | grep -m1 -E '^:[0-9]+$' || true)
          [ -n "$n" ] && pantallas+=("${n#:}") ;;
      esac
    done
    # OBS first: then xvfb-run and dbus-run-session end as they should and
    # clean up after themselves (Xvfb, its lock, the bus, temporary files).
    terminar_procesos 50 "${obs[@]}" >/dev/null
    mapfile -t restantes < <(terminar_procesos 50 "${pids[@]}")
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
  rm -f "$DIR/conexion.json" "$DIR/tanda"
}

# --- Whose folder -------------------------------------------------------------

# Fields 3 onwards of /proc/PID/stat (state, ppid, …; starttime is the 20th of
# them), after the name, which may hold spaces and parentheses.
campos_stat() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  echo "${stat##*) }"
}

# "pid:start time" of the ctest this script runs under; empty outside ctest.
tanda() {
  local p=$$ c
  while [ "$p" -gt 1 ]; do
    read -r -a c < <(campos_stat "$p") || return 0
    [ ${#c[@]} -ge 20 ] || return 0
    if [ "$(cat "/proc/$p/comm" 2>/dev/null)" = ctest ]; then
      echo "$p:${c[19]}"
      return 0
    fi
    p=${c[1]}
  done
}

tanda_sigue() {  # "pid:start time" → whether that ctest still runs
  local c
  read -r -a c < <(campos_stat "${1%%:*}") || return 1
  [ "${c[19]:-}" = "${1#*:}" ] && [ "$(cat "/proc/${1%%:*}/comm" 2>/dev/null)" = ctest ]
}

# Refuses (exit 1, touching nothing) when another run that still runs owns DIR.
comprobar_dueno() {
  local duena
  duena=$(cat "$DIR/tanda" 2>/dev/null || true)
  [ -n "$duena" ] && [ "$duena" != "$(tanda)" ] && tanda_sigue "$duena" || return 0
  decir "el OBS de $DIR es de otra tanda de pruebas que sigue en marcha (ctest ${duena%%:*}): no se toca;" \
    "dos tandas a la vez necesitan carpetas de compilación distintas"
  exit 1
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
            try:
                s = socket.socket(fam, socket.SOCK_STREAM)
            except OSError:  # no IPv6 on this machine
                continue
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
  # What did not go to the log: Xvfb, D-Bus, Qt and the dynamic loader.
  if [ -s "$DIR/obs.salida" ]; then
    decir "salida de OBS fuera de su registro:"
    grep -v -E '^(debug|info|warning|error): |^'$'\t' "$DIR/obs.salida" | tail -n 40 >&2 || true
  fi
  local ventanas
  ventanas=$(ventanas_visibles)
  if [ -n "$ventanas" ]; then
    decir "ventanas visibles de OBS:"
    echo "$ventanas" | sed 's/^/  /' >&2
  fi
}

# Titles of OBS's windows on the virtual screen, one a line: the main window
# and any dialog waiting for a click that will never come.
ventanas_visibles() {
  local p entorno
  command -v xwininfo >/dev/null || return 0
  for p in $(nuestros); do
    [ "$(ps -o comm= -p "$p" 2>/dev/null)" = obs ] || continue
    entorno=$(tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -E '^(DISPLAY|XAUTHORITY)=') || continue
    (
      export $entorno
      xwininfo -root -children 2>/dev/null | grep -oE '^\s+0x[0-9a-f]+ "[^"]*"' |
        while read -r id nombre; do
          if xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
            nombre=${nombre#\"}
            echo "${nombre%\"}"
          fi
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
RecRB=true
RecRBTime=10
RecRBSize=64
RecRBPrefix=Repeticion

[AdvOut]
RecFilePath=$DIR/grabaciones
FFFilePath=$DIR/grabaciones
EOF

  # Stream to our own ingest unless a test says otherwise, never to a service.
  cat >"$CONFIG/basic/profiles/Prueba/service.json" <<EOF
{"type":"rtmp_custom","settings":{"server":"rtmp://127.0.0.1:$prtmp/live","key":"david-prueba","use_auth":false,"bwtest":false}}
EOF

  # One scene with one colour source and no audio devices: tests create what
  # they need. The source is there because OBS asks "No Sources" in a modal
  # dialog, which nobody can answer here, when the replay buffer starts (or
  # the stream from its own button) while no video source exists at all.
  local transiciones="" t
  for t in ${OBS_PRUEBA_TRANSICIONES:-}; do
    case "$t" in *[!a-z0-9_]*) fallar "tipo de transición no válido: $t" ;; esac
    transiciones+="${transiciones:+,}{\"name\":\"$t\",\"id\":\"$t\",\"settings\":{}}"
  done
  cat >"$CONFIG/basic/scenes/Prueba.json" <<EOF
{"name":"Prueba","current_scene":"Escena","current_program_scene":"Escena","scene_order":[{"name":"Escena"}],"sources":[{"id":"scene","versioned_id":"scene","name":"Escena","settings":{"id_counter":1,"custom_size":false,"items":[{"name":"Fondo","id":1,"visible":true,"locked":false,"pos":{"x":0.0,"y":0.0},"scale":{"x":1.0,"y":1.0},"rot":0.0,"align":5,"bounds_type":0,"bounds_align":0,"bounds":{"x":0.0,"y":0.0},"crop_left":0,"crop_top":0,"crop_right":0,"crop_bottom":0}]}},{"id":"color_source_v3","versioned_id":"color_source_v3","name":"Fondo","settings":{"color":4282400832,"width":320,"height":180}}],"groups":[],"transitions":[$transiciones],"current_transition":"Fade","transition_duration":300,"quick_transitions":[],"modules":{}}
EOF
}

# The collection "Quinta" (see the top): colour sources for everything seen,
# so llvmpipe has little to draw; the audio inputs capture nothing here.
escribir_quinta() {
  python3 - "$CONFIG/basic/scenes/Quinta.json" <<'EOF'
import json, sys
def item(nombre, i, x=0.0, y=0.0):
    return {"name": nombre, "id": i, "visible": True, "locked": False, "rot": 0.0,
            "pos": {"x": x, "y": y}, "scale": {"x": 1.0, "y": 1.0}, "align": 5, "bounds_type": 0,
            "bounds_align": 0, "bounds": {"x": 0.0, "y": 0.0}, "crop_left": 0, "crop_top": 0,
            "crop_right": 0, "crop_bottom": 0, "group_item_backup": False, "private_settings": {}}
def escena(nombre, items, tipo="scene", **mas):
    ajustes = {"id_counter": len(items), "custom_size": False,
               "items": [item(n, i + 1, *p) for i, (n, *p) in enumerate(items)]}
    ajustes.update(mas)
    return {"id": tipo, "versioned_id": tipo, "name": nombre, "settings": ajustes}
def color(nombre, color, ancho=64, alto=36):
    return {"id": "color_source_v3", "versioned_id": "color_source_v3", "name": nombre,
            "settings": {"color": color, "width": ancho, "height": alto}}
def sonido(nombre, tipo):
    return {"id": tipo, "versioned_id": tipo, "name": nombre, "settings": {"device_id": "default"},
            "volume": 1.0, "muted": False}
coleccion = {
    "name": "Quinta", "current_scene": "Directo Principal", "current_program_scene": "Directo Principal",
    "scene_order": [{"name": n} for n in ("Directo Principal", "Entrevista", "Pantalla Compartida", "Capa Alertas")],
    "sources": [
        escena("Directo Principal", [("Fondo Quinta",), ("Cámara Facecam", 20.0, 100.0), ("Micro Rode",),
                                     ("Música Lofi",), ("Audio del escritorio",), ("Redes", 10.0, 10.0),
                                     ("Capa Alertas",)]),
        escena("Entrevista", [("Cámara Facecam",)]),
        escena("Pantalla Compartida", [("Captura Compartida",)]),
        escena("Capa Alertas", [("Alerta Sub", 200.0, 20.0)]),
        color("Fondo Quinta", 4282400832, 320, 180), color("Cámara Facecam", 4278223103),
        color("Captura Compartida", 4286611584, 320, 180), color("Texto Redes", 4294967295, 48, 12),
        color("Alerta Sub", 4278255360, 40, 20),
        sonido("Micro Rode", "pulse_input_capture"), sonido("Música Lofi", "pulse_output_capture"),
        sonido("Audio del escritorio", "pulse_output_capture"),
    ],
    "groups": [escena("Redes", [("Texto Redes",)], tipo="group", custom_size=True, cx=48, cy=12)],
    "transitions": [], "current_transition": "Fade", "transition_duration": 300, "quick_transitions": [],
    "modules": {},
}
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(coleccion, f, ensure_ascii=False)
# "Grupos": sources that stand only inside a group, in a scene off the air,
# for the tests that remove one (nothing can put it back in its group).
grupos = {
    "name": "Grupos", "current_scene": "Aire G", "current_program_scene": "Aire G",
    "scene_order": [{"name": "Aire G"}, {"name": "Fuera G"}],
    "sources": [
        escena("Aire G", [("Fondo G",)]),
        escena("Fuera G", [("Fondo G",), ("Caja G", 30.0, 40.0)]),
        color("Fondo G", 4282400832, 320, 180), color("Dentro G", 4294967295, 48, 12),
        {"id": "text_ft2_source", "versioned_id": "text_ft2_source_v2", "name": "Otra G",
         "settings": {"text": "Otra G", "font": {"face": "DejaVu Sans", "style": "Book", "size": 24, "flags": 0}}},
    ],
    "groups": [escena("Caja G", [("Otra G", 0.0, 20.0), ("Dentro G", 8.0, 0.0)], tipo="group", custom_size=True,
                      cx=56, cy=40)],
    "transitions": [], "current_transition": "Cut", "transition_duration": 300, "quick_transitions": [],
    "modules": {},
}
with open(sys.argv[1].replace("Quinta.json", "Grupos.json"), "w", encoding="utf-8") as f:
    json.dump(grupos, f, ensure_ascii=False)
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
load_module "$modulo";
daemon off;
master_process on;
worker_processes 1;
pid "$NGINX/nginx.pid";
error_log "$NGINX/error.log" info;
events { worker_connections 64; }
rtmp {
    server {
        listen 127.0.0.1:$prtmp;
        application live { live on; record off; }
    }
}
EOF
  setsid env "$MARCA" nginx -p "$NGINX/" -c "$NGINX/nginx.conf" -e "$NGINX/error.log" \
    </dev/null >>"$NGINX/salida" 2>&1 8>&- &
  local pid=$!
  for _ in $(seq 1 300); do
    if escuchando "$prtmp" | grep -qx "$pid"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$NGINX/salida" >&2 || true
  fallar "nginx no escucha en 127.0.0.1:$prtmp"
}

# Starts OBS on the prepared home and waits until it serves requests on its
# port with its password (port, password).
lanzar_obs() {
  local pws=$1 clave=$2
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
      XDG_RUNTIME_DIR="$DIR/run" TMPDIR="$DIR/run" LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS="$HILOS_GL" \
      QT_QPA_PLATFORM=xcb \
    xvfb-run -n "$pantalla" -s "-screen 0 1920x1080x24" dbus-run-session -- \
      obs --multi --minimize-to-tray --disable-shutdown-check --disable-updater \
          --disable-missing-files-check \
    </dev/null >"$DIR/obs.salida" 2>&1 8>&- &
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
}

# The logs and crash reports of the OBS that ran here before, into
# DIR/anteriores (their names carry their times); the newest 20 are kept.
guardar_registros() {
  local f
  mkdir -p "$DIR/anteriores"
  for f in "$CONFIG"/logs/*.txt "$CONFIG"/crashes/*; do
    [ -f "$f" ] && mv -f "$f" "$DIR/anteriores/"
  done
  ls -t "$DIR/anteriores" | tail -n +21 | while read -r f; do rm -f "$DIR/anteriores/$f"; done
}

iniciar() {
  parar
  for programa in obs xvfb-run Xvfb dbus-run-session python3 ss; do
    command -v "$programa" >/dev/null || fallar "falta $programa: bash scripts/dependencias.sh lo instala"
  done
  umask 077
  mkdir -p "$DIR"
  chmod 700 "$DIR"
  tanda >"$DIR/tanda"
  guardar_registros
  rm -rf "$CASA" "$DIR/run" "$NGINX" "$DIR/grabaciones" "$DIR/obs.salida" "$DIR/conexion.json.tmp"

  local pws prtmp clave inicio=$SECONDS
  pws=$(puerto_libre)
  prtmp=$(puerto_libre)
  while [ "$prtmp" = "$pws" ]; do prtmp=$(puerto_libre); done
  # obs-websocket 5.1 listens on every address, not only loopback: the
  # password is what keeps others out, so it is long and fresh every run.
  clave=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')

  escribir_config "$pws" "$clave" "$prtmp"
  escribir_quinta
  iniciar_nginx "$prtmp"

  lanzar_obs "$pws" "$clave"

  local tmp="$DIR/conexion.json.tmp"
  OBS_PRUEBA_CLAVE="$clave" python3 - "$tmp" "$pws" "$prtmp" "$DIR" "$NGINX/error.log" <<'EOF'
import json, os, sys
tmp, pws, prtmp, dire, registro = sys.argv[1:]
clave = os.environ["OBS_PRUEBA_CLAVE"]
with open(tmp, "w") as f:
    json.dump({"url": f"ws://127.0.0.1:{pws}", "contrasena": clave,
               "rtmp": f"rtmp://127.0.0.1:{prtmp}/live", "puerto": int(pws),
               "grabaciones": f"{dire}/grabaciones", "registro_rtmp": registro}, f)
    f.write("\n")
EOF
  mv -f "$tmp" "$DIR/conexion.json"
  decir "OBS $(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["obsVersion"], "obs-websocket", d["obsWebSocketVersion"])' "$DIR/version.json") listo en ws://127.0.0.1:$pws, RTMP en 127.0.0.1:$prtmp ($((SECONDS - inicio))s)"
}

# After the tests: an OBS that is gone by now fell over during them, which a
# request of ours may have caused; that fails the run even when every test
# passed, and its log shows why.
terminar() {
  local seguia=si p
  if [ -f "$DIR/conexion.json" ]; then
    seguia=no
    for p in $(nuestros); do
      [ "$(ps -o comm= -p "$p" 2>/dev/null)" = obs ] && seguia=si
    done
  fi
  # A dialog left open (OBS asks some things in modal dialogs even when the
  # request came over the WebSocket, and answers the request as done) waits
  # for a click nobody gives, and what was asked for never happened: the test
  # that caused it must arrange its fixture so OBS has nothing to ask.
  local dialogos
  dialogos=$(ventanas_visibles | grep -v '^OBS ' || true)
  if [ -n "$dialogos" ]; then
    decir "OBS quedó con diálogos abiertos: $(echo "$dialogos" | sort -u | tr '\n' ';')"
    parar
    exit 1
  fi
  if [ "$seguia" = no ]; then
    decir "OBS ya no estaba en marcha: se cayó durante las pruebas"
    mostrar_registro_obs
    ls "$CONFIG"/crashes/* >/dev/null 2>&1 && tail -n 60 "$(ls -t "$CONFIG"/crashes/* | head -n1)" >&2
    parar
    exit 1
  fi
  parar
  decir "parado ($DIR)"
}

# OBS alone, as if it crashed (SIGKILL), or closed by its own exit
# (`cerrar_obs INT`, up to 30 s to shut down): its wrappers (xvfb-run, the
# bus) end with it.
cerrar_obs() {
  local senal=${1:-KILL} p obs=() restantes
  [ -f "$DIR/conexion.json" ] || { decir "no hay un OBS de pruebas en $DIR"; exit 1; }
  for p in $(nuestros); do
    [ "$(ps -o comm= -p "$p" 2>/dev/null)" = obs ] && obs+=("$p")
  done
  [ ${#obs[@]} -gt 0 ] || { decir "OBS no estaba en marcha"; exit 1; }
  kill "-$senal" "${obs[@]}"
  for _ in $(seq 1 300); do
    mapfile -t restantes < <(vivos "${obs[@]}")
    [ ${#restantes[@]} -eq 0 ] && break
    sleep 0.1
  done
  [ ${#restantes[@]} -eq 0 ] || { decir "OBS no se cerró con SIG$senal"; exit 1; }
  # Its port is free again: nothing answers there until abrir-obs.
  for _ in $(seq 1 300); do
    [ -z "$(escuchando "$(puerto_de_conexion)")" ] && { decir "OBS cerrado"; return 0; }
    sleep 0.1
  done
  decir "el puerto de OBS sigue ocupado"
  exit 1
}

puerto_de_conexion() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["puerto"])' "$DIR/conexion.json"; }

abrir_obs() {
  local pws clave p inicio=$SECONDS
  [ -f "$DIR/conexion.json" ] || { decir "no hay un OBS de pruebas en $DIR"; exit 1; }
  for p in $(nuestros); do
    if [ "$(ps -o comm= -p "$p" 2>/dev/null)" = obs ]; then decir "OBS ya está en marcha"; exit 1; fi
  done
  pws=$(puerto_de_conexion)
  clave=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["contrasena"])' "$DIR/conexion.json")
  umask 077
  lanzar_obs "$pws" "$clave"
  decir "OBS abierto otra vez en ws://127.0.0.1:$pws ($((SECONDS - inicio))s)"
}

# The lock is held until this script ends; what it starts (OBS and nginx,
# which outlive it) does not inherit it.
[ "$ACCION" = iniciar ] && mkdir -p "$(dirname "$DIR")"
if [ -d "$(dirname "$DIR")" ]; then
  exec 8>>"$DIR.cerrojo"
  flock -w 600 8 || { decir "otra acción sobre $DIR no terminó en 600 s"; exit 1; }
fi
comprobar_dueno

case "$ACCION" in
  iniciar) iniciar ;;
  parar) terminar ;;
  cerrar-obs) cerrar_obs KILL ;;
  cerrar-obs-bien) cerrar_obs INT ;;
  abrir-obs) abrir_obs ;;
esac
