#pragma once
// One generation part of a made-to-measure kit: ask the model for kit blocks,
// read them on top of what the part already has, check them, and send the
// findings back until an answer passes, at most three times. A passing
// failure of the service (busy, slow, silent, cut, unreachable) is asked once
// more after 8 seconds; anything else ends the part with its own text.
//
// Every answer's usage is added to the job's totals the moment it arrives, so
// a job that fails still knows what it spent. With DAVID_DISENO_TRAZA set,
// each attempt leaves trace lines on the standard error stream.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agente/proveedor/ajustes.hpp"
#include "estudio/a_medida/comprobar.hpp"
#include "estudio/a_medida/kit.hpp"
#include "lib/base/resultado.hpp"

namespace estudio::a_medida {

// What every model answer of one job cost, all its parts together. Parts run
// as coroutines of one task on one thread, so they share it without a lock.
struct UsoDiseno {
    std::uint64_t entrada = 0;
    std::uint64_t salida = 0;
    std::uint64_t cache = 0;
    std::uint64_t escrito = 0;
    std::uint64_t escrito1h = 0;
    double dolares = 0;
    bool operator==(const UsoDiseno&) const = default;
};

// A part that passed: its kit, the attempt (1 to 3) whose answer passed, and
// the model the last answer named (the requested one when none did).
struct ParteKit {
    Kit kit;
    std::uint32_t intentos = 0;
    std::string modelo;
};

using Comprobacion = std::function<Hallazgos(const Kit&)>;

// What a part tells the job while it runs: the answer of each attempt came
// (with its findings, empty when it passed).
struct Avance {
    std::string grupo;
    std::uint32_t intento = 0;
    std::size_t fallos = 0;
};
using Avisar = std::function<void(const Avance&)>;

inline constexpr const char* kRechazo =
    "El servicio de IA no quiso hacer este diseño. Prueba a describirlo de otra forma.";
inline constexpr const char* kSinPasar = "La IA no consiguió un kit que pase las comprobaciones de david: ";
inline constexpr const char* kCortada =
    "la respuesta se cortó por larga: sé más compacto (reutiliza clases y los trozos de extra, menos repetición en los SVG)";

struct ParteGeneracion {
    nlohmann::json contenido;             // a text or a list of content blocks
    std::string sistema;                  // the designer's system text
    std::vector<std::string> requeridos;  // block names the answer must bring
    std::string grupo;                    // "", "aperturas", "cierres", "capas", "ojos"
    Comprobacion comprobar;
    std::optional<Kit> base;
};

// One part. The system text travels with the request only on a route that
// takes one; the cloud route names the designer's own text in its place.
QCoro::Task<lib::Resultado<ParteKit>> generar(ParteGeneracion parte, agente::proveedor::Proveedor ajustes,
                                              std::shared_ptr<UsoDiseno> uso, Avisar avisar = {});

// The correction sent after an attempt with findings.
std::string texto_correccion(const std::vector<std::string>& hallazgos);

// Whether a failed request is worth one more try after a pause.
bool fallo_pasajero(std::string_view texto);

// "<a>; <b>; …" with at most `n` items.
std::string primeros_unidos(const std::vector<std::string>& items, std::size_t n, std::string_view separador);

}  // namespace estudio::a_medida
