#!/usr/bin/env python3
"""The layer check: maps every #include under src/ to its folder and layer and
fails on an include that goes against the rules below.

Layers, lowest first; a file may include its own folder, and the layers below
its own, never one above:

  base        lib/base/                   std, nlohmann and Qt Core only (QCoro's
                                          core headers too: the async lock needs them)
  cimientos   json/ plataforma/ contexto/ base only; plataforma may also use json
  lib         lib/ (not lib/base/, not lib/escritorio/)
                                          the shell's rules and the command
                                          machinery; never a subsystem
  subsistema  every other folder          each other, without folder cycles
                                          (checked at subfolder depth)
  programa    programa/                   knows every subsystem's comandos.hpp
  escritorio  */escritorio/, main.cpp     the desktop shell: the only files that
                                          use Qt Gui, Widgets, WebEngine or WebChannel,
                                          and only files directly in such a folder

One rule of threads: only lib/pool.hpp and lib/base/plazo.hpp include
QtConcurrent or QThreadPool, so that all pool work starts through them,
which ready each worker thread for a fatal signal first.

And two rules of the command table:
  - only comandos.cpp/comandos.hpp (and lib, programa, escritorio) include
    lib/comandos.hpp: the chat, the agent and the remotes call domain code;
  - only escritorio includes programa/.

Usage: capas.py SRC   (exit 0: every rule holds; exit 1: the broken ones listed)
"""
import os
import re
import sys

CIMIENTOS = {"json", "plataforma", "contexto"}
ORDEN = ["base", "cimientos", "lib", "subsistema", "programa", "escritorio"]
GUI = ("QtGui", "QtWidgets", "QtWebEngineCore", "QtWebEngineWidgets", "QtWebChannel")
QT = "/usr/include/x86_64-linux-gnu/qt6"
POOL = ("lib/pool.hpp", "lib/base/plazo.hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def carpeta(ruta):
    d = os.path.dirname(ruta)
    return d if d else "."


def capa(ruta):
    c = carpeta(ruta)
    partes = c.split("/")
    if ruta == "main.cpp" or "escritorio" in partes:
        return "escritorio"
    if c == "lib/base" or c.startswith("lib/base/"):
        return "base"
    if partes[0] in CIMIENTOS:
        return "cimientos"
    if c == "lib":
        return "lib"
    if partes[0] == "programa":
        return "programa"
    return "subsistema"


def modulo_qt(cabecera):
    """The Qt module that ships an angle include such as <QWidget>, or None."""
    if "/" in cabecera:
        primero = cabecera.split("/")[0]
        return primero if primero.startswith("Qt") else None
    if not cabecera.startswith("Q"):
        return None
    for m in ("QtCore",) + GUI + ("QtNetwork", "QtWebSockets", "QtConcurrent", "QtDBus"):
        if os.path.exists(os.path.join(QT, m, cabecera)):
            return m
    return None


def revisar(src):
    fallos = []
    archivos = []
    for raiz, _, nombres in os.walk(src):
        for n in nombres:
            if n.endswith((".cpp", ".hpp", ".h")):
                archivos.append(os.path.relpath(os.path.join(raiz, n), src))
    archivos.sort()
    aristas = {}
    for f in archivos:
        with open(os.path.join(src, f), encoding="utf-8") as h:
            texto = h.read()
        mia = capa(f)
        if f not in POOL and ("QtConcurrent::" in texto or "QThreadPool::" in texto):
            fallos.append(f"{f}: QtConcurrent or QThreadPool used directly: pool work starts through lib::en_pool (lib/pool.hpp)")
        for tipo, inc in INCLUDE.findall(texto):
            if tipo == "<":
                m = modulo_qt(inc)
                if m in GUI and not (mia == "escritorio" and os.path.basename(carpeta(f)) in ("escritorio", ".")):
                    fallos.append(f"{f}: <{inc}> ({m}) outside a desktop shell folder")
                if mia == "base" and m is not None and m != "QtCore":
                    fallos.append(f"{f}: <{inc}> ({m}): lib/base uses Qt Core only")
                if mia == "base" and inc.startswith("QCoro") and inc not in ("QCoroTask", "QCoroTimer", "QCoroFuture", "QCoroSignal"):
                    fallos.append(f"{f}: <{inc}>: lib/base uses QCoro's core only")
                if (inc.startswith("QtConcurrent") or inc == "QThreadPool") and f not in POOL:
                    fallos.append(f"{f}: <{inc}>: pool work starts through lib::en_pool (lib/pool.hpp)")
                continue
            if not os.path.exists(os.path.join(src, inc)):
                continue  # generated files and the like
            suya = capa(inc)
            if ORDEN.index(suya) > ORDEN.index(mia):
                fallos.append(f"{f} ({mia}) includes {inc} ({suya}): a layer above its own")
            elif mia == "cimientos" and suya == "cimientos" and carpeta(f).split("/")[0] != inc.split("/")[0]:
                if not (f.startswith("plataforma/") and inc.startswith("json/")):
                    fallos.append(f"{f} includes {inc}: json, plataforma and contexto use lib/base only (plataforma may use json)")
            if inc == "lib/comandos.hpp" and mia == "subsistema" and os.path.basename(f) not in ("comandos.cpp", "comandos.hpp"):
                fallos.append(f"{f} includes lib/comandos.hpp: only a folder's comandos.cpp/.hpp does")
            if suya == "programa" and mia not in ("escritorio", "programa"):
                fallos.append(f"{f} includes {inc}: only the desktop shell includes programa/")
            a, b = carpeta(f), carpeta(inc)
            if a != b:
                aristas.setdefault(a, set()).add(b)
    fallos += ciclos(aristas)
    return fallos


def ciclos(aristas):
    """Folder cycles (strongly connected groups of two or more folders)."""
    indice, bajo, pila, en_pila, grupos = {}, {}, [], set(), []
    contador = [0]

    def visitar(v):
        indice[v] = bajo[v] = contador[0]
        contador[0] += 1
        pila.append(v)
        en_pila.add(v)
        for w in sorted(aristas.get(v, ())):
            if w not in indice:
                visitar(w)
                bajo[v] = min(bajo[v], bajo[w])
            elif w in en_pila:
                bajo[v] = min(bajo[v], indice[w])
        if bajo[v] == indice[v]:
            grupo = []
            while True:
                w = pila.pop()
                en_pila.discard(w)
                grupo.append(w)
                if w == v:
                    break
            if len(grupo) > 1:
                grupos.append(sorted(grupo))

    for v in sorted(aristas):
        if v not in indice:
            visitar(v)
    return ["folder cycle: " + " ↔ ".join(g) for g in grupos]


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: capas.py SRC")
    fallos = revisar(sys.argv[1])
    for f in fallos:
        print(f)
    sys.exit(1 if fallos else 0)
