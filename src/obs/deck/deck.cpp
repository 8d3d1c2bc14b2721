/*
 * Runs the Stream Deck channel and keeps its settings. The settings file holds the token, the
 * light address and whether the channel is on, while the slot in EstadoDeck (ranura) says whether
 * a run is live. Opening fills the slot under its lock and launches a task that serves until it is
 * told to stop or the server ends, then gives the slot back. Key presses reach an executor that
 * runs the action and notes the result among the last ones.
 */
#include "obs/deck/deck.hpp"

#include <QCoroTimer>

#include <cstdio>

#include "lib/ajustes_deck.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "lib/eventos.hpp"
#include "lib/panico.hpp"
#include "lib/redactor.hpp"
#include "nube/secreto.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/servidor_tuberia.hpp"

namespace obs::deck {

namespace {

constexpr std::size_t kUltimas = 20;
constexpr const char* TOKEN_ILEGIBLE =
    "Hay un token guardado, pero no puedo leer el almacén protegido de david (el archivo «clave-secretos» de su "
    "carpeta de datos), así que no puedo mostrártelo. Si no se arregla, pide un token nuevo.";
constexpr const char* OCUPADO = "No se pudo abrir el canal con el Stream Deck: otro programa lo está usando";

// Checks the length alone, not the characters; an empty token therefore counts as none.
bool token_valido(const std::string& t) { return t.size() == 64; }

void anotar_pulsacion(EstadoDeck& deck, const streamdeck::AccionDeck& a, const streamdeck::ResultadoTecla& r) {
    // Drops the oldest entry before adding, so the list never grows past kUltimas: with 20 noted,
    // the 21st press pushes out the first.
    if (deck.ultimas.size() >= kUltimas) deck.ultimas.erase(deck.ultimas.begin());
    deck.ultimas.push_back(
        {std::string(streamdeck::palabra(a.tipo)), r.ok, r.mensaje, plataforma::reloj().unix_ms()});
    const PulsacionDeck& p = deck.ultimas.back();
    lib::emitir("david://streamdeck", {{"accion", p.accion}, {"ok", p.ok}, {"mensaje", p.mensaje}, {"cuando", p.cuando_ms}});
}

// One run of the executor, noted among the last presses. A free coroutine:
// the callable that starts it may be gone before it ends.
QCoro::Task<streamdeck::ResultadoTecla> ejecutar_y_anotar(std::shared_ptr<ConexionCompartida> obs,
                                                          std::weak_ptr<EstadoDeck> deck, PuertaLuz luz,
                                                          streamdeck::AccionDeck accion) {
    // The action is moved into ejecutar_deck below, and its type is still needed afterwards for
    // the note.
    auto copia = accion;
    streamdeck::ResultadoTecla r = co_await ejecutar_deck(std::move(obs), std::move(accion), std::move(luz));
    // The state is held weakly: if it is gone by the time the action ends, the result still goes
    // back to the caller and only the note is skipped.
    if (auto d = deck.lock()) anotar_pulsacion(*d, copia, r);
    co_return r;
}

// The channel task: serves until the stop, then empties the slot if it still
// holds this run.
QCoro::Task<void> tarea_canal(std::shared_ptr<const std::string> token, streamdeck::EjecutorDeck ejecutor,
                              std::shared_ptr<Escucha> escucha, Ranura<>::Corrida corrida,
                              std::shared_ptr<EstadoDeck> deck) {
    // Both callables share ownership of the listener, so it lives as long as the signal the server
    // holds.
    streamdeck::SenalParada senal{
        [escucha] { return escucha->pedida(); },
        [escucha](std::function<void()> aviso) { return escucha->al_parar(std::move(aviso)); }};
    streamdeck::OpcionesCanal opciones;
    opciones.nombre = deck->nombre_tuberia;
    co_await streamdeck::servidor(std::move(token), std::move(ejecutor), std::move(senal), std::move(opciones));
    // Compares the run first because the slot may have been emptied and filled again meanwhile, as
    // deck_nuevo_token does; an old task that ends late must not clear the new run. When the
    // server ends by itself, this is also what makes corriendo answer false.
    deck->ranura.soltar_si_es(corrida);
}

QCoro::Task<bool> corriendo(EstadoDeck& deck) {
    auto guardia = co_await deck.ranura.cerrojo().tomar();
    co_return deck.ranura.llena();
}

}  // namespace

AjustesDeck leer_ajustes_deck(const std::filesystem::path& ruta) {
    const lib::AjustesDeck base = lib::leer_ajustes_deck(ruta);
    AjustesDeck a;
    a.encendido = base.encendido;
    a.luz = base.luz;
    // A token in clear, or one of another account, is no token of ours.
    if (base.token_guardado.starts_with(nube::kPrefijoSecreto)) {
        // A token that is stored but cannot be opened leaves the text empty and raises the flag,
        // so deck_ver_token can tell that case from having no token.
        if (auto plano = nube::leer_secreto(base.token_guardado)) a.token = std::move(*plano);
        else a.token_ilegible = true;
    }
    lib::fijar_secreto("deck", a.token);
    return a;
}

lib::Resultado<void> guardar_ajustes_deck(const std::filesystem::path& ruta, const AjustesDeck& ajustes) {
    lib::fijar_secreto("deck", ajustes.token);
    nlohmann::ordered_json j;
    j["encendido"] = ajustes.encendido;
    if (ajustes.token.empty()) {
        j["token"] = "";
    } else {
        auto protegido = nube::guardar_secreto(ajustes.token);
        // Returns before the file is touched, so the earlier settings stay on disk.
        if (!protegido) return lib::falla(protegido.error());
        j["token"] = *protegido;
    }
    j["luz"] = ajustes.luz ? nlohmann::ordered_json(*ajustes.luz) : nlohmann::ordered_json(nullptr);
    if (auto c = lib::crear_carpetas(ruta.parent_path()); !c) return c;
    return lib::escribir_archivo_atomico(ruta, j.dump(2));
}

std::string crear_token_deck() { return streamdeck::token_nuevo(); }

PuertaLuz puerta_luz_real() {
    return PuertaLuz{
        [](std::string d) { return estudio::elgato::leer_luces(std::move(d)); },
        [](std::string d, estudio::elgato::Luz l) { return estudio::elgato::poner_luces(std::move(d), std::move(l)); }};
}

// The encendido argument is what the caller knows of the live channel, not the saved wish in
// ajustes.encendido. The token itself goes out only when con_token is set; otherwise the field is
// empty and hayToken tells whether there is one.
nlohmann::ordered_json resumen_deck(const AjustesDeck& ajustes, bool encendido, bool con_token) {
    nlohmann::ordered_json j;
    j["encendido"] = encendido;
    j["token"] = con_token ? ajustes.token : std::string();
    j["luz"] = ajustes.luz ? nlohmann::ordered_json(*ajustes.luz) : nlohmann::ordered_json(nullptr);
    auto ruta = plataforma::ruta_servidor_tuberia(streamdeck::NOMBRE_TUBERIA);
    j["canal"] = ruta ? *ruta : std::string(streamdeck::RUTA_WINDOWS);
    j["acciones"] = {"escena", "clip", "micro", "luz", "estado"};
    j["hayToken"] = token_valido(ajustes.token);
    return j;
}

QCoro::Task<lib::Resultado<AjustesDeck>> abrir_puente_deck(std::shared_ptr<ConexionCompartida> obs,
                                                           std::shared_ptr<EstadoDeck> deck) {
    const auto ruta = lib::ruta_ajustes_deck();
    AjustesDeck a = leer_ajustes_deck(ruta);
    // An unreadable stored token also arrives here empty, so it is replaced by a new one, which
    // the save further down writes over it.
    if (!token_valido(a.token)) a.token = crear_token_deck();
    auto guardia = co_await deck->ranura.cerrojo().tomar();
    // When the slot is already taken nothing new is launched: the current run goes on and only the
    // settings are saved.
    if (auto lleno = deck->ranura.llenar()) {
        auto token = std::make_shared<const std::string>(a.token);
        // The executor keeps a weak pointer so that it does not hold the state alive by itself;
        // the channel task is given the strong one.
        std::weak_ptr<EstadoDeck> debil = deck;
        PuertaLuz luz = deck->luz;
        streamdeck::EjecutorDeck ejecutor = [obs, debil, luz](streamdeck::AccionDeck accion) {
            return ejecutar_y_anotar(obs, debil, luz, std::move(accion));
        };
        auto escucha = std::make_shared<Escucha>(std::move(lleno->first));
        lib::lanzar(tarea_canal(std::move(token), std::move(ejecutor), std::move(escucha), lleno->second, deck));
    }
    a.encendido = true;
    auto guardado = guardar_ajustes_deck(ruta, a);
    guardia.soltar();
    if (!guardado) co_return lib::falla("No se pudieron guardar los ajustes: " + guardado.error());
    co_return a;
}

QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_estado(std::shared_ptr<EstadoDeck> deck) {
    const AjustesDeck a = leer_ajustes_deck(lib::ruta_ajustes_deck());
    const bool en_marcha = co_await corriendo(*deck);
    auto j = resumen_deck(a, en_marcha);
    j["ultimas"] = deck_ultimas(*deck);
    co_return j;
}

QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_encender(std::shared_ptr<ConexionCompartida> obs,
                                                                  std::shared_ptr<EstadoDeck> deck) {
    auto abierto = co_await abrir_puente_deck(std::move(obs), deck);
    if (!abierto) co_return lib::falla(abierto.error());
    // lib::lanzar does not report whether the pipe could be opened. If the server gives up at
    // once, its task empties the slot, so an empty slot after this pause is reported as the
    // channel being in use.
    co_await QCoro::sleepFor(ESPERA_DECK);
    if (!co_await corriendo(*deck)) co_return lib::falla(std::string(OCUPADO));
    co_return resumen_deck(*abierto, true);
}

// Stops the run before saving, so the channel goes off first and the saved setting then follows
// it.
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_apagar(std::shared_ptr<EstadoDeck> deck) {
    (void)co_await deck->ranura.apagar();
    const auto ruta = lib::ruta_ajustes_deck();
    AjustesDeck a = leer_ajustes_deck(ruta);
    a.encendido = false;
    (void)guardar_ajustes_deck(ruta, a);  // the channel is off whatever the file says
    co_return resumen_deck(a, false);
}

QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_nuevo_token(std::shared_ptr<ConexionCompartida> obs,
                                                                     std::shared_ptr<EstadoDeck> deck) {
    const auto ruta = lib::ruta_ajustes_deck();
    AjustesDeck a = leer_ajustes_deck(ruta);
    a.token = crear_token_deck();
    // Saved before the old run is stopped: if this fails, the channel goes on undisturbed with its
    // current token.
    if (auto g = guardar_ajustes_deck(ruta, a); !g) co_return lib::falla(g.error());
    std::optional<Parada> vieja;
    {
        // The block ends the lock's hold before abrir_puente_deck, which takes the same lock.
        auto guardia = co_await deck->ranura.cerrojo().tomar();
        vieja = deck->ranura.sacar();
    }
    // With no run to replace, the new token is just kept for the next start and the channel stays
    // off.
    if (!vieja) co_return resumen_deck(a, false);
    // The old run cuts its connections as it ends: nothing opened with the
    // old token goes on.
    parar_tarea(*vieja);
    // Gives the old run time to end before the channel is opened again.
    co_await QCoro::sleepFor(ESPERA_DECK);
    // Reads the settings file again, and so picks up the token saved above.
    auto abierto = co_await abrir_puente_deck(std::move(obs), deck);
    if (!abierto) co_return lib::falla(abierto.error());
    co_return resumen_deck(*abierto, true);
}

QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_guardar_luz(std::shared_ptr<EstadoDeck> deck,
                                                                     std::optional<std::string> direccion) {
    std::optional<std::string> luz;
    // A missing or blank address leaves luz unset, which is saved as null. Any other text must
    // pass direccion_luz, and a rejected one returns before the settings are read or written.
    if (direccion && !lib::utf8::recortar(*direccion).empty()) {
        auto normal = estudio::elgato::direccion_luz(*direccion);
        if (!normal) co_return lib::falla(normal.error());
        luz = *normal;
    }
    const auto ruta = lib::ruta_ajustes_deck();
    AjustesDeck a = leer_ajustes_deck(ruta);
    a.luz = std::move(luz);
    if (auto g = guardar_ajustes_deck(ruta, a); !g) co_return lib::falla(g.error());
    // The live channel is not restarted; its state is only looked up for the summary.
    co_return resumen_deck(a, co_await corriendo(*deck));
}

QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_ver_token(std::shared_ptr<EstadoDeck> deck) {
    const AjustesDeck a = leer_ajustes_deck(lib::ruta_ajustes_deck());
    // Must come before the validity check: an unreadable token is empty as well, and would
    // otherwise be reported as not existing yet.
    if (a.token_ilegible) co_return lib::falla(std::string(TOKEN_ILEGIBLE));
    if (!token_valido(a.token))
        co_return lib::falla(std::string("Todavía no hay token: enciende el canal y david creará uno."));
    co_return resumen_deck(a, co_await corriendo(*deck), true);
}

// Lists the presses from oldest to newest, with the same four fields that anotar_pulsacion emits
// for each one.
nlohmann::ordered_json deck_ultimas(const EstadoDeck& deck) {
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const auto& p : deck.ultimas)
        lista.push_back({{"accion", p.accion}, {"ok", p.ok}, {"mensaje", p.mensaje}, {"cuando", p.cuando_ms}});
    return lista;
}

// Opens the channel without looking at the saved encendido, so that decision belongs to the
// caller. There is no result to return, so a failure goes to stderr.
QCoro::Task<void> arrancar_puente_deck(std::shared_ptr<ConexionCompartida> obs, std::shared_ptr<EstadoDeck> deck) {
    auto r = co_await abrir_puente_deck(std::move(obs), std::move(deck));
    if (!r) {
        const std::string linea = "david: no se pudo abrir el puente con Stream Deck: " + r.error() + "\n";
        std::fputs(linea.c_str(), stderr);
    }
}

}  // namespace obs::deck
