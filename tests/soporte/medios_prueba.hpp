#pragma once
// Real pictures and clips for the tests that put them in the harness's OBS:
// their size is in the file, not in the source's settings, as a streamer's
// are. Written byte by byte, with no library: a PNG (RGBA, its image data
// in uncompressed deflate blocks) and a YUV4MPEG2 clip (raw 4:2:0 frames),
// which OBS's media source plays through FFmpeg.

#include <string>

namespace prueba {

// A PNG of `ancho`×`alto` pixels, every one opaque and of the colour `rgb`.
std::string png(int ancho, int alto, unsigned rgb = 0x3060c0);
// A YUV4MPEG2 clip of `ancho`×`alto` (even sides), `imagenes` frames at 10 a
// second, each of a different grey.
std::string clip_y4m(int ancho, int alto, int imagenes);
// Writes `bytes` into the file `ruta` (created or replaced); false when it
// could not.
bool escribir_archivo(const std::string& ruta, const std::string& bytes);

}  // namespace prueba
