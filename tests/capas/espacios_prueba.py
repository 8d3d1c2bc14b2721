#!/usr/bin/env python3
"""Each test file of the batched test programs keeps its names in a namespace
of its own, named after its path (tests/unidad/obs/lectura_test.cpp →
`unidad_obs_lectura_test`). The test programs are compiled in batches of
several files each (cmake/lotes.cmake), and two files' helpers of the same
name would otherwise meet in one batch.

  espacios_prueba.py TESTS_DIR            checks every file (exit 1 on a miss)
  espacios_prueba.py TESTS_DIR --aplicar  wraps the files that lack it
"""
import pathlib
import re
import sys

# The folders whose files are batched; a file with its own main() is not.
CARPETAS = ("unidad", "obs_real")
APERTURA = "namespace {} {{"
CIERRE = "}}  // namespace {}"


def nombre_de(tests: pathlib.Path, archivo: pathlib.Path) -> str:
    rel = archivo.relative_to(tests).with_suffix("")
    return re.sub(r"[^A-Za-z0-9]", "_", rel.as_posix())


def archivos(tests: pathlib.Path):
    for carpeta in CARPETAS:
        for archivo in sorted((tests / carpeta).rglob("*.cpp")):
            texto = archivo.read_text(encoding="utf-8")
            if re.search(r"^\s*int\s+main\s*\(", texto, re.M):
                continue
            yield archivo, texto


def punto_de_apertura(lineas):
    """Index of the first line of code outside any #if block (or of the
    #if block holding it), past the includes and comments at the top."""
    profundidad = 0
    inicio_bloque = None
    en_comentario = False
    for i, linea in enumerate(lineas):
        s = linea.strip()
        if en_comentario:
            if "*/" in s:
                en_comentario = False
            continue
        if not s or s.startswith("//"):
            continue
        if s.startswith("/*"):
            en_comentario = "*/" not in s
            continue
        if s.startswith("#"):
            directiva = s[1:].strip()
            if re.match(r"if(n?def)?\b", directiva):
                if profundidad == 0:
                    inicio_bloque = i
                profundidad += 1
            elif directiva.startswith("endif"):
                profundidad -= 1
            continue
        return inicio_bloque if profundidad > 0 else i
    return None


def envolver(texto: str, nombre: str):
    lineas = texto.split("\n")
    final_vacio = lineas and lineas[-1] == ""
    if final_vacio:
        lineas = lineas[:-1]
    i = punto_de_apertura(lineas)
    if i is None:
        return None, "no tiene código"
    tardios = [l for l in lineas[i:] if re.match(r"\s*#\s*include\b", l)]
    if tardios:
        return None, "incluye cabeceras después de su código: " + tardios[0].strip()
    nuevas = lineas[:i] + [APERTURA.format(nombre), ""] + lineas[i:] + ["", CIERRE.format(nombre)]
    return "\n".join(nuevas) + "\n", None


def main():
    tests = pathlib.Path(sys.argv[1]).resolve()
    aplicar = "--aplicar" in sys.argv[2:]
    faltan = []
    for archivo, texto in archivos(tests):
        nombre = nombre_de(tests, archivo)
        if APERTURA.format(nombre) in texto and CIERRE.format(nombre) in texto:
            continue
        if not aplicar:
            faltan.append(f"{archivo.relative_to(tests)}: le falta «{APERTURA.format(nombre)}» … «{CIERRE.format(nombre)}»")
            continue
        nuevo, error = envolver(texto, nombre)
        if error:
            faltan.append(f"{archivo.relative_to(tests)}: {error}")
        else:
            archivo.write_text(nuevo, encoding="utf-8")
    for f in faltan:
        print(f)
    if faltan:
        print("Cada archivo de prueba en lotes guarda sus nombres en un espacio propio "
              "(tests/capas/espacios_prueba.py TESTS --aplicar lo pone).")
    return 1 if faltan else 0


if __name__ == "__main__":
    sys.exit(main())
