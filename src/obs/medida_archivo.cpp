/*
 * Finds a picture's or video's size from its header, without decoding it. `medir` recognises the
 * format by its first bytes and either reads fixed offsets in that block or, for JPEG and MP4,
 * hops through the file by the lengths it declares. Bytes come through a Trozo, a callable given
 * an offset and a count that returns fewer bytes at the end of the data, so every reader checks
 * the length it got before indexing. `medir_bytes` and `medir_archivo` supply that callable for
 * memory and for disk. Sizes pass through `de`, which turns impossible ones into no answer.
 */
#include "obs/medida_archivo.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>

#include "obs/reglas_ajustes.hpp"

namespace obs::medida_archivo {

namespace {

// No file is followed further than this many boxes or markers: a header
// that never ends tells nothing.
constexpr int PASOS_MAXIMOS = 4096;
// A side past this is no picture OBS draws.
constexpr std::uint64_t LADO_MAXIMO = 1u << 20;

// Big-endian number of `n` bytes, at most 8; 07 80 is 1920. The caller must have checked that i +
// n lies within `b`. Without the unsigned cast, a byte of 80 or more could be sign-extended and
// spoil the higher bits.
std::uint64_t be(std::string_view b, std::size_t i, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < n; ++k) v = (v << 8) | static_cast<unsigned char>(b[i + k]);
    return v;
}
// The same for little-endian, taking the last byte first: 80 07 is 1920.
std::uint64_t le(std::string_view b, std::size_t i, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t k = n; k > 0; --k) v = (v << 8) | static_cast<unsigned char>(b[i + k - 1]);
    return v;
}

std::optional<Medida> de(std::uint64_t ancho, std::uint64_t alto) {
    // Besides refusing empty pictures, the limit keeps width times height within 2^40, so areas
    // can be compared without overflow.
    if (ancho == 0 || alto == 0 || ancho > LADO_MAXIMO || alto > LADO_MAXIMO) return std::nullopt;
    return Medida{ancho, alto};
}

std::optional<Medida> jpeg(const Trozo& trozo) {
    // Skips the two opening bytes that `medir` has already matched.
    std::uint64_t en = 2;
    for (int paso = 0; paso < PASOS_MAXIMOS; ++paso) {
        // Nine bytes reach the end of a frame's width: marker (2), length (2), precision (1),
        // height (2), width (2). Four are enough to step over any other segment, so a short read
        // near the end is not yet a failure.
        const std::string m = trozo(en, 9);
        if (m.size() < 4 || static_cast<unsigned char>(m[0]) != 0xFF) return std::nullopt;
        const auto tipo = static_cast<unsigned char>(m[1]);
        if (tipo == 0xFF) {  // fill byte
            // Moves one byte only, since the second FF may be the one that starts the real marker.
            ++en;
            continue;
        }
        // Start of a frame: every SOFn but the tables and arithmetic markers.
        if (tipo >= 0xC0 && tipo <= 0xCF && tipo != 0xC4 && tipo != 0xC8 && tipo != 0xCC) {
            if (m.size() < 9) return std::nullopt;
            // The height is stored before the width.
            return de(be(m, 7, 2), be(m, 5, 2));
        }
        if (tipo == 0xD9 || tipo == 0xDA) return std::nullopt;  // end, or the picture before any frame
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // is followed by one at 20.
        en += 2 + be(m, 2, 2);
    }
    return std::nullopt;
}

std::optional<Medida> webp(std::string_view b) {
    if (b.size() < 30) return std::nullopt;
    const std::string_view trozo = b.substr(12, 4);
    // Width and height are the low 14 bits of each field; the two bits above them are a scaling
    // hint and are masked off.
    if (trozo == "VP8 ") return de(le(b, 26, 2) & 0x3FFF, le(b, 28, 2) & 0x3FFF);
    if (trozo == "VP8L") {
        const std::uint64_t v = le(b, 21, 4);
        // Both sides are stored less one, packed in 14 bits each: 1919 and 1079 mean 1920x1080.
        // The extended form below also stores them less one, in three bytes each.
        return de((v & 0x3FFF) + 1, ((v >> 14) & 0x3FFF) + 1);
    }
    if (trozo == "VP8X") return de(le(b, 24, 3) + 1, le(b, 27, 3) + 1);
    return std::nullopt;
}

// YUV4MPEG2's header line: W, H, F and C among its words.
std::optional<Medida> y4m(std::string_view b) {
    // `medir` passes on its first block only, so a header line that does not end within those 512
    // bytes gives no answer.
    const auto fin = b.find('\n');
    if (fin == std::string_view::npos) return std::nullopt;
    std::string_view linea = b.substr(0, fin);
    Medida m;
    // Half bytes per pixel, so that the 1.5 bytes of 4:2:0 stay a whole number.
    m.medios_bytes = 3;  // 4:2:0, its default
    std::string_view color;
    while (!linea.empty()) {
        const auto espacio = linea.find(' ');
        const std::string_view palabra = linea.substr(0, espacio);
        linea.remove_prefix(espacio == std::string_view::npos ? linea.size() : espacio + 1);
        if (palabra.size() < 2) continue;
        const std::string_view resto = palabra.substr(1);
        auto numero = [](std::string_view s) {
            std::int64_t n = 0;
            // When there is no number, or it does not fit, `n` keeps its 0, which the checks after
            // the loop treat as absent.
            std::from_chars(s.data(), s.data() + s.size(), n);
            return n;
        };
        switch (palabra[0]) {
            case 'W': m.ancho = static_cast<std::uint64_t>(std::max<std::int64_t>(numero(resto), 0)); break;
            case 'H': m.alto = static_cast<std::uint64_t>(std::max<std::int64_t>(numero(resto), 0)); break;
            case 'F':
                if (const auto dos = resto.find(':'); dos != std::string_view::npos) {
                    m.fps_num = numero(resto.substr(0, dos));
                    m.fps_den = numero(resto.substr(dos + 1));
                }
                break;
            case 'C': color = resto; break;
            default: break;
        }
    }
    if (!de(m.ancho, m.alto)) return std::nullopt;
    // A rate with either part missing or not positive is cleared as a pair, so no half-filled
    // fraction or zero divisor is left beside a nonzero numerator.
    if (m.fps_num <= 0 || m.fps_den <= 0) m.fps_num = m.fps_den = 0;
    // "444alpha" has to be tested before the general "444", which it also begins with. An unlisted
    // colour word leaves 0, no known cost. "420p10" starts at 3 and the doubling below makes it 6,
    // three bytes a pixel.
    if (color.starts_with("422")) m.medios_bytes = 4;
    else if (color == "444alpha") m.medios_bytes = 8;
    else if (color.starts_with("444")) m.medios_bytes = 6;
    else if (color.starts_with("mono")) m.medios_bytes = 2;
    else if (!color.empty() && !color.starts_with("420")) m.medios_bytes = 0;
    // Past 8 bits a sample takes two bytes.
    if (color.find("p1") != std::string_view::npos) m.medios_bytes *= 2;
    if (color == "mono16") m.medios_bytes = 4;
    return m;
}

// The boxes of an MP4 or MOV: the largest video sample entry among its
// tracks (moov/trak/mdia/minf/stbl/stsd), its H.264 profile where it has one.
struct Cajas {
    // Only a reference: the callable must outlive the walk. `pasos` is shared by both methods and
    // all levels of nesting, so the limit holds for the whole file and not for each box.
    const Trozo& trozo;
    std::optional<Medida> mayor;
    int pasos = 0;

    void recorrer(std::uint64_t desde, std::uint64_t hasta, int hondo) {
        std::uint64_t en = desde;
        while (en + 8 <= hasta && ++pasos < PASOS_MAXIMOS) {
            const std::string h = trozo(en, 16);
            if (h.size() < 8) return;
            std::uint64_t largo = be(h, 0, 4);
            std::uint64_t cabecera = 8;
            // A 32-bit size of 1 means the real size follows as 64 bits, making the header 16
            // bytes; 0 means the box runs to the end of its parent.
            if (largo == 1) {
                if (h.size() < 16) return;
                largo = be(h, 8, 8);
                cabecera = 16;
            } else if (largo == 0) {
                largo = hasta - en;
            }
            // A box smaller than its own header would stall the walk or send it backwards, and one
            // larger than what remains would leave its parent. Comparing with hasta - en avoids a
            // sum that could wrap. Whatever was found before stays in `mayor`.
            if (largo < cabecera || largo > hasta - en) return;
            const std::string_view tipo = std::string_view(h).substr(4, 4);
            // With the file's top level at 0, the stsd of a normal track is met at depth 5, so the
            // limit of 6 leaves room for it while bounding the recursion.
            if (hondo < 6 && (tipo == "moov" || tipo == "trak" || tipo == "mdia" || tipo == "minf" || tipo == "stbl"))
                recorrer(en + cabecera, en + largo, hondo + 1);
            else if (tipo == "stsd")
                entradas(en + cabecera + 8, en + largo);
            // Contents are not read in passing, so a moov that follows gigabytes of mdat costs
            // just one more step.
            en += largo;
        }
    }

    // The sample entries of one track: a video one holds its width and
    // height 24 bytes into its body, and its own boxes 78 bytes in.
    void entradas(std::uint64_t desde, std::uint64_t hasta) {
        std::uint64_t en = desde;
        while (en + 8 <= hasta && ++pasos < PASOS_MAXIMOS) {
            // The 8-byte header and the 78 fixed bytes make 86; the 16 after them reach into the
            // entry's first inner box.
            const std::string e = trozo(en, 86 + 16);
            if (e.size() < 8) return;
            const std::uint64_t largo = be(e, 0, 4);
            if (largo < 8 || largo > hasta - en) return;
            const std::string_view tipo = std::string_view(e).substr(4, 4);
            static constexpr std::array<std::string_view, 14> VIDEO = {
                "avc1", "avc3", "hvc1", "hev1", "av01", "vp08", "vp09", "mp4v", "jpeg", "mjpa", "apcn", "apch", "ap4h", "ap4x"};
            if (largo >= 86 && e.size() >= 86 &&
                std::find(VIDEO.begin(), VIDEO.end(), tipo) != VIDEO.end()) {
                if (auto m = de(be(e, 32, 2), be(e, 34, 2))) {
                    // H.264's profiles up to High carry 4:2:0 8-bit pictures
                    // only, which OBS keeps as they come.
                    if ((tipo == "avc1" || tipo == "avc3") && e.size() >= 86 + 10 &&
                        std::string_view(e).substr(86 + 4, 4) == "avcC") {
                        const auto perfil = static_cast<unsigned char>(e[86 + 9]);
                        if (perfil == 66 || perfil == 77 || perfil == 88 || perfil == 100) m->medios_bytes = 3;
                    }
                    // On equal areas the earlier track stays. A 160x90 preview track loses to a
                    // 1920x1080 one wherever it stands.
                    if (!mayor || m->ancho * m->alto > mayor->ancho * mayor->alto) mayor = m;
                }
            }
            en += largo;
        }
    }
};

std::optional<Medida> mp4(const Trozo& trozo) {
    Cajas c{trozo, std::nullopt};
    // The file's size is not known here, so the walk ends when a read comes back short. Half the
    // range leaves room for en + 8 without wrapping and keeps offsets within what a signed stream
    // position can hold.
    c.recorrer(0, UINT64_MAX / 2, 0);
    return c.mayor;
}

}  // namespace

std::optional<Medida> medir(const Trozo& trozo) {
    const std::string b = trozo(0, 512);
    const std::string_view v(b);
    if (v.starts_with("\x89PNG\r\n\x1a\n") && v.size() >= 24 && v.substr(12, 4) == "IHDR")
        return de(be(v, 16, 4), be(v, 20, 4));
    if (v.starts_with("\xFF\xD8")) return jpeg(trozo);
    if ((v.starts_with("GIF87a") || v.starts_with("GIF89a")) && v.size() >= 10) return de(le(v, 6, 2), le(v, 8, 2));
    if (v.starts_with("BM") && v.size() >= 26) {
        // A negative height marks rows stored from the top down, so -1080 is a height of 1080. It
        // is negated in 64 bits because the lowest int32 has no positive counterpart.
        const auto alto = static_cast<std::int32_t>(le(v, 22, 4));
        return de(le(v, 18, 4), static_cast<std::uint64_t>(alto < 0 ? -static_cast<std::int64_t>(alto) : alto));
    }
    if (v.starts_with("RIFF") && v.size() >= 16 && v.substr(8, 4) == "WEBP") return webp(v);
    // Height comes first here as well, at 14, with the width at 18.
    if (v.starts_with("8BPS") && v.size() >= 22) return de(be(v, 18, 4), be(v, 14, 4));
    if (v.starts_with("YUV4MPEG2 ")) return y4m(v);
    // These files have no signature at the start: the first four bytes are a box size, and the
    // type after them is what tells.
    if (v.size() >= 8) {
        const std::string_view tipo = v.substr(4, 4);
        if (tipo == "ftyp" || tipo == "moov" || tipo == "mdat" || tipo == "wide" || tipo == "free") return mp4(trozo);
    }
    return std::nullopt;
}

std::optional<Medida> medir_bytes(std::string_view bytes) {
    return medir([bytes](std::uint64_t desde, std::size_t n) {
        // Has to precede substr, which throws when the start is past the end; a declared length
        // can point anywhere.
        if (desde >= bytes.size()) return std::string();
        return std::string(bytes.substr(static_cast<std::size_t>(desde), n));
    });
}

std::optional<Medida> medir_archivo(const std::string& ruta) {
    // The path rule is applied before the file system is touched at all.
    if (!reglas_ajustes::ruta_permitida(ruta)) return std::nullopt;
    std::error_code ec;
    // Goes through u8string so that the bytes are taken as UTF-8 on Windows too, where a plain
    // string would be read in the system's code page.
    const std::filesystem::path p(std::u8string(ruta.begin(), ruta.end()));
    // Directories, pipes and devices are turned away before opening, and the error code form
    // reports failure without throwing.
    if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    return medir([&f](std::uint64_t desde, std::size_t n) {
        std::string r(n, '\0');
        // A read that met the end of the file leaves the stream in a failed state, in which seekg
        // does nothing, so the flags are cleared before each jump.
        f.clear();
        f.seekg(static_cast<std::streamoff>(desde));
        if (!f) return std::string();
        f.read(r.data(), static_cast<std::streamsize>(n));
        // Cut to what was really read; otherwise the zeros it was filled with would pass for file
        // contents and defeat the length checks.
        r.resize(static_cast<std::size_t>(std::max<std::streamsize>(f.gcount(), 0)));
        return r;
    });
}

}  // namespace obs::medida_archivo
