#include "plataforma/accesos.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/windows_raiz.hpp"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#endif

namespace plataforma {

namespace {

// The shell link's class id as stored in a file: 00021401-0000-0000-C000-000000000046.
constexpr unsigned char kClaseEnlace[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::uint32_t kTamCabecera = 0x4C;
constexpr std::uint32_t kConListaIds = 0x1;     // HasLinkTargetIDList
constexpr std::uint32_t kConInfo = 0x2;         // HasLinkInfo
constexpr std::uint32_t kConNombre = 0x4;       // HasName
constexpr std::uint32_t kConRelativa = 0x8;     // HasRelativePath
constexpr std::uint32_t kConCarpeta = 0x10;     // HasWorkingDir
constexpr std::uint32_t kConArgumentos = 0x20;  // HasArguments
constexpr std::uint32_t kUnicode = 0x80;        // IsUnicode
constexpr std::uint32_t kSinInfo = 0x100;       // ForceNoLinkInfo
constexpr std::uint32_t kVolumenYRutaLocal = 0x1;  // LinkInfo: VolumeIDAndLocalBasePath

// Windows-1252 for the bytes 0x80–0x9F (0: not a character); the rest of
// the upper half is Latin-1.
constexpr char16_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

#ifndef _WIN32
// Reads inside the file's bytes; every read is bounds-checked.
class Lector {
public:
    explicit Lector(std::string_view datos) : d_(datos) {}
    bool u16(std::size_t pos, std::uint32_t& v) const {
        if (pos > d_.size() || d_.size() - pos < 2) return false;
        v = b(pos) | (b(pos + 1) << 8);
        return true;
    }
    bool u32(std::size_t pos, std::uint32_t& v) const {
        if (pos > d_.size() || d_.size() - pos < 4) return false;
        v = b(pos) | (b(pos + 1) << 8) | (b(pos + 2) << 16) | (static_cast<std::uint32_t>(b(pos + 3)) << 24);
        return true;
    }
    // A NUL-terminated 8-bit string starting at pos and ending before `fin`.
    std::optional<std::string_view> cadena8(std::size_t pos, std::size_t fin) const {
        if (fin > d_.size() || pos >= fin) return std::nullopt;
        auto nul = d_.find('\0', pos);
        if (nul == std::string_view::npos || nul >= fin) return std::nullopt;
        return d_.substr(pos, nul - pos);
    }
    // A NUL-terminated UTF-16 string starting at pos and ending before `fin`.
    std::optional<std::u16string> cadena16(std::size_t pos, std::size_t fin) const {
        if (fin > d_.size()) return std::nullopt;
        std::u16string s;
        for (std::size_t i = pos; i + 1 < fin; i += 2) {
            char16_t c = static_cast<char16_t>(b(i) | (b(i + 1) << 8));
            if (c == 0) return s;
            s += c;
        }
        return std::nullopt;
    }
    // `n` UTF-16 units (or bytes) at pos, without a terminator.
    std::optional<std::u16string> unidades16(std::size_t pos, std::size_t n) const {
        if (pos > d_.size() || (d_.size() - pos) / 2 < n) return std::nullopt;
        std::u16string s;
        for (std::size_t i = 0; i < n; ++i) s += static_cast<char16_t>(b(pos + 2 * i) | (b(pos + 2 * i + 1) << 8));
        return s;
    }
    std::optional<std::string_view> bytes(std::size_t pos, std::size_t n) const {
        if (pos > d_.size() || d_.size() - pos < n) return std::nullopt;
        return d_.substr(pos, n);
    }
    std::size_t size() const { return d_.size(); }

private:
    std::uint32_t b(std::size_t i) const { return static_cast<unsigned char>(d_[i]); }
    std::string_view d_;
};

#endif

// Strict UTF-16 to UTF-8: an unpaired surrogate makes it no text.
std::optional<std::string> de_utf16(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
        lib::utf8::anexar(out, c);
    }
    return out;
}

#ifndef _WIN32
// The code page text of the file (Windows-1252, the Western default): a
// byte that has no character there makes it no text.
std::optional<std::string> de_ansi(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        char32_t cp = c;
        if (c >= 0x80 && c <= 0x9F) {
            cp = kCp1252[c - 0x80];
            if (cp == 0) return std::nullopt;
        }
        lib::utf8::anexar(out, cp);
    }
    return out;
}

#endif

bool en_blanco(std::string_view s) { return lib::utf8::recortar(s).empty(); }

#ifndef _WIN32
// The relative path of a shortcut joined to the shortcut's own folder, in
// Windows form, with "." and ".." taken out.
std::string junto_a(const std::filesystem::path& acceso, const std::string& relativa) {
    std::string base = a_windows(std::filesystem::absolute(acceso).parent_path());
    std::string todo = relativa.size() >= 2 && relativa[1] == ':' ? relativa : base + "\\" + relativa;
    std::vector<std::string> partes;
    std::size_t i = 0;
    while (i <= todo.size()) {
        std::size_t fin = todo.find_first_of("\\/", i);
        if (fin == std::string::npos) fin = todo.size();
        std::string parte = todo.substr(i, fin - i);
        i = fin + 1;
        if (parte.empty() || parte == ".") continue;
        if (parte == "..") {
            if (partes.size() > 1) partes.pop_back();
            continue;
        }
        partes.push_back(parte);
    }
    std::string out;
    for (std::size_t k = 0; k < partes.size(); ++k) {
        if (k) out += '\\';
        out += partes[k];
    }
    if (partes.size() == 1 && out.size() == 2 && out[1] == ':') out += '\\';
    return out;
}

// The target written in the link info: the local base path and the common
// suffix (their Unicode forms when the header has them).
std::optional<std::string> de_info(const Lector& l, std::size_t inicio) {
    std::uint32_t tam, cab, banderas, local, sufijo;
    if (!l.u32(inicio, tam) || !l.u32(inicio + 4, cab) || !l.u32(inicio + 8, banderas) ||
        !l.u32(inicio + 16, local) || !l.u32(inicio + 24, sufijo))
        return std::nullopt;
    if (tam < 0x1C || cab < 0x1C || cab > tam || inicio + tam > l.size()) return std::nullopt;
    if (!(banderas & kVolumenYRutaLocal)) return std::nullopt;
    const std::size_t fin = inicio + tam;
    if (cab >= 0x24) {
        std::uint32_t local_u, sufijo_u;
        if (!l.u32(inicio + 28, local_u) || !l.u32(inicio + 32, sufijo_u)) return std::nullopt;
        if (local_u) {
            auto base = l.cadena16(inicio + local_u, fin);
            if (!base) return std::nullopt;
            std::u16string resto;
            if (sufijo_u) {
                auto s = l.cadena16(inicio + sufijo_u, fin);
                if (!s) return std::nullopt;
                resto = *s;
            }
            return de_utf16(*base + resto);
        }
    }
    auto base = l.cadena8(inicio + local, fin);
    if (!base) return std::nullopt;
    std::string_view resto;
    if (sufijo) {
        auto s = l.cadena8(inicio + sufijo, fin);
        if (!s) return std::nullopt;
        resto = *s;
    }
    return de_ansi(std::string(*base) + std::string(resto));
}
#endif

// Little-endian writers for acceso_binario.
void poner16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void poner32(std::string& s, std::uint32_t v) {
    poner16(s, v & 0xFFFF);
    poner16(s, v >> 16);
}

}  // namespace

namespace {

void anexar_utf16(std::u16string& ancho, char32_t c) {
    if (c >= 0x10000) {
        ancho += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        ancho += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        ancho += static_cast<char16_t>(c);
    }
}

}  // namespace

std::string acceso_binario(const std::string& destino, const std::string& argumentos) {
    // The target in both the code page (characters it lacks become '?') and
    // UTF-16.
    std::string ansi;
    std::u16string ancho;
    for (char32_t c : lib::utf8::decodificar(destino)) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            ansi += static_cast<char>(c);
        } else {
            char byte = '?';
            for (int i = 0; i < 32; ++i)
                if (kCp1252[i] == c) byte = static_cast<char>(0x80 + i);
            ansi += byte;
        }
        anexar_utf16(ancho, c);
    }
    std::u16string args;
    for (char32_t c : lib::utf8::decodificar(argumentos)) anexar_utf16(args, c);

    std::string s;
    poner32(s, kTamCabecera);
    s.append(reinterpret_cast<const char*>(kClaseEnlace), 16);
    poner32(s, kConInfo | kUnicode | (args.empty() ? 0u : kConArgumentos));
    poner32(s, 0x20);            // FILE_ATTRIBUTE_ARCHIVE
    s.append(24, '\0');          // creation, access and write times
    poner32(s, 0);               // file size
    poner32(s, 0);               // icon index
    poner32(s, 1);               // SW_SHOWNORMAL
    s.append(12, '\0');          // hot key and reserved

    // Link info: header with the Unicode offsets, the volume id of a fixed
    // drive without a label, then the paths.
    constexpr std::uint32_t kCab = 0x24;
    constexpr std::uint32_t kVolumen = 0x11;  // 16 bytes and an empty label
    const std::uint32_t local = kCab + kVolumen;
    const std::uint32_t sufijo = local + static_cast<std::uint32_t>(ansi.size()) + 1;
    std::uint32_t local_u = sufijo + 1;
    const std::uint32_t relleno = local_u % 2;
    local_u += relleno;
    const std::uint32_t sufijo_u = local_u + static_cast<std::uint32_t>(ancho.size() + 1) * 2;
    const std::uint32_t tam = sufijo_u + 2;
    poner32(s, tam);
    poner32(s, kCab);
    poner32(s, kVolumenYRutaLocal);
    poner32(s, kCab);  // volume id
    poner32(s, local);
    poner32(s, 0);     // no network link
    poner32(s, sufijo);
    poner32(s, local_u);
    poner32(s, sufijo_u);
    poner32(s, kVolumen);
    poner32(s, 3);     // DRIVE_FIXED
    poner32(s, 0);     // serial number
    poner32(s, 0x10);  // label offset
    s += '\0';         // empty label
    s += ansi;
    s += '\0';
    s += '\0';         // empty common suffix
    s.append(relleno, '\0');
    for (char16_t c : ancho) poner16(s, c);
    poner16(s, 0);
    poner16(s, 0);     // empty common suffix
    if (!args.empty()) {
        // String data: a count of UTF-16 units, then the units.
        poner16(s, static_cast<std::uint32_t>(args.size()));
        for (char16_t c : args) poner16(s, c);
    }
    poner32(s, 0);     // terminal block of the extra data
    return s;
}

#ifndef _WIN32

std::optional<Acceso> leer_acceso(const std::filesystem::path& acceso) {
    auto leido = lib::leer_archivo(acceso, 4u << 20);
    if (!leido) return std::nullopt;
    const Lector l(*leido);
    std::uint32_t cab, banderas;
    if (!l.u32(0, cab) || cab != kTamCabecera || !l.u32(20, banderas)) return std::nullopt;
    auto clase = l.bytes(4, 16);
    if (!clase || std::memcmp(clase->data(), kClaseEnlace, 16) != 0) return std::nullopt;
    std::size_t pos = kTamCabecera;
    if (banderas & kConListaIds) {
        std::uint32_t tam;
        if (!l.u16(pos, tam)) return std::nullopt;
        pos += 2 + tam;
    }
    std::optional<std::string> destino;
    if ((banderas & kConInfo) && !(banderas & kSinInfo)) {
        std::uint32_t tam;
        if (!l.u32(pos, tam) || tam < 4) return std::nullopt;
        destino = de_info(l, pos);
        pos += tam;
    }
    // The string data, each present one in this order: the name, the
    // relative path, the working folder, the arguments (then the icon's
    // place); each a count of characters and the characters.
    std::optional<std::string> relativa, argumentos;
    {
        const bool unicode = banderas & kUnicode;
        auto saltar_o_leer = [&](bool leer) -> std::optional<std::string> {
            std::uint32_t n;
            if (!l.u16(pos, n)) return std::nullopt;
            pos += 2;
            std::optional<std::string> texto;
            if (unicode) {
                auto u = l.unidades16(pos, n);
                if (!u) return std::nullopt;
                if (leer) texto = de_utf16(*u);
                pos += 2u * n;
            } else {
                auto b = l.bytes(pos, n);
                if (!b) return std::nullopt;
                if (leer) texto = de_ansi(*b);
                pos += n;
            }
            return leer ? texto : std::optional<std::string>("");
        };
        bool bien = !(banderas & kConNombre) || saltar_o_leer(false);
        if (bien && (banderas & kConRelativa)) bien = (relativa = saltar_o_leer(true)).has_value();
        if (bien && (banderas & kConCarpeta)) bien = saltar_o_leer(false).has_value();
        if (bien && (banderas & kConArgumentos)) argumentos = saltar_o_leer(true);
    }
    if (!destino && relativa && !en_blanco(*relativa)) destino = junto_a(acceso, *relativa);
    if (!destino || en_blanco(*destino)) return std::nullopt;
    return Acceso{std::move(*destino), argumentos.value_or("")};
}

#else

namespace {

template <class T>
struct Liberar {
    T* p = nullptr;
    ~Liberar() {
        if (p) p->Release();
    }
};

}  // namespace

std::optional<Acceso> leer_acceso(const std::filesystem::path& acceso) {
    // COM set up on this thread in either mode is fine; it is never torn down.
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Liberar<IShellLinkW> enlace;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&enlace.p))))
        return std::nullopt;
    Liberar<IPersistFile> archivo;
    if (FAILED(enlace.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&archivo.p)))) return std::nullopt;
    const std::wstring ruta = acceso.wstring();
    if (FAILED(archivo.p->Load(ruta.c_str(), STGM_READ))) return std::nullopt;
    wchar_t buf[MAX_PATH + 1] = {};
    WIN32_FIND_DATAW datos{};
    if (FAILED(enlace.p->GetPath(buf, MAX_PATH, &datos, 0))) return std::nullopt;
    buf[MAX_PATH] = L'\0';
    std::u16string texto;
    for (const wchar_t* c = buf; *c; ++c) texto += static_cast<char16_t>(*c);
    auto destino = de_utf16(texto);
    if (!destino || en_blanco(*destino)) return std::nullopt;
    // INFOTIPSIZE: the most the shell keeps of a shortcut's arguments.
    wchar_t args[1024] = {};
    std::u16string argumentos;
    if (SUCCEEDED(enlace.p->GetArguments(args, 1024)))
        for (const wchar_t* c = args; *c && c < args + 1023; ++c) argumentos += static_cast<char16_t>(*c);
    return Acceso{std::move(*destino), de_utf16(argumentos).value_or("")};
}

#endif

std::optional<std::string> destino_acceso(const std::filesystem::path& acceso) {
    auto a = leer_acceso(acceso);
    if (!a) return std::nullopt;
    return std::move(a->destino);
}

}  // namespace plataforma
