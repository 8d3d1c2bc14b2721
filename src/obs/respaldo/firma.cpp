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

#include "lib/base/utf8.hpp"
#include "nube/secreto.hpp"
#include "plataforma/datos.hpp"

namespace obs::respaldo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ARCHIVO_CLAVE = "clave-firmas";
constexpr std::string_view EXTENSION = ".firma";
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

lib::Resultado<void> firmar(const fs::path& archivo, std::string_view bytes) {
    auto f = firma_de(nombre_de(archivo), bytes);
    if (!f) return lib::falla(f.error());
    return lib::escribir_archivo_atomico(ruta_firma(archivo), *f);
}

lib::Resultado<fs::path> escribir_nuevo_firmado(const fs::path& carpeta, std::string_view base, std::string_view ext,
                                                std::string_view bytes) {
    auto escrito = lib::escribir_archivo_nuevo(carpeta, base, ext, bytes);
    if (!escrito) return escrito;
    if (auto f = firmar(*escrito, bytes); !f) {
        std::error_code ec;
        fs::remove(*escrito, ec);
        return lib::falla(f.error());
    }
    return escrito;
}

lib::Resultado<void> escribir_firmado(const fs::path& ruta, std::string_view bytes) {
    if (auto r = lib::escribir_archivo_atomico(ruta, bytes); !r) return r;
    return firmar(ruta, bytes);
}

lib::Resultado<std::string, FalloFirmado> leer_firmado(const fs::path& ruta, const std::optional<std::string>& confirmado,
                                                       std::size_t tope) {
    auto bytes = lib::leer_archivo(ruta, tope);
    if (!bytes) return lib::falla(FalloFirmado{bytes.error(), false});
    const std::string nombre = nombre_de(ruta);
    if (confirmado && *confirmado == nombre) return std::move(bytes).valor();
    auto guardada = lib::leer_archivo(ruta_firma(ruta), TOPE_FIRMA);
    auto esperada = firma_de(nombre, *bytes);
    if (guardada && esperada && iguales(*guardada, *esperada)) return std::move(bytes).valor();
    return lib::falla(FalloFirmado{aviso_ajeno(nombre), true});
}

}  // namespace obs::respaldo
