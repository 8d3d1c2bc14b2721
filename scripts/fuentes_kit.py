#!/usr/bin/python3
"""Makes the kit's embedded fonts (datos/fuentes_kit/<id>.woff) from free fonts
that Debian ships. Only to make them again (the build embeds the committed
files): apt-get install python3-fonttools fonts-yanone-kaffeesatz
fonts-bebas-neue fonts-play fonts-sora fonts-quicksand fonts-karla fonts-jura
fonts-3270 fonts-cherrybomb fonts-comfortaa fonts-kaushanscript.

Each catalogue entry gets one WOFF 1.0 file with TrueType outlines: fonts drawn
with cubic curves are converted to quadratic ones, and every font is cut to
the Latin letters, digits and punctuation a stream's texts use, so a page
embeds tens of kilobytes, not hundreds. Variable fonts keep their weight axis.
A cut font is a changed font: it is renamed ("David Kit <id>"), as the
licences of those that reserve their names ask.

Needs Debian's python3-fonttools: run with /usr/bin/python3.
"""
import os
import sys

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

O = "/usr/share/fonts/opentype"
T = "/usr/share/fonts/truetype"
FUENTES = [
    ("teko", f"{O}/yanone-kaffeesatz/YanoneKaffeesatz-Bold.otf"),
    ("saira-black", f"{O}/bebas-neue/BebasNeue-Bold.otf"),
    ("saira-bold", f"{O}/bebas-neue/BebasNeue-Regular.otf"),
    ("russo", f"{T}/play/Play-Bold.ttf"),
    ("orbitron", f"{O}/sora/Sora-Bold.otf"),
    ("audiowide", f"{T}/quicksand/Quicksand-Bold.ttf"),
    ("exo2", f"{T}/karla-variable/Karla[wght].ttf"),
    ("exo2-cursiva", f"{T}/karla-variable/Karla-Italic[wght].ttf"),
    ("rajdhani-bold", f"{O}/jura/Jura-Bold.otf"),
    ("rajdhani-semibold", f"{O}/jura/Jura-SemiBold.otf"),
    ("sharetech", f"{T}/3270/3270-Regular.ttf"),
    ("lilita", f"{O}/cherrybomb/CherryBomb-Regular.otf"),
    ("fredoka", f"{T}/comfortaa/Comfortaa-Bold.ttf"),
    ("mrdafoe", f"{O}/kaushanscript/KaushanScript-Regular.otf"),
]

# Basic Latin, Latin-1, Latin Extended-A, dashes, quotes, bullet, ellipsis,
# euro, trade mark, arrows and a few symbols streams use.
TEXTO = list(range(0x20, 0x7F)) + list(range(0xA0, 0x180)) + [
    0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2022, 0x2026, 0x2030,
    0x2039, 0x203A, 0x20AC, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2605, 0x2665]


def a_truetype(fuente):
    """CFF outlines → glyf/loca, in place."""
    if "CFF " not in fuente:
        return
    orden = fuente.getGlyphOrder()
    glifos = fuente.getGlyphSet()
    glyf = newTable("glyf")
    glyf.glyphOrder = orden
    glyf.glyphs = {}
    for nombre in orden:
        pluma = TTGlyphPen(glifos)
        glifos[nombre].draw(Cu2QuPen(pluma, 1.0, reverse_direction=True))
        glyf.glyphs[nombre] = pluma.glyph()
    fuente["glyf"] = glyf
    fuente["loca"] = newTable("loca")
    del fuente["CFF "]
    if "VORG" in fuente:
        del fuente["VORG"]
    fuente["maxp"] = newTable("maxp")
    maxp = fuente["maxp"]
    maxp.tableVersion = 0x00010000
    for campo in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions", "maxComponentElements"):
        setattr(maxp, campo, 0)
    maxp.maxZones = 1
    maxp.numGlyphs = len(orden)
    fuente["head"].glyphDataFormat = 0
    fuente["post"].formatType = 2.0
    fuente["post"].extraNames = []
    fuente["post"].mapping = {}
    fuente.sfntVersion = "\x00\x01\x00\x00"


def renombrar(fuente, id_):
    """A font changed by the cut no longer carries its original name: some of
    them reserve it under their licence. Copyright and licence records stay."""
    familia = "David Kit " + id_
    postscript = "DavidKit-" + "".join(c for c in id_.title() if c.isalnum())
    nombres = fuente["name"]
    sub = nombres.getDebugName(2) or "Regular"
    nuevos = {1: familia, 3: postscript, 4: familia + " " + sub, 6: postscript, 16: familia, 17: sub,
              21: familia, 22: sub}
    for registro in list(nombres.names):
        if registro.nameID in (1, 3, 4, 6, 16, 17, 21, 22, 25):
            if registro.nameID in nuevos:
                registro.string = nuevos[registro.nameID]
            else:
                nombres.names.remove(registro)
    # Variable fonts name their instances from the name table too: those stay
    # as weights ("Bold"), which reserve nothing.


def main(salida):
    os.makedirs(salida, exist_ok=True)
    for id_, ruta in FUENTES:
        fuente = TTFont(ruta)
        opciones = subset.Options()
        opciones.layout_features = ["kern", "liga", "calt", "ccmp", "locl", "mark", "mkmk"]
        opciones.name_IDs = ["*"]
        opciones.notdef_outline = True
        opciones.hinting = False
        opciones.desubroutinize = True
        recorte = subset.Subsetter(opciones)
        recorte.populate(unicodes=TEXTO)
        recorte.subset(fuente)
        a_truetype(fuente)
        renombrar(fuente, id_)
        fuente.flavor = "woff"
        destino = os.path.join(salida, id_ + ".woff")
        fuente.save(destino)
        print(f"{id_}: {os.path.getsize(destino)} bytes from {os.path.basename(ruta)}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "datos", "fuentes_kit"))
