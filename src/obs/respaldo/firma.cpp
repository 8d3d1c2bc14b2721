#include "obs/respaldo/firma.hpp"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>
#include <cstdint>
#include <functional>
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

// The tag inside a JSON object's text: a last key "firma" in the place of
// the closing "\n}", holding the tag of the text without it.
constexpr std::string_view CLAVE_DENTRO = ",\n  \"firma\": \"";
constexpr std::string_view CIERRE_DENTRO = "\"\n}";
constexpr std::size_t LARGO_HEX = 64;

// The text the tag inside `texto` was made for, and that tag as the tag
// file would hold it; nothing when `texto` ends in no such key.
std::optional<std::pair<std::string, std::string>> separar_firma(std::string_view texto) {
    const std::size_t largo_firma = PREFIJO.size() + LARGO_HEX;
    const std::size_t cola = CLAVE_DENTRO.size() + largo_firma + CIERRE_DENTRO.size();
    if (texto.size() < cola + 1 || !texto.ends_with(CIERRE_DENTRO)) return std::nullopt;
    const std::size_t inicio = texto.size() - cola;
    if (texto.substr(inicio, CLAVE_DENTRO.size()) != CLAVE_DENTRO) return std::nullopt;
    const std::string_view firma = texto.substr(inicio + CLAVE_DENTRO.size(), largo_firma);
    if (!firma.starts_with(PREFIJO)) return std::nullopt;
    return std::pair{std::string(texto.substr(0, inicio)) + "\n}", std::string(firma) + "\n"};
}

}  // namespace

lib::Resultado<std::string> con_firma_dentro(std::string_view nombre, std::string_view texto) {
    // An object with at least one key, closed on a line of its own: the tag
    // becomes one more key of it.
    const std::size_t ultimo = texto.size() >= 3 ? texto.find_last_not_of(" \t\r\n", texto.size() - 3) : std::string_view::npos;
    if (!texto.starts_with('{') || !texto.ends_with("\n}") || ultimo == std::string_view::npos || texto[ultimo] == '{')
        return lib::falla("solo un objeto JSON con claves lleva su firma dentro");
    auto f = firma_de(nombre, texto);
    if (!f) return lib::falla(f.error());
    std::string fuera(texto.substr(0, texto.size() - 2));
    fuera += CLAVE_DENTRO;
    fuera.append(*f, 0, f->size() - 1);
    fuera += CIERRE_DENTRO;
    return fuera;
}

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

namespace {

fs::path ruta_de(const fs::path& carpeta, const std::string& nombre) {
    return carpeta / fs::path(std::u8string(reinterpret_cast<const char8_t*>(nombre.data()), nombre.size()));
}

// The names of lib::nombre_libre's sequence in turn, each given to `tomar`
// once it looks free (neither the file nor a tag of it is there), until
// `tomar` takes one (true) or fails. Looking first costs no write: a name
// taken in the same second is passed over without a flushed file made for
// it; a writer that wins the race for a free-looking name only costs the
// loser that one.
lib::Resultado<fs::path> primer_nombre_libre(const fs::path& carpeta, std::string_view base, std::string_view ext,
                                             const std::function<lib::Resultado<bool>(const fs::path&, const std::string&)>& tomar) {
    const std::string punto = ext.empty() || ext.front() == '.' ? "" : ".";
    for (unsigned n = 1; n <= TOPE_NOMBRES; ++n) {
        const std::string nombre =
            std::string(base) + (n == 1 ? "" : "-" + std::to_string(n)) + punto + std::string(ext);
        const fs::path destino = ruta_de(carpeta, nombre);
        std::error_code ec;
        bool ocupado = false;
        for (const auto& p : {destino, ruta_firma(destino), ruta_firma_pendiente(destino)})
            ocupado = ocupado || fs::symlink_status(p, ec).type() != fs::file_type::not_found;
        if (ocupado) continue;
        auto tomado = tomar(destino, nombre);
        if (!tomado) return lib::falla(tomado.error());
        if (*tomado) return destino;
    }
    return lib::falla(lib::texto_error_os(EEXIST));
}

}  // namespace

lib::Resultado<fs::path> escribir_nuevo_firmado(const fs::path& carpeta, std::string_view base, std::string_view ext,
                                                std::string_view bytes) {
    return primer_nombre_libre(carpeta, base, ext, [&](const fs::path& destino, const std::string& nombre) -> lib::Resultado<bool> {
        auto f = firma_de(nombre, bytes);
        if (!f) return lib::falla(f.error());
        // The tag takes the name first: a kill before the file leaves a tag
        // with no file (the next start removes it), never a file of ours
        // without its tag.
        auto tomada = lib::crear_archivo_exclusivo(ruta_firma(destino), *f);
        if (!tomada || !*tomada) return tomada;
        lib::punto_de_corte("firma-sin-archivo");
        auto escrito = lib::crear_archivo_exclusivo(destino, bytes);
        if (!escrito || !*escrito) {
            std::error_code ec;
            fs::remove(ruta_firma(destino), ec);
        }
        return escrito;
    });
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

lib::Resultado<fs::path> escribir_nuevo_firmado_dentro(const fs::path& carpeta, std::string_view base,
                                                       std::string_view ext, std::string_view texto) {
    return primer_nombre_libre(carpeta, base, ext, [&](const fs::path& destino, const std::string& nombre) -> lib::Resultado<bool> {
        auto firmado = con_firma_dentro(nombre, texto);
        if (!firmado) return lib::falla(firmado.error());
        return lib::crear_archivo_exclusivo(destino, *firmado);
    });
}

lib::Resultado<void> escribir_firmado_dentro(const fs::path& ruta, std::string_view texto) {
    auto firmado = con_firma_dentro(nombre_de(ruta), texto);
    if (!firmado) return lib::falla(firmado.error());
    return lib::escribir_archivo_atomico(ruta, *firmado);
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
        // The tag inside the file: what it vouches for is the text without it.
        if (auto dentro = separar_firma(*bytes)) {
            auto esperada = firma_de(nombre, dentro->first);
            if (!esperada) return lib::falla(FalloFirmado{esperada.error(), false});
            if (iguales(dentro->second, *esperada)) return std::move(dentro->first);
        }
        // A key that cannot be had says nothing of the file: not one of
        // another's.
        auto esperada = firma_de(nombre, *bytes);
        if (!esperada) return lib::falla(FalloFirmado{esperada.error(), false});
        if (avala(ruta_firma(ruta), *esperada) || avala(ruta_firma_pendiente(ruta), *esperada) ||
            avala(ruta_firma(ruta), *esperada)) {
            return std::move(bytes).valor();
        }
    }
    return lib::falla(FalloFirmado{aviso_ajeno(nombre), true});
}

std::size_t ordenar_firmas(const fs::path& carpeta, const std::function<bool(std::string_view)>& suyo) {
    std::size_t quitadas = 0;
    std::vector<fs::path> pendientes, firmas;
    const std::string pendiente = std::string(EXTENSION) + std::string(PENDIENTE);
    std::error_code ec;
    for (fs::directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, ec), fin; !ec && it != fin;
         it.increment(ec)) {
        std::error_code e;
        if (!fs::is_regular_file(it->symlink_status(e)) || e) continue;
        const std::string n = nombre_de(it->path());
        const std::string_view v(n);
        if (n.ends_with(pendiente) && suyo(v.substr(0, n.size() - pendiente.size()))) pendientes.push_back(it->path());
        else if (n.ends_with(EXTENSION) && suyo(v.substr(0, n.size() - EXTENSION.size()))) firmas.push_back(it->path());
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
            // Without the key nothing is known of it: it stays.
            if (!esperada) continue;
            suya = avala(p, *esperada);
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
