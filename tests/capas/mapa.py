#!/usr/bin/env python3
"""README's map from each feature to its folders, fakes, tests and benchmark
(between the "mapa" markers of its Layout) names only paths that exist.

    mapa.py <raiz>            checks <raiz>/README.md against the tree
    mapa.py <raiz> --plantar  checks that a row naming a missing path is refused
"""
import os
import re
import subprocess
import sys
import tempfile

INICIO = "<!-- mapa: start -->"
FIN = "<!-- mapa: end -->"


def rutas(texto):
    """Every path in a backtick of the map's rows, and the count of rows."""
    if INICIO not in texto or FIN not in texto:
        raise ValueError("README has no map between " + INICIO + " and " + FIN)
    tabla = texto.split(INICIO, 1)[1].split(FIN, 1)[0]
    filas = [l for l in tabla.splitlines() if l.startswith("|") and not re.match(r"^\|[-| ]+\|$", l)]
    cuerpo = filas[1:]  # the header row names no path
    return [r for fila in cuerpo for r in re.findall(r"`([^`]+)`", fila)], len(cuerpo)


def comprobar(raiz, readme):
    with open(readme, encoding="utf-8") as f:
        lista, filas = rutas(f.read())
    if filas == 0 or not lista:
        return ["the map has no rows"]
    faltan = []
    for r in lista:
        if r.startswith("/") or ".." in r.split("/"):
            faltan.append(r + " (not a path inside the tree)")
        elif not os.path.exists(os.path.join(raiz, r)):
            faltan.append(r)
        elif r.endswith("/") != os.path.isdir(os.path.join(raiz, r)):
            faltan.append(r + " (a folder ends in /, a file does not)")
    return faltan


def main():
    raiz = sys.argv[1]
    readme = os.path.join(raiz, "README.md")
    if "--plantar" in sys.argv[2:]:
        with open(readme, encoding="utf-8") as f:
            texto = f.read()
        roto = texto.replace(FIN, "| planted | `src/no_existe/` | | | | |\n" + FIN, 1)
        with tempfile.TemporaryDirectory() as tmp:
            copia = os.path.join(tmp, "README.md")
            with open(copia, "w", encoding="utf-8") as f:
                f.write(roto)
            r = subprocess.run([sys.executable, __file__, raiz, "--readme", copia], capture_output=True, text=True)
        if r.returncode == 0 or "src/no_existe/" not in r.stderr:
            print("a missing path in the map was not refused:", r.stdout, r.stderr, file=sys.stderr)
            return 1
        return 0
    if "--readme" in sys.argv[2:]:
        readme = sys.argv[sys.argv.index("--readme") + 1]
    faltan = comprobar(raiz, readme)
    for f in faltan:
        print("README map names a path that is not there: " + f, file=sys.stderr)
    return 1 if faltan else 0


if __name__ == "__main__":
    sys.exit(main())
