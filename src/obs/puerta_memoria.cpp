#include "obs/puerta_memoria.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "obs/memoria_obs.hpp"
#include "obs/perfil_obs.hpp"
#include "obs/leer.hpp"
#include "obs/reglas_efectivas.hpp"

namespace obs::puerta_unica {

using nlohmann::json;
using protocolo::Origen;
using protocolo::PeticionLote;

namespace {

const json& miembro(const json& d, const char* clave) {
    static const json nulo;
    const json* v = leer::miembro(d, clave);
    return v ? *v : nulo;
}

std::string texto(const json& d, const char* clave) { return leer::texto(d, clave).value_or(""); }

const json& datos_de(const PeticionLote& p) {
    static const json vacio = json::object();
    return p.datos ? *p.datos : vacio;
}

// A side OBS reports, as OBS sends it (an integer or a float); 0 when none.
std::uint64_t lado_visto(const json& transformacion, const char* clave) {
    const auto n = leer::como_entero(transformacion, clave).value_or(0);
    return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

ErrorObs rechazo(std::string motivo) { return ErrorObs{TipoErrorObs::Rechazada, "No lo mando a OBS: " + std::move(motivo)}; }

// A snapshot this program did not sign makes no more sources and picture
// filters in one go than a plan may.
std::size_t creaciones_de(const PeticionLote& p) {
    if (!p.datos || p.origen != Origen::respaldo) return 0;
    if (p.tipo == "CreateInput" || p.tipo == "CreateScene") return 1;
    if (p.tipo == "CreateSourceFilter" && reglas_ajustes::filtro_de_imagen(texto(*p.datos, "filterKind"))) return 1;
    return 0;
}

// What the gate looks at: what may make OBS hold more by the model, and a
// profile switch, which hands a running replay buffer the new profile's
// bitrate (OBS 29 takes the switch with the buffer running, and the buffer
// grows at the new bitrate from then on: 12 MB more a second, switched to a
// profile of 100,000 kbps).
bool lo_mira(const PeticionLote& p) {
    return memoria::puede_crecer(p.tipo, datos_de(p)) || cambio_de(p.tipo) == Cambio::perfil;
}

// A request that may make OBS hold more, after a switch in the same batch:
// judged on what OBS held before the switch, it would be judged on what OBS
// no longer holds.
std::string tras_cambio(Cambio c) {
    if (c == Cambio::perfil)
        return "esto va junto a un cambio de perfil, y con el perfil cambian las imágenes por segundo, el lienzo y la "
               "repetición de OBS, que no puedo leer hasta que el perfil nuevo esté puesto: sin eso no sé cuánta "
               "memoria le haría ocupar. Cambia primero de perfil y haz esto después, por separado";
    return "esto va junto a un cambio de colección de escenas, y con la colección cambian todas las fuentes y sus "
           "filtros, que no puedo leer hasta que la colección nueva esté puesta: sin eso no sé cuánta memoria le "
           "haría ocupar. Cambia primero de colección y haz esto después, por separado";
}

constexpr std::string_view PERFIL_CON_REPETICION =
    "la repetición está en marcha, y al cambiar de perfil OBS le pasa el bitrate del perfil nuevo, que no puedo leer "
    "antes de cambiar: con uno mayor guardaría más en la memoria de OBS, hasta quedarse sin ella. Detén la repetición, "
    "cambia de perfil y vuelve a ponerla en marcha";

// The file of the profile a switch puts in use, where it can be read: an
// existing profile's (a new one's values are OBS's to choose).
std::optional<std::map<std::string, std::string>> leer_perfil(const PeticionLote& p, const LeerPerfil& perfil) {
    if (!perfil || p.tipo != "SetCurrentProfile") return std::nullopt;
    const std::string nombre = texto(datos_de(p), "profileName");
    if (nombre.empty()) return std::nullopt;
    auto ini = perfil(nombre);
    if (!ini) return std::nullopt;
    return perfil_obs::leer_ini(*ini);
}

// What a refused switch of profile would set OBS to, before the model's words.
std::string con_el_perfil(const std::string& nombre, const memoria::Estado& e) {
    // 30000/1001 is said "29,97".
    const std::int64_t den = std::max<std::int64_t>(e.fps_den, 1);
    std::string fps = std::to_string(e.fps_num / den);
    if (const std::int64_t centesimas = e.fps_num * 100 / den % 100; centesimas != 0)
        fps += (centesimas < 10 ? ",0" : ",") + std::to_string(centesimas);
    return "con el perfil «" + nombre + "», de lienzo " + std::to_string(e.lienzo_ancho) + "×" +
           std::to_string(e.lienzo_alto) + " a " + fps + " imágenes por segundo, ";
}

struct Lectura {
    std::optional<memoria::Estado> estado;
    std::string fallo;  // what could not be read
    std::string error;  // why, when OBS said (its own words, a whole sentence)
};

// Whether a round of reads failed as a whole; what and why, in `out`.
bool no_contesto(const Leidos& r, const char* que, Lectura& out) {
    if (r.ok()) return false;
    out.fallo = que;
    out.error = r.error().mensaje;
    return true;
}

// «no pude leer <what> en OBS (<why>)»: the thing read and OBS's error each
// in its own place.
std::string no_leido(const Lectura& l) {
    std::string t = "no pude leer " + l.fallo + " en OBS";
    if (!l.error.empty()) t += " (" + l.error + ")";
    return t + ", y sin eso no sé cuánta memoria le haría ocupar este cambio";
}

// Whether the replay buffer runs, from its status read: OBS refuses the read
// when the profile has none. Nothing when the read failed otherwise.
std::optional<bool> en_marcha(const ResultadoObs<json>& r) {
    if (r.ok()) return miembro(r.valor(), "outputActive") == json(true);
    if (r.error().tipo == TipoErrorObs::Rechazada) return false;
    return std::nullopt;
}

// Whether the replay buffer runs, and nothing else: all a profile switch
// needs when nothing in its batch may make OBS hold more. The rest of the
// state is the model's empty one, which no such batch can take past a
// budget.
QCoro::Task<Lectura> leer_repeticion(const Leer& leer) {
    Lectura out;
    Pedidos uno;
    uno.push_back(PeticionLote{std::string("GetReplayBufferStatus"), json::object()});
    auto r = co_await leer(std::move(uno));
    const auto activa = !r.ok() || r.valor().empty() ? std::nullopt : en_marcha(r.valor().front());
    if (!activa) {
        out.fallo = "si la repetición está en marcha";
        if (!r.ok()) out.error = r.error().mensaje;
        else if (!r.valor().empty()) out.error = r.valor().front().error().mensaje;
        co_return out;
    }
    memoria::Estado e;
    e.repeticion.activa = *activa;
    out.estado = std::move(e);
    co_return out;
}

// No more picture and clip files are measured for one judgement: past them,
// a file counts at the largest size.
constexpr std::size_t ARCHIVOS_MAXIMOS = 64;

// Measures `rutas` into the state's files, where OBS runs on this PC.
void medir(memoria::Estado& e, const MedirArchivo& medir_archivo, const std::vector<std::string>& rutas) {
    if (!medir_archivo) return;
    for (const auto& r : rutas) {
        if (e.archivos.count(r) || e.archivos.size() >= ARCHIVOS_MAXIMOS) continue;
        if (auto m = medir_archivo(r)) e.archivos.emplace(r, *m);
    }
}

// A source's filters from OBS's list, in its order.
std::vector<memoria::Filtro> filtros_de(const json& lista) {
    std::vector<memoria::Filtro> r;
    for (const auto& x : miembro(lista, "filters")) {
        memoria::Filtro fl{texto(x, "filterName"), texto(x, "filterKind"), miembro(x, "filterSettings"),
                           miembro(x, "filterEnabled") != json(false)};
        if (!fl.ajustes.is_object()) fl.ajustes = json::object();
        r.push_back(std::move(fl));
    }
    return r;
}

// The size each source shows in a list of scene items (a scene's or a
// group's), kept at the largest; the groups among them.
void vistos_en(const json& lista, std::map<std::string, memoria::Tamano>& visto, std::vector<std::string>* grupos) {
    for (const auto& it : miembro(lista, "sceneItems")) {
        // OBS 29 sends the sizes as floats (64.0).
        const json& t = miembro(it, "sceneItemTransform");
        const memoria::Tamano tam{lado_visto(t, "sourceWidth"), lado_visto(t, "sourceHeight")};
        const std::string nombre = texto(it, "sourceName");
        auto& v = visto[nombre];
        if (tam.ancho > 0 && tam.alto > 0 && tam.area() > v.area()) v = tam;
        if (grupos && miembro(it, "isGroup") == json(true) && !nombre.empty() &&
            std::find(grupos->begin(), grupos->end(), nombre) == grupos->end())
            grupos->push_back(nombre);
    }
}

// OBS's state, in two rounds of reads (three when a scene holds groups);
// the settings of the inputs named in `con_ajustes` (by name or uuid) as
// well, and the files they and `rutas` name measured where OBS runs here.
QCoro::Task<Lectura> leer_estado(const Leer& leer, std::set<std::string> con_ajustes, const MedirArchivo& medir_archivo,
                                 std::vector<std::pair<std::string, json>> escritos) {
    Lectura out;
    Pedidos uno;
    auto pide = [](Pedidos& lote, std::string tipo, json datos) {
        lote.push_back(PeticionLote{std::move(tipo), std::move(datos)});
        return lote.size() - 1;
    };
    const std::size_t video = pide(uno, "GetVideoSettings", json::object());
    const std::size_t entradas = pide(uno, "GetInputList", json::object());
    const std::size_t escenas = pide(uno, "GetSceneList", json::object());
    const std::size_t repeticion = pide(uno, "GetReplayBufferStatus", json::object());
    const auto parametros = memoria::parametros_que_lee();
    const std::size_t primer_parametro = uno.size();
    for (const auto& [c, n] : parametros) pide(uno, "GetProfileParameter", {{"parameterCategory", c}, {"parameterName", n}});
    const std::size_t primer_defecto = uno.size();
    const auto con_defectos = memoria::tipos_con_defectos();
    for (const auto& k : con_defectos) pide(uno, "GetSourceFilterDefaultSettings", {{"filterKind", k}});

    auto r1 = co_await leer(std::move(uno));
    if (no_contesto(r1, "los ajustes de vídeo, las fuentes y las escenas", out)) co_return out;
    const auto& a = r1.valor();
    auto bien = [&](std::size_t i, const char* que) -> const json* {
        if (i < a.size() && a[i].ok()) return &a[i].valor();
        if (out.fallo.empty()) out.fallo = que;
        return nullptr;
    };
    memoria::Estado e;
    const json* v = bien(video, "a cuántas imágenes por segundo va OBS y su lienzo");
    const json* le = bien(entradas, "las fuentes de OBS");
    const json* ls = bien(escenas, "las escenas de OBS");
    if (!v || !le || !ls) co_return out;
    e.fps_num = leer::como_entero(*v, "fpsNumerator").value_or(0);
    e.fps_den = leer::como_entero(*v, "fpsDenominator").value_or(0);
    if (e.fps_num <= 0 || e.fps_den <= 0) {
        out.fallo = "a cuántas imágenes por segundo va OBS";
        co_return out;
    }
    auto lado = [&](const char* clave, std::uint64_t& destino) {
        if (auto n = leer::como_entero(*v, clave); n && *n > 0) destino = static_cast<std::uint64_t>(*n);
    };
    lado("baseWidth", e.lienzo_ancho);
    lado("baseHeight", e.lienzo_alto);
    lado("outputWidth", e.salida_ancho);
    lado("outputHeight", e.salida_alto);
    if (repeticion < a.size()) {
        const auto activa = en_marcha(a[repeticion]);
        if (!activa) {
            out.fallo = "si la repetición está en marcha";
            co_return out;
        }
        e.repeticion.activa = *activa;
    }
    for (std::size_t k = 0; k < parametros.size(); ++k) {
        const json* p = bien(primer_parametro + k, "los ajustes de salida del perfil");
        if (!p) co_return out;
        const json& valor = miembro(*p, "parameterValue");
        const json& defecto = miembro(*p, "defaultParameterValue");
        const json& dicho = valor.is_string() ? valor : defecto;
        if (dicho.is_string())
            memoria::leer_parametro(e.repeticion, parametros[k].first, parametros[k].second, dicho.get<std::string>());
    }
    // A kind OBS does not know has no default to give: its delays are then
    // taken at the table's longest.
    for (std::size_t k = 0; k < con_defectos.size(); ++k)
        if (const std::size_t i = primer_defecto + k; i < a.size() && a[i].ok())
            e.defectos.emplace_back(con_defectos[k], miembro(a[i].valor(), "defaultFilterSettings"));

    // ---- Second round: every source's filters and settings, every scene's
    // filters and items.
    Pedidos dos;
    struct Donde {
        std::size_t filtros;
        std::optional<std::size_t> ajustes, items;
        // Settings read only to tell a clip's or a camera's size, layout
        // and rate better: without them, what OBS reports is used.
        bool ajustes_de_mas = false;
    };
    std::vector<Donde> donde;
    for (const auto& x : miembro(*le, "inputs")) {
        memoria::Fuente f;
        f.nombre = texto(x, "inputName");
        f.uuid = texto(x, "inputUuid");
        f.tipo = texto(x, "inputKind");
        if (f.nombre.empty()) continue;
        Donde d{pide(dos, "GetSourceFilterList", {{"sourceName", f.nombre}}), std::nullopt, std::nullopt};
        const bool nombrada = con_ajustes.count(f.nombre) || (!f.uuid.empty() && con_ajustes.count(f.uuid));
        if (memoria::lee_sus_ajustes(f.tipo) || nombrada) {
            d.ajustes = pide(dos, "GetInputSettings", {{"inputName", f.nombre}});
            d.ajustes_de_mas = !nombrada && !f.tipo.starts_with("color_source") && f.tipo != "browser_source";
        }
        e.fuentes.push_back(std::move(f));
        donde.push_back(d);
    }
    for (const auto& x : miembro(*ls, "scenes")) {
        memoria::Fuente f;
        f.nombre = texto(x, "sceneName");
        f.uuid = texto(x, "sceneUuid");
        f.escena = true;
        if (f.nombre.empty()) continue;
        Donde d{pide(dos, "GetSourceFilterList", {{"sourceName", f.nombre}}), std::nullopt,
                pide(dos, "GetSceneItemList", {{"sceneName", f.nombre}})};
        e.fuentes.push_back(std::move(f));
        donde.push_back(d);
    }
    if (!dos.empty()) {
        auto r2 = co_await leer(std::move(dos));
        if (no_contesto(r2, "los filtros y el tamaño de las fuentes", out)) co_return out;
        const auto& b = r2.valor();
        // The size each source shows in the scenes and groups, its filters'
        // included.
        std::map<std::string, memoria::Tamano> visto;
        std::vector<std::string> grupos;
        for (std::size_t k = 0; k < e.fuentes.size(); ++k) {
            memoria::Fuente& f = e.fuentes[k];
            Donde d = donde[k];
            if (d.filtros >= b.size() || !b[d.filtros].ok()) {
                out.fallo = "los filtros de «" + f.nombre + "»";
                co_return out;
            }
            f.filtros = filtros_de(b[d.filtros].valor());
            if (d.ajustes && d.ajustes_de_mas && (*d.ajustes >= b.size() || !b[*d.ajustes].ok())) d.ajustes.reset();
            if (d.ajustes) {
                if (*d.ajustes >= b.size() || !b[*d.ajustes].ok()) {
                    out.fallo = "el tamaño de «" + f.nombre + "»";
                    co_return out;
                }
                const json& s = miembro(b[*d.ajustes].valor(), "inputSettings");
                if (s.is_object()) f.ajustes = s;
                medir(e, medir_archivo, memoria::archivos_de(f.tipo, s));
                memoria::Estado solo;
                solo.lienzo_ancho = e.lienzo_ancho;
                solo.lienzo_alto = e.lienzo_alto;
                solo.archivos = e.archivos;
                memoria::Fuente copia = f;
                copia.ancho = copia.alto = std::nullopt;
                copia.ajustes = std::nullopt;
                solo.fuentes.push_back(copia);
                memoria::aplicar(solo, "SetInputSettings", {{"inputName", f.nombre}, {"inputSettings", s}, {"overlay", false}});
                const memoria::Fuente& leida = solo.fuentes[0];
                f.ancho = leida.ancho;
                f.alto = leida.alto;
                f.medios_bytes = leida.medios_bytes;
                f.fps_num = leida.fps_num;
                f.fps_den = leida.fps_den;
            }
            if (d.items) {
                if (*d.items >= b.size() || !b[*d.items].ok()) {
                    out.fallo = "lo que hay en «" + f.nombre + "»";
                    co_return out;
                }
                vistos_en(b[*d.items].valor(), visto, &grupos);
            }
        }
        // ---- Third round, only with groups: what stands inside each, and
        // the group's own filters (it is a source like any other).
        if (!grupos.empty()) {
            Pedidos tres;
            for (const auto& g : grupos) {
                pide(tres, "GetGroupSceneItemList", {{"sceneName", g}});
                pide(tres, "GetSourceFilterList", {{"sourceName", g}});
            }
            auto r3 = co_await leer(std::move(tres));
            if (no_contesto(r3, "lo que hay dentro de los grupos", out)) co_return out;
            const auto& c = r3.valor();
            for (std::size_t k = 0; k < grupos.size(); ++k) {
                const std::size_t i = 2 * k;
                if (i + 1 >= c.size() || !c[i].ok() || !c[i + 1].ok()) {
                    out.fallo = "lo que hay en el grupo «" + grupos[k] + "»";
                    co_return out;
                }
                vistos_en(c[i].valor(), visto, nullptr);
                memoria::Fuente g;
                g.nombre = grupos[k];
                g.tipo = "group";
                g.filtros = filtros_de(c[i + 1].valor());
                e.fuentes.push_back(std::move(g));
            }
        }
        // A source of no size of its own in its settings: the size it shows,
        // worked back through its filters; the largest where they hide it.
        for (auto& f : e.fuentes) {
            if (f.escena || f.ancho) continue;
            auto it = visto.find(f.nombre);
            if (it == visto.end()) continue;
            if (const auto suyo = memoria::propio_desde(f, e, it->second)) {
                f.ancho = suyo->ancho;
                f.alto = suyo->alto;
            }
        }
    }
    // The files the batch gives its sources, by their kind.
    for (const auto& [quien, ajustes] : escritos)
        for (const auto& f : e.fuentes)
            if (!f.escena && (f.nombre == quien || (!f.uuid.empty() && f.uuid == quien)))
                medir(e, medir_archivo, memoria::archivos_de(f.tipo, ajustes));
    out.estado = std::move(e);
    co_return out;
}

// The requests of the batch that swap what a source shows where its kind,
// read from OBS, says no picture changes with it. A read that fails leaves
// them to the whole state's reads.
QCoro::Task<std::set<std::size_t>> sin_cambio_de_imagen(const Pedidos& pedidos, const Leer& leer,
                                                         const std::vector<std::optional<ErrorObs>>& veredictos) {
    std::set<std::size_t> r;
    std::vector<std::size_t> cuales;
    Pedidos lecturas;
    for (std::size_t i = 0; i < pedidos.size(); ++i) {
        if (veredictos[i] || !memoria::solo_por_su_clase(pedidos[i].tipo, datos_de(pedidos[i]))) continue;
        json quien = json::object();
        for (const char* clave : {"inputUuid", "inputName"})
            if (auto n = texto(datos_de(pedidos[i]), clave); !n.empty() && quien.empty()) quien[clave] = n;
        if (quien.empty()) continue;
        cuales.push_back(i);
        lecturas.push_back(PeticionLote{std::string("GetInputSettings"), std::move(quien)});
    }
    if (lecturas.empty()) co_return r;
    auto leido = co_await leer(std::move(lecturas));
    if (!leido.ok()) co_return r;
    for (std::size_t k = 0; k < cuales.size() && k < leido.valor().size(); ++k) {
        const auto& uno = leido.valor()[k];
        if (!uno.ok()) continue;
        const std::string clase = texto(uno.valor(), "inputKind");
        if (!clase.empty() && !memoria::dibuja_lo_que_cambia(clase)) r.insert(cuales[k]);
    }
    co_return r;
}

}  // namespace

QCoro::Task<std::optional<memoria::Estado>> leer_memoria(Leer leer) {
    auto leido = co_await leer_estado(leer, {}, {}, {});
    co_return std::move(leido.estado);
}

bool memoria_en_juego(const Pedidos& pedidos, const std::vector<std::optional<ErrorObs>>& veredictos) {
    // What each step below starts from: a creation counted, an input whose
    // kind is read, a request that may make OBS hold more, a profile switch.
    for (std::size_t i = 0; i < pedidos.size(); ++i) {
        if (veredictos[i]) continue;
        const auto& p = pedidos[i];
        if (creaciones_de(p) > 0 || memoria::solo_por_su_clase(p.tipo, datos_de(p)) || lo_mira(p)) return true;
    }
    return false;
}

QCoro::Task<void> juzgar_memoria(const Pedidos& pedidos, const Leer& leer, const EnEsteEquipo& equipo,
                                 std::vector<std::optional<ErrorObs>>& veredictos) {
    // The creations of a snapshot without this program's tag.
    std::size_t creadas = 0;
    for (std::size_t i = 0; i < pedidos.size(); ++i) {
        if (veredictos[i]) continue;
        const std::size_t c = creaciones_de(pedidos[i]);
        if (c == 0) continue;
        if (creadas + c > reglas_ajustes::CREACIONES_POR_PLAN) {
            veredictos[i] = rechazo("un respaldo que no hizo david no crea más de " +
                                    std::to_string(reglas_ajustes::CREACIONES_POR_PLAN) +
                                    " fuentes y filtros de imagen de una vez: cada uno puede ocupar cientos de megas en "
                                    "OBS, y con demasiados deja de contestar");
            continue;
        }
        creadas += c;
    }

    // A picture, clip or device swapped: by the source's kind first, one
    // read; a page's file or a microphone's device changes no picture.
    const std::set<std::size_t> sin_imagen = co_await sin_cambio_de_imagen(pedidos, leer, veredictos);

    // The profiles the batch switches to whose files can be read: those
    // switches are weighed like any other change.
    std::map<std::size_t, std::map<std::string, std::string>> perfiles;
    bool crece = false, cambia_perfil = false;
    for (std::size_t i = 0; i < pedidos.size(); ++i) {
        if (veredictos[i]) continue;
        crece = crece || (memoria::puede_crecer(pedidos[i].tipo, datos_de(pedidos[i])) && !sin_imagen.count(i));
        if (cambio_de(pedidos[i].tipo) != Cambio::perfil) continue;
        cambia_perfil = true;
        if (auto ini = leer_perfil(pedidos[i], equipo.perfil)) {
            perfiles.emplace(i, std::move(*ini));
            crece = true;
        }
    }
    if (!crece && !cambia_perfil) co_return;

    Lectura leido;
    if (crece) {
        // The inputs whose picture, clip or device the batch may change: what
        // they show now tells whether it changes.
        std::set<std::string> con_ajustes;
        std::vector<std::pair<std::string, json>> escritos;
        for (const auto& p : pedidos)
            if (p.tipo == "SetInputSettings" && p.datos)
                for (const char* clave : {"inputName", "inputUuid"})
                    if (auto n = texto(*p.datos, clave); !n.empty()) {
                        con_ajustes.insert(n);
                        escritos.emplace_back(n, miembro(*p.datos, "inputSettings"));
                    }
        leido = co_await leer_estado(leer, std::move(con_ajustes), equipo.medir, std::move(escritos));
    } else {
        leido = co_await leer_repeticion(leer);
    }
    if (!leido.estado) {
        for (std::size_t i = 0; i < pedidos.size(); ++i)
            if (!veredictos[i] && lo_mira(pedidos[i]) && !sin_imagen.count(i))
                veredictos[i] = rechazo(no_leido(leido));
        co_return;
    }
    // The batch in order, over what OBS holds: each request on the state the
    // ones before it leave, a refused one left out (it stays home). After a
    // switch that is not weighed the model no longer holds what OBS holds,
    // save whether the replay buffer runs: a switch neither starts nor stops it.
    memoria::Estado estado = *leido.estado;
    Cambio cambiado = Cambio::ninguno;
    for (std::size_t i = 0; i < pedidos.size(); ++i) {
        if (veredictos[i]) continue;
        const Cambio c = cambio_de(pedidos[i].tipo);
        if (auto ini = perfiles.find(i); ini != perfiles.end() && cambiado == Cambio::ninguno) {
            memoria::Estado despues = estado;
            memoria::cambiar_de_perfil(despues, ini->second);
            if (auto e = memoria::juzgar(estado, despues)) {
                veredictos[i] = rechazo(con_el_perfil(texto(datos_de(pedidos[i]), "profileName"), despues) + *e);
                continue;
            }
            estado = std::move(despues);
            continue;
        }
        if (c != Cambio::ninguno) {
            if (c == Cambio::perfil && estado.repeticion.activa) {
                veredictos[i] = rechazo(std::string(PERFIL_CON_REPETICION));
                continue;
            }
            if (cambiado == Cambio::ninguno) cambiado = c;
        }
        if (cambiado != Cambio::ninguno && memoria::puede_crecer(pedidos[i].tipo, datos_de(pedidos[i]))) {
            veredictos[i] = rechazo(tras_cambio(cambiado));
            continue;
        }
        memoria::Estado despues = estado;
        memoria::aplicar(despues, pedidos[i].tipo, datos_de(pedidos[i]));
        if (auto e = memoria::juzgar(estado, despues)) {
            veredictos[i] = rechazo(*e);
            continue;
        }
        estado = std::move(despues);
    }
}

}  // namespace obs::puerta_unica
