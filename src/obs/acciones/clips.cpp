#include "obs/acciones/clips.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "obs/acciones/salida.hpp"
#include "obs/leer.hpp"

namespace obs::clips {

namespace {

lib::Falla<ErrorObs> rechazo(std::string texto) { return error_obs(TipoErrorObs::Rechazada, std::move(texto)); }

constexpr std::string_view DESHABILITADA =
    "La repetición instantánea está deshabilitada en los ajustes de OBS («Habilitar búfer de repetición», en "
    "Ajustes → Salida). Puedo habilitarla yo en un plan: activo el búfer en tu perfil con 30 s, reinicio OBS (se "
    "reconecta solo; no se puede emitiendo ni grabando) y la enciendo. Si prefieres hacerlo tú, márcala ahí y desde "
    "entonces la enciendo yo.";
constexpr std::string_view APAGADA =
    "No puedo clipear eso: la repetición instantánea está apagada, así que OBS no guardó lo que acaba de pasar. "
    "Dime «activa los clips» y desde ese momento podré guardar los últimos segundos cada vez que me lo pidas";
constexpr std::string_view YA_ENCENDIDA =
    "La repetición instantánea ya está encendida: cuando pase algo, dime «clipea eso»";
constexpr std::string_view NO_ENCENDIO =
    "OBS no dejó encender la repetición instantánea. Lo normal es que esté deshabilitada en sus ajustes: Ajustes → "
    "Salida → Búfer de repetición. No la activo yo porque es un ajuste tuyo. Detalle: ";

enum class Disco { Escrito, Vacio, Falta };

// The file OBS named, on this machine's disk: there, not empty, and done
// growing (two looks a pause apart see the same size), waiting for OBS to
// finish writing up to ESPERA_CLIP. The pauses are the channel's, on the
// process clock.
QCoro::Task<Disco> en_el_disco(Canal& canal, const std::string& ruta) {
    const std::filesystem::path archivo(std::u8string(ruta.begin(), ruta.end()));
    const auto tamano = [&]() -> std::optional<std::uintmax_t> {
        std::error_code e;
        if (!std::filesystem::is_regular_file(archivo, e)) return std::nullopt;
        const auto t = std::filesystem::file_size(archivo, e);
        if (e) return std::nullopt;
        return t;
    };
    std::optional<std::uintmax_t> antes = tamano();
    for (std::chrono::milliseconds esperado{0}; esperado < ESPERA_CLIP; esperado += PAUSA_CLIP) {
        co_await canal.pausa(PAUSA_CLIP);
        const auto ahora = tamano();
        if (ahora && *ahora > 0 && ahora == antes) co_return Disco::Escrito;
        antes = ahora;
    }
    co_return antes ? Disco::Vacio : Disco::Falta;
}

}  // namespace

QCoro::Task<ResultadoObs<EstadoRepeticion>> estado_repeticion(Canal& canal) {
    auto r = co_await canal.una(pedido("GetReplayBufferStatus"));
    if (!r.ok()) {
        // OBS says so when the profile has the buffer switched off.
        if (r.error().mensaje.find("not available") != std::string::npos) co_return EstadoRepeticion::Deshabilitada;
        co_return lib::falla(r.error());
    }
    co_return leer::booleano(*r, "outputActive").value_or(false) ? EstadoRepeticion::Encendida
                                                                  : EstadoRepeticion::Apagada;
}

QCoro::Task<std::optional<std::string>> ultimo_clip(Canal& canal) {
    auto r = co_await canal.una(pedido("GetLastReplayBufferReplay"));
    auto ruta = leer::texto(leer::datos(r), "savedReplayPath");
    if (!ruta || ruta->empty()) co_return std::nullopt;
    co_return ruta;
}

QCoro::Task<acciones::ResultadoRecibo> guardar_clip(Canal& canal, std::uint64_t cuando) {
    auto estado = co_await estado_repeticion(canal);
    if (!estado.ok()) co_return lib::falla(estado.error());
    if (*estado == EstadoRepeticion::Apagada) co_return rechazo(std::string(APAGADA));
    if (*estado == EstadoRepeticion::Deshabilitada) co_return rechazo(std::string(DESHABILITADA));

    const auto previa = co_await ultimo_clip(canal);
    const auto desde = canal.marca_eventos();
    auto guardado = co_await canal.una(pedido("SaveReplayBuffer"));
    if (!guardado.ok()) co_return lib::falla(guardado.error());

    // OBS answers the save before the file is written, and says so with its
    // own event once it is, carrying the path. Meanwhile its last replay is
    // read too: an OBS or a channel that sends no event still shows it there.
    const auto con_ruta = [](const nlohmann::json& d) {
        const auto r = leer::texto(d, "savedReplayPath");
        return r && !r->empty();
    };
    std::optional<std::string> nueva;
    for (std::chrono::milliseconds esperado{0}; esperado < ESPERA_CLIP; esperado += PAUSA_CLIP) {
        if (auto evento = co_await canal.esperar_evento(desde, "ReplayBufferSaved", con_ruta, PAUSA_CLIP)) {
            nueva = leer::texto(*evento, "savedReplayPath");
            break;
        }
        auto ruta = co_await ultimo_clip(canal);
        if (ruta && (!previa || *ruta != *previa)) {
            nueva = std::move(ruta);
            break;
        }
        // The wait for the event was the pause, where the channel waits.
        if (!canal.espera_eventos()) co_await canal.pausa(PAUSA_CLIP);
    }
    const auto clip = [&](std::string despues, bool comprobado) {
        return acciones::recibo("obs.guardar_clip", "Clip", "en el búfer", std::move(despues), comprobado, "", true,
                                cuando);
    };
    if (!nueva) co_return clip("OBS dijo que sí, pero no apareció ningún archivo", false);
    // OBS on another machine names a file on its own disk: said as OBS's word.
    if (!canal.en_esta_maquina()) co_return clip("guardado en " + *nueva + ", en el equipo de OBS", false);
    const Disco disco = co_await en_el_disco(canal, *nueva);
    if (disco == Disco::Escrito) co_return clip("guardado en " + *nueva, true);
    co_return clip("OBS dijo que lo guardó en " + *nueva + ", pero " +
                       (disco == Disco::Vacio ? "ese archivo está vacío" : "ese archivo no está en el disco"),
                   false);
}

QCoro::Task<acciones::ResultadoRecibo> activar_clips(Canal& canal, std::uint64_t cuando) {
    auto estado = co_await estado_repeticion(canal);
    if (!estado.ok()) co_return lib::falla(estado.error());
    if (*estado == EstadoRepeticion::Encendida) co_return rechazo(std::string(YA_ENCENDIDA));
    if (*estado == EstadoRepeticion::Deshabilitada) co_return rechazo(std::string(DESHABILITADA));

    // The buffer starts a moment after OBS answers the order: read back once
    // OBS says it started, as the stream and the recording are.
    auto despues = co_await acciones::mandar_y_mirar(canal, "StartReplayBuffer", "GetReplayBufferStatus");
    if (!despues.ok()) {
        if (despues.error().tipo == TipoErrorObs::Rechazada)
            co_return rechazo(std::string(NO_ENCENDIO) + despues.error().mensaje);
        co_return lib::falla(despues.error());
    }
    const bool encendida = *despues;
    co_return acciones::recibo("obs.activar_clips", "Repetición instantánea", "apagada",
                               encendida ? "encendida" : "apagada", encendida, "", true, cuando);
}

}  // namespace obs::clips
