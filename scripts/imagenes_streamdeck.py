#!/usr/bin/env python3
"""Draws the Stream Deck plugin's 22 images (src/streamdeck/plugin/imgs/).

Each picture is a few simple shapes evaluated per pixel with 4x4
supersampling and written as 8-bit RGBA PNG. Run it again after changing a
shape; the PNGs are committed so the build needs nothing but the files.

  imagenes_streamdeck.py <imgs folder>
"""
import math
import struct
import sys
import zlib
from pathlib import Path

LIMA = (0xC8, 0xFA, 0x4B)
FONDO = (0x15, 0x17, 0x1B)
BLANCO = (0xFF, 0xFF, 0xFF)
ROJO = (0xE0, 0x5A, 0x54)


def png(ancho, alto, pixeles):
    filas = b"".join(b"\x00" + bytes(pixeles[y * ancho * 4:(y + 1) * ancho * 4]) for y in range(alto))

    def trozo(tipo, datos):
        return struct.pack(">I", len(datos)) + tipo + datos + struct.pack(">I", zlib.crc32(tipo + datos) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + trozo(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 6, 0, 0, 0)) +
            trozo(b"IDAT", zlib.compress(filas, 9)) + trozo(b"IEND", b""))


def en_rect_redondo(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1


def en_anillo(x, y, cx, cy, r0, r1):
    d = math.hypot(x - cx, y - cy)
    return r0 <= d <= r1


def en_segmento(x, y, ax, ay, bx, by, grosor):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= grosor / 2


def en_triangulo(x, y, a, b, c):
    def lado(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    s1, s2, s3 = lado(a, b), lado(b, c), lado(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


# Glyphs in the unit square, y downwards.
def pantalla(x, y):
    marco = en_rect_redondo(x, y, 0.12, 0.2, 0.88, 0.72, 0.06) and not en_rect_redondo(x, y, 0.2, 0.28, 0.8, 0.64, 0.02)
    pie = en_segmento(x, y, 0.5, 0.72, 0.5, 0.82, 0.08) or en_segmento(x, y, 0.34, 0.84, 0.66, 0.84, 0.07)
    return marco or pie or en_triangulo(x, y, (0.43, 0.35), (0.43, 0.57), (0.6, 0.46))


def anillo_punto(x, y):
    return en_anillo(x, y, 0.5, 0.5, 0.3, 0.4) or math.hypot(x - 0.5, y - 0.5) <= 0.15


def micro(x, y):
    capsula = en_rect_redondo(x, y, 0.38, 0.12, 0.62, 0.58, 0.12)
    arco = en_anillo(x, y, 0.5, 0.44, 0.2, 0.26) and y >= 0.44
    return capsula or arco or en_segmento(x, y, 0.5, 0.7, 0.5, 0.84, 0.07) or en_segmento(x, y, 0.36, 0.86, 0.64, 0.86, 0.07)


def sol(x, y):
    if math.hypot(x - 0.5, y - 0.5) <= 0.18:
        return True
    for i in range(8):
        a = i * math.pi / 4
        if en_segmento(x, y, 0.5 + 0.28 * math.cos(a), 0.5 + 0.28 * math.sin(a),
                       0.5 + 0.4 * math.cos(a), 0.5 + 0.4 * math.sin(a), 0.07):
            return True
    return False


def marca(x, y):
    # The product's mark: a lowercase d.
    return en_anillo(x, y, 0.45, 0.6, 0.13, 0.23) or en_rect_redondo(x, y, 0.62, 0.18, 0.71, 0.83, 0.04)


def tachado(x, y):
    return en_segmento(x, y, 0.2, 0.16, 0.8, 0.88, 0.08)


def pintar(lado, capas, sobre_fondo):
    n = 4
    pix = bytearray(lado * lado * 4)
    for py in range(lado):
        for px in range(lado):
            acum = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / lado
                    y = (py + (sy + 0.5) / n) / lado
                    color = None
                    if sobre_fondo and en_rect_redondo(x, y, 0.0, 0.0, 1.0, 1.0, 0.18):
                        color = FONDO
                    for forma, c in capas:
                        # Glyphs on a key sit in its middle 70 %.
                        gx, gy = ((x - 0.15) / 0.7, (y - 0.15) / 0.7) if sobre_fondo else (x, y)
                        if forma(gx, gy):
                            color = c
                    if color is not None:
                        acum[0] += color[0]
                        acum[1] += color[1]
                        acum[2] += color[2]
                        acum[3] += 1
            i = (py * lado + px) * 4
            if acum[3] > 0:
                pix[i:i + 3] = bytes(int(round(acum[k] / acum[3])) for k in range(3))
                pix[i + 3] = int(round(255 * acum[3] / (n * n)))
    return png(lado, lado, pix)


IMAGENES = [
    ("plugin", 256, [(marca, LIMA)], True),
    ("categoria", 28, [(marca, BLANCO)], False),
    ("escena", 20, [(pantalla, BLANCO)], False),
    ("clip", 20, [(anillo_punto, BLANCO)], False),
    ("micro", 20, [(micro, BLANCO)], False),
    ("luz", 20, [(sol, BLANCO)], False),
    ("tecla-escena", 72, [(pantalla, LIMA)], True),
    ("tecla-clip", 72, [(anillo_punto, LIMA)], True),
    ("tecla-luz", 72, [(sol, LIMA)], True),
    ("tecla-micro", 72, [(micro, LIMA)], True),
    ("tecla-micro-off", 72, [(micro, LIMA), (tachado, ROJO)], True),
]


def main():
    carpeta = Path(sys.argv[1])
    carpeta.mkdir(parents=True, exist_ok=True)
    for nombre, lado, capas, fondo in IMAGENES:
        (carpeta / f"{nombre}.png").write_bytes(pintar(lado, capas, fondo))
        (carpeta / f"{nombre}@2x.png").write_bytes(pintar(lado * 2, capas, fondo))


if __name__ == "__main__":
    main()
