/*
 * Answers one named question about the stream or its devices as Spanish text, turning failures
 * into sentences the model can read. leer_de_david matches the name and awaits a single read: a
 * catalogue report, the OBS copies, the change history, the devices or the chat. For the devices,
 * resumen_dispositivos starts one task per device, waits for it under a time limit and hands the
 * outcome to a formatter that does no reading of its own. That outcome has two layers: an empty
 * optional means the limit ran out, a failed result inside it means the device answered badly, and
 * the formatters word both alike.
 */
#include "agente/mirar_david.hpp"

#include <QCoroFuture>

#include <algorithm>
#include <array>
#include <utility>

#include "agente/contexto.hpp"
#include "agente/plazo.hpp"
#include "chat/informe_texto.hpp"
#include "chat/leer.hpp"
#include "chat_twitch/registro.hpp"
#include "estudio/voicemeeter/estado.hpp"
#include "lib/ajustes_deck.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/base/numeros.hpp"
#include "lib/pool.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "plataforma/reloj.hpp"
#include "streamdeck/presencia.hpp"
#include "streamlabs/sondeo.hpp"

namespace agente {

namespace {

using nlohmann::json;

// The separator goes before every part except the first, so an empty list gives an empty text and
// a single part stands alone.
std::string unir(const std::vector<std::string>& partes, std::string_view separador) {
    std::string t;
    for (std::size_t i = 0; i < partes.size(); ++i) {
        if (i) t += separador;
        t += partes[i];
    }
    return t;
}

// A value that is no object, a missing key and a value that is no string all give an empty text.
// The type check matters because get<std::string>() throws on any other type.
std::string texto_de(const json& o, const char* clave) {
    if (!o.is_object()) return {};
    auto it = o.find(clave);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "0=«Mic» -6,0 dB SILENCIADA → A1,B1"
std::string canal_vm(const json& c) {
    std::string t;
    // nlohmann counts a value built from a signed int as signed even when it is positive, so the
    // index shows only if the state carries it as unsigned. Otherwise the text begins at "=".
    if (auto i = c.find("indice"); i != c.end() && i->is_number_unsigned()) t += std::to_string(i->get<std::uint64_t>());
    t += "=«" + en_una_linea(texto_de(c, "nombre")) + "» ";
    auto g = c.find("gananciaDb");
    // A missing gain is told as "? dB", since a zero would read as a real level.
    t += g != c.end() && g->is_number() ? lib::en_db(g->get<double>(), 1) : std::string("? dB");
    // Only a boolean true counts: a missing key, or the number 1, leaves the channel told as not
    // muted.
    if (auto s = c.find("silenciado"); s != c.end() && *s == json(true)) t += " SILENCIADA";
    std::vector<std::string> rutas;
    if (auto r = c.find("rutas"); r != c.end() && r->is_array())
        for (const auto& x : *r)
            if (x.is_string()) rutas.push_back(x.get<std::string>());
    if (!rutas.empty()) t += " → " + unir(rutas, ",");
    return t;
}

// Entries that are no objects are dropped, and a missing list gives an empty text, so the caller's
// label still stands with nothing after it.
std::string canales_vm(const json& estado, const char* clave) {
    std::vector<std::string> partes;
    if (auto l = estado.find(clave); l != estado.end() && l->is_array())
        for (const auto& c : *l)
            if (c.is_object()) partes.push_back(canal_vm(c));
    return unir(partes, "; ");
}

// A device's read, given up on at its own limit counted from its start.
template <class T>
QCoro::Task<std::optional<T>> leer_a_tiempo(std::function<QCoro::Task<T>()> leer, std::chrono::milliseconds plazo) {
    // Taken before leer() is called: a QCoro task runs at once up to its first suspension, and
    // that time counts against the limit too.
    const auto limite = plataforma::reloj().monotono() + plazo;
    auto tarea = leer();
    auto carrera = con_plazo(std::move(tarea), limite);
    co_return co_await std::move(carrera);
}

// Reduces the poll to its one flag. It takes no arguments and keeps the answer in its own frame,
// so it can end after the summary has given up on it.
QCoro::Task<bool> streamlabs_abierto() {
    auto s = co_await streamlabs::sondear();
    co_return s.abierto;
}

QCoro::Task<std::string> texto_respaldos_de_carpeta() {
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) co_return "No puedo leer la carpeta de las copias de OBS: " + carpeta.error();
    // The listing touches the disk, so it runs in the pool, and the lambda holds its own copy of
    // the path instead of a reference into this frame.
    auto lista = lib::en_pool([c = *carpeta] { return chat::listar_carpeta(c); });
    auto copias = co_await std::move(lista);
    co_return texto_respaldos(copias, obs::respaldo::ahora_unix());
}

// Works like the read of the copies, but a history with no entries comes back as an empty text and
// not as a sentence.
QCoro::Task<std::string> texto_historial_de_carpeta() {
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) co_return "No puedo leer el historial de cambios: " + carpeta.error();
    auto lectura = lib::en_pool([c = *carpeta] { return obs::acciones::historial::leer(c); });
    auto entradas = co_await std::move(lectura);
    co_return texto_historial(entradas);
}

}  // namespace

// The divisions round down: 7199 seconds is still 1 h, 86399 is 23 h, and 200000 gives 2 days.
std::string edad_de_copia(std::uint64_t d) {
    if (d < 3600) return "hace menos de una hora";
    if (d < 86400) return "hace " + std::to_string(d / 3600) + " h";
    return "hace " + lib::cuenta(d / 86400, "día", "días");
}

std::string texto_respaldos(const std::vector<obs::respaldo::ResumenRespaldo>& lista, std::uint64_t ahora) {
    if (lista.empty()) return "Todavía no hay copias de OBS.";
    std::string t = "Copias de OBS (para volver a una: paso david «obs.restaurar» con argumento archivo):";
    // Takes the first entries as they come, without sorting, so the newest are kept only if the
    // list arrives newest first.
    for (std::size_t i = 0; i < lista.size() && i < COPIAS_MIRADAS; ++i) {
        const auto& r = lista[i];
        // A copy dated after `ahora`, as when the clock was set back, would wrap this unsigned
        // subtraction into an enormous age. It counts as 0 and reads as less than an hour.
        const std::uint64_t edad = ahora > r.cuando ? ahora - r.cuando : 0;
        t += "\n- " + en_una_linea(r.archivo) + " · " + edad_de_copia(edad) + " · " + lib::cuenta(r.escenas, "escena", "escenas") +
             ", al aire «" + en_una_linea(r.escenaActual) + "»";
    }
    return t;
}

std::string texto_historial(const std::vector<obs::acciones::historial::EntradaHistorial>& entradas) {
    std::vector<std::string> lineas;
    for (std::size_t i = 0; i < entradas.size() && i < CAMBIOS_MIRADOS; ++i) {
        const auto& e = entradas[i];
        lineas.push_back("- " + en_una_linea(e.titulo) + ": " + en_una_linea(e.antes) + " → " + en_una_linea(e.despues));
    }
    return unir(lineas, "\n");
}

std::string linea_luces(const std::optional<std::string>& direccion,
                        const std::optional<lib::Resultado<std::vector<estudio::elgato::Luz>>>& leido) {
    // A missing address is told apart from a light that does not answer. The address itself is
    // never put in the text.
    if (!direccion) return "Luz Elgato: ninguna configurada";
    if (!leido || !leido->ok()) return "Luz Elgato: configurada pero no contesta";
    std::vector<std::string> partes;
    // The first star opens the optional and the second the result, which is why both were checked
    // above. A light that is on with brillo 40 and kelvin 5000 reads "encendida al 40% y 5000 K".
    for (const auto& l : **leido) {
        std::string p = std::string(l.encendida ? "encendida" : "apagada") + " al " + std::to_string(l.brillo) + "%";
        // A strip in colour mode has no temperature to tell.
        p += l.color ? std::string(" en color") : " y " + std::to_string(l.kelvin) + " K";
        partes.push_back(std::move(p));
    }
    return "Luz Elgato: " + unir(partes, "; ");
}

std::string lineas_goxlr(const std::optional<lib::Resultado<estudio::goxlr::EstadoGoxlr>>& leido) {
    if (!leido || !leido->ok()) return "GoXLR: no detectado";
    const auto& e = **leido;
    std::vector<std::string> perfiles;
    for (const auto& p : e.perfiles) perfiles.push_back(en_una_linea(p));
    std::string t = "GoXLR: conectado; perfiles: " + unir(perfiles, ", ");
    for (const auto& m : e.mezcladores) {
        std::vector<std::string> volumenes, faders;
        for (const auto& [canal, pct] : m.volumenes) volumenes.push_back(canal + " " + std::to_string(pct) + " %");
        for (const auto& f : m.faders) faders.push_back(f.fader + "=" + f.canal + " (" + f.silencio + ")");
        // Each mixer adds a line of its own, indented under the GoXLR line. Without mixers, the
        // profiles are all that is told.
        t += "\n  serie " + en_una_linea(m.serie) + " (" + en_una_linea(m.modelo) + "), perfil «" + en_una_linea(m.perfil) +
             "»; volúmenes: " +
             unir(volumenes, ", ") + "; faders: " + unir(faders, ", ");
    }
    return t;
}

std::string lineas_voicemeeter(const std::optional<lib::Resultado<json>>& leido) {
    // An answer that is no object is told as not open, so the name and channel lists below are
    // looked up only in an object.
    if (!leido || !leido->ok() || !(*leido)->is_object()) return "Voicemeeter: no abierto";
    const json& e = **leido;
    return "Voicemeeter: " + texto_de(e, "nombre") + " abierto\n  entradas (índice): " + canales_vm(e, "entradas") +
           "\n  salidas (índice): " + canales_vm(e, "salidas");
}

std::string linea_streamlabs(bool abierto) {
    return abierto ? "Streamlabs Desktop: abierto" : "Streamlabs Desktop: no abierto";
}

// Switched on is not connected: the plugin connects at the first of its keys
// pressed in the Stream Deck application, and is gone when that closes.
std::string linea_deck(bool encendido, bool plugin) {
    // Off wins over the plugin flag: a plugin still reported as connected is not mentioned while
    // the channel is off.
    if (!encendido) return "Stream Deck: sin conectar (se activa en Estudio → Dispositivos)";
    if (plugin) return "Stream Deck: conectado con el plugin de david";
    return "Stream Deck: encendido, esperando al plugin de david (se conecta con la primera tecla de david que "
           "pulses en la aplicación de Stream Deck)";
}

// The reads do not overlap, so the longest wait is the sum of the limits: 2 + 2 + 3 + 1 = 8
// seconds with the defaults. A function left unset in `a` falls back to the real device.
QCoro::Task<std::string> resumen_dispositivos(Aparatos a) {
    using Luces = lib::Resultado<std::vector<estudio::elgato::Luz>>;
    // The light plans use, as the Dispositivos tab keeps it.
    const std::optional<std::string> direccion =
        a.direccion_luz ? a.direccion_luz() : lib::leer_ajustes_deck(lib::ruta_ajustes_deck()).luz;
    std::optional<Luces> luces;
    // Without an address no read is started and no time is spent; `luces` stays empty and
    // linea_luces goes by the address alone.
    if (direccion) {
        auto leer = a.luces ? a.luces : [](std::string d) { return estudio::elgato::leer_luces(std::move(d)); };
        // This lambda is no coroutine: it calls leer and returns its task. A coroutine lambda
        // would keep using its captures after the closure is gone, when a late read outlives the
        // limit.
        std::function<QCoro::Task<Luces>()> tarea = [leer, d = *direccion] { return leer(d); };
        auto lectura = leer_a_tiempo(std::move(tarea), a.plazo_luz);
        luces = co_await std::move(lectura);
    }
    std::function<QCoro::Task<lib::Resultado<estudio::goxlr::EstadoGoxlr>>()> goxlr =
        a.goxlr ? a.goxlr : [] { return estudio::goxlr::leer_estado(); };
    auto lectura_goxlr = leer_a_tiempo(std::move(goxlr), a.plazo_goxlr);
    auto mezclador = co_await std::move(lectura_goxlr);
    std::function<QCoro::Task<lib::Resultado<json>>()> vm =
        a.voicemeeter ? a.voicemeeter : [] { return estudio::voicemeeter::estado_voicemeeter(); };
    auto lectura_vm = leer_a_tiempo(std::move(vm), a.plazo_voicemeeter);
    auto voicemeeter = co_await std::move(lectura_vm);
    std::function<QCoro::Task<bool>()> slobs = a.streamlabs ? a.streamlabs : [] { return streamlabs_abierto(); };
    auto lectura_slobs = leer_a_tiempo(std::move(slobs), a.plazo_streamlabs);
    auto abierto = co_await std::move(lectura_slobs);

    const bool deck = a.deck ? a.deck() : lib::leer_ajustes_deck(lib::ruta_ajustes_deck()).encendido;
    const bool plugin = a.plugin ? a.plugin() : streamdeck::plugin_conectado().has_value();
    // A Streamlabs poll that ran out of time counts as not open.
    co_return linea_luces(direccion, luces) + "\n" + lineas_goxlr(mezclador) + "\n" + lineas_voicemeeter(voicemeeter) +
        "\n" + linea_streamlabs(abierto.value_or(false)) + "\n" + linea_deck(deck, plugin);
}

QCoro::Task<std::string> leer_de_david(std::string que, std::shared_ptr<obs::EstadoObs> estado) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> CATALOGO = {
        {{"salud", "obs.ver_salud"}, {"chequeo", "obs.chequeo_previo"}, {"diagnostico", "obs.diagnosticar"}}};
    for (const auto& [nombre, accion] : CATALOGO) {
        if (que != nombre) continue;
        std::string id(accion);
        nlohmann::json argumentos = nlohmann::json::object();
        // Moving `estado` inside the loop is fine because this branch returns before another pass
        // could use it.
        auto leer = chat::leer(std::move(id), std::move(argumentos), std::move(estado));
        auto informe = co_await std::move(leer);
        co_return chat::informe_en_texto(informe);
    }
    if (que == "respaldos") {
        auto lectura = texto_respaldos_de_carpeta();
        co_return co_await std::move(lectura);
    }
    if (que == "historial") {
        auto lectura = texto_historial_de_carpeta();
        co_return co_await std::move(lectura);
    }
    if (que == "dispositivos") {
        auto lectura = resumen_dispositivos();
        co_return co_await std::move(lectura);
    }
    // The only read here that awaits nothing; SIN_CHAT stands in when there is no chat text to
    // give.
    if (que == "chat") co_return chat_twitch::ultimos_mensajes(obs::respaldo::ahora_unix()).value_or(std::string(SIN_CHAT));
    // The unknown name is given back, so the model sees which word was not understood.
    co_return "No sé mirar «" + que + "».";
}

}  // namespace agente
