#pragma once
// The program's own reads that the agent's `mirar_david` tool asks for: the
// stream's health and diagnosis (catalogue reads), the OBS snapshots, the
// action history, the studio devices and the Twitch chat. Every read only
// reads, and never fails: its failures are part of its text. The caller
// frames the text as data before the model sees it.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estudio/elgato/luces.hpp"
#include "estudio/goxlr/goxlr.hpp"
#include "lib/base/resultado.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/respaldo/instantanea.hpp"

namespace obs {
struct EstadoObs;
}

namespace agente {

inline constexpr std::size_t COPIAS_MIRADAS = 15;
inline constexpr std::size_t CAMBIOS_MIRADOS = 10;

inline constexpr std::string_view SIN_CHAT =
    "No estoy conectado al chat: enciende las alertas con el nombre de tu canal de Twitch y leeré lo que se escribe.";

// One of the reads by its exact name ("salud", "chequeo", "diagnostico",
// "respaldos", "historial", "dispositivos", "chat"); any other name says it
// does not know that read.
QCoro::Task<std::string> leer_de_david(std::string que, std::shared_ptr<obs::EstadoObs> estado);

// "hace menos de una hora", "hace <h> h" or "hace <d> días" for an age in seconds.
std::string edad_de_copia(std::uint64_t segundos);
// The 15 newest of a list that comes newest first, each with its age at `ahora`.
std::string texto_respaldos(const std::vector<obs::respaldo::ResumenRespaldo>& lista, std::uint64_t ahora);
// The 10 newest of a history that comes newest first; empty for none.
std::string texto_historial(const std::vector<obs::acciones::historial::EntradaHistorial>& entradas);

// The lines of each device. Nothing read: the device did not answer in time.
std::string linea_luces(const std::optional<std::string>& direccion,
                        const std::optional<lib::Resultado<std::vector<estudio::elgato::Luz>>>& leido);
std::string lineas_goxlr(const std::optional<lib::Resultado<estudio::goxlr::EstadoGoxlr>>& leido);
// From VoiceMeeter's state as its command answers it.
std::string lineas_voicemeeter(const std::optional<lib::Resultado<nlohmann::json>>& leido);
std::string linea_streamlabs(bool abierto);
// The Stream Deck line: whether the channel is switched on, and whether
// david's plugin is connected to it now.
std::string linea_deck(bool encendido, bool plugin);

// How the devices are reached; tests point them at fakes. A read that runs
// past its limit is left to end by itself, perhaps after these functions are
// gone: the tasks they start must keep nothing of them.
struct Aparatos {
    // The light's address; none when no light is set up.
    std::function<std::optional<std::string>()> direccion_luz;
    std::function<QCoro::Task<lib::Resultado<std::vector<estudio::elgato::Luz>>>(std::string)> luces;
    std::function<QCoro::Task<lib::Resultado<estudio::goxlr::EstadoGoxlr>>()> goxlr;
    std::function<QCoro::Task<lib::Resultado<nlohmann::json>>()> voicemeeter;
    // Whether Streamlabs Desktop's pipe opens.
    std::function<QCoro::Task<bool>()> streamlabs;
    // Whether the Stream Deck channel for david's plugin is on; unset: as the
    // Dispositivos tab keeps it in streamdeck.json.
    std::function<bool()> deck;
    // Whether david's plugin is connected to the channel now; unset: as the
    // channel keeps it.
    std::function<bool()> plugin;
    std::chrono::milliseconds plazo_luz{2000};
    std::chrono::milliseconds plazo_goxlr{2000};
    std::chrono::milliseconds plazo_voicemeeter{3000};
    std::chrono::milliseconds plazo_streamlabs{1000};
};

// One line or block per device, read one after the other, each within its
// own time limit.
QCoro::Task<std::string> resumen_dispositivos(Aparatos aparatos = {});

}  // namespace agente
