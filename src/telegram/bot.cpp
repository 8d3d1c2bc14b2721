/*
 * Turns the bot on and off and reports how it stands. Two places hold that state: the settings
 * file, which outlives the program, and the shared EstadoTelegram with the task slot, the link
 * code, the offset and the last messages. A start checks the file, fills the slot and launches the
 * update loop as a task of its own; the commands change file and memory, then answer with a
 * freshly built status record.
 */
#include "telegram/bot.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "agente/plan/estado.hpp"
#include "lib/base/utf8.hpp"
#include "lib/panico.hpp"
#include "lib/redactor.hpp"
#include "obs/ajustes_telegram.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "telegram/cliente.hpp"

namespace telegram {

namespace {

std::uint64_t ahora_de(const Bot& b) { return b.ahora ? b.ahora() : obs::respaldo::ahora_unix(); }

// The result goes back to the caller because it matters differently: a start or a new token stops
// on a failed write, while switching off carries on.
lib::Resultado<void> escribir(const Bot& b, const obs::AjustesTelegram& a) {
    return b.escribir ? b.escribir(b.ajustes, a) : obs::escribir_ajustes_telegram(b.ajustes, a);
}

// The conversation of one run: its own empty memory, the app's states.
Conversacion conversacion(const Bot& b) {
    // Made outside the lambda, so all messages of the run share this one object; made inside, each
    // message would start with nothing pending.
    auto pendiente = std::make_shared<obs::mod::Pendiente>();
    return [obs = b.obs, agente = b.agente, pendiente, charla = b.charla](std::string texto) {
        return obs::mod::atender_telegram(obs, agente, pendiente, std::move(texto), charla);
    };
}

// Clears both copies of the offset. The loop looks in memory first and in the file only when
// memory has none, so clearing just one would bring the old number back. A file that is not there
// is no error.
QCoro::Task<void> olvidar_offset(Bot b) {
    {
        auto g = co_await b.estado->cerrojo_offset.tomar();
        b.estado->offset.reset();
    }
    std::error_code ec;
    if (!b.ruta_offset.empty()) std::filesystem::remove(b.ruta_offset, ec);
}

QCoro::Task<void> tarea_al_inicio(Bot b) {
    auto r = co_await arrancar_bot(std::move(b));
    if (!r) std::fputs(("david: no se pudo arrancar el bot de Telegram: " + r.error() + "\n").c_str(), stderr);
}

}  // namespace

Bot bot_real(std::shared_ptr<EstadoTelegram> estado, std::shared_ptr<obs::EstadoObs> obs,
             std::shared_ptr<agente::EstadoAgente> agente) {
    Bot b;
    // Replaces a null state, because the functions below dereference it unchecked; obs and agente
    // stay as given.
    b.estado = estado ? std::move(estado) : std::make_shared<EstadoTelegram>();
    b.obs = std::move(obs);
    b.agente = std::move(agente);
    b.ajustes = obs::ruta_ajustes_telegram();
    b.ruta_offset = obs::ruta_offset_telegram();
    b.base = base_api();
    return b;
}

QCoro::Task<nlohmann::ordered_json> estado_bot(Bot b) {
    const auto ajustes = obs::leer_ajustes_telegram(b.ajustes);
    bool encendido = false;
    {
        // Held only for this look, and released before the code's lock is taken.
        auto g = co_await b.estado->tarea.cerrojo().tomar();
        encendido = b.estado->tarea.llena();
    }
    std::optional<CodigoEnlace> codigo;
    if (encendido) {
        auto g = co_await b.estado->cerrojo_codigo.tomar();
        auto& c = b.estado->codigo;
        const std::uint64_t ahora = ahora_de(b);
        // The limit itself counts as expired: a code with vence 1000 is replaced at 1000. A linked
        // bot has no code and skips this.
        if (c && ahora >= c->vence) {
            c = nuevo_codigo(ahora);
            if (b.avisar) b.avisar(evento::Codigo{c->texto, c->vence});
            else avisar(evento::Codigo{c->texto, c->vence});
        }
        codigo = c;
    }
    nlohmann::ordered_json o;
    o["configurado"] = ajustes.has_value();
    o["bot"] = ajustes ? nlohmann::ordered_json(ajustes->bot) : nlohmann::ordered_json(nullptr);
    o["vinculado"] = ajustes && ajustes->chatId.has_value();
    o["encendido"] = encendido;
    o["codigo"] = codigo ? nlohmann::ordered_json(codigo->texto) : nlohmann::ordered_json(nullptr);
    o["vence"] = codigo ? nlohmann::ordered_json(codigo->vence) : nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json mensajes = nlohmann::ordered_json::array();
    for (const auto& [de, texto] : b.estado->ultimos) {
        nlohmann::ordered_json m;
        m["de"] = de;
        m["texto"] = texto;
        mensajes.push_back(std::move(m));
    }
    o["mensajes"] = std::move(mensajes);
    const auto& espera = b.estado->espera;
    // A wait that is over but not yet cleared reads as null: with espera 500, the record says null
    // from second 500 on.
    o["espera"] = encendido && espera && *espera > ahora_de(b) ? nlohmann::ordered_json(*espera)
                                                                 : nlohmann::ordered_json(nullptr);
    co_return o;
}

QCoro::Task<lib::Resultado<void>> arrancar_bot(Bot b) {
    auto ajustes = obs::leer_ajustes_telegram(b.ajustes);
    if (!ajustes) co_return lib::falla(std::string(textos::SIN_TOKEN));
    lib::recordar_secreto(ajustes->token);
    // Held from the check until the slot is filled, so two starts at once cannot both launch a
    // loop; the second finds it full and reports success.
    auto g = co_await b.estado->tarea.cerrojo().tomar();
    if (b.estado->tarea.llena()) co_return {};

    // The file first: a start whose write failed leaves the bot off, not
    // marked on with no loop behind it.
    ajustes->encendido = true;
    if (auto escrito = escribir(b, *ajustes); !escrito)
        co_return lib::falla(escrito.error());
    {
        auto gc = co_await b.estado->cerrojo_codigo.tomar();
        if (ajustes->chatId) b.estado->codigo.reset();
        else b.estado->codigo = nuevo_codigo(ahora_de(b));
    }
    auto lleno = b.estado->tarea.llenar();
    if (!lleno) co_return {};
    auto [escucha, corrida] = std::move(*lleno);

    // Filled by position, so this order must follow the fields of Inicio. The last one, dormir, is
    // left empty, which makes the loop sleep on its stop handle.
    Inicio in{b.base, ajustes->token, ajustes->chatId, conversacion(b), b.estado, std::move(escucha), corrida,
              b.ajustes, b.ruta_offset, b.ahora, b.paso, b.segundo, b.espera, b.avisar, b.piso};
    lib::lanzar(escuchar(std::move(in)));
    co_return {};
}

void arrancar_bot_al_inicio(Bot b) {
    const auto ajustes = obs::leer_ajustes_telegram(b.ajustes);
    if (!ajustes || !ajustes->encendido) return;
    lib::lanzar(tarea_al_inicio(std::move(b)));
}

// Asks Telegram for the bot's name before writing anything, so a mistyped or refused token leaves
// the saved settings untouched.
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> guardar_token(Bot b, std::string token) {
    const std::string limpio(lib::utf8::recortar(token));
    if (!token_valido(limpio)) co_return lib::falla(std::string(textos::TOKEN_FORMA));
    lib::recordar_secreto(limpio);
    auto nombre = co_await nombre_bot(b.base, limpio);
    if (!nombre) co_return lib::falla(nombre.error());
    // A saved token starts unlinked and off, even when it is the same one as before.
    obs::AjustesTelegram a{limpio, *nombre, std::nullopt, false};
    if (auto escrito = escribir(b, a); !escrito) co_return lib::falla(escrito.error());
    // Another bot's updates are numbered apart: its offset starts afresh.
    co_await olvidar_offset(b);
    co_return co_await estado_bot(std::move(b));
}

QCoro::Task<lib::Resultado<nlohmann::ordered_json>> encender(Bot b) {
    auto r = co_await arrancar_bot(b);
    if (!r) co_return lib::falla(r.error());
    co_return co_await estado_bot(std::move(b));
}

QCoro::Task<nlohmann::ordered_json> apagar(Bot b) {
    (void)co_await b.estado->tarea.apagar();
    // With no settings file there is nothing to mark, and none is created.
    if (auto a = obs::leer_ajustes_telegram(b.ajustes)) {
        a->encendido = false;
        (void)escribir(b, *a);
    }
    co_return co_await estado_bot(std::move(b));
}

QCoro::Task<nlohmann::ordered_json> olvidar(Bot b) {
    (void)co_await b.estado->tarea.apagar();
    std::error_code ec;
    std::filesystem::remove(b.ajustes, ec);
    co_await olvidar_offset(b);
    {
        auto g = co_await b.estado->cerrojo_codigo.tomar();
        b.estado->codigo.reset();
    }
    b.estado->ultimos.clear();
    co_return co_await estado_bot(std::move(b));
}

}  // namespace telegram
