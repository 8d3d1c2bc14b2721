#include "obs/respaldo/firma.hpp"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "lib/base/corte.hpp"
#include "lib/base/utf8.hpp"
#include "nube/secreto.hpp"
#include "plataforma/datos.hpp"

namespace obs::respaldo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ARCHIVO_CLAVE = "clave-firmas";
constexpr std::string_view EXTENSION = ".firma";
constexpr std::string_view PENDIENTE = ".nueva";
// Names tried for a new file before giving up: far more than a second holds.
constexpr unsigned TOPE_NOMBRES = 10000;
constexpr std::string_view PREFIJO = "hmac-sha256 ";
constexpr std::size_t LARGO_CLAVE = 32;
// A key line is "dpapi:" and the Base64 of a few dozen bytes.
constexpr std::size_t TOPE_CLAVE = 4096;
constexpr std::size_t TOPE_FIRMA = 256;

std::string nombre_de(const fs::path& ruta) {
    const auto u8 = ruta.filename().u8string();
    return std::string(u8.begin(), u8.end());
}

lib::Resultado<std::string> abrir_clave(const fs::path& ruta) {
    auto texto = lib::leer_archivo(ruta, TOPE_CLAVE);
    if (!texto) return lib::falla(texto.error());
    auto clave = nube::leer_secreto(lib::utf8::recortar(*texto));
    if (!clave) return lib::falla(clave.error());
    if (clave->size() != LARGO_CLAVE) return lib::falla("la clave no tiene el largo de una clave de david");
    return std::move(clave).valor();
}

// The key file is taken like a snapshot's name, with a hard link that fails
// when the name exists: two writers that race both end up with the one that
// won, and an existing key is never replaced.
lib::Resultado<std::string> crear_clave(const fs::path& ruta) {
    std::array<std::uint32_t, LARGO_CLAVE / 4> azar{};
    QRandomGenerator::system()->fillRange(azar.data(), azar.size());
    const std::string clave(reinterpret_cast<const char*>(azar.data()), LARGO_CLAVE);
    auto texto = nube::guardar_secreto(clave);
    if (!texto) return lib::falla(texto.error());
    auto escrito = lib::escribir_archivo_nuevo(ruta.parent_path(), nombre_de(ruta), "", *texto + "\n");
    if (!escrito) return lib::falla(escrito.error());
    if (*escrito != ruta) {
        std::error_code ec;
        fs::remove(*escrito, ec);
        return abrir_clave(ruta);
    }
    return clave;
}

// This user's key, made the first time and then kept in memory for the data
// folder it belongs to (tests move the data folder between cases).
lib::Resultado<std::string> clave() {
    auto ruta = plataforma::preparar_datos(ARCHIVO_CLAVE);
    if (!ruta) return lib::falla(ruta.error());
    static std::mutex cerrojo;
    static std::map<fs::path, std::string> claves;
    std::lock_guard guarda(cerrojo);
    if (auto it = claves.find(*ruta); it != claves.end()) return it->second;
    auto leida = lib::leer_archivo_codigo(*ruta, TOPE_CLAVE);
    lib::Resultado<std::string> hecha = leida.ok() || leida.error() != ENOENT ? abrir_clave(*ruta) : crear_clave(*ruta);
    if (!hecha) {
        return lib::falla("No puedo usar la clave con la que david firma sus respaldos («" + ruta->string() +
                          "»): " + hecha.error());
    }
    claves.emplace(*ruta, *hecha);
    return hecha;
}

// Equal lengths and every byte looked at, whatever the first difference.
bool iguales(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
    return d == 0;
}

}  // namespace

fs::path ruta_firma(const fs::path& archivo) {
    fs::path r = archivo;
    r += std::string(EXTENSION);
    return r;
}

fs::path ruta_firma_pendiente(const fs::path& archivo) {
    fs::path r = ruta_firma(archivo);
    r += std::string(PENDIENTE);
    return r;
}

std::string aviso_ajeno(std::string_view nombre) {
    return "«" + std::string(nombre) +
           "» no lleva la firma de david: no lo escribió david o alguien lo cambió después. No lo uso sin que me lo "
           "confirmes: si sabes de dónde sale, confirma que «" +
           std::string(nombre) + "» es un archivo que no escribió david y lo usaré igualmente.";
}

lib::Resultado<std::string> firma_de(std::string_view nombre, std::string_view bytes) {
    auto k = clave();
    if (!k) return lib::falla(k.error());
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, QByteArray(k->data(), static_cast<qsizetype>(k->size())));
    // The name is part of what is tagged, so a tagged file renamed into
    // another one's place (an older snapshot as a newer one) is not ours.
    const std::string cabecera = "david-firma-1\n" + std::string(nombre) + "\n";
    mac.addData(cabecera.data(), static_cast<qsizetype>(cabecera.size()));
    mac.addData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QByteArray hex = mac.result().toHex();
    return std::string(PREFIJO) + std::string(hex.constData(), static_cast<std::size_t>(hex.size())) + "\n";
}

lib::Resultado<fs::path> escribir_nuevo_firmado(const fs::path& carpeta, std::string_view base, std::string_view ext,
                                                std::string_view bytes) {
    const std::string punto = ext.empty() || ext.front() == '.' ? "" : ".";
    for (unsigned n = 1; n <= TOPE_NOMBRES; ++n) {
        const std::string nombre =
            std::string(base) + (n == 1 ? "" : "-" + std::to_string(n)) + punto + std::string(ext);
        const fs::path destino = carpeta / fs::path(std::u8string(reinterpret_cast<const char8_t*>(nombre.data()), nombre.size()));
        auto f = firma_de(nombre, bytes);
        if (!f) return lib::falla(f.error());
        // The tag takes the name first: a kill before the file leaves a tag
        // with no file (the next start removes it), never a file of ours
        // without its tag.
        auto tomada = lib::crear_archivo_exclusivo(ruta_firma(destino), *f);
        if (!tomada) return lib::falla(tomada.error());
        if (!*tomada) continue;
        lib::punto_de_corte("firma-sin-archivo");
        auto escrito = lib::crear_archivo_exclusivo(destino, bytes);
        if (!escrito || !*escrito) {
            std::error_code ec;
            fs::remove(ruta_firma(destino), ec);
            if (!escrito) return lib::falla(escrito.error());
            continue;
        }
        return destino;
    }
    return lib::falla(lib::texto_error_os(EEXIST));
}

lib::Resultado<void> escribir_firmado(const fs::path& ruta, std::string_view bytes) {
    auto f = firma_de(nombre_de(ruta), bytes);
    if (!f) return lib::falla(f.error());
    // The new tag goes first under its pending name, then the file, then the
    // tag takes its own name. A kill anywhere leaves a pair that reads: the
    // old file with its old tag, or the new file with the pending tag (the
    // reader accepts either tag, leer_firmado).
    const fs::path pendiente = ruta_firma_pendiente(ruta);
    if (auto r = lib::escribir_archivo_atomico(pendiente, *f); !r) return r;
    lib::punto_de_corte("firma-pendiente");
    if (auto r = lib::escribir_archivo_atomico(ruta, bytes); !r) {
        std::error_code ec;
        fs::remove(pendiente, ec);
        return r;
    }
    lib::punto_de_corte("entre-archivo-y-firma");
    std::error_code ec;
    fs::rename(pendiente, ruta_firma(ruta), ec);
    // A pending tag that keeps its name still vouches for the file; the next
    // start gives it its own.
    lib::punto_de_corte("tras-firma");
    return {};
}

lib::Resultado<void> firmar(const fs::path& archivo, std::string_view bytes) {
    auto f = firma_de(nombre_de(archivo), bytes);
    if (!f) return lib::falla(f.error());
    if (auto r = lib::escribir_archivo_atomico(ruta_firma(archivo), *f); !r) return r;
    std::error_code ec;
    fs::remove(ruta_firma_pendiente(archivo), ec);
    return {};
}

namespace {

// Whether the tag file `tag` vouches for `bytes` as the file `nombre`.
bool avala(const fs::path& tag, const std::string& esperada) {
    auto guardada = lib::leer_archivo(tag, TOPE_FIRMA);
    return guardada && iguales(*guardada, esperada);
}

}  // namespace

lib::Resultado<std::string, FalloFirmado> leer_firmado(const fs::path& ruta, const std::optional<std::string>& confirmado,
                                                       std::size_t tope) {
    const std::string nombre = nombre_de(ruta);
    // Twice: a writer may rename its pending tag between our two looks.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        auto bytes = lib::leer_archivo(ruta, tope);
        if (!bytes) return lib::falla(FalloFirmado{bytes.error(), false});
        if (confirmado && *confirmado == nombre) return std::move(bytes).valor();
        auto esperada = firma_de(nombre, *bytes);
        if (!esperada) break;
        if (avala(ruta_firma(ruta), *esperada) || avala(ruta_firma_pendiente(ruta), *esperada) ||
            avala(ruta_firma(ruta), *esperada)) {
            return std::move(bytes).valor();
        }
    }
    return lib::falla(FalloFirmado{aviso_ajeno(nombre), true});
}

std::size_t ordenar_firmas(const fs::path& carpeta) {
    std::size_t quitadas = 0;
    std::vector<fs::path> pendientes, firmas;
    std::error_code ec;
    fs::recursive_directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        std::error_code e;
        if (!fs::is_regular_file(it->symlink_status(e)) || e) continue;
        const std::string n = nombre_de(it->path());
        if (n.ends_with(std::string(EXTENSION) + std::string(PENDIENTE))) pendientes.push_back(it->path());
        else if (n.ends_with(EXTENSION) && n.size() > EXTENSION.size()) firmas.push_back(it->path());
    }
    auto sin = [](const fs::path& p, std::size_t largo) {
        const std::string n = nombre_de(p);
        return p.parent_path() / fs::path(std::u8string(reinterpret_cast<const char8_t*>(n.data()), n.size() - largo));
    };
    for (const auto& p : pendientes) {
        const fs::path archivo = sin(p, EXTENSION.size() + PENDIENTE.size());
        std::error_code e;
        bool suya = false;
        if (auto bytes = lib::leer_archivo(archivo)) {
            auto esperada = firma_de(nombre_de(archivo), *bytes);
            suya = esperada && avala(p, *esperada);
        }
        if (suya) {
            fs::rename(p, ruta_firma(archivo), e);
        } else {
            fs::remove(p, e);
            ++quitadas;
        }
    }
    for (const auto& p : firmas) {
        std::error_code e;
        const fs::path archivo = sin(p, EXTENSION.size());
        if (fs::symlink_status(archivo, e).type() != fs::file_type::not_found) continue;
        if (e && e != std::errc::no_such_file_or_directory) continue;
        if (fs::remove(p, e)) ++quitadas;
    }
    return quitadas;
}

}  // namespace obs::respaldo
