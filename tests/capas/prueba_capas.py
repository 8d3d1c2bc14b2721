#!/usr/bin/env python3
"""The layer check must pass on the tree and fail on each planted fault: a copy
of src/ with one include added is checked, and each must be refused by name."""
import os
import shutil
import subprocess
import sys
import tempfile

AQUI = os.path.dirname(os.path.abspath(__file__))
SRC = sys.argv[1]

PLANTADOS = [
    # (file to touch, line to add, text the refusal must hold)
    ("lib/base/resultado.hpp", '#include "obs/estado.hpp"', "a layer above its own"),
    ("lib/despacho.cpp", '#include "obs/comandos.hpp"', "a layer above its own"),
    ("json/lector.hpp", '#include "plataforma/rutas.hpp"', "use lib/base only"),
    ("obs/estado.hpp", '#include "obs/respaldo/instantanea.hpp"', "folder cycle"),
    ("obs/lectura.cpp", "#include <QWidget>", "outside a desktop shell folder"),
    ("obs/lectura.cpp", '#include "lib/comandos.hpp"', "only a folder's comandos"),
    ("obs/lectura.cpp", '#include "programa/programa.hpp"', "a layer above its own"),
    ("obs/lectura.cpp", "#include <QtConcurrent/QtConcurrentRun>", "through lib::en_pool"),
    ("obs/lectura.cpp", "static auto f = [] { return QtConcurrent::run([] {}); };", "through lib::en_pool"),
]


def correr(src):
    return subprocess.run([sys.executable, os.path.join(AQUI, "capas.py"), src], capture_output=True, text=True)


fallos = 0
r = correr(SRC)
if r.returncode != 0:
    print("the tree itself breaks the rules:\n" + r.stdout)
    fallos += 1
for archivo, linea, esperado in PLANTADOS:
    with tempfile.TemporaryDirectory() as d:
        copia = os.path.join(d, "src")
        shutil.copytree(SRC, copia)
        ruta = os.path.join(copia, archivo)
        with open(ruta, encoding="utf-8") as h:
            texto = h.read()
        with open(ruta, "w", encoding="utf-8") as h:
            h.write(linea + "\n" + texto)
        r = correr(copia)
        if r.returncode == 0 or esperado not in r.stdout:
            print(f"planted {linea} in {archivo}: expected a refusal with «{esperado}», got:\n{r.stdout}")
            fallos += 1
print(f"{len(PLANTADOS) + 1 - fallos} passed, {fallos} failed")
sys.exit(1 if fallos else 0)
