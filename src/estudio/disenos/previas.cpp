#include "estudio/disenos/previas.hpp"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <system_error>

#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace estudio::disenos {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInicio = "disenos-";
constexpr std::string_view kFin = ".json";
// A kit page carries its fonts; seven of them and the record's own text stay far below this.
constexpr std::size_t kTopePagina = 8u << 20;
constexpr std::size_t kTopeRegistro = 64u << 20;

bool cifras(std::string_view t) {
    return !t.empty() && t.size() <= 20 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The folders a set of pages is written into.
bool tema_con_carpeta(std::string_view tema) {
    return tema == kIdKit || tema == kIdDerivado || tema_por_id(tema).has_value();
}

fs::path ruta_pagina(const fs::path& disenos, std::string_view tema, Pieza pieza) {
    return disenos / fs::path(std::u8string(tema.begin(), tema.end())) / (std::string(id_pieza(pieza)) + ".html");
}

// The bytes of a regular file of our own (a link is never followed), or nothing.
std::optional<std::string> leer_si_es_archivo(const fs::path& ruta, std::size_t tope) {
    std::error_code e;
    if (fs::symlink_status(ruta, e).type() != fs::file_type::regular) return std::nullopt;
    auto bytes = lib::leer_archivo(ruta, tope);
    if (!bytes || !lib::utf8::valido(*bytes)) return std::nullopt;
    return std::move(*bytes);
}

std::string a_texto(const PaginasPrevias& p) { return json::bonito(json::a_ordenado(p)); }

std::string huella(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::optional<std::string> huella_de(const fs::path& ruta) {
    auto bytes = leer_si_es_archivo(ruta, kTopePagina);
    if (!bytes) return std::nullopt;
    return huella(*bytes);
}

}  // namespace

bool es_nombre_de_previas(std::string_view archivo) {
    if (!archivo.starts_with(kInicio) || !archivo.ends_with(kFin) || archivo.size() <= kInicio.size() + kFin.size())
        return false;
    const auto medio = archivo.substr(kInicio.size(), archivo.size() - kInicio.size() - kFin.size());
    const auto guion = medio.find('-');
    if (guion == std::string_view::npos) return cifras(medio);
    return cifras(medio.substr(0, guion)) && cifras(medio.substr(guion + 1));
}

lib::Resultado<std::optional<std::string>> guardar_previas(const fs::path& respaldos, const fs::path& disenos,
                                                            std::string_view tema, std::uint64_t cuando) {
    if (!tema_con_carpeta(tema)) return std::optional<std::string>{};
    PaginasPrevias previas;
    previas.tema = std::string(tema);
    for (Pieza pieza : kPiezas) {
        const fs::path ruta = ruta_pagina(disenos, tema, pieza);
        if (auto html = leer_si_es_archivo(ruta, kTopePagina)) {
            previas.paginas.push_back({pieza, std::move(*html)});
            continue;
        }
        // Only a design with nothing in its place is the write's to remove
        // on undo; anything else there (unreadable, a link) the write
        // replaces anyway and the undo leaves alone.
        std::error_code e;
        if (fs::symlink_status(ruta, e).type() == fs::file_type::not_found) previas.ausentes.push_back(pieza);
    }
    previas.ultimo = leer_si_es_archivo(disenos / "ultimo.json", kTopePagina);
    if (auto r = lib::crear_carpetas(respaldos); !r) return lib::falla(r.error());
    auto escrito = obs::respaldo::escribir_nuevo_firmado(respaldos, std::string(kInicio) + std::to_string(cuando), kFin,
                                                         a_texto(previas));
    if (!escrito) return lib::falla(escrito.error());
    return std::optional<std::string>{escrito->filename().string()};
}

lib::Resultado<std::optional<std::string>> guardar_previas(std::string_view tema, std::uint64_t cuando) {
    auto respaldos = obs::respaldo::carpeta_respaldos();
    if (!respaldos) return lib::falla(std::string(kSinPrevias) + respaldos.error());
    auto r = guardar_previas(*respaldos, carpeta_disenos(), tema, cuando);
    if (!r) return lib::falla(std::string(kSinPrevias) + r.error());
    return r;
}

namespace {

// Reads the record (with its tag), lets `cambiar` note something in it and
// signs it again.
template <class F>
lib::Resultado<void> anotar(const fs::path& respaldos, std::string_view archivo, F cambiar) {
    if (!es_nombre_de_previas(archivo)) return lib::falla(std::string("Ese registro de diseños no es válido."));
    const fs::path ruta = respaldos / std::string(archivo);
    auto texto = obs::respaldo::leer_firmado(ruta, std::nullopt, kTopeRegistro);
    if (!texto) return lib::falla(texto.error().texto);
    auto previas = json::leer<PaginasPrevias>(*texto);
    if (!previas) return lib::falla(previas.error());
    cambiar(*previas);
    return obs::respaldo::escribir_firmado(ruta, a_texto(*previas));
}

}  // namespace

lib::Resultado<void> anotar_fuentes_obs(const fs::path& respaldos, std::string_view archivo,
                                        const std::vector<FuenteMovida>& fuentes) {
    return anotar(respaldos, archivo, [&](PaginasPrevias& p) { p.fuentes = fuentes; });
}

lib::Resultado<void> anotar_escritas(const fs::path& respaldos, const fs::path& disenos, std::string_view archivo) {
    return anotar(respaldos, archivo, [&](PaginasPrevias& p) {
        std::vector<HuellaPagina> escritas;
        for (Pieza pieza : kPiezas)
            if (auto h = huella_de(ruta_pagina(disenos, p.tema, pieza))) escritas.push_back({pieza, std::move(*h)});
        p.escritas = std::move(escritas);
        p.ultimoEscrito = huella_de(disenos / "ultimo.json");
    });
}

void anotar_escritas(std::string_view archivo) {
    if (archivo.empty()) return;
    if (auto respaldos = obs::respaldo::carpeta_respaldos())
        (void)anotar_escritas(*respaldos, carpeta_disenos(), archivo);
}

std::string respaldo_obs_de(const fs::path& respaldos, std::string_view archivo) {
    if (!es_nombre_de_previas(archivo)) return {};
    auto texto = lib::leer_archivo(respaldos / std::string(archivo), kTopeRegistro);
    if (!texto) return {};
    auto previas = json::leer<PaginasPrevias>(*texto);
    return previas ? previas->respaldo : std::string();
}

lib::Resultado<Devueltas, obs::respaldo::FalloFirmado> devolver_previas(const fs::path& respaldos,
                                                                        const fs::path& disenos,
                                                                        std::string_view archivo,
                                                                        const std::optional<std::string>& confirmado) {
    using obs::respaldo::FalloFirmado;
    const auto no_vale = [] { return lib::falla(FalloFirmado{"Ese registro de diseños no es válido.", false}); };
    if (!es_nombre_de_previas(archivo)) return no_vale();
    auto texto = obs::respaldo::leer_firmado(respaldos / std::string(archivo), confirmado, kTopeRegistro);
    if (!texto) return lib::falla(texto.error());
    auto leidas = json::leer<PaginasPrevias>(*texto);
    if (!leidas || !tema_con_carpeta(leidas->tema)) return no_vale();
    const PaginasPrevias& previas = *leidas;

    Devueltas d;
    d.tema = previas.tema;
    d.respaldo = previas.respaldo;
    d.fuentes = previas.fuentes;
    // Whether `ruta` still holds what the write left there (`dejado`: its
    // digest, or nothing for no file); a record that noted nothing answers yes.
    const auto sigue = [&](const fs::path& ruta, const std::optional<std::string>& dejado) {
        return !previas.escritas || huella_de(ruta) == dejado;
    };
    const auto dejada = [&](Pieza pieza) -> std::optional<std::string> {
        if (!previas.escritas) return std::nullopt;
        const auto h = std::find_if(previas.escritas->begin(), previas.escritas->end(),
                                    [&](const HuellaPagina& x) { return x.diseno == pieza; });
        return h == previas.escritas->end() ? std::nullopt : std::optional<std::string>(h->sha256);
    };
    // A write writes the whole set: one page that is not this write's any
    // more means a later write took the set, also its pages that came out
    // the same, and the set stays whole as that write left it.
    const bool reemplazado = std::any_of(kPiezas.begin(), kPiezas.end(), [&](Pieza pieza) {
        return !sigue(ruta_pagina(disenos, previas.tema, pieza), dejada(pieza));
    });
    for (Pieza pieza : kPiezas) {
        const fs::path ruta = ruta_pagina(disenos, previas.tema, pieza);
        const auto p = std::find_if(previas.paginas.begin(), previas.paginas.end(),
                                    [&](const PaginaPrevia& x) { return x.diseno == pieza; });
        const bool creada = std::find(previas.ausentes.begin(), previas.ausentes.end(), pieza) != previas.ausentes.end();
        if (p == previas.paginas.end() && !creada) continue;
        std::error_code e;
        const auto tipo = fs::symlink_status(ruta, e).type();
        if (creada && tipo == fs::file_type::not_found) continue;
        if (reemplazado) {
            d.conservadas.push_back(pieza);
            continue;
        }
        if (p != previas.paginas.end()) {
            if (lib::escribir_archivo_atomico(ruta, p->html)) d.puestas.push_back(pieza);
            else d.fallidas.push_back(pieza);
            continue;
        }
        // The write created it: only a plain file goes (never a folder, never through a link).
        if (tipo == fs::file_type::regular && fs::remove(ruta, e)) d.quitadas.push_back(pieza);
        else d.fallidas.push_back(pieza);
    }
    // The last choice as it was, so the next write starts from it again.
    const fs::path ultimo = disenos / "ultimo.json";
    if (!sigue(ultimo, previas.ultimoEscrito)) {
        d.ultimo_conservado = true;
    } else if (previas.ultimo) {
        (void)lib::escribir_archivo_atomico(ultimo, *previas.ultimo);
    } else {
        std::error_code e;
        fs::remove(ultimo, e);
    }
    return d;
}

}  // namespace estudio::disenos
