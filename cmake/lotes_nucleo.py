#!/usr/bin/env python3
"""Splits the core's source files into batches that are safe to compile as one.

Two files compiled in one run see each other's declarations, so a file may only
share a batch with files it cannot be confused with:

- a file that defines macros, has Q_OBJECT (its .moc include) or a
  namespace-wide `using namespace` is compiled alone;
- a file's own functions (what its unnamed namespaces and `static`
  declarations define) must not be called or named as a value by another file
  of the batch or by the project headers that file includes, and its own
  variables must not appear there at all; the same the other way round. So no
  helper of one file can join an overload set, hide a name or be called in
  place of what another file meant, even where the compiler would not
  complain. A name a file brings in with `using` must not be used as a scope
  (`name::`) by another file that does not bring in the same. Types are left
  out: two of one name in one namespace do not compile, so the compiler
  itself refuses that batch.

Files are taken in name order, each into the first batch it fits (files of
different folders may share one: they have fewer names in common). The output
is one line per batch:
    lote_<n> <file>,<file>...
and `SOLO <file>` for each file compiled alone. Paths are relative to the root.

    lotes_nucleo.py <root> <size> <file>...
    lotes_nucleo.py <root> <size> --igual-que <list> <file>...
The second form checks the list an earlier run wrote: when the files' batches
today would differ (a helper was added, a call changed), it writes today's
list in its place and exits 1, so the build stops before compiling a batch
that is no longer safe, and CMake, which watches the list, configures again.
"""
import os
import re
import sys

PALABRAS = set("""
alignas alignof and asm auto bool break case catch char char8_t char16_t char32_t class co_await
co_return co_yield concept const consteval constexpr constinit const_cast continue decltype default
delete do double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new noexcept not nullptr operator or private protected public
register reinterpret_cast requires return short signed sizeof static static_assert static_cast
struct switch template this thread_local throw true try typedef typeid typename union unsigned
using virtual void volatile wchar_t while final override
""".split())

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def separador_de_cifras(texto, i):
    """Whether the quote at i splits a number's digits (1'000) rather than opening a character (U'x')."""
    j = i
    while j > 0 and (texto[j - 1].isalnum() or texto[j - 1] in "_'."):
        j -= 1
    return j < i and texto[j].isdigit()


def limpiar(texto):
    """The text without comments, string and character literals, or preprocessor lines."""
    salida = []
    i, n = 0, len(texto)
    while i < n:
        c = texto[i]
        if texto.startswith("//", i):
            j = texto.find("\n", i)
            i = n if j < 0 else j
        elif texto.startswith("/*", i):
            j = texto.find("*/", i + 2)
            i = n if j < 0 else j + 2
            salida.append(" ")
        elif c == "R" and texto.startswith('R"', i) and (i == 0 or not (texto[i - 1].isalnum() or texto[i - 1] == "_")):
            k = texto.find("(", i + 2)
            delim = texto[i + 2:k]
            fin = texto.find(")" + delim + '"', k)
            i = n if fin < 0 else fin + len(delim) + 2
            salida.append('""')
        elif c == '"' or (c == "'" and not separador_de_cifras(texto, i)):
            j = i + 1
            while j < n and texto[j] != c:
                j += 2 if texto[j] == "\\" else 1
            i = j + 1
            salida.append('""')
        elif c == "#" and (i == 0 or texto[i - 1] == "\n" or texto[:i].rsplit("\n", 1)[-1].strip() == ""):
            # A preprocessor line, continuations included.
            j = i
            while True:
                k = texto.find("\n", j)
                if k < 0:
                    j = n
                    break
                if texto[k - 1] == "\\":
                    j = k + 1
                    continue
                j = k
                break
            i = j
        else:
            salida.append(c)
            i += 1
    return "".join(salida)


def propios(limpio):
    """The names a file defines for itself alone, and whether it has a namespace-wide `using namespace`."""
    nombres = {}
    using_amplio = False
    pila = []  # 'ns', 'anon' or 'otro' for each open brace
    sentencia = []  # tokens of the statement being read at namespace level
    for m in re.finditer(r"[A-Za-z_][A-Za-z0-9_]*|::|[{}();=\[\]<>,]", limpio):
        t = m.group(0)
        solo_ns = all(p != "otro" for p in pila)
        if t == "{":
            if solo_ns and sentencia[:1] == ["namespace"]:
                pila.append("anon" if len(sentencia) == 1 else "ns")
                sentencia = []
                continue
            if solo_ns:
                nombre = nombre_declarado(sentencia)
                if nombre and ("anon" in pila or "static" in sentencia):
                    nombres[nombre[0]] = nombre[1]
            pila.append("otro")
            continue
        if t == "}":
            if pila:
                cerrada = pila.pop()
                if cerrada != "otro" or all(p != "otro" for p in pila):
                    sentencia = []
            continue
        if not solo_ns:
            continue
        if t == ";":
            if sentencia[:1] == ["using"] and sentencia[1:2] != ["namespace"]:
                # `using a::b;` or `using b = ...;`: the name stays visible
                # to every file after this one in a batch.
                nombre = sentencia[1] if sentencia[2:3] == ["="] else sentencia[-1]
                nombres.setdefault(nombre, "using " + " ".join(sentencia[1:]))
            if sentencia[:2] == ["using", "namespace"] and sentencia[2:] != ["std", "::", "chrono_literals"]:
                using_amplio = True
            nombre = nombre_declarado(sentencia)
            if nombre and ("anon" in pila or "static" in sentencia):
                nombres[nombre[0]] = nombre[1]
            sentencia = []
            continue
        sentencia.append(t)
    return nombres, using_amplio


def nombre_declarado(tokens):
    """The name a namespace-level statement declares and whether it is a function (a '(' follows it) or a variable."""
    if not tokens or tokens[0] in ("using", "template", "namespace", "extern", "friend", "typedef"):
        if tokens[:1] == ["template"]:
            # Skip the template's own parameter list.
            prof, i = 0, 1
            while i < len(tokens):
                if tokens[i] == "<":
                    prof += 1
                elif tokens[i] == ">":
                    prof -= 1
                    if prof == 0:
                        return nombre_declarado(tokens[i + 1:])
                i += 1
        return None
    if tokens[0] in ("struct", "class", "enum", "union"):
        return None
    previo = None
    angulos = 0
    for i, t in enumerate(tokens):
        if t == "<":
            angulos += 1
        elif t == ">":
            angulos = max(0, angulos - 1)
        elif angulos == 0 and t in ("(", "=", "[", "{"):
            if previo and IDENT.fullmatch(previo) and previo not in PALABRAS and (i < 2 or tokens[i - 2] != "operator"):
                return previo, "funcion" if t == "(" else "variable"
            return None
        previo = t
    if previo and IDENT.fullmatch(previo) and previo not in PALABRAS:
        return previo, "variable"
    return None


def incluidos(ruta, raiz, vistos):
    """The file and the project headers it includes, transitively."""
    if ruta in vistos:
        return
    vistos.add(ruta)
    try:
        texto = open(ruta, encoding="utf-8", errors="replace").read()
    except OSError:
        return
    for inc in re.findall(r'^\s*#\s*include\s*"([^"]+)"', texto, re.M):
        for base in (os.path.dirname(ruta), raiz):
            candidato = os.path.normpath(os.path.join(base, inc))
            if os.path.isfile(candidato):
                incluidos(candidato, raiz, vistos)
                break


def main():
    raiz, tamano, archivos = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    anterior = None
    if archivos[:1] == ["--igual-que"]:
        anterior, archivos = archivos[1], archivos[2:]
    archivos = sorted(archivos)
    lineas = []
    cache = {}

    def fichas(ruta):
        """Every name the file uses freely, and those it calls or passes as a value."""
        if ruta not in cache:
            # A member's name after '.' or '->' is never looked up among free
            # functions and variables, so it cannot meet another file's.
            limpio = re.sub(r"(\.|->)\s*", ".", limpiar(open(ruta, encoding="utf-8", errors="replace").read()))
            todas = set(m.group(1) for m in re.finditer(r"(?<![\w.])([A-Za-z_]\w*)", limpio))
            usos = set(m.group(1) for m in re.finditer(r"(?<![\w.])([A-Za-z_]\w*)\s*[(<]", limpio))
            usos |= set(m.group(1) for m in re.finditer(r"(?:[(,=&?:]|\breturn)\s*([A-Za-z_]\w*)\s*[,);]", limpio))
            ambitos = set(m.group(1) for m in re.finditer(r"(?<![\w.])([A-Za-z_]\w*)\s*::", limpio))
            cache[ruta] = (todas, usos, ambitos)
        return cache[ruta]

    datos = {}
    solos = []
    for rel in archivos:
        ruta = os.path.join(raiz, rel)
        bruto = open(ruta, encoding="utf-8", errors="replace").read()
        limpio = limpiar(bruto)
        nombres, using_amplio = propios(limpio)
        # A file this reading cannot follow (its braces do not pair up) is
        # compiled alone rather than trusted.
        if (re.search(r"^\s*#\s*define\b", bruto, re.M) or "Q_OBJECT" in limpio or using_amplio
                or limpio.count("{") != limpio.count("}")):
            solos.append(rel)
            continue
        cerrados = set()
        incluidos(ruta, raiz, cerrados)
        todas, usos, ambitos = set(), set(), set()
        for f in cerrados:
            t, u, a = fichas(f)
            todas |= t
            usos |= u
            ambitos |= a
        datos[rel] = (nombres, todas, usos, ambitos)

    def uno_en_otro(a, b):
        propios_a, propios_b = datos[a][0], datos[b][0]
        funciones = {n for n, tipo in propios_a.items() if tipo == "funcion"}
        variables = {n for n, tipo in propios_a.items() if tipo == "variable"}
        # A name brought in with `using` only troubles a file that names
        # something else of that name as a scope (json:: the project's
        # namespace where the other file meant the JSON type).
        traidos = {n for n, tipo in propios_a.items() if tipo.startswith("using") and propios_b.get(n) != tipo}
        # A helper named like a namespace the other file uses as a scope
        # (entorno() beside plataforma::entorno::) makes that scope ambiguous.
        return (bool(funciones & (datos[b][2] | datos[b][3])) or bool(variables & datos[b][1])
                or bool(traidos & datos[b][3]))

    def chocan(a, b):
        return uno_en_otro(a, b) or uno_en_otro(b, a)

    lotes = []
    for rel in datos:
        for lote in lotes:
            if len(lote) < tamano and not any(chocan(rel, otro) for otro in lote):
                lote.append(rel)
                break
        else:
            lotes.append([rel])
    for n, lote in enumerate(lotes, 1):
        if len(lote) == 1:
            lineas.append("SOLO " + lote[0])
        else:
            lineas.append(f"lote_{n} " + ",".join(lote))
    lineas += ["SOLO " + rel for rel in solos]
    texto = "".join(l + "\n" for l in lineas)
    if anterior is not None:
        try:
            igual = open(anterior, encoding="utf-8").read() == texto
        except OSError:
            igual = False
        if not igual:
            with open(anterior, "w", encoding="utf-8") as f:
                f.write(texto)
            print("Los lotes del núcleo ya no son los de la configuración (cambió una función "
                  "propia de un archivo o una llamada): se vuelve a configurar en la próxima compilación.",
                  file=sys.stderr)
            sys.exit(1)
        return
    sys.stdout.write(texto)


if __name__ == "__main__":
    main()
