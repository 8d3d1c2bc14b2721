#include "obs/puerta_unica.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "obs/leer.hpp"
#include "obs/perfil_obs.hpp"
#include "obs/puerta_memoria.hpp"
#include "obs/politica_peticiones.hpp"
#include "obs/rangos.hpp"
#include "obs/reglas_ajustes.hpp"
#include "obs/reglas_efectivas.hpp"

namespace obs::puerta_unica {

using nlohmann::json;
namespace reglas = reglas_ajustes;
using protocolo::Origen;
using protocolo::PeticionLote;

namespace {

constexpr std::string_view NO_LO_MANDO = "No lo mando a OBS: ";

const json& miembro(const json& d, std::string_view clave) {
    static const json nulo;
    if (!d.is_object()) return nulo;
    auto it = d.find(std::string(clave));
    return it == d.end() ? nulo : *it;
}

std::string texto(const json& d, std::string_view clave) {
    const json& v = miembro(d, clave);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// The members of a request that name its source: its name or its uuid.
json quien(const json& datos, std::string_view nombre, std::string_view uuid) {
    json r = json::object();
    if (const json& u = miembro(datos, uuid); u.is_string()) r[std::string(uuid)] = u;
    else if (const json& n = miembro(datos, nombre); n.is_string()) r[std::string(nombre)] = n;
    return r;
}

std::string como_se_llama(const json& id) {
    for (auto it = id.begin(); it != id.end(); ++it)
        if (it->is_string()) return it->get<std::string>();
    return {};
}

ErrorObs rechazo(std::string motivo) { return ErrorObs{TipoErrorObs::Rechazada, std::string(NO_LO_MANDO) + motivo}; }

// One request that writes settings, and what the door read for it.
struct Caso {
    std::size_t indice = 0;
    reglas::Clase clase = reglas::Clase::entrada;
    std::string peticion;
    std::string tipo;  // the kind: named by a creation, read from OBS otherwise
    json pedidos = json::object();
    bool crea = false;
    bool reemplaza = false;
    json id = json::object();  // the source (an input, or the filter's source)
    std::string filtro;
    json actuales = json::object();
    json defecto = json::object();
    // Positions of its reads in the round that sent them.
    std::optional<std::size_t> estado, defecto_en, filtros, hermanas, entradas;
    std::map<std::string, std::size_t> listas;
    std::optional<std::string> fallo;
    bool fuente_nueva = false;  // a filter's source made earlier in the same batch: it has none yet
    // A render delay's reads: OBS's frame rate, the source's settings (a
    // colour source's size), the scenes and their items (anything else's
    // size), its filters, the kind's defaults.
    bool retraso = false;
    std::optional<std::size_t> video, ajustes_fuente, escenas, filtros_fuente, defecto_filtro;
    std::vector<std::size_t> items;  // second round
};

// Whether a filter write may set a render delay: a new one, or a delay
// written on a filter whose kind OBS tells next.
bool puede_ser_retraso(const Caso& c) {
    if (c.clase != reglas::Clase::filtro) return false;
    return c.crea ? reglas::es_retraso(c.tipo) : c.pedidos.contains("delay_ms");
}

// A number as OBS reads it (0 for what is not one).
std::int64_t entero_de(const json& v) { return leer::como_entero(v).value_or(0); }

// The keys of the write whose value OBS offers from a list, non-empty.
std::vector<std::string> claves_de_lista(const Caso& c, std::string_view tipo) {
    std::vector<std::string> r;
    if (!c.pedidos.is_object()) return r;
    for (auto it = c.pedidos.begin(); it != c.pedidos.end(); ++it)
        if (reglas::de_lista(c.clase, tipo, it.key()) && it->is_string() && !it->get_ref<const std::string&>().empty())
            r.push_back(it.key());
    return r;
}

std::vector<std::string> valores_listados(const json& lista) {
    std::vector<std::string> r;
    const json& items = miembro(lista, "propertyItems");
    if (!items.is_array()) return r;
    for (const auto& e : items) {
        if (miembro(e, "itemEnabled") == json(false)) continue;
        const json& v = miembro(e, "itemValue");
        if (v.is_string()) r.push_back(v.get<std::string>());
        else if (v.is_number_integer()) r.push_back(v.dump());
    }
    return r;
}

bool en_lista(const std::vector<std::string>& lista, const json& v) {
    const std::string como = v.is_string() ? v.get<std::string>() : v.dump();
    return std::find(lista.begin(), lista.end(), como) != lista.end();
}

// Whether the judgement needs the kind's defaults: a text's size, a listed
// value that may be OBS's own default.
bool necesita_defecto(const Caso& c, std::string_view tipo) {
    return reglas::es_texto(tipo) || !claves_de_lista(c, tipo).empty();
}

std::optional<std::string> leido_mal(const ResultadoObs<json>& r, std::string_view que) {
    if (r.ok()) return std::nullopt;
    return "no pude leer " + std::string(que) + " en OBS (" + r.error().mensaje + "), y lo que puedo escribir depende de eso";
}

}  // namespace

bool escribe_ajustes(std::string_view tipo) { return reglas::forma_de(tipo).has_value(); }

EnEsteEquipo de_este_equipo(bool en_esta_maquina) {
    if (!en_esta_maquina) return {};
    return {[](const std::string& nombre) { return perfil_obs::basic_ini_de(nombre); },
            [](const std::string& ruta) { return medida_archivo::medir_archivo(ruta); }};
}

Cambio cambio_de(std::string_view tipo) {
    if (tipo == "SetCurrentProfile" || tipo == "CreateProfile") return Cambio::perfil;
    if (tipo == "SetCurrentSceneCollection" || tipo == "CreateSceneCollection") return Cambio::coleccion;
    return Cambio::ninguno;
}

std::optional<std::string> sin_leer(const PeticionLote& p) {
    if (auto e = politica_peticiones::revisar(p.origen, p.tipo, p.datos)) return e;
    if (!p.datos) return std::nullopt;
    const json& datos = *p.datos;
    if (auto e = rangos::revisar(p.tipo, datos)) return e;
    const auto forma = reglas::forma_de(p.tipo);
    if (!forma) return std::nullopt;
    const json& ajustes = miembro(datos, forma->ajustes);
    // A device ALSA would open as a file or a command, whoever wrote it.
    if (ajustes.is_object())
        for (auto it = ajustes.begin(); it != ajustes.end(); ++it)
            if (reglas::dispositivo_peligroso(it.key(), it.value()))
                return std::string("ese nombre de dispositivo abriría un archivo o un programa, no un dispositivo");
    const std::string tipo = texto(datos, forma->tipo);
    if (auto e = reglas::tipo_vetado(forma->clase, tipo)) return e;
    if (p.origen == Origen::respaldo_firmado) return std::nullopt;
    const bool crea = !forma->tipo.empty();
    if (crea && tipo.empty()) return "falta la clase de " + std::string(forma->clase == reglas::Clase::filtro ? "filtro" : "fuente");
    // An existing source's kind is read from OBS next; until then, any kind's
    // row of each setting.
    return reglas::revisar(forma->clase, tipo, ajustes);
}

namespace {
QCoro::Task<std::vector<std::optional<ErrorObs>>> juzgar_ajustes(const Pedidos& pedidos, Leer leer);
}

QCoro::Task<std::vector<std::optional<ErrorObs>>> juzgar(const Pedidos& pedidos, Leer leer, EnEsteEquipo equipo) {
    auto veredictos = co_await juzgar_ajustes(pedidos, leer);
    // ---- What OBS will hold in memory once the batch has run (puerta_memoria.hpp).
    // Its frame is large: a batch it has nothing to do with does not make one.
    if (memoria_en_juego(pedidos, veredictos)) co_await juzgar_memoria(pedidos, leer, equipo, veredictos);
    co_return veredictos;
}

QCoro::Task<std::vector<std::optional<ErrorObs>>> juzgar_pasos(const Pedidos& pedidos, std::vector<bool> a_la_vista,
                                                              Leer leer, EnEsteEquipo equipo) {
    // The settings of the steps in view, as one batch: the filters an
    // earlier step makes count as they will in OBS.
    Pedidos vistos;
    std::vector<std::size_t> donde;
    std::vector<std::optional<ErrorObs>> ajustes(pedidos.size());
    for (std::size_t i = 0; i < pedidos.size(); ++i) {
        if (i < a_la_vista.size() && a_la_vista[i]) {
            vistos.push_back(pedidos[i]);
            donde.push_back(i);
        } else if (auto e = sin_leer(pedidos[i])) {
            ajustes[i] = rechazo(*e);
        }
    }
    auto de_los_vistos = co_await juzgar_ajustes(vistos, leer);
    for (std::size_t k = 0; k < donde.size() && k < de_los_vistos.size(); ++k) ajustes[donde[k]] = std::move(de_los_vistos[k]);
    // A step whose settings could not be judged yet is still played over
    // the model: the click sends it if OBS then lets it.
    std::vector<std::optional<ErrorObs>> veredictos(pedidos.size());
    for (std::size_t i = 0; i < pedidos.size(); ++i)
        if (ajustes[i] && !sin_poder_leer(*ajustes[i])) veredictos[i] = ajustes[i];
    // Its frame is large: a batch it has nothing to do with does not make one.
    if (memoria_en_juego(pedidos, veredictos)) co_await juzgar_memoria(pedidos, leer, equipo, veredictos);
    for (std::size_t i = 0; i < pedidos.size(); ++i)
        if (!veredictos[i] && ajustes[i]) veredictos[i] = std::move(ajustes[i]);
    co_return veredictos;
}

namespace {

std::size_t pide(Pedidos& lote, std::string tipo, json datos) {
    lote.push_back(PeticionLote{std::move(tipo), std::move(datos)});
    return lote.size() - 1;
}

// The writes of settings a batch holds, each with what names it; what needs
// nothing from OBS is judged here.
std::vector<Caso> casos_de(const Pedidos& pedidos, std::vector<std::optional<ErrorObs>>& veredictos) {
    std::vector<Caso> casos;
    std::set<std::string> nuevas;  // sources and scenes the batch makes before the request at hand
    for (std::size_t i = 0; i < pedidos.size(); ++i) {
        const PeticionLote& p = pedidos[i];
        if (p.datos && (p.tipo == "CreateInput" || p.tipo == "CreateScene"))
            nuevas.insert(texto(*p.datos, p.tipo == "CreateInput" ? "inputName" : "sceneName"));
        if (auto e = sin_leer(p)) {
            veredictos[i] = rechazo(*e);
            continue;
        }
        const auto forma = reglas::forma_de(p.tipo);
        if (!forma || !p.datos || p.origen == Origen::respaldo_firmado) continue;
        const json& d = *p.datos;
        Caso c;
        c.indice = i;
        c.clase = forma->clase;
        c.peticion = p.tipo;
        c.crea = !forma->tipo.empty();
        c.tipo = texto(d, forma->tipo);
        if (const json& a = miembro(d, forma->ajustes); a.is_object()) c.pedidos = a;
        c.reemplaza = p.tipo == "SetInputSettings" || p.tipo == "SetSourceFilterSettings"
                          ? miembro(d, "overlay") == json(false)
                          : false;
        if (c.clase == reglas::Clase::entrada) c.id = quien(d, "inputName", "inputUuid");
        if (c.clase == reglas::Clase::filtro) {
            c.id = quien(d, "sourceName", "sourceUuid");
            c.filtro = texto(d, "filterName");
            c.fuente_nueva = c.crea && c.id.contains("sourceName") && nuevas.count(como_se_llama(c.id)) > 0;
        }
        casos.push_back(std::move(c));
    }
    return casos;
}

// First round: the kind and settings of what exists, the defaults of the
// kinds a creation names, the filters a source has, the lists, and what a
// render delay needs (OBS's frame rate, the source's settings, the scenes,
// its filters, the kind's defaults).
Pedidos primera_ronda(std::vector<Caso>& casos) {
    Pedidos primera;
    std::map<std::string, std::size_t> filtros_de;   // source → its GetSourceFilterList
    std::optional<std::size_t> todas_las_entradas;   // GetInputList, for a sidechain's source
    std::optional<std::size_t> video, escenas;       // GetVideoSettings and GetSceneList, for a render delay
    for (auto& c : casos) {
        if (c.clase == reglas::Clase::transicion) {
            c.estado = pide(primera, "GetCurrentSceneTransition", json::object());
            continue;
        }
        if (c.clase == reglas::Clase::entrada) {
            if (c.crea) {
                if (necesita_defecto(c, c.tipo))
                    c.defecto_en = pide(primera, "GetInputDefaultSettings", {{"inputKind", c.tipo}});
                if (!claves_de_lista(c, c.tipo).empty())
                    c.hermanas = pide(primera, "GetInputList", {{"inputKind", c.tipo}});
            } else {
                json d = c.id;
                c.estado = pide(primera, "GetInputSettings", std::move(d));
                for (const auto& clave : claves_de_lista(c, "")) {
                    json l = c.id;
                    l["propertyName"] = clave;
                    c.listas[clave] = pide(primera, "GetInputPropertiesListPropertyItems", std::move(l));
                }
            }
            continue;
        }
        // Filters.
        if (c.crea && c.fuente_nueva) {
            // Counted from none, with the batch's own.
        } else if (c.crea) {
            const std::string fuente = c.id.dump();
            auto it = filtros_de.find(fuente);
            if (it == filtros_de.end()) it = filtros_de.emplace(fuente, pide(primera, "GetSourceFilterList", c.id)).first;
            c.filtros = it->second;
        } else {
            json d = c.id;
            d["filterName"] = c.filtro;
            c.estado = pide(primera, "GetSourceFilter", std::move(d));
        }
        if (c.pedidos.contains("sidechain_source")) {
            if (!todas_las_entradas) todas_las_entradas = pide(primera, "GetInputList", json::object());
            c.entradas = todas_las_entradas;
        }
        if (puede_ser_retraso(c)) {
            c.retraso = true;
            if (!video) video = pide(primera, "GetVideoSettings", json::object());
            c.video = video;
            if (c.crea && !c.pedidos.contains("delay_ms"))
                c.defecto_filtro = pide(primera, "GetSourceFilterDefaultSettings", {{"filterKind", c.tipo}});
            // A source the batch makes has no size to read yet: judged at the largest.
            if (c.fuente_nueva) continue;
            // A filter names its source as a source; OBS reads an input's
            // settings by its input name or uuid.
            json d = json::object();
            if (c.id.contains("sourceUuid")) d["inputUuid"] = c.id["sourceUuid"];
            else if (c.id.contains("sourceName")) d["inputName"] = c.id["sourceName"];
            c.ajustes_fuente = pide(primera, "GetInputSettings", std::move(d));
            if (!escenas) escenas = pide(primera, "GetSceneList", json::object());
            c.escenas = escenas;
            if (c.filtros) {
                c.filtros_fuente = c.filtros;
            } else {
                const std::string fuente = c.id.dump();
                auto it = filtros_de.find(fuente);
                if (it == filtros_de.end()) it = filtros_de.emplace(fuente, pide(primera, "GetSourceFilterList", c.id)).first;
                c.filtros_fuente = it->second;
            }
        }
    }
    return primera;
}

// What the door read for the batch, in its two rounds.
struct Leido {
    std::vector<ResultadoObs<json>> uno, dos;
    // The lists of a kind being created, read from another source of that kind.
    std::map<std::size_t, std::map<std::string, std::size_t>> hermanas;
    const ResultadoObs<json>* primera(std::optional<std::size_t> i) const {
        return i && *i < uno.size() ? &uno[*i] : nullptr;
    }
};

// Second round: the defaults of the kinds just read, the lists of a kind
// being created, from another source of that kind, and the scenes' items
// where a render delay's source shows its size.
Pedidos segunda_ronda(std::vector<Caso>& casos, Leido& l) {
    Pedidos segunda;
    for (auto& c : casos) {
        const std::string nombre = como_se_llama(c.id);
        if (auto r = l.primera(c.estado)) {
            const std::string que = c.clase == reglas::Clase::transicion ? std::string("la transición actual")
                                                                         : "cómo está «" + nombre + "»";
            if (auto e = leido_mal(*r, que)) {
                c.fallo = e;
                continue;
            }
            const char* clave_tipo = c.clase == reglas::Clase::entrada   ? "inputKind"
                                     : c.clase == reglas::Clase::filtro ? "filterKind"
                                                                        : "transitionKind";
            const char* clave_ajustes = c.clase == reglas::Clase::entrada   ? "inputSettings"
                                        : c.clase == reglas::Clase::filtro ? "filterSettings"
                                                                           : "transitionSettings";
            c.tipo = texto(r->valor(), clave_tipo);
            if (const json& a = miembro(r->valor(), clave_ajustes); a.is_object()) c.actuales = a;
            if (c.tipo.empty()) {
                c.fallo = "OBS no dijo de qué clase es «" + nombre + "», y lo que puedo escribir depende de eso";
                continue;
            }
            // The defaults: a text's size, and a value no list of OBS holds
            // that may still be OBS's own default.
            bool fuera_de_lista = false;
            for (const auto& clave : claves_de_lista(c, c.tipo)) {
                auto it = c.listas.find(clave);
                const ResultadoObs<json>* lista = it == c.listas.end() ? nullptr : l.primera(it->second);
                if (!lista || !lista->ok() || !en_lista(valores_listados(lista->valor()), c.pedidos[clave]))
                    fuera_de_lista = true;
            }
            if (c.clase == reglas::Clase::entrada && (reglas::es_texto(c.tipo) || fuera_de_lista))
                c.defecto_en = pide(segunda, "GetInputDefaultSettings", {{"inputKind", c.tipo}});
        }
        if (auto r = l.primera(c.hermanas)) {
            // A value that is OBS's own default needs no list.
            json def = json::object();
            if (auto d = l.primera(c.defecto_en); d && d->ok()) def = miembro(d->valor(), "defaultInputSettings");
            std::vector<std::string> a_listar;
            for (const auto& clave : claves_de_lista(c, c.tipo))
                if (!(def.is_object() && def.contains(clave) && def[clave] == c.pedidos[clave])) a_listar.push_back(clave);
            if (a_listar.empty()) continue;
            std::string otra;
            if (r->ok())
                for (const auto& e : miembro(r->valor(), "inputs"))
                    if (auto n = texto(e, "inputName"); !n.empty()) {
                        otra = n;
                        break;
                    }
            if (otra.empty()) {
                c.fallo = "para elegir el dispositivo de una fuente nueva necesito que OBS me liste los que hay, y no "
                          "tiene otra fuente de esa clase que me los diga: créala sin elegirlo y elígelo después";
                continue;
            }
            for (const auto& clave : a_listar)
                l.hermanas[c.indice][clave] =
                    pide(segunda, "GetInputPropertiesListPropertyItems", {{"inputName", otra}, {"propertyName", clave}});
        }
    }
    // A render delay's source: a colour source tells its size in its
    // settings; anything else, as an item of a scene.
    std::map<std::string, std::size_t> items_de;  // scene → its GetSceneItemList
    for (auto& c : casos) {
        if (!c.retraso || c.fallo || !reglas::es_retraso(c.tipo)) continue;
        const ResultadoObs<json>* a = l.primera(c.ajustes_fuente);
        if (a && a->ok() && miembro(miembro(a->valor(), "inputSettings"), "width").is_number() &&
            miembro(miembro(a->valor(), "inputSettings"), "height").is_number())
            continue;
        const ResultadoObs<json>* e = l.primera(c.escenas);
        if (!e || !e->ok()) continue;
        for (const auto& esc : miembro(e->valor(), "scenes")) {
            const std::string n = texto(esc, "sceneName");
            if (n.empty()) continue;
            auto it = items_de.find(n);
            if (it == items_de.end()) it = items_de.emplace(n, pide(segunda, "GetSceneItemList", {{"sceneName", n}})).first;
            c.items.push_back(it->second);
        }
    }
    return segunda;
}

// Sources → (picture filters, all filters) the batch makes on them.
using NuevosFiltros = std::map<std::string, std::pair<std::size_t, std::size_t>>;

// The table's rows for the kind as OBS says it is, on the settings the
// source will hold: the request over what it holds over the kind's defaults.
std::optional<std::string> regla_tabla(Caso& c, const Leido& l) {
    // The kind as OBS says it is: its own rows, and no other kind's.
    if (auto e = reglas::revisar(c.clase, c.tipo, c.pedidos)) return e;
    if (c.defecto_en) {
        const ResultadoObs<json>* r = c.crea ? l.primera(c.defecto_en)
                                             : (*c.defecto_en < l.dos.size() ? &l.dos[*c.defecto_en] : nullptr);
        // A text's size depends on them; a listed value only may.
        const bool hacen_falta = reglas::es_texto(c.tipo);
        if (!r && hacen_falta) return std::string("no pude leer los ajustes de fábrica de esa clase de fuente");
        if (r && !r->ok() && hacen_falta) return leido_mal(*r, "los ajustes de fábrica de esa clase de fuente");
        if (r && r->ok())
            if (const json& d = miembro(r->valor(), "defaultInputSettings"); d.is_object()) c.defecto = d;
    }
    const json efectivos = reglas::efectivos(c.defecto, c.crea ? json::object() : c.actuales, c.pedidos,
                                             c.reemplaza);
    const json antes = reglas::efectivos(c.defecto, c.actuales, json::object());
    if (auto e = reglas::revisar_efectivos(c.clase, c.tipo, efectivos, c.defecto, c.pedidos,
                                           c.crea ? nullptr : &antes))
        return e;
    return std::nullopt;
}

// A value OBS offers from a list: one it lists now.
std::optional<std::string> regla_listas(const Caso& c, const Leido& l) {
    for (const auto& clave : claves_de_lista(c, c.tipo)) {
        const ResultadoObs<json>* r = nullptr;
        if (auto it = c.listas.find(clave); it != c.listas.end()) r = l.primera(it->second);
        if (auto it = l.hermanas.find(c.indice); it != l.hermanas.end())
            if (auto k = it->second.find(clave); k != it->second.end() && k->second < l.dos.size())
                r = &l.dos[k->second];
        const std::string palabras = reglas::nombre_de(c.clase, c.tipo, clave);
        // OBS's own default is what the source holds when nothing is
        // chosen (a microphone's "default" is in no list OBS makes).
        if (c.defecto.contains(clave) && c.defecto[clave] == c.pedidos[clave]) continue;
        if (!r || !r->ok()) return "no pude leer qué opciones ofrece OBS para " + palabras;
        if (!en_lista(valores_listados(r->valor()), c.pedidos[clave]))
            return palabras + " tiene que ser uno de los que OBS ofrece ahora, y ese no lo ofrece";
    }
    return std::nullopt;
}

// A sidechain's source: one of OBS's.
std::optional<std::string> regla_sidechain(const Caso& c, const Leido& l) {
    if (!c.entradas) return std::nullopt;
    const json& v = c.pedidos["sidechain_source"];
    std::vector<std::string> nombres;
    if (auto r = l.primera(c.entradas); r && r->ok())
        for (const auto& e : miembro(r->valor(), "inputs")) nombres.push_back(texto(e, "inputName"));
    if (v.is_string() && !v.get_ref<const std::string&>().empty() && v.get<std::string>() != "none" &&
        !en_lista(nombres, v))
        return reglas::nombre_de(c.clase, c.tipo, "sidechain_source") + " tiene que ser una fuente de OBS";
    return std::nullopt;
}

// The frames a render delay would keep, of its source's size, with that
// source's other picture filters, against what one source may hold.
std::optional<std::string> regla_retraso(const Caso& c, const std::string& nombre, const Leido& l,
                                         const NuevosFiltros& nuevos) {
    const ResultadoObs<json>* v = l.primera(c.video);
    if (!v) return std::string("no pude leer a cuántas imágenes por segundo va OBS");
    if (auto e = leido_mal(*v, "a cuántas imágenes por segundo va OBS")) return e;
    const std::int64_t num = entero_de(miembro(v->valor(), "fpsNumerator"));
    const std::int64_t den = entero_de(miembro(v->valor(), "fpsDenominator"));
    if (num <= 0 || den <= 0) return std::string("OBS no dijo a cuántas imágenes por segundo va");
    // The delay OBS will hold: the request's over the filter's over the kind's.
    json defecto = json::object();
    if (auto d = l.primera(c.defecto_filtro)) {
        if (auto e = leido_mal(*d, "el retraso de fábrica de ese filtro")) return e;
        defecto = miembro(d->valor(), "defaultFilterSettings");
    }
    const json efectivos = reglas::efectivos(defecto, c.crea ? json::object() : c.actuales, c.pedidos, c.reemplaza);
    const std::int64_t retraso = entero_de(miembro(efectivos, "delay_ms"));
    // The source's size as OBS reports it; the largest when it cannot be read.
    std::uint64_t ancho = 0, alto = 0;
    auto tomar = [&](const json& w, const json& h) {
        const std::int64_t a = entero_de(w), b = entero_de(h);
        if (a > 0 && b > 0 && static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b) > ancho * alto) {
            ancho = static_cast<std::uint64_t>(a);
            alto = static_cast<std::uint64_t>(b);
        }
    };
    if (auto a = l.primera(c.ajustes_fuente); a && a->ok()) {
        const json& s = miembro(a->valor(), "inputSettings");
        tomar(miembro(s, "width"), miembro(s, "height"));
    }
    if (auto e = l.primera(c.escenas); e && e->ok())
        for (const auto& esc : miembro(e->valor(), "scenes"))
            if (texto(esc, "sceneName") == nombre || (!texto(esc, "sceneUuid").empty() && texto(esc, "sceneUuid") == nombre))
                tomar(miembro(v->valor(), "baseWidth"), miembro(v->valor(), "baseHeight"));
    for (std::size_t i : c.items) {
        if (i >= l.dos.size() || !l.dos[i].ok()) continue;
        for (const auto& it : miembro(l.dos[i].valor(), "sceneItems"))
            if (texto(it, "sourceName") == nombre || texto(it, "sourceUuid") == nombre) {
                const json& t = miembro(it, "sceneItemTransform");
                tomar(miembro(t, "sourceWidth"), miembro(t, "sourceHeight"));
            }
    }
    // Drawn in no scene (inside a group, or nowhere): the memory model,
    // which reads the groups too, weighs it with the rest of the batch, at
    // the largest size where nothing tells it.
    if (ancho == 0 || alto == 0) return std::nullopt;
    // Its other picture filters: one texture each, another delay its frames.
    std::uint64_t otras = 0;
    if (auto f = l.primera(c.filtros_fuente)) {
        if (auto e = leido_mal(*f, "los filtros de «" + nombre + "»")) return e;
        for (const auto& fl : miembro(f->valor(), "filters")) {
            const std::string tipo = texto(fl, "filterKind");
            if (!c.crea && texto(fl, "filterName") == c.filtro) continue;
            if (reglas::es_retraso(tipo))
                otras += reglas::imagenes_de_retraso(entero_de(miembro(miembro(fl, "filterSettings"), "delay_ms")),
                                                     num, den);
            else if (reglas::filtro_de_imagen(tipo))
                ++otras;
        }
    }
    if (auto it = nuevos.find(c.id.dump()); it != nuevos.end()) otras += it->second.first;
    return reglas::revisar_retraso(nombre, retraso, num, den, ancho, alto, otras);
}

// How many filters the source would carry, with the batch's own.
std::optional<std::string> regla_filtros(const Caso& c, const std::string& nombre, const Leido& l, NuevosFiltros& nuevos) {
    if (!c.filtros && !c.fuente_nueva) return std::nullopt;
    auto& [imagen, todos] = nuevos[c.id.dump()];
    std::size_t ya_imagen = 0, ya_todos = 0;
    if (c.filtros) {
        const ResultadoObs<json>* r = l.primera(c.filtros);
        if (auto e = leido_mal(*r, "los filtros de «" + nombre + "»")) return e;
        for (const auto& f : miembro(r->valor(), "filters")) {
            ++ya_todos;
            if (reglas::filtro_de_imagen(texto(f, "filterKind"))) ++ya_imagen;
        }
    }
    const bool de_imagen = reglas::filtro_de_imagen(c.tipo);
    if (auto e = reglas::revisar_filtros(nombre, ya_imagen + imagen + (de_imagen ? 1 : 0), ya_todos + todos + 1))
        return e;
    imagen += de_imagen ? 1 : 0;
    todos += 1;
    return std::nullopt;
}

// Each write's settings, on what the source will hold (reglas_efectivas.hpp).
QCoro::Task<std::vector<std::optional<ErrorObs>>> juzgar_ajustes(const Pedidos& pedidos, Leer leer) {
    std::vector<std::optional<ErrorObs>> veredictos(pedidos.size());
    std::vector<Caso> casos = casos_de(pedidos, veredictos);
    if (casos.empty()) co_return veredictos;
    auto r1 = co_await leer(primera_ronda(casos));
    if (!r1.ok()) {
        for (const auto& c : casos) veredictos[c.indice] = r1.error();
        co_return veredictos;
    }
    Leido leido;
    leido.uno = std::move(r1).valor();
    if (Pedidos segunda = segunda_ronda(casos, leido); !segunda.empty()) {
        auto r2 = co_await leer(std::move(segunda));
        if (!r2.ok()) {
            for (const auto& c : casos) veredictos[c.indice] = r2.error();
            co_return veredictos;
        }
        leido.dos = std::move(r2).valor();
    }
    NuevosFiltros nuevos;
    for (auto& c : casos) {
        const std::string nombre = como_se_llama(c.id);
        auto motivo = [&]() -> std::optional<std::string> {
            if (c.fallo) return c.fallo;
            if (auto e = regla_tabla(c, leido)) return e;
            if (auto e = regla_listas(c, leido)) return e;
            if (auto e = regla_sidechain(c, leido)) return e;
            if (c.retraso && reglas::es_retraso(c.tipo))
                if (auto e = regla_retraso(c, nombre, leido, nuevos)) return e;
            return regla_filtros(c, nombre, leido, nuevos);
        }();
        if (motivo) veredictos[c.indice] = rechazo(*motivo);
    }
    co_return veredictos;
}
}  // namespace

bool rechazo_de_la_puerta(const ErrorObs& e) {
    return e.tipo == TipoErrorObs::Rechazada && e.mensaje.starts_with(NO_LO_MANDO);
}

QCoro::Task<std::optional<ErrorObs>> juzgar_lote(const Pedidos& pedidos, Leer leer, EnEsteEquipo equipo) {
    auto veredictos = co_await juzgar(pedidos, std::move(leer), std::move(equipo));
    for (auto& v : veredictos)
        if (v) co_return std::move(v);
    co_return std::nullopt;
}

bool sin_poder_leer(const ErrorObs& e) {
    if (e.tipo != TipoErrorObs::Rechazada) return true;
    if (!e.mensaje.starts_with(NO_LO_MANDO)) return true;
    const std::string_view m = std::string_view(e.mensaje).substr(NO_LO_MANDO.size());
    return m.starts_with("no pude leer") || m.starts_with("OBS no dijo");
}

}  // namespace obs::puerta_unica
