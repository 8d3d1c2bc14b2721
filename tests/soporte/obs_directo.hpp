#pragma once
// A small synchronous obs-websocket 5 client for the tests: it builds fixtures
// directly in the harness's OBS and reads its state back, so a test can check
// what the program did without trusting the program's own client. It blocks
// the calling thread (a local event loop with a time limit on every wait) and
// must be used from the thread that made it.
//
//     prueba::ObsDirecto obs;
//     ASSERT_TRUE(obs.conectar(prueba::obs_real()).ok());
//     ASSERT_TRUE(obs.crear_escena("Prueba A").ok());
//     auto r = obs.exigir("GetCurrentProgramScene");
//
// What a client creates through crear_*, emitir_a and empezar_emision is undone
// when it goes away (or on deshacer()), so tests leave OBS as they found it:
// the scene "Escena" on air with the colour source "Fondo", and the stream
// pointed at the harness's ingest (tests/harness/obs.sh).
//
// OBS still opens some modal dialogs for requests that come over the
// WebSocket (starting the replay buffer with no video source at all asks
// "No Sources"); nobody can answer them here, so the harness fails the run
// when one is left open. Keep "Fondo", or some other video source, around.

#include "lib/base/resultado.hpp"
#include "soporte/obs_real.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace prueba {

// One answer of OBS to a request.
struct RespuestaObs {
    std::string tipo;        // requestType
    bool ok = false;         // requestStatus.result
    int codigo = 0;          // requestStatus.code (100 on success)
    std::string comentario;  // requestStatus.comment, when OBS gave one
    nlohmann::json datos;    // responseData, null when absent
};

// The obs-websocket close code that OBS sends when the identification fails.
inline constexpr int kCierreAutenticacion = 4009;

class ObsDirecto {
public:
    using ms = std::chrono::milliseconds;

    // `limite`: how long one step (opening, each handshake message, each
    // request) may take.
    explicit ObsDirecto(ms limite = std::chrono::seconds(60));
    ~ObsDirecto();
    ObsDirecto(const ObsDirecto&) = delete;
    ObsDirecto& operator=(const ObsDirecto&) = delete;

    // Opens the WebSocket and identifies with rpcVersion 1 and the event mask
    // (0: no events). With no password, no authentication is sent even when
    // OBS asks for one, so a test can watch OBS refuse.
    lib::Resultado<void> conectar(const std::string& url, const std::optional<std::string>& contrasena,
                                  uint32_t eventos = 0);
    lib::Resultado<void> conectar(const ObsReal& obs, uint32_t eventos = 0);
    bool conectado() const;
    // Once the connection is closed: the close code as Qt reports it (OBS's
    // own, or 1006 when it broke without a close frame); nothing while open.
    std::optional<int> codigo_cierre() const;
    std::string razon_cierre() const;
    // "obsWebSocketVersion" of OBS's Hello.
    const std::string& version() const;
    // Undoes what this client created, then sends a close frame.
    void cerrar();

    // One request; an error only when no answer came (closed, time limit).
    // OBS's refusals are answers: look at `ok`.
    lib::Resultado<RespuestaObs> pedir(const std::string& tipo, const nlohmann::json& datos = nullptr);
    // A request batch (op 8, executionType 0 serial); answers in order.
    lib::Resultado<std::vector<RespuestaObs>> lote(
        const std::vector<std::pair<std::string, nlohmann::json>>& peticiones, bool parar_al_fallar = false);
    // A request that must succeed: any failure is a test failure (non-fatal)
    // and gives JSON null. Its "responseData" otherwise (an empty object when
    // OBS sent none).
    nlohmann::json exigir(const std::string& tipo, const nlohmann::json& datos = nullptr);

    // Asks `tipo` again, at most every 100 ms, until `cumple` holds on its
    // "responseData" or `limite` passes; gives the last answer's data.
    lib::Resultado<nlohmann::json> esperar(const std::string& tipo, const nlohmann::json& datos,
                                           const std::function<bool(const nlohmann::json&)>& cumple,
                                           ms limite = std::chrono::seconds(60));

    // Events received so far (with a mask given to conectar), each one the
    // event's "d" member, oldest first; the test may consume them.
    std::deque<nlohmann::json>& eventos();
    // Waits for the first event of type `tipo` still in eventos(), takes it
    // out and gives its "eventData".
    lib::Resultado<nlohmann::json> esperar_evento(const std::string& tipo, ms limite = std::chrono::seconds(60));

    // --- Fixtures, undone by deshacer() in reverse order ---------------------
    lib::Resultado<void> crear_escena(const std::string& nombre);
    // An input in `escena`; gives its sceneItemId.
    lib::Resultado<int> crear_entrada(const std::string& escena, const std::string& nombre, const std::string& tipo,
                                      const nlohmann::json& ajustes = nlohmann::json::object());
    // A colour source (cheap to render); color as OBS stores it (0xAABBGGRR).
    lib::Resultado<int> crear_color(const std::string& escena, const std::string& nombre,
                                    uint32_t color = 0xffc06030u, int ancho = 64, int alto = 36);
    // Points OBS's stream at `rtmp` (an rtmp_custom service) with stream key
    // `clave`; the previous settings come back on deshacer().
    lib::Resultado<void> emitir_a(const std::string& rtmp, const std::string& clave);
    // StartStream, then waits until the output is active (and has sent bytes).
    lib::Resultado<void> empezar_emision(ms limite = std::chrono::seconds(60));
    // StopStream, then waits until the output is inactive.
    lib::Resultado<void> parar_emision(ms limite = std::chrono::seconds(60));
    // Stops a stream started here, removes created inputs and scenes (and
    // waits until their names are free again), puts the stream service back.
    // Failures are reported as test failures.
    void deshacer();

    // OBS 29 answers RemoveInput and RemoveScene at once but frees the name
    // only on a later video frame (up to 100 ms at the harness's 10 fps): until
    // then creating the same name fails with "already exists" (601). Waits
    // until no source of that name is left.
    lib::Resultado<void> esperar_ausente(const std::string& nombre, ms limite = std::chrono::seconds(60));

private:
    // Removes every scene's and group's item of the source `nombre`.
    void soltar_de_las_escenas(const std::string& nombre);
    // Removes a scene or input named `nombre` left over in OBS, and waits
    // until the name is free; false when there was none to remove.
    bool quitar_sobrante(const std::string& nombre);
    // Has OBS's window rebuild its list of the current scene's sources, so it
    // lets go of an item already taken out of every scene.
    void rehacer_lista_de_fuentes();

    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace prueba
