#pragma once
// The tools a model request may call during a turn, and what each answers
// the model. Every tool only looks or records: OBS reads pass the request
// gate first, changes are refused and sent to a plan, PC reads that need the
// streamer's permission wait for it, and a proposed plan is only validated
// and kept for the streamer to approve.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "agente/plan/estado.hpp"
#include "agente/plan/registros.hpp"
#include "agente/plan/paso_crudo.hpp"
#include "agente/habilidades.hpp"
#include "agente/proveedor/flujo.hpp"
#include "agente/turno.hpp"
#include "obs/chequeo.hpp"

namespace obs {
struct EstadoObs;
}

namespace agente {

inline constexpr std::string_view TEXTO_RECHAZO =
    "Eso no lo puedo hacer. Si es otra cosa de tu directo o de tu PC, dímela con otras palabras.";
inline constexpr std::string_view TEXTO_CORTADA =
    "Mi respuesta se cortó por larga antes de terminar: no hice nada de lo que iba a hacer. Pídemelo por partes.";
inline constexpr std::string_view TEXTO_TRES_INTENTOS =
    "Lo intenté de tres formas y ninguna cuadra con tu OBS. Dime con otras palabras qué quieres y lo vuelvo a mirar.";
inline constexpr std::string_view TEXTO_CAMBIA = "Eso cambia algo: va en un plan con proponer_plan, no se mira.";
inline constexpr std::string_view TEXTO_YA_PERMITIDO =
    "Ya tienes permiso para eso (o no es una lectura que lo pida): míralo con mirar_pc.";
inline constexpr std::string_view TEXTO_PREGUNTA_HECHA = "Pregunta hecha. El usuario decide.";
inline constexpr std::string_view TEXTO_PLAN_ENSENADO = "Plan enseñado al usuario. Él decide.";

// What one turn carries from its start to its end.
struct EstadoTurno {
    std::shared_ptr<obs::EstadoObs> obs;
    std::shared_ptr<EstadoAgente> agente;
    std::optional<std::filesystem::path> respaldos;
    std::string mensaje;
    std::string idioma;  // of the message

    bool obs_conectado = false;
    std::vector<std::string> escenas;
    std::vector<std::string> entradas;
    std::map<std::string, std::map<std::string, std::string>> filtros;  // input → filter → kind
    std::map<std::string, std::string> tipos_entradas;                  // input → its kind
    std::vector<std::string> perfiles;     // OBS's profiles, by its own names
    std::string perfil;                    // the one OBS has on (empty: not read)
    std::vector<std::string> colecciones;  // OBS's scene collections
    std::map<std::string, std::string> parametros_perfil;  // "categoría/nombre" → its value in OBS
    std::vector<Habilidad> cargadas;
    std::vector<Habilidad> elegidas;
    std::optional<obs::Chequeo> chequeo;
    std::vector<Mirada> miradas;

    std::set<std::string> permitidas;
    std::string texto;
    std::optional<plan::Plan> plan;
    std::optional<PeticionPermiso> permiso;
    unsigned rechazos = 0;
    bool parar = false;
    std::vector<std::string> apuntado;
};

// The result text for the model; looks, the plan, the permission request,
// notes and the stop mark go into the turn's state.
QCoro::Task<std::string> usar_herramienta(proveedor::LlamadaHerramienta llamada, EstadoTurno* turno);

// The look title of a `mirar_obs` request.
std::string_view titulo_mirar_obs(std::string_view peticion);
// The look title of a `mirar_pc` read that needs no permission.
std::string titulo_mirar_pc(std::string_view que);
std::string titulo_mirar_david(std::string_view que);

// The Streamlabs Desktop reads the agent may make.
bool lectura_streamlabs_permitida(std::string_view recurso, std::string_view metodo);

// An accepted plan of an English message: English titles where the model
// gave none, "en" for the actions that take a language.
void plan_en_ingles(plan::Plan& plan, std::string_view titulo_dado, const std::vector<plan::PasoCrudo>& crudos);

}  // namespace agente
