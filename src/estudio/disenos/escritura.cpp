/*
 * Turns themes and streamer data into page files in the designs folder, and decides when pages
 * already there can serve again. Stock and derived themes are rendered by html_diseno and saved
 * here; the kit is reached through functions kept in one process-wide hook, so instalar_puerta_kit
 * must run before a kit can be found. New pages start from the data of the last write, with the
 * caller's name and language applied. escribir_disenos returns the bare file system error, and its
 * callers put the streamer's text in front of it.
 */
#include "estudio/disenos/escritura.hpp"

#include <string>
#include <utility>

#include "estudio/disenos/pagina.hpp"
#include "json/escritor.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/gancho.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/datos.hpp"

namespace estudio::disenos {

namespace {

namespace fs = std::filesystem;

// The char8_t string makes fs::path read the bytes as UTF-8; from plain chars, Windows would read
// them in the system code page and garble accented names.
fs::path ruta_de_texto(std::string_view texto) { return fs::path(std::u8string(texto.begin(), texto.end())); }

std::string nombre_pagina(Pieza pieza) { return std::string(id_pieza(pieza)) + ".html"; }

bool es_alfanumerico(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool en_blanco(std::string_view texto) { return lib::utf8::recortar(texto).empty(); }

// The designs folder, ready to write into: the data folder is the user's
// alone, and so is `disenos` when it is already there.
lib::Resultado<fs::path> carpeta_para_escribir() { return plataforma::preparar_datos("disenos"); }

// A static inside the function is built on first use, so installing the door does not depend on
// the order in which other globals are initialised.
lib::Gancho<PuertaKit>& puerta() {
    static lib::Gancho<PuertaKit> g;
    return g;
}

// The saved kit's pages again with `datos`; the error texts are the streamer's.
lib::Resultado<ConjuntoDisenos> reescribir_kit(const Datos& datos, std::string_view sin_kit) {
    auto carpeta = carpeta_para_escribir();
    if (!carpeta) return lib::falla(std::string(textos::NO_SE_ESCRIBIERON) + carpeta.error());
    const auto p = puerta().leer();
    // Two layers of failure: an empty optional means no usable kit or no installed door, and gets
    // the caller's own wording in sin_kit; a present but failed result is a write error and
    // carries the file system's text.
    auto r = p.reescribir ? p.reescribir(*carpeta, datos) : std::nullopt;
    if (!r) return lib::falla(std::string(sin_kit));
    if (!*r) return lib::falla(std::string(textos::NO_SE_ESCRIBIERON) + r->error());
    return std::move(*r);
}

}  // namespace

void instalar_puerta_kit(PuertaKit p) { puerta().fijar(std::move(p)); }

bool hay_kit(const fs::path& disenos) {
    const auto p = puerta().leer();
    // An empty std::function throws when called, so a door without this function counts as having
    // no kit.
    return p.hay && p.hay(disenos);
}

std::optional<std::string> pagina_kit(const fs::path& disenos, Pieza pieza, const Datos& datos) {
    const auto p = puerta().leer();
    if (!p.pagina) return std::nullopt;
    return p.pagina(disenos, pieza, datos);
}

std::string texto_de_ruta(const fs::path& ruta) {
    const auto u8 = ruta.u8string();
    return json::utf8_saneado(std::string(u8.begin(), u8.end()));
}

lib::Resultado<ConjuntoDisenos> escribir_disenos(const fs::path& disenos, const Tema& tema, const Datos& datos) {
    // The id becomes a folder name, so each theme keeps its own set and writing one leaves the
    // pages of the others alone.
    const fs::path carpeta = disenos / ruta_de_texto(tema.id);
    if (auto r = lib::crear_carpetas(carpeta); !r) return lib::falla(r.error());
    ConjuntoDisenos conjunto;
    conjunto.reserve(kPiezas.size());
    for (Pieza pieza : kPiezas) {
        const fs::path ruta = carpeta / nombre_pagina(pieza);
        // The last argument asks for the behaviour script, which pages on disk carry and previews
        // do not.
        if (auto r = lib::escribir_archivo_atomico(ruta, html_diseno(pieza, tema, datos, true)); !r)
            return lib::falla(r.error());
        conjunto.emplace_back(pieza, ruta);
    }
    // The pages are what the streamer asked for; a lost record of the choice
    // only means the next write starts from the defaults.
    (void)lib::escribir_archivo_atomico(disenos / "ultimo.json", escribir_ultimo(Ultimo{tema.id, datos}));
    return conjunto;
}

lib::Resultado<ConjuntoDisenos> escribir_para_tema(std::string_view tema, const Datos& datos) {
    // The saved kit's pages with the given data; ultimo.json is not touched.
    if (tema == kIdKit) return reescribir_kit(datos, textos::SIN_KIT);
    // Only ids that tema_por_id knows pass; colours and the newest set play no part here, unlike
    // in tema_de_la_carpeta.
    auto fila = tema_por_id(tema);
    if (!fila) return lib::falla(std::string(textos::TEMA_DESCONOCIDO) + std::string(tema) + "»");
    auto carpeta = carpeta_para_escribir();
    if (!carpeta) return lib::falla(std::string(textos::NO_SE_ESCRIBIERON) + carpeta.error());
    auto r = escribir_disenos(*carpeta, *fila, datos);
    if (!r) return lib::falla(std::string(textos::NO_SE_ESCRIBIERON) + r.error());
    return r;
}

lib::Resultado<Tema> tema_de_la_carpeta(std::string_view tema, std::string_view colores, std::string_view ambiente) {
    const fs::path disenos = carpeta_disenos();
    if (en_blanco(tema)) {
        // With a blank theme the kit wins as soon as it is the newest set, even when colours or a
        // mood were given. Any other newest set falls through to tema_de_peticion.
        auto reciente = tema_mas_reciente(disenos);
        if (reciente && reciente->id == kIdKit) return *reciente;
    }
    return tema_de_peticion(disenos, tema, colores, ambiente);
}

lib::Resultado<ConjuntoDisenos> escribir_con_kit(const Tema& tema, std::string_view nombre, std::string_view colores,
                                                 bool ingles) {
    const fs::path disenos = carpeta_disenos();
    if (tema.id == kIdKit) {
        // The kit's pages found on disk are used as they are only while the
        // saved kit passes today's checks; otherwise writing them again
        // refuses the kit and takes its pages away.
        if (en_blanco(nombre) && !ingles && hay_kit(disenos))
            if (auto hay = rutas_disenos(disenos, kIdKit)) return std::move(*hay);
        // Pages in the streamer's name or in English need the kit itself.
        return reescribir_kit(datos_ultimo_diseno(disenos, nombre, ingles), textos::KIT_PERDIDO);
    }
    // Reused pages keep the name and language they were last written with, so a name, English or
    // colours each force a new set.
    if (en_blanco(nombre) && !ingles && en_blanco(colores))
        if (auto hay = rutas_disenos(disenos, tema.id)) return std::move(*hay);
    auto carpeta = carpeta_para_escribir();
    if (!carpeta) return lib::falla(std::string(textos::NO_SE_ESCRIBIERON) + carpeta.error());
    // The stored data is read while the arguments are built, before escribir_disenos replaces
    // ultimo.json with the new choice.
    auto r = escribir_disenos(*carpeta, tema, datos_ultimo_diseno(*carpeta, nombre, ingles));
    if (!r) return lib::falla(std::string(textos::NO_SE_ESCRIBIERON) + r.error());
    return r;
}

std::string parte_del_nombre(std::string_view titulo, std::optional<std::uint32_t> minutos) {
    // Letters and digits of the folded title, every run of anything else one "-".
    std::string slug;
    // "¡Vuelvo en 5!" gives "vuelvo-en-5": the opening mark adds nothing because the slug is still
    // empty, each space adds one "-", and the dash left by the closing mark is removed after the
    // loop. Bytes of characters left outside ASCII count as separators too.
    for (char c : plegar_texto(titulo)) {
        if (es_alfanumerico(c)) {
            slug += c;
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    // The slug is pure ASCII by now, so cutting by bytes cannot split a character.
    if (slug.size() > 32) slug.resize(32);  // the cut may leave a "-" at the end
    // The test is on presence, not on value: zero minutes still give "0min", while absent minutes
    // give nothing.
    const std::string mins = minutos ? std::to_string(*minutos) + "min" : std::string();
    if (!slug.empty() && !mins.empty()) return slug + "-" + mins;
    if (!slug.empty()) return slug;
    if (!mins.empty()) return mins;
    return "propio";
}

lib::Resultado<std::optional<fs::path>> escribir_un_diseno(const Tema& tema, Pieza pieza, std::string_view nombre,
                                                           bool ingles, std::string_view titulo,
                                                           std::string_view subtitulo,
                                                           std::optional<std::uint32_t> minutos,
                                                           const ConjuntoDisenos& conjunto) {
    // Points into the caller's set, which outlives this call; null means the set has no page of
    // this piece.
    const fs::path* propia = nullptr;
    for (const auto& [p, ruta] : conjunto)
        if (p == pieza) {
            propia = &ruta;
            break;
        }
    // An empty optional inside a successful result: having no page to sit beside is not an error,
    // so callers must check both layers.
    if (!propia || !propia->has_parent_path()) return std::optional<fs::path>{};

    // The stored data is the base and only what the caller gave replaces it. An empty title
    // therefore keeps the stored one on the page, although the file name below is made from the
    // argument alone.
    Datos datos = datos_ultimo_diseno(carpeta_disenos(), nombre, ingles);
    if (!titulo.empty()) datos.titulo = std::string(titulo);
    if (!subtitulo.empty()) datos.subtitulo = std::string(subtitulo);
    if (minutos) datos.minutos = *minutos;

    std::string pagina;
    if (tema.id == kIdKit) {
        auto p = pagina_kit(carpeta_disenos(), pieza, datos);
        if (!p) return lib::falla(std::string(textos::KIT_PERDIDO));
        pagina = std::move(*p);
    } else {
        pagina = html_diseno(pieza, tema, datos, true);
    }

    // parte_del_nombre returns at least "propio", so the name has a suffix and cannot match the
    // set's own <pieza>.html. Titles with the same slug and minutes share one file, and the later
    // page replaces the earlier.
    const fs::path ruta =
        propia->parent_path() / (std::string(id_pieza(pieza)) + "-" + parte_del_nombre(titulo, minutos) + ".html");
    if (auto r = lib::escribir_archivo_atomico(ruta, pagina); !r)
        return lib::falla(std::string(textos::NO_SE_ESCRIBIO) + r.error());
    return std::optional<fs::path>{ruta};
}

}  // namespace estudio::disenos
