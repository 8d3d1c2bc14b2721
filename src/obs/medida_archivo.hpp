#pragma once
// The size of a picture or clip read from its file's header, as OBS will
// draw it once a source is given that file: the last gate weighs a swapped
// picture or clip on it (puerta_memoria.hpp). Only the first bytes and, for
// an MP4 or MOV, the box that describes its tracks are read, never the
// pictures themselves.
//
// Known: PNG, JPEG, GIF, BMP, WebP, PSD pictures; YUV4MPEG2 clips (size,
// frame rate and colour layout); MP4/MOV clips (the largest video track's
// size, and for H.264 of the 4:2:0 8-bit profiles the layout OBS keeps its
// frames in). Anything else tells nothing, and is then counted at the
// largest size.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace obs::medida_archivo {

struct Medida {
    std::uint64_t ancho = 0, alto = 0;
    // How OBS keeps one decoded frame of a clip, in half bytes a pixel
    // (4:2:0 8-bit is 3, 4:2:2 is 4, 4:4:4 is 6, each twice that past 8
    // bits); 0 when the file does not say.
    std::uint32_t medios_bytes = 0;
    // The clip's own frame rate, num/den; 0 when the file does not say.
    std::int64_t fps_num = 0, fps_den = 0;
};

// Reads `n` bytes at `desde` (fewer at the end of the file, none past it).
using Trozo = std::function<std::string(std::uint64_t desde, std::size_t n)>;

// The size the file's header gives; nothing when it gives none.
std::optional<Medida> medir(const Trozo& trozo);
// The same over bytes already in memory.
std::optional<Medida> medir_bytes(std::string_view bytes);
// A file on this PC, where the file rules let OBS open it (an absolute
// local path, not a system or hidden folder, nor this program's or OBS's
// own): nothing when it may not be read or tells nothing.
std::optional<Medida> medir_archivo(const std::string& ruta);

}  // namespace obs::medida_archivo
