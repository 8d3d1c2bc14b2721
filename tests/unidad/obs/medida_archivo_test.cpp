// The size a picture or clip file gives in its header, as OBS will draw it:
// each format the gate reads, a header placed after other data (a JPEG's
// metadata, an MP4's track boxes at its end), and bytes that tell nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "obs/medida_archivo.hpp"
#include "soporte/medios_prueba.hpp"

namespace unidad_obs_medida_archivo_test {

namespace ma = obs::medida_archivo;

namespace {

std::string be(std::uint64_t v, int n) {
    std::string s;
    for (int k = n - 1; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
    return s;
}
std::string le(std::uint64_t v, int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
    return s;
}

std::string caja(const char* tipo, const std::string& cuerpo) { return be(8 + cuerpo.size(), 4) + tipo + cuerpo; }

// An MP4 as a camera or an editor writes it: its pictures first, the boxes
// that describe its tracks at the end; one video track of `ancho`×`alto` in
// H.264 of `perfil`, and a sound track.
std::string mp4(int ancho, int alto, int perfil) {
    std::string entrada(6, '\0');
    entrada += be(1, 2) + std::string(16, '\0') + be(ancho, 2) + be(alto, 2) + be(0x00480000, 4) + be(0x00480000, 4) +
               std::string(4, '\0') + be(1, 2) + std::string(32, '\0') + be(24, 2) + be(0xFFFF, 2);
    entrada += caja("avcC", std::string("\x01", 1) + static_cast<char>(perfil) + std::string("\x00\x28\xFF", 3));
    const std::string video = caja("stsd", std::string(4, '\0') + be(1, 4) + caja("avc1", entrada));
    const std::string sonido = caja("stsd", std::string(4, '\0') + be(1, 4) + caja("mp4a", std::string(28, '\0')));
    auto pista = [](const std::string& stsd) {
        return caja("trak", caja("tkhd", std::string(84, '\0')) + caja("mdia", caja("minf", caja("stbl", stsd))));
    };
    return caja("ftyp", "isom" + be(512, 4) + "isomavc1") + caja("mdat", std::string(5000, '\x55')) +
           caja("moov", caja("mvhd", std::string(100, '\0')) + pista(sonido) + pista(video));
}

}  // namespace

TEST(MedidaArchivo, CadaFormatoDaSuTamano) {
    struct Caso {
        const char* que;
        std::string bytes;
        std::optional<ma::Medida> medida;
    };
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE1", 4) + be(0x2000, 2) + std::string(0x2000 - 2, 'x') +
                             std::string("\xFF\xC2", 2) + be(17, 2) + "\x08" + be(2160, 2) + be(3840, 2) +
                             std::string(10, '\0');
    const std::vector<Caso> casos = {
        {"un PNG", prueba::png(64, 48), ma::Medida{64, 48}},
        {"un JPEG con sus metadatos delante", jpeg, ma::Medida{3840, 2160}},
        {"un GIF", std::string("GIF89a") + le(320, 2) + le(200, 2) + std::string(20, '\0'), ma::Medida{320, 200}},
        {"un BMP guardado de arriba abajo", "BM" + std::string(16, '\0') + le(800, 4) + le(0x100000000 - 600, 4) +
                                                std::string(30, '\0'),
         ma::Medida{800, 600}},
        {"un WebP sin pérdida", "RIFF" + le(100, 4) + "WEBPVP8L" + le(50, 4) + "\x2f" + le((639) | (479u << 14), 4) +
                                     std::string(20, '\0'),
         ma::Medida{640, 480}},
        {"un clip YUV4MPEG2", prueba::clip_y4m(1920, 1080, 1), ma::Medida{1920, 1080, 3, 10, 1}},
        {"un clip YUV4MPEG2 de 10 bits en 4:2:2", "YUV4MPEG2 W7680 H4320 F60:1 Ip A1:1 C422p10\nFRAME\n",
         ma::Medida{7680, 4320, 8, 60, 1}},
        {"un MP4 en H.264 High con sus cajas al final", mp4(3840, 2160, 100), ma::Medida{3840, 2160, 3}},
        {"un MP4 en H.264 High 4:4:4", mp4(1920, 1080, 244), ma::Medida{1920, 1080, 0}},
        // What tells nothing: counted at the largest.
        {"un texto", "hola, esto no es una imagen", std::nullopt},
        {"un PNG cortado", prueba::png(64, 48).substr(0, 20), std::nullopt},
        {"un JPEG que nunca llega a su tamaño", std::string("\xFF\xD8\xFF\xE0\x00\x10", 6) + std::string(14, '\0'),
         std::nullopt},
        {"un MP4 sin pista de vídeo", caja("ftyp", "isom") + caja("moov", caja("mvhd", std::string(100, '\0'))),
         std::nullopt},
        {"un MP4 con una caja que dice ser mayor que el archivo", caja("ftyp", "isom") + be(0xFFFFFFF0, 4) + "moov",
         std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const auto m = ma::medir_bytes(c.bytes);
        ASSERT_EQ(m.has_value(), c.medida.has_value());
        if (!m) continue;
        EXPECT_EQ(m->ancho, c.medida->ancho);
        EXPECT_EQ(m->alto, c.medida->alto);
        EXPECT_EQ(m->medios_bytes, c.medida->medios_bytes);
        EXPECT_EQ(m->fps_num, c.medida->fps_num);
        EXPECT_EQ(m->fps_den, c.medida->fps_den);
    }
}

// A file the rules do not let OBS open is not read either.
TEST(MedidaArchivo, SoloLeeLoQueOBSPuedeAbrir) {
    EXPECT_FALSE(ma::medir_archivo("relativa/foto.png").has_value());
    EXPECT_FALSE(ma::medir_archivo("/proc/self/environ").has_value());
    EXPECT_FALSE(ma::medir_archivo("/etc/passwd").has_value());
}

}  // namespace unidad_obs_medida_archivo_test
