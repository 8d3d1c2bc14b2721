#include "estudio/disenos/comandos.hpp"

#include <array>
#include <string_view>

#include "estudio/disenos/escritura.hpp"
#include "estudio/disenos/pagina.hpp"
#include "estudio/disenos/previas.hpp"
#include "estudio/disenos/tema.hpp"
#include "json/campos.hpp"
#include "json/lector.hpp"
#include "lib/base/cuenta.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace estudio::disenos {

namespace {

using L = lib::Lector;
using Orden = nlohmann::ordered_json;

// The alert kinds the alerts page shows, in the order the front end lists them.
constexpr std::array<std::string_view, 8> kTiposAlerta = {"seguidor", "sub",  "resub",    "regalo",
                                                          "raid",     "bits", "donacion", "clip"};

std::optional<std::string> validar_pieza(const nlohmann::json& v) {
    auto r = json::desde<Pieza>(v);
    if (!r) return r.error();
    return std::nullopt;
}

std::optional<std::string> validar_datos(const nlohmann::json& v) {
    auto r = datos_de_json(v);
    if (!r) return r.error();
    return std::nullopt;
}

// The tab's write in the history: where the pages went, never that OBS
// shows them (the tab reads that from OBS on its own). A history that cannot
// be written changes nothing.
void anotar_escritura(const std::string& tema, std::size_t escritos, std::string registro, std::uint64_t cuando) {
    auto respaldos = obs::respaldo::carpeta_respaldos();
    if (!respaldos) return;
    std::string nombre = tema;
    if (tema == kIdKit) nombre = tema_kit().nombre;
    else if (auto t = tema_por_id(tema)) nombre = t->nombre;
    const std::string carpeta = texto_de_ruta(carpeta_disenos() / std::filesystem::path(std::u8string(tema.begin(), tema.end())));
    const bool reversible = !registro.empty();
    (void)obs::acciones::historial::anotar(
        *respaldos, obs::acciones::recibo(std::string(obs::acciones::historial::ESCRIBIR_DISENOS), "Diseños «" + nombre + "»",
                                          "\u2014", lib::cuenta(escritos, "diseño escrito", "diseños escritos") + " en «" + carpeta + "»",
                                          false, std::move(registro), reversible, cuando));
}

// The arguments were checked before the body runs: these reads succeed.
Pieza pieza_de(const lib::Llamada& l) { return *json::desde<Pieza>(l.valor("diseno")); }
Datos datos_de(const lib::Llamada& l) { return *datos_de_json(l.valor("datos")); }

// estudio_catalogo {} → {temas, disenos, tiposAlerta, carpeta}: the five stock
// themes (and the kit's row when a kit is saved), the seven pieces with their
// size and whether they are a layer, the alert kinds, and the designs folder.
lib::Respuesta estudio_catalogo(const lib::Llamada&) {
    Orden temas = Orden::array();
    for (const Tema& t : temas_stock()) temas.push_back(json::a_ordenado(t));
    if (hay_kit(carpeta_disenos())) temas.push_back(json::a_ordenado(tema_kit()));
    Orden piezas = Orden::array();
    for (Pieza p : kPiezas) {
        const InfoPieza& i = info_pieza(p);
        Orden o = Orden::object();
        o["id"] = std::string(i.id);
        o["nombre"] = std::string(i.nombre);
        o["ancho"] = i.ancho;
        o["alto"] = i.alto;
        o["capa"] = i.capa;
        piezas.push_back(std::move(o));
    }
    Orden tipos = Orden::array();
    for (auto t : kTiposAlerta) tipos.push_back(std::string(t));
    Orden r = Orden::object();
    r["temas"] = std::move(temas);
    r["disenos"] = std::move(piezas);
    r["tiposAlerta"] = std::move(tipos);
    r["carpeta"] = texto_de_ruta(carpeta_disenos());
    return lib::en_orden(std::move(r));
}

// estudio_vista_previa {diseno, tema, datos} → the page as one HTML text,
// without its configuration and behaviour scripts (the front end shows it in
// a sandboxed frame); "No hay ningún tema «…»" or the kit's absence otherwise.
// Writes nothing.
lib::Respuesta estudio_vista_previa(const lib::Llamada& l) {
    const std::string tema = l.texto("tema");
    if (tema == kIdKit) {
        auto pagina = pagina_kit(carpeta_disenos(), pieza_de(l), datos_de(l));
        if (!pagina) return lib::rechazo(std::string(textos::SIN_KIT));
        // The kit page without its configuration and behaviour scripts.
        if (auto corte = pagina->find("<script id=\"david-config\""); corte != std::string::npos) {
            pagina->resize(corte);
            *pagina += cierre_sin_script();
        }
        return nlohmann::json(std::move(*pagina));
    }
    auto fila = tema_por_id(tema);
    if (!fila) return lib::rechazo(std::string(textos::TEMA_DESCONOCIDO) + tema + "»");
    return nlohmann::json(html_diseno(pieza_de(l), *fila, datos_de(l), false));
}

// estudio_escribir {tema, datos} → {escritos: [{diseno, ruta}] in piece
// order, respaldo}: the seven pages written, and the record of what they
// replaced (david_deshacer puts it back), or null for a theme without a
// folder; or the writer's text. OBS's sources are not touched. The write is a
// line of the history like the chat's, so every undo finds it.
lib::Respuesta estudio_escribir(const lib::Llamada& l) {
    const std::string tema = l.texto("tema");
    const std::uint64_t cuando = obs::respaldo::ahora_unix();
    auto previas = guardar_previas(tema, cuando);
    if (!previas) return lib::rechazo(previas.error());
    auto r = escribir_para_tema(tema, datos_de(l));
    if (!r) return lib::rechazo(r.error());
    anotar_escritas(previas->value_or(""));
    anotar_escritura(tema, r->size(), previas->value_or(""), cuando);
    Orden lista = Orden::array();
    for (const auto& [pieza, ruta] : *r) {
        Orden o = Orden::object();
        o["diseno"] = std::string(id_pieza(pieza));
        o["ruta"] = texto_de_ruta(ruta);
        lista.push_back(std::move(o));
    }
    Orden respuesta = Orden::object();
    respuesta["escritos"] = std::move(lista);
    respuesta["respaldo"] = *previas ? Orden(**previas) : Orden(nullptr);
    return lib::en_orden(std::move(respuesta));
}

// estudio_ultimo {} → the last choice {tema, datos} as `ultimo.json` keeps it,
// or null when there is none (missing or broken file).
lib::Respuesta estudio_ultimo(const lib::Llamada&) {
    auto u = leer_ultimo(carpeta_disenos());
    if (!u) return nlohmann::json(nullptr);
    return lib::en_orden(Orden::parse(escribir_ultimo(*u)));
}

}  // namespace

void registrar(lib::Tabla& tabla) {
    tabla.agregar(lib::sincrono("estudio_catalogo", {}, estudio_catalogo));
    tabla.agregar(lib::sincrono("estudio_escribir", {{"tema", L::Texto}, {"datos", L::Estructura, validar_datos}},
                                estudio_escribir));
    tabla.agregar(lib::sincrono("estudio_ultimo", {}, estudio_ultimo));
    tabla.agregar(lib::sincrono("estudio_vista_previa",
                                {{"diseno", L::Estructura, validar_pieza},
                                 {"tema", L::Texto},
                                 {"datos", L::Estructura, validar_datos}},
                                estudio_vista_previa));
}

}  // namespace estudio::disenos
