#!/usr/bin/env python3
"""Finds the live processes that the harness started for one folder.

Usage: procesos.py MARK NGINX_CONF [PID]

A process is ours when its environment holds MARK ("DAVID_OBS_PRUEBA=<dir>"),
when it is an nginx master whose command line names NGINX_CONF (nginx writes
its title over its environment), or when it belongs to a session led by one of
those (nginx workers keep neither mark). Zombies do not count.

Without PID: prints our pids, one a line. With PID: exits 0 when PID is ours.
One pass over /proc: a shell loop that forks per process takes seconds.
"""

import os
import sys


def leer(pid, nombre):
    try:
        with open(f"/proc/{pid}/{nombre}", "rb") as f:
            return f.read()
    except OSError:
        return b""


def estado_y_sesion(pid):
    st = leer(pid, "stat")
    campos = st[st.rfind(b")") + 2 :].split()  # the name may hold spaces
    if len(campos) < 4:
        return b"Z", -1
    return campos[0], int(campos[3])


def main():
    marca = sys.argv[1].encode()
    conf = sys.argv[2].encode()
    yo = os.getpid()
    pids = [int(p) for p in os.listdir("/proc") if p.isdigit() and int(p) != yo]

    marcados, lideres = set(), set()
    for p in pids:
        orden = leer(p, "cmdline").replace(b"\0", b" ")
        entorno = leer(p, "environ").split(b"\0")
        if marca in entorno or (orden.startswith(b"nginx:") and conf in orden):
            marcados.add(p)
            if estado_y_sesion(p)[1] == p:
                lideres.add(p)

    nuestros = set()
    for p in pids:
        estado, sesion = estado_y_sesion(p)
        if estado != b"Z" and (p in marcados or sesion in lideres):
            nuestros.add(p)

    if len(sys.argv) > 3:
        return 0 if int(sys.argv[3]) in nuestros else 1
    for p in sorted(nuestros):
        print(p)
    return 0


if __name__ == "__main__":
    sys.exit(main())
