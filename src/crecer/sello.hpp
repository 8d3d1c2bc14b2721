#pragma once
// The on-stream badge: a browser source showing david's badge page, added to
// the scene on air, in the streamer's language, in one of two shapes.

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"
#include "obs/estado.hpp"

namespace crecer {

inline constexpr std::string_view kNombreSello = "Sello de david";
inline constexpr std::string_view kFormatoRaro = "Ese formato de sello no existe: elige «horizontal» o «vertical».";
inline constexpr std::string_view kSinNube = "La dirección de la nube de david no está bien configurada en esta versión.";

struct FormatoSello {
    std::string nombre;
    int ancho = 0;
    int alto = 0;
};

// None: "horizontal". Anything but the two names is refused (kFormatoRaro).
lib::Resultado<FormatoSello> formato_sello(const std::optional<std::string>& formato);

// The badge page on the cloud's host: <base>/sello?formato=<f>&lang=<es|en>.
std::string direccion_sello(std::string_view base, const FormatoSello& formato, bool ingles);

// Adds the badge to the current program scene under a free name; answers
// what was done, in a sentence.
QCoro::Task<lib::Resultado<std::string>> anadir_sello(std::shared_ptr<obs::EstadoObs> obs, std::optional<std::string> formato);

}  // namespace crecer
