#pragma once
// The Stream Deck side of the program: its settings with the channel token,
// the key executor, and opening and closing the local channel.
//
// The token is a secret: `streamdeck.json` keeps it only in the protected
// form of the secret store ("dpapi:…"), never in clear, and the status the
// front end reads leaves it out; it is shown only when the streamer asks.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "estudio/elgato/luces.hpp"
#include "lib/base/resultado.hpp"
#include "obs/estado.hpp"
#include "obs/parada.hpp"
#include "streamdeck/canal.hpp"
#include "streamdeck/protocolo.hpp"

namespace obs::deck {

struct AjustesDeck {
    bool encendido = false;
    std::string token;              // in clear in memory; empty when none (or unreadable)
    bool token_ilegible = false;    // one is stored but the protected store would not open it
    std::optional<std::string> luz;  // the light's normalised address
};

// The settings in `ruta` (lib::leer_ajustes_deck: an unusable file gives the
// defaults), the token opened from its protected form. A token that is
// empty, stored in clear or cannot be opened reads as empty (a new one is made
// at the next opening); one that could not be opened is also marked.
AjustesDeck leer_ajustes_deck(const std::filesystem::path& ruta);

// Writes {encendido, token (protected), luz} pretty-printed, with no final
// line break, through the whole-file write. Nothing or the system's text.
lib::Resultado<void> guardar_ajustes_deck(const std::filesystem::path& ruta, const AjustesDeck& ajustes);

// 64 lowercase hexadecimal characters from 32 random bytes.
std::string crear_token_deck();

// How the light key reaches the light; tests point it at a light on loopback.
struct PuertaLuz {
    std::function<QCoro::Task<lib::Resultado<std::vector<estudio::elgato::Luz>>>(std::string)> leer;
    std::function<QCoro::Task<lib::Resultado<std::vector<estudio::elgato::Luz>>>(std::string, estudio::elgato::Luz)>
        poner;
};
PuertaLuz puerta_luz_real();

// One key press. Never fails in any other way than a failed result with its text.
QCoro::Task<streamdeck::ResultadoTecla> ejecutar_deck(std::shared_ptr<ConexionCompartida> conexion,
                                                      streamdeck::AccionDeck accion, PuertaLuz luz);

// The last presses, for the front end: newest last, at most 20. Each one is
// also sent as the event david://streamdeck {accion, ok, mensaje, cuando}.
struct PulsacionDeck {
    std::string accion;
    bool ok = false;
    std::string mensaje;
    std::int64_t cuando_ms = 0;
};

// The managed state of the Stream Deck channel: the slot of its stop handle
// and what lives as long as the process beside it.
struct EstadoDeck {
    Ranura<> ranura;
    std::vector<PulsacionDeck> ultimas;
    // Replaceable in tests: the pipe's name and the light's door.
    std::string nombre_tuberia = std::string(streamdeck::NOMBRE_TUBERIA);
    PuertaLuz luz = puerta_luz_real();
};

// Opens the channel when it is not running: reads the settings, makes a token
// when there is no valid one, spawns the server and saves `encendido` true.
// The saved settings, or "No se pudieron guardar los ajustes: …".
QCoro::Task<lib::Resultado<AjustesDeck>> abrir_puente_deck(std::shared_ptr<ConexionCompartida> obs,
                                                           std::shared_ptr<EstadoDeck> deck);

// The status the commands answer: {encendido, token, luz, canal, acciones}.
// `token` is the empty text unless `con_token`.
nlohmann::ordered_json resumen_deck(const AjustesDeck& ajustes, bool encendido, bool con_token = false);

// The commands' bodies; each answers a status or an error text.
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_estado(std::shared_ptr<EstadoDeck> deck);
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_encender(std::shared_ptr<ConexionCompartida> obs,
                                                                  std::shared_ptr<EstadoDeck> deck);
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_apagar(std::shared_ptr<EstadoDeck> deck);
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_nuevo_token(std::shared_ptr<ConexionCompartida> obs,
                                                                     std::shared_ptr<EstadoDeck> deck);
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_guardar_luz(std::shared_ptr<EstadoDeck> deck,
                                                                     std::optional<std::string> direccion);
// The token, for the streamer who asked to see it.
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> deck_ver_token(std::shared_ptr<EstadoDeck> deck);
// The last presses.
nlohmann::ordered_json deck_ultimas(const EstadoDeck& deck);

// The launch step: opens the channel; a failure is printed to the standard
// error stream only.
QCoro::Task<void> arrancar_puente_deck(std::shared_ptr<ConexionCompartida> obs, std::shared_ptr<EstadoDeck> deck);

// The wait after opening (for a server that fails on a taken pipe) and after
// stopping (for the old run to let the pipe go).
inline constexpr std::chrono::milliseconds ESPERA_DECK{150};

}  // namespace obs::deck
