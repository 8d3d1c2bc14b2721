/*
 * Holds the constant tables that describe the model's tools and answers two questions about a
 * call: which tool a name means, and which required member its input lacks. A row of HERRAMIENTAS
 * points at a member array instead of holding its own, so those arrays must keep static lifetime.
 * A caller looks the tool up first, then hands the row and the JSON input to falta_requerido.
 */
#include "agente/herramientas.hpp"

#include <algorithm>

namespace agente {

namespace {

using T = TipoMiembro;

constexpr MiembroEntrada M_OBS[] = {{"peticion", T::texto, true}, {"datos", T::objeto, false}};
constexpr MiembroEntrada M_PC[] = {{"que", T::texto, true}, {"consulta", T::texto, false}};
constexpr MiembroEntrada M_DAVID[] = {{"que", T::texto, true}};
constexpr MiembroEntrada M_STREAMLABS[] = {
    {"recurso", T::texto, true}, {"metodo", T::texto, true}, {"args", T::lista, false}};
constexpr MiembroEntrada M_PLAN[] = {
    {"mensaje", T::texto, true}, {"titulo", T::texto, true}, {"pasos", T::lista, true}};
constexpr MiembroEntrada M_PERMISO[] = {{"lecturas", T::lista, true}, {"mensaje", T::texto, true}};
constexpr MiembroEntrada M_RECORDAR[] = {{"nota", T::texto, true}};
constexpr MiembroEntrada M_HABILIDAD[] = {{"nombre", T::texto, true}};

}  // namespace

// One row too many does not compile, but one too few leaves a last row with an empty name and no
// members.
const std::array<Herramienta, 8> HERRAMIENTAS = {{
    {MIRAR_OBS, M_OBS},
    {MIRAR_PC, M_PC},
    {MIRAR_DAVID, M_DAVID},
    {MIRAR_STREAMLABS, M_STREAMLABS},
    {PROPONER_PLAN, M_PLAN},
    {PEDIR_PERMISO, M_PERMISO},
    {RECORDAR, M_RECORDAR},
    {USAR_HABILIDAD, M_HABILIDAD},
}};

const std::array<MiembroEntrada, 6> MIEMBROS_PASO = {{
    {"que", T::texto, true},
    {"tipo", T::texto, true},
    {"peticion", T::texto, false},
    {"datos", T::objeto, false},
    {"accion", T::texto, false},
    {"argumentos", T::objeto, false},
}};

const std::array<std::string_view, 5> TIPOS_PASO = {"obs", "david", "pc", "aparato", "streamlabs"};
const std::array<std::string_view, 3> APARATOS = {"luz", "goxlr", "voicemeeter"};

const std::array<std::string_view, 11> LECTURAS_LIBRES = {
    "resumen", "juego", "energia", "inicio", "ajustes_juego", "procesos",
    "disco",   "crasheos", "audio", "programas", "buscar_programa"};

// The first eleven repeat LECTURAS_LIBRES and the last eight are the ids of LECTURAS_CON_PERMISO,
// so a read added to either belongs here too.
const std::array<std::string_view, 19> LECTURAS_PC = {
    "resumen",  "juego", "energia", "inicio",   "ajustes_juego", "procesos",        "disco",
    "crasheos", "audio", "programas", "buscar_programa", "procesos_todos", "hardware", "red",
    "servicios", "registro_obs", "errores_windows", "arranque", "camaras"};

const std::array<std::string_view, 7> LECTURAS_DAVID = {"diagnostico", "chequeo",      "salud", "respaldos",
                                                        "historial",   "dispositivos", "chat"};

const Herramienta* buscar_herramienta(std::string_view nombre) {
    auto it = std::find_if(HERRAMIENTAS.begin(), HERRAMIENTAS.end(),
                           [&](const Herramienta& h) { return h.nombre == nombre; });
    // Points into the static table: it stays valid and is not the caller's to free.
    return it == HERRAMIENTAS.end() ? nullptr : &*it;
}

std::optional<std::string_view> falta_requerido(const Herramienta& herramienta, const nlohmann::json& entrada) {
    for (const auto& m : herramienta.miembros) {
        if (!m.requerido) continue;
        // Presence alone counts, so a member holding null or the wrong type passes. For
        // mirar_streamlabs with just `recurso` given, this returns "metodo".
        if (!entrada.is_object() || !entrada.contains(m.nombre)) return m.nombre;
    }
    return std::nullopt;
}

}  // namespace agente
