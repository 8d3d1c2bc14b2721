#!/usr/bin/env python3
"""Asks the test OBS whether its WebSocket server really serves requests.

Usage: sonda.py PORT  (the password comes in the environment, OBS_PRUEBA_CLAVE,
so it never shows in a process list).

Opens a WebSocket on 127.0.0.1:PORT, runs the obs-websocket 5 handshake with
authentication and asks GetVersion. Prints the version answer as JSON and
exits 0 when OBS answered it; otherwise prints why on stderr and exits:
  1  nothing listens, or the connection broke before the handshake finished
  2  OBS refused the identification (wrong password)
  3  OBS answered something unexpected, or refused GetVersion (e.g. not ready)
Only the standard library: the harness must work before anything is built.
"""

import base64
import hashlib
import json
import os
import socket
import struct
import sys

LIMITE = 3.0  # seconds per network step


class Cerrada(Exception):
    def __init__(self, codigo, motivo):
        super().__init__(f"cerrada con código {codigo}: {motivo}")
        self.codigo = codigo


def recibir_exacto(s, n):
    datos = b""
    while len(datos) < n:
        trozo = s.recv(n - len(datos))
        if not trozo:
            raise ConnectionError("el otro lado cerró el socket")
        datos += trozo
    return datos


def abrir(puerto):
    s = socket.create_connection(("127.0.0.1", puerto), timeout=LIMITE)
    s.settimeout(LIMITE)
    clave = base64.b64encode(os.urandom(16)).decode()
    peticion = (
        "GET / HTTP/1.1\r\n"
        f"Host: 127.0.0.1:{puerto}\r\n"
        "Upgrade: websocket\r\n"
        "Connection: Upgrade\r\n"
        f"Sec-WebSocket-Key: {clave}\r\n"
        "Sec-WebSocket-Version: 13\r\n\r\n"
    )
    s.sendall(peticion.encode())
    cabecera = b""
    while b"\r\n\r\n" not in cabecera:
        cabecera += recibir_exacto(s, 1)
        if len(cabecera) > 16384:
            raise ConnectionError("cabecera HTTP demasiado larga")
    linea = cabecera.split(b"\r\n", 1)[0].decode(errors="replace")
    if " 101 " not in linea + " ":
        raise ConnectionError(f"el servidor no aceptó el WebSocket: {linea}")
    esperada = base64.b64encode(
        hashlib.sha1((clave + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest()
    ).decode()
    if esperada.encode() not in cabecera:
        raise ConnectionError("Sec-WebSocket-Accept no coincide")
    return s


def enviar(s, valor):
    carga = json.dumps(valor, separators=(",", ":")).encode()
    mascara = os.urandom(4)
    n = len(carga)
    if n < 126:
        cabecera = struct.pack("!BB", 0x81, 0x80 | n)
    elif n < 65536:
        cabecera = struct.pack("!BBH", 0x81, 0x80 | 126, n)
    else:
        cabecera = struct.pack("!BBQ", 0x81, 0x80 | 127, n)
    enmascarada = bytes(b ^ mascara[i % 4] for i, b in enumerate(carga))
    s.sendall(cabecera + mascara + enmascarada)


def recibir(s):
    """Next text message as JSON; skips pings, pongs and binary frames."""
    while True:
        b0, b1 = recibir_exacto(s, 2)
        op = b0 & 0x0F
        n = b1 & 0x7F
        if n == 126:
            n = struct.unpack("!H", recibir_exacto(s, 2))[0]
        elif n == 127:
            n = struct.unpack("!Q", recibir_exacto(s, 8))[0]
        if n > 16 * 1024 * 1024:
            raise ConnectionError("marco demasiado grande")
        carga = recibir_exacto(s, n)
        if op == 0x8:
            codigo = struct.unpack("!H", carga[:2])[0] if len(carga) >= 2 else 0
            raise Cerrada(codigo, carga[2:].decode(errors="replace"))
        if op == 0x1:
            return json.loads(carga)


def autenticacion(clave, sal, reto):
    secreto = base64.b64encode(hashlib.sha256((clave + sal).encode()).digest()).decode()
    return base64.b64encode(hashlib.sha256((secreto + reto).encode()).digest()).decode()


def main():
    puerto = int(sys.argv[1])
    clave = os.environ.get("OBS_PRUEBA_CLAVE", "")
    try:
        s = abrir(puerto)
    except (OSError, ConnectionError) as e:
        print(f"sonda: sin WebSocket en {puerto}: {e}", file=sys.stderr)
        return 1
    try:
        hola = recibir(s)
        if hola.get("op") != 0:
            print(f"sonda: el primer mensaje no fue un Hello: {hola}", file=sys.stderr)
            return 3
        d = {"rpcVersion": 1, "eventSubscriptions": 0}
        auth = hola.get("d", {}).get("authentication")
        if auth:
            d["authentication"] = autenticacion(clave, auth["salt"], auth["challenge"])
        enviar(s, {"op": 1, "d": d})
        try:
            identificado = recibir(s)
        except Cerrada as e:
            print(f"sonda: OBS rechazó la identificación ({e})", file=sys.stderr)
            return 2
        if identificado.get("op") != 2:
            print(f"sonda: se esperaba Identified: {identificado}", file=sys.stderr)
            return 3
        enviar(s, {"op": 6, "d": {"requestType": "GetVersion", "requestId": "sonda"}})
        while True:
            m = recibir(s)
            if m.get("op") == 7 and m["d"].get("requestId") == "sonda":
                break
        estado = m["d"].get("requestStatus", {})
        if not estado.get("result"):
            print(f"sonda: GetVersion rechazada: {estado}", file=sys.stderr)
            return 3
        print(json.dumps(m["d"].get("responseData", {})))
        return 0
    except Cerrada as e:
        print(f"sonda: OBS cerró la conexión ({e})", file=sys.stderr)
        return 1
    except (OSError, ConnectionError, ValueError, KeyError, TypeError, AttributeError) as e:
        print(f"sonda: {type(e).__name__}: {e}", file=sys.stderr)
        return 1
    finally:
        s.close()


if __name__ == "__main__":
    sys.exit(main())
