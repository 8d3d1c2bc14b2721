#pragma once
// The settings every model request carries (Proveedor), where they come from,
// and the AI status the front end shows.
//
// Requests only ever go to the cloud model route of nube::config_ia. A vendor
// key the user saves (ia.json) or sets (ANTHROPIC_API_KEY) is kept and
// checked, but no request uses it; so the status names the engine that really
// answers (the cloud route, or the rule-based table when there is none) and
// reports a saved key apart, in `clave`, never the key itself.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace agente::proveedor {

inline constexpr const char* kModeloBase = "claude-haiku-5-5";
inline constexpr const char* kVersionTextos = "0.3.7";
// The vendor's published key prefix.
inline constexpr std::string_view kPrefijoClave = "sk-ant-";
inline constexpr std::size_t kLargoMinimo = 39;
inline constexpr std::size_t kLargoMaximo = 307;

struct Proveedor {
    std::string base;
    std::string clave;
    std::string modelo = kModeloBase;
    std::string esfuerzo = "low";
    std::optional<std::string> tarea;
    std::optional<std::string> peticion;
    std::optional<std::string> version = std::string(kVersionTextos);
    std::chrono::milliseconds limite_tiempo{60000};
    std::uint32_t max_tokens = 8000;
    bool potente = false;
    bool disena = false;
    // The credential is this device's token read from beta.json: only then
    // may a 401 make us forget the stored token.
    bool token_del_dispositivo = false;
};

// `base` without its trailing "/" characters.
Proveedor proveedor_nube(std::string_view base, std::string_view clave);

// The cloud AI with this device's own token, or none without a usable base or
// a stored token.
std::optional<Proveedor> proveedor_nube_propia();

// The cloud API base is usable, so the cloud AI address can be formed.
bool nube_ia_disponible();

// The route nube::config_ia picks (the developer's environment pair or the
// device's own), as full settings.
std::optional<Proveedor> config();

// The trimmed key when it has the vendor's form.
std::optional<std::string> validar_clave(std::string_view clave);

// <data folder>/ia.json.
lib::Resultado<std::filesystem::path> ruta_ia();

// {"motor", "modelo", "origen", "clave"}: the engine that answers the agent
// and where a vendor key was found ("entorno", "guardada" or null).
nlohmann::ordered_json ia_estado();

// Checks and stores the key protected for this user; ia.json is untouched
// on any failure.
lib::Resultado<void> guardar_clave(std::string_view clave);

// Deletes ia.json; a missing file is fine.
void olvidar_clave();

std::string texto_clave_rechazada();

}  // namespace agente::proveedor
