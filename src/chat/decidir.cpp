// The decision on a streamer's message: the decider's proposal with OBS's
// names, one request per card, where a source acts, the catalogue check and
// its three progress steps, the card or the refusal with what it offers
// instead, and the two logs.

#include "chat/decidir.hpp"

#include "chat/decidir_interno.hpp"
#include "decisor/bitacora.hpp"
#include "decisor/texto.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/base/numeros.hpp"
#include "lib/base/utf8.hpp"
#include "obs/acciones/audio.hpp"
#include "obs/acciones/catalogo.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "plataforma/reloj.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

namespace chat {

namespace catalogo = obs::acciones::catalogo;
using namespace decidir_interno;

namespace {

std::uint64_t ms_entre(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    const auto d = std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
    return d > 0 ? static_cast<std::uint64_t>(d) : 0;
}

std::size_t palabras(std::string_view texto) {
    std::size_t n = 0;
    bool dentro = false;
    for (char32_t c : lib::utf8::decodificar(texto)) {
        const bool espacio = lib::utf8::es_espacio(c);
        if (!espacio && !dentro) ++n;
        dentro = !espacio;
    }
    return n;
}

// «pon la de juego y silencia la música»: a card does one thing, the first
// request's, which replaces `tomada`. The first later part of the message,
// split at its «y», that asks for something else, as the streamer wrote it;
// none when every part asks for that or for nothing the rules know.
std::optional<std::string> parte_no_tomada(std::string_view mensaje, decisor::Propuesta& tomada,
                                           const ContextoObs& contexto) {
    if (mensaje.size() > 400) return std::nullopt;
    std::vector<std::string_view> partes;
    std::size_t desde = 0;
    for (std::size_t i = 0; i + 3 <= mensaje.size(); ++i) {
        const bool y = mensaje[i] == ' ' && (mensaje[i + 1] == 'y' || mensaje[i + 1] == 'Y') &&
                       (i + 2 == mensaje.size() || mensaje[i + 2] == ' ');
        if (!y) continue;
        partes.push_back(mensaje.substr(desde, i - desde));
        desde = i + 2;
    }
    if (partes.empty()) return std::nullopt;
    partes.push_back(mensaje.substr(desde));
    struct Parte {
        std::string_view texto;
        decisor::Propuesta propuesta;
    };
    std::vector<Parte> con_accion;
    std::string_view anterior;
    for (auto parte : partes) {
        parte = lib::utf8::recortar(parte);
        if (parte.empty()) continue;
        decisor::Propuesta p = decisor::simulado::decidir(parte, contexto.escenas, contexto.fuentes);
        bool sirve = !resolver_nombres(p, parte, contexto) && p.accion;
        // «enseña las redes y las alertas»: a part with no verb of its own
        // takes the one the part before it began with.
        if (!sirve && !anterior.empty()) {
            const auto espacio = anterior.find(' ');
            const std::string con_verbo = std::string(anterior.substr(0, espacio)) + " " + std::string(parte);
            decisor::Propuesta q = decisor::simulado::decidir(con_verbo, contexto.escenas, contexto.fuentes);
            if (!resolver_nombres(q, con_verbo, contexto) && q.accion) {
                p = std::move(q);
                sirve = true;
            }
        }
        anterior = parte;
        if (!sirve) continue;
        con_accion.push_back({parte, std::move(p)});
    }
    // The same action on the same thing, maybe said in fewer words.
    const auto misma = [](const decisor::Propuesta& a, const decisor::Propuesta& b) {
        if (!a.accion || !b.accion || *a.accion != *b.accion) return false;
        for (const auto& [k, v] : a.argumentos) {
            const auto t = b.argumentos.find(k);
            if (t == b.argumentos.end() || t->second != v) return false;
        }
        return true;
    };
    if (con_accion.size() < 2) return std::nullopt;
    // Two requests: the card is the first one's, whatever the whole message
    // was read as, and the line names the first other one.
    const auto& primera = con_accion.front();
    const auto otra = std::find_if(con_accion.begin() + 1, con_accion.end(),
                                   [&](const Parte& x) { return !misma(x.propuesta, primera.propuesta); });
    if (otra == con_accion.end()) return std::nullopt;
    tomada = primera.propuesta;
    return std::string(otra->texto);
}

// The scenes that hold `fuente`, as an item or inside one of their groups,
// in OBS's order.
std::vector<std::string> escenas_con(const ContextoObs& contexto, const std::string& fuente) {
    const auto tiene = [&](const std::string& lista) {
        const auto it = contexto.items.find(lista);
        return it != contexto.items.end() && std::find(it->second.begin(), it->second.end(), fuente) != it->second.end();
    };
    std::vector<std::string> escenas;
    for (const auto& e : contexto.escenas) {
        bool en = tiene(e);
        if (const auto it = contexto.items.find(e); !en && it != contexto.items.end())
            for (const auto& g : contexto.grupos)
                en = en || (std::find(it->second.begin(), it->second.end(), g) != it->second.end() && tiene(g));
        if (en) escenas.push_back(e);
    }
    return escenas;
}

// A source shown, hidden or moved with no scene said acts in the scene on
// air when that holds it, else in the one scene that does: the card names
// that scene and carries it, so the click acts where the card said. Held
// by several scenes, none on air: the streamer says which.
void decir_donde(decisor::Propuesta& p, const ContextoObs& contexto) {
    if (!p.accion || (*p.accion != "obs.ver_fuente" && *p.accion != "obs.mover_fuente")) return;
    const auto f = p.argumentos.find("fuente");
    if (f == p.argumentos.end() || !f->second.is_string() || p.argumentos.contains("escena") || contexto.items.empty())
        return;
    const std::string fuente = f->second.get<std::string>();
    const bool ver = *p.accion == "obs.ver_fuente";
    const auto escenas = escenas_con(contexto, fuente);
    std::string escena;
    if (std::find(escenas.begin(), escenas.end(), contexto.al_aire) != escenas.end()) {
        escena = contexto.al_aire;
    } else if (escenas.size() == 1) {
        escena = escenas.front();
    } else if (escenas.size() > 1) {
        const auto v = p.argumentos.find("visible");
        const std::string verbo = !ver ? "mueve" : (v != p.argumentos.end() && v->second == true) ? "muestra" : "oculta";
        p.razon = "«" + fuente + "» no está en la escena al aire" +
                  (contexto.al_aire.empty() ? std::string() : " «" + contexto.al_aire + "»") + ": está en " +
                  lista_de_nombres(escenas) + ". Dime en cuál (por ejemplo «" + verbo + " " + fuente + " en " +
                  escenas.front() + "»).";
        p.accion.reset();
        p.argumentos.clear();
        p.sin_alternativas = true;
        return;
    } else {
        return;
    }
    p.argumentos["escena"] = escena;
    const std::string nombre = "«" + fuente + "»";
    if (const auto en = p.razon.find(nombre); en != std::string::npos)
        p.razon.insert(en + nombre.size(), std::string(ver ? " en «" : " de «") + escena + "»");
}

// What the refusal says when OBS's names could not be read: without a
// connection, how to make one; with one too busy, to ask again.
constexpr std::string_view SIN_OBS =
    "david no está conectado a OBS todavía, así que no sé qué escenas ni fuentes tienes. Abre OBS, pulsa "
    "«Conectar» en la pestaña «OBS» de david y vuelve a pedírmelo.";
constexpr std::string_view OBS_PERDIDO =
    "OBS no está conectado: se perdió la conexión con él (se cerró o dejó de contestar), y david lo está intentando "
    "de nuevo cada segundo. Mientras, no sé qué escenas ni fuentes tienes: en cuanto vuelva, pídemelo otra vez.";
constexpr std::string_view OBS_NO_CONTESTA =
    "OBS no me ha dicho a tiempo qué escenas y fuentes tienes, así que no sé a cuál te refieres. Vuelve a "
    "pedírmelo en un momento.";

// Whether the proposal names, or must name, one of OBS's scenes or sources:
// without OBS's lists such a name is a guess (an alias of a collection the
// streamer may not have). A message the rules could not place counts when it
// asks to put something on.
bool pide_nombres_de_obs(const decisor::Propuesta& p, std::string_view mensaje) {
    if (!p.accion) return p.regla == decisor::REGLA_POR_DEFECTO && pide_poner(mensaje, false);
    if (p.argumentos.contains("escena") || p.argumentos.contains("fuente")) return true;
    if (const auto* fila = catalogo::buscar(*p.accion))
        for (const auto& a : fila->argumentos)
            if (a.requerido && (a.nombre == "escena" || a.nombre == "fuente")) return true;
    return false;
}

// Whether a refusal may offer `id` in place of what was asked: never an
// action that deletes or cuts the stream (an offer is one click away from
// running), nor one that the present state makes wrong (starting a stream
// that is live, stopping a recording that is not running).
bool ofrecible(std::string_view id, const ContextoObs& contexto) {
    const auto* fila = catalogo::buscar(id);
    if (!fila) return false;
    if (id.starts_with("obs.borrar_") || fila->confirmacion == catalogo::ConfirmacionAccion::palabra) return false;
    const auto contradice = [](const std::optional<bool>& activo, bool iniciar) { return activo && *activo == iniciar; };
    if (id == "obs.iniciar_emision" && contradice(contexto.emitiendo, true)) return false;
    if (id == "obs.detener_emision" && contradice(contexto.emitiendo, false)) return false;
    if (id == "obs.iniciar_grabacion" && contradice(contexto.grabando, true)) return false;
    if (id == "obs.detener_grabacion" && contradice(contexto.grabando, false)) return false;
    return true;
}

// The refusal for a checked action that names a scene or a source OBS does
// not have (the streamer's words left as typed); none when every name is
// OBS's, or a word of the mixer («micro», «juego») that the audio actions
// read as a kind of input.
std::optional<std::string> nombre_que_no_tiene(const catalogo::AccionValidada& v, const ContextoObs& contexto) {
    const std::string_view id = v.accion->id;
    const bool de_obs = id.starts_with("obs."), de_audio = id.starts_with("audio.");
    if (!de_obs && !de_audio) return std::nullopt;
    const auto en = [](const std::vector<std::string>& lista, const std::string& n) {
        return std::find(lista.begin(), lista.end(), n) != lista.end();
    };
    if (const auto e = v.argumentos.find("escena"); e != v.argumentos.end() && e->second.is_string()) {
        const auto n = e->second.get<std::string>();
        if (!en(contexto.escenas, n)) return "En OBS no hay ninguna escena que se llame «" + n + "».";
    }
    if (const auto f = v.argumentos.find("fuente"); f != v.argumentos.end() && f->second.is_string()) {
        const auto n = f->second.get<std::string>();
        const bool tiene = de_audio ? en(contexto.fuentes, n) || obs::acciones::palabra_del_mezclador(n)
                                    : en(nombres_de_items(contexto), n);
        if (!tiene) return "En OBS no hay ninguna fuente que se llame «" + n + "».";
    }
    return std::nullopt;
}

// «pon la charla» on a collection without it: said of this collection, and
// the others OBS lists named, where it may be (OBS tells no other
// collection's scenes while this one is on).
std::string escena_de_otra_coleccion(const std::string& dicho, const ContextoObs& contexto) {
    std::string s = "En OBS no hay ninguna escena «" + dicho + "»";
    s += contexto.coleccion.empty() ? "." : " en esta colección de escenas, «" + contexto.coleccion + "».";
    std::vector<std::string> otras;
    for (const auto& c : contexto.colecciones)
        if (c != contexto.coleccion) otras.push_back("«" + c + "»");
    if (otras.empty()) return s;
    std::string lista;
    for (std::size_t i = 0; i < otras.size(); ++i)
        lista += (i == 0 ? "" : i + 1 == otras.size() ? " o " : ", ") + otras[i];
    s += otras.size() == 1 ? " Si está en tu otra colección, " + lista + ","
                           : " Si está en otra de tus colecciones (" + lista + "),";
    s += " cámbiala en OBS en el menú «Colección de escenas»: el cambio de colección no lo hago yo.";
    return s;
}

constexpr std::string_view CONVERSACION =
    " Pídemelo en «Conversación»: allí te lo preparo en un plan y lo ves antes de que se haga.";

constexpr std::string_view MOVER_SIN_SITIO =
    "Dime a qué sitio la muevo: arriba, abajo, a la izquierda, a la derecha, en una esquina o en el centro (por "
    "ejemplo «mueve la cámara arriba a la derecha»).";

// What a volume card without its source says it will do.
std::string razon_sin_fuente(const std::map<std::string, nlohmann::json>& argumentos) {
    const auto paso = argumentos.find("paso");
    if (paso != argumentos.end() && paso->second.is_number()) {
        const double x = paso->second.get<double>();
        return std::string(x < 0 ? "Bajo " : "Subo ") + lib::en_db(std::abs(x)) +
               " la fuente de sonido que elijas aquí, desde el volumen que tiene.";
    }
    return "Elige aquí la fuente de sonido y lo hago.";
}

// The last messages of each chat, for the next one to be read with them
// (one a line, oldest first, as the redactor reads them): the start that
// the unserved-request log reads of a message. Three, as many as a secret
// named and not given waits through. Few chats ever speak (the app's and
// the linked Telegram chat).
std::string tomar_anterior(const std::string& conversacion, std::string_view mensaje) {
    if (conversacion.empty()) return {};
    constexpr std::size_t kMensajes = 3;
    static std::mutex cerrojo;
    static std::map<std::string, std::deque<std::string>, std::less<>> ultimos;
    std::lock_guard bloqueo(cerrojo);
    std::deque<std::string>& ultimo = ultimos[conversacion];
    std::string anterior;
    for (const std::string& m : ultimo) anterior.append(m).append("\n");
    std::string este(lib::utf8::primeros(mensaje, 4 * decisor::MAXIMO_CARACTERES_PEDIDO));
    for (char& c : este)
        if (c == '\n' || c == '\r') c = ' ';
    if (ultimo.size() == kMensajes) ultimo.pop_front();
    ultimo.push_back(std::move(este));
    return anterior;
}

}  // namespace

Anotador anotador_del_sistema(std::string conversacion) {
    Anotador a;
    a.conversacion = std::move(conversacion);
    // A refused data folder is one more log that cannot be written: dropped.
    if (auto c = obs::respaldo::carpeta_respaldos(); c.ok()) a.carpeta = *c;
    a.ahora = &obs::respaldo::ahora_unix;
    return a;
}

Eleccion decidir(std::string_view mensaje, const ContextoObs& contexto) {
    return decidir(mensaje, contexto, anotador_del_sistema());
}

Eleccion decidir(std::string_view mensaje, const ContextoObs& contexto, const Anotador& anotador) {
    const std::string anterior = tomar_anterior(anotador.conversacion, mensaje);
    auto& reloj = plataforma::reloj();
    const auto inicio = reloj.monotono();
    // «ocualta la camra»: a slip in the verb is read as the verb, «mui» as
    // «muy», «scene» as «escena»; the name is left as typed, for the names
    // below to judge.
    auto nombres = nombres_de_items(contexto);
    nombres.insert(nombres.end(), contexto.escenas.begin(), contexto.escenas.end());
    const std::string leido = decisor::palabras_de_prisa(decisor::verbos_corregidos(mensaje), nombres);
    decisor::Propuesta propuesta = decisor::simulado::decidir(leido, contexto.escenas, contexto.fuentes);
    if (const auto hueco = propuesta.hueco_conversacion; hueco && contexto.con_ia && *hueco <= propuesta.razon.size())
        propuesta.razon.insert(*hueco, CONVERSACION);
    Opciones opciones;
    auto parecido = resolver_nombres(propuesta, leido, contexto, &opciones);
    // «pon la charla» with no «Charla» in this collection: said so, never
    // the catch-all.
    if (!propuesta.accion && propuesta.regla == decisor::REGLA_POR_DEFECTO && !parecido && opciones.empty())
        if (const auto falta = escena_que_falta(leido, contexto)) {
            propuesta.razon = escena_de_otra_coleccion(*falta, contexto);
            propuesta.alternativas = {"obs.listar_escenas"};
        }
    const bool sin_nombres = contexto.escenas.empty() && contexto.fuentes.empty() &&
                             pide_nombres_de_obs(propuesta, leido);
    if (sin_nombres) {
        propuesta.accion.reset();
        propuesta.argumentos.clear();
        propuesta.alternativas.clear();
        propuesta.razon = std::string(contexto.perdida ? OBS_PERDIDO : contexto.sin_conexion ? SIN_OBS : OBS_NO_CONTESTA);
        parecido.reset();
    }
    // «no se me oye»: what OBS says of that sound comes first; only when it
    // is all fine does the message go on as the rules read it.
    const auto queja = sonido::queja(leido);
    bool revisado = false;
    if (queja && contexto.sonido && !sin_nombres) {
        auto revision = sonido::revisar(*queja, leido, *contexto.sonido);
        if (revision.arreglo) {
            propuesta = std::move(*revision.arreglo);
            opciones.clear();
            parecido.reset();
            revisado = true;
        } else if (!revision.bien.empty() && !propuesta.accion) {
            propuesta.razon = revision.bien +
                              " Si aun así no se oye, el fallo está antes de OBS: mira que el aparato esté conectado y "
                              "elegido en su fuente.";
        }
    }
    // «tengo eco»: what OBS says of the mic's monitoring comes first.
    if (!queja && contexto.sonido && !sin_nombres && decisor::simulado::habla_de_eco(leido))
        if (auto eco = sonido::revisar_eco(*contexto.sonido)) {
            propuesta = std::move(*eco);
            opciones.clear();
            parecido.reset();
            revisado = true;
        }
    std::optional<std::string> otra;
    if (!parecido && !sin_nombres && !revisado) otra = parte_no_tomada(leido, propuesta, contexto);
    if (!parecido && !sin_nombres) decir_donde(propuesta, contexto);
    if (otra && propuesta.accion)
        propuesta.razon += " Hago una sola cosa por tarjeta: «" + *otra + "» no entra en esta, pídemelo aparte.";
    const auto elegido = reloj.monotono();

    std::vector<PasoEleccion> pasos;
    pasos.push_back({"Entender lo que pediste", lib::cuenta(palabras(mensaje), "palabra", "palabras"), true, 0});
    pasos.push_back({"Elegir una acción", propuesta.accion.value_or("ninguna encaja"), propuesta.accion.has_value(),
                     ms_entre(inicio, elegido)});

    const auto antes_de_comprobar = reloj.monotono();
    auto comprobado = catalogo::validar_argumentos(propuesta.para_catalogo());
    const auto* valida = std::get_if<catalogo::AccionValidada>(&comprobado);
    // «sube el volumen» names no source: the card asks for it (a picker of
    // OBS's audio inputs) rather than a refusal with nowhere to give it; so
    // does a short name of several scenes or sources (a picker of those).
    // Everything else it was told is checked as usual.
    std::optional<std::string> en_tarjeta;
    const auto* falta =
        valida ? nullptr : std::get_if<catalogo::error::FaltaArgumento>(&std::get<catalogo::ErrorCatalogo>(comprobado));
    if (falta && (opciones.contains(falta->nombre) || (falta->nombre == "fuente" && falta->id.starts_with("audio.")))) {
        const std::string nombre = falta->nombre;
        decisor::Propuesta completa = propuesta;
        completa.argumentos[nombre] = "?";
        comprobado = catalogo::validar_argumentos(completa.para_catalogo());
        valida = std::get_if<catalogo::AccionValidada>(&comprobado);
        if (valida) {
            std::get<catalogo::AccionValidada>(comprobado).argumentos.erase(nombre);
            en_tarjeta = nombre;
        } else {
            comprobado = catalogo::validar_argumentos(propuesta.para_catalogo());
        }
    }
    const bool sin_fuente = en_tarjeta == "fuente" && propuesta.accion && propuesta.accion->starts_with("audio.");
    // A name OBS does not have, spelt almost like one it has: nothing runs
    // on a guess; the refusal offers the action with OBS's name.
    std::optional<AccionSugerida> querias;
    if (parecido && valida) {
        decisor::Propuesta corregida = propuesta;
        corregida.argumentos[parecido->argumento] = parecido->nombre;
        const auto otra = catalogo::validar_argumentos(corregida.para_catalogo());
        if (const auto* v = std::get_if<catalogo::AccionValidada>(&otra)) {
            querias = AccionSugerida{v->accion->id, "¿Querías decir «" + parecido->nombre + "»?", v->argumentos};
            valida = nullptr;
        }
    }
    // A card's button only for a name OBS has: «sube la musica q es la
    // ultima cancion» must never offer to raise a source of that name.
    std::optional<std::string> desconocido;
    if (valida && !contexto.escenas.empty())
        if (auto nombre = nombre_que_no_tiene(*valida, contexto)) {
            desconocido = std::move(nombre);
            valida = nullptr;
        }
    const auto comprobado_en = reloj.monotono();
    std::string detalle = "no pasan";
    if (valida)
        detalle = valida->argumentos.empty() ? "no hacen falta"
                                             : lib::cuenta(valida->argumentos.size(), "comprobado", "comprobados");
    if (en_tarjeta) detalle += "; la " + *en_tarjeta + " se elige en la tarjeta";
    pasos.push_back({"Comprobar los argumentos", detalle, valida != nullptr, ms_entre(antes_de_comprobar, comprobado_en)});

    // The logs never change the answer: a write that fails is dropped.
    const auto ahora = [&] { return anotador.ahora ? anotador.ahora() : obs::respaldo::ahora_unix(); };
    if (anotador.carpeta) {
        decisor::Evento e;
        e.cuando = ahora();
        e.tipo = valida ? "eleccion" : "sin_accion";
        if (valida) e.accion = std::string(valida->accion->id);
        e.ok = valida != nullptr;
        e.ms = pasos[1].ms + pasos[2].ms;
        e.motor = std::string(decisor::simulado::MOTOR);
        (void)decisor::anotar_evento(*anotador.carpeta, e);
    }

    if (valida) {
        const auto& fila = *valida->accion;
        Plan plan;
        plan.accion = fila.id;
        plan.titulo = fila.titulo;
        plan.agente = catalogo::nombre(fila.agente);
        plan.razon = propuesta.razon;
        if (sin_fuente) plan.razon = razon_sin_fuente(valida->argumentos);
        plan.argumentos = valida->argumentos;
        plan.confirmacion = catalogo::nombre(fila.confirmacion);
        plan.efecto = catalogo::nombre(fila.efecto);
        plan.reversible = fila.reversible;
        plan.ejecutable = false;
        plan.pasos = std::move(pasos);
        if (en_tarjeta)
            if (auto o = opciones.find(*en_tarjeta); o != opciones.end()) plan.opciones[o->first] = std::move(o->second);
        return plan;
    }

    Negativa no;
    no.pasos = std::move(pasos);
    // Offers for a sound complaint are never about the picture or the
    // encoder; a refusal that says where OBS does it offers nothing.
    // Nor is a scene change offered for a complaint or a question: one
    // click on it would put on air what was only spoken of.
    const bool solo_habla = queja_o_pregunta(leido);
    const auto puede = [&](std::string_view id) {
        return ofrecible(id, contexto) && (!queja || sonido::ofrecible_por_sonido(id)) &&
               !(solo_habla && id == CAMBIAR_ESCENA);
    };
    if (propuesta.sin_alternativas) {
        no.mensaje = propuesta.razon;
        return no;
    }
    if (desconocido) {
        // Offers of the same kind as the action refused (a volume, not a bitrate).
        no.mensaje = *desconocido;
        const std::string pedida = propuesta.accion.value_or("");
        const std::string familia = pedida.substr(0, pedida.find('.') + 1);
        for (const auto& s : decisor::sugerencias(leido))
            if (no.enCambio.size() < 3 && s.accion.starts_with(familia) && puede(s.accion))
                no.enCambio.push_back({s.accion, std::string(s.titulo)});
        return no;
    }
    if (querias) {
        no.mensaje = "En OBS no hay ninguna " + parecido->argumento + " que se llame «" + parecido->dicho + "».";
        no.enCambio.push_back(std::move(*querias));
        for (const auto& s : decisor::sugerencias(leido))
            if (no.enCambio.size() < 3 && s.accion != no.enCambio.front().accion && puede(s.accion))
                no.enCambio.push_back({s.accion, std::string(s.titulo)});
        return no;
    }
    const auto& error = std::get<catalogo::ErrorCatalogo>(comprobado);
    no.mensaje = std::string(lib::utf8::recortar(catalogo::mostrar_error(error)));
    // A move with no place said: the place in the streamer's words, never
    // the description of the coordinates the card would need.
    if (const auto* f = std::get_if<catalogo::error::FaltaArgumento>(&error);
        f && f->id == "obs.mover_fuente" && (f->nombre == "x" || f->nombre == "y"))
        no.mensaje = std::string(MOVER_SIN_SITIO);
    // Understood, and nothing else serves until OBS answers.
    if (sin_nombres) return no;
    // A refusal that knows what serves instead offers that; otherwise what
    // the message's words find in the catalogue.
    for (const auto& id : propuesta.alternativas)
        if (const auto* fila = catalogo::buscar(id); fila && no.enCambio.size() < 3 && puede(id))
            no.enCambio.push_back({fila->id, std::string(fila->titulo)});
    if (no.enCambio.empty())
        for (const auto& s : decisor::sugerencias(leido))
            if (puede(s.accion)) no.enCambio.push_back({s.accion, std::string(s.titulo)});
    // Only a request nothing in the catalogue serves is an unmet one; an
    // action refused over its arguments was understood.
    const bool no_cubierto = std::holds_alternative<catalogo::error::SinAccion>(error) ||
                             std::holds_alternative<catalogo::error::AccionDesconocida>(error);
    if (no_cubierto && anotador.carpeta)
        (void)decisor::anotar_pedido(*anotador.carpeta, {ahora(), std::string(mensaje)}, anterior);
    return no;
}

}  // namespace chat
