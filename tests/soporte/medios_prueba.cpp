/*
 * Builds PNG pictures and YUV4MPEG2 clips as byte strings in memory and writes such strings to
 * disk. A picture goes from raw rows through a zlib wrapping into length-prefixed, checksummed
 * chunks; a clip is a text header followed by raw planes.
 */
#include "soporte/medios_prueba.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>

namespace prueba {

namespace {

// The CRC-32 that PNG chunks carry, a byte at a time through a table built on the first call.
std::uint32_t crc32(const std::string& bytes) {
    static const auto tabla = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = tabla[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends `v` with its high byte first, as PNG and zlib's checksum need: 1920 becomes 00 00 07 80.
void grande(std::string& s, std::uint32_t v) {
    for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

// The length counts the data alone, while the checksum covers the type and the data.
void trozo(std::string& png, const char* tipo, const std::string& datos) {
    grande(png, static_cast<std::uint32_t>(datos.size()));
    const std::string con_tipo = std::string(tipo) + datos;
    png += con_tipo;
    grande(png, crc32(con_tipo));
}

// zlib's wrapping of stored (uncompressed) deflate blocks.
std::string zlib_sin_comprimir(const std::string& crudo) {
    std::string z = "\x78\x01";
    std::size_t i = 0;
    // A stored block's length has 16 bits, so 70000 bytes make a block of 65535 flagged 0 and a
    // last one of 4465 flagged 1. Testing at the end gives empty input its one final block.
    do {
        const std::size_t n = std::min<std::size_t>(crudo.size() - i, 65535);
        const bool ultimo = i + n == crudo.size();
        z += static_cast<char>(ultimo ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        // The length again with its bits inverted, low byte first like the length itself; a
        // decoder rejects the block if the two disagree.
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(crudo, i, n);
        i += n;
    } while (i < crudo.size());
    // Adler-32 of the uncompressed bytes, which closes the zlib stream.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : crudo) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    grande(z, (b << 16) | a);
    return z;
}

}  // namespace

std::string png(int ancho, int alto, unsigned rgb) {
    std::string crudo;
    for (int y = 0; y < alto; ++y) {
        crudo += '\0';  // no filter on the row
        for (int x = 0; x < ancho; ++x) {
            crudo += static_cast<char>((rgb >> 16) & 0xFF);
            crudo += static_cast<char>((rgb >> 8) & 0xFF);
            crudo += static_cast<char>(rgb & 0xFF);
            crudo += '\xFF';
        }
    }
    std::string cabecera;
    grande(cabecera, static_cast<std::uint32_t>(ancho));
    grande(cabecera, static_cast<std::uint32_t>(alto));
    // The explicit length keeps the zero bytes, where a plain literal would end at the first.
    cabecera += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    std::string p = "\x89PNG\r\n\x1a\n";
    trozo(p, "IHDR", cabecera);
    trozo(p, "IDAT", zlib_sin_comprimir(crudo));
    trozo(p, "IEND", "");
    return p;
}

std::string clip_y4m(int ancho, int alto, int imagenes) {
    std::string c = "YUV4MPEG2 W" + std::to_string(ancho) + " H" + std::to_string(alto) + " F10:1 Ip A1:1 C420jpeg\n";
    const auto luz = static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto);
    for (int i = 0; i < imagenes; ++i) {
        c += "FRAME\n";
        // Four frames get luma 40, 80, 120 and 160; the chroma value 0x80 is neutral, so they show
        // as greys.
        c.append(luz, static_cast<char>(40 + (i * 160) / std::max(imagenes, 1)));
        c.append(luz / 2, '\x80');  // both chroma planes, a quarter each
    }
    return c;
}

bool escribir_archivo(const std::string& ruta, const std::string& bytes) {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first makes a failed write of buffered bytes show in the result.
    return static_cast<bool>(f.flush());
}

}  // namespace prueba
