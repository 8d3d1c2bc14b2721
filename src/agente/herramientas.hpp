#pragma once
// The tools the model may call in an agent turn, as the turn reads them: each
// tool's name and the input members it looks at, with their types and which
// of them a call must carry, and the closed sets of values some members take.
// The descriptions and argument schemas the model sees are the model proxy's
// own; these tables must offer exactly the same names.

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace agente {

inline constexpr std::string_view MIRAR_OBS = "mirar_obs";
inline constexpr std::string_view MIRAR_PC = "mirar_pc";
inline constexpr std::string_view MIRAR_DAVID = "mirar_david";
inline constexpr std::string_view MIRAR_STREAMLABS = "mirar_streamlabs";
inline constexpr std::string_view PROPONER_PLAN = "proponer_plan";
inline constexpr std::string_view PEDIR_PERMISO = "pedir_permiso";
inline constexpr std::string_view RECORDAR = "recordar";
inline constexpr std::string_view USAR_HABILIDAD = "usar_habilidad";

// The JSON type an input member holds.
enum class TipoMiembro { texto, objeto, lista, cualquiera };

struct MiembroEntrada {
    std::string_view nombre;
    TipoMiembro tipo;
    bool requerido;
};

struct Herramienta {
    std::string_view nombre;
    std::span<const MiembroEntrada> miembros;  // in the order the tool documents them
};

// The eight tools, in their fixed order: mirar_obs, mirar_pc, mirar_david,
// mirar_streamlabs, proponer_plan, pedir_permiso, recordar, usar_habilidad.
extern const std::array<Herramienta, 8> HERRAMIENTAS;

// The tool of that exact name (case counts, nothing trimmed), or null.
const Herramienta* buscar_herramienta(std::string_view nombre);

// The first member the tool requires that `entrada` lacks, in member order;
// none when every required member is there. An `entrada` that is not an
// object lacks them all.
std::optional<std::string_view> falta_requerido(const Herramienta& herramienta, const nlohmann::json& entrada);

// The members of a `proponer_plan` step object.
extern const std::array<MiembroEntrada, 6> MIEMBROS_PASO;
// The step kinds a proposed step may name.
extern const std::array<std::string_view, 5> TIPOS_PASO;
// What `aparato` steps name in `accion`.
extern const std::array<std::string_view, 3> APARATOS;

// The Windows reads of `mirar_pc` that need no permission, in table order.
extern const std::array<std::string_view, 11> LECTURAS_LIBRES;
// Every value of `mirar_pc`'s `que`: the free reads, then the eight that need
// the user's permission, each group in table order.
extern const std::array<std::string_view, 19> LECTURAS_PC;
// The values of `mirar_david`'s `que`.
extern const std::array<std::string_view, 7> LECTURAS_DAVID;

}  // namespace agente
