#!/usr/bin/env python3
"""Draws david's mark and writes the page icons of the front end.

The mark, on a 256 x 256 canvas: a violet disc (#5B3DF5) holding a white
lowercase "d" (a ring for the bowl and a rounded stem) with a coral dot in the
bowl, the "on air" light. The same geometry is drawn by the program itself at
16 x 16 for its window and tray (src/lib/contexto.cpp, icono_predeterminado);
change both together.

    python3 scripts/marca.py        # rewrites frontend/public/favicon.{svg,ico}

favicon.ico holds six PNG images, 256 down to 16 pixels. Only the standard
library is used: each pixel is the average of 8 x 8 samples.
"""
import math
import struct
import zlib
from pathlib import Path

VIOLETA = (0x5B, 0x3D, 0xF5)
BLANCO = (0xFF, 0xFF, 0xFF)
CORAL = (0xFF, 0x5A, 0x4E)

# Geometry on the 256 canvas.
DISCO = (128.0, 128.0, 128.0)           # cx, cy, r
# Strokes 32 wide and edges on multiples of 16, so that the 16 px image (one
# pixel per 16 units) stays sharp in the tray.
ANILLO = (120.0, 152.0, 40.0, 16.0)     # cx, cy, mid radius, half width (56 outer, 24 inner)
ASTA = (144.0, 48.0, 176.0, 208.0, 16.0)  # x0, y0, x1, y1, corner radius
PUNTO = (120.0, 152.0, 12.0)

SVG = (
    '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">'
    '<circle cx="128" cy="128" r="128" fill="#5B3DF5"/>'
    '<circle cx="120" cy="152" r="40" fill="none" stroke="#FFFFFF" stroke-width="32"/>'
    '<rect x="144" y="48" width="32" height="160" rx="16" fill="#FFFFFF"/>'
    '<circle cx="120" cy="152" r="12" fill="#FF5A4E"/>'
    "</svg>\n"
)


def en_rect_redondeado(x, y, x0, y0, x1, y1, r):
    qx = max(x0 + r - x, 0.0, x - (x1 - r))
    qy = max(y0 + r - y, 0.0, y - (y1 - r))
    return x0 <= x <= x1 and y0 <= y <= y1 and qx * qx + qy * qy <= r * r


def color_en(x, y):
    """The colour at one point of the 256 canvas, or None outside the mark."""
    cx, cy, r = DISCO
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None
    px, py, pr = PUNTO
    if (x - px) ** 2 + (y - py) ** 2 <= pr * pr:
        return CORAL
    ax, ay, am, aw = ANILLO
    if abs(math.hypot(x - ax, y - ay) - am) <= aw or en_rect_redondeado(x, y, *ASTA):
        return BLANCO
    return VIOLETA


def dibujar(lado, muestras=8):
    """RGBA rows, top first, straight alpha."""
    escala = 256.0 / lado
    filas = []
    for j in range(lado):
        fila = bytearray()
        for i in range(lado):
            r = g = b = a = 0.0
            for sj in range(muestras):
                for si in range(muestras):
                    c = color_en((i + (si + 0.5) / muestras) * escala, (j + (sj + 0.5) / muestras) * escala)
                    if c:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            n = muestras * muestras
            if a == 0:
                fila += bytes(4)
            else:
                fila += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
        filas.append(bytes(fila))
    return filas


def png(lado, filas):
    def trozo(tipo, datos):
        return struct.pack(">I", len(datos)) + tipo + datos + struct.pack(">I", zlib.crc32(tipo + datos) & 0xFFFFFFFF)

    crudo = b"".join(b"\x00" + f for f in filas)
    return (
        b"\x89PNG\r\n\x1a\n"
        + trozo(b"IHDR", struct.pack(">IIBBBBB", lado, lado, 8, 6, 0, 0, 0))
        + trozo(b"IDAT", zlib.compress(crudo, 9))
        + trozo(b"IEND", b"")
    )


def ico(imagenes):
    cabecera = struct.pack("<HHH", 0, 1, len(imagenes))
    directorio = b""
    cuerpo = b""
    desplazamiento = 6 + 16 * len(imagenes)
    for lado, datos in imagenes:
        directorio += struct.pack("<BBBBHHII", lado % 256, lado % 256, 0, 0, 1, 32, len(datos), desplazamiento + len(cuerpo))
        cuerpo += datos
    return cabecera + directorio + cuerpo


def main():
    publico = Path(__file__).resolve().parent.parent / "frontend" / "public"
    (publico / "favicon.svg").write_text(SVG)
    imagenes = [(lado, png(lado, dibujar(lado))) for lado in (256, 128, 64, 48, 32, 16)]
    (publico / "favicon.ico").write_bytes(ico(imagenes))
    # The 16 px image, for checking the program's own drawing against it.
    for j, fila in enumerate(dibujar(16)):
        print(j, " ".join(fila[i : i + 4].hex() for i in range(0, 64, 4)))


if __name__ == "__main__":
    main()
