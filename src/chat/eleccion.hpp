#pragma once
// The answer of one decision: a plan of exactly one catalogue action, shown
// as an action card and run after the confirmation it names, or a refusal
// that says why and offers up to three actions instead. Both carry the three
// progress steps of the decision. The front end, the agent's classic answer
// and the chat channels all read the one JSON form written here.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace chat {

struct PasoEleccion {
    std::string_view titulo;
    std::string detalle;
    bool ok = false;
    std::uint64_t ms = 0;  // whole milliseconds
    bool operator==(const PasoEleccion&) const = default;
};

struct AccionSugerida {
    std::string_view accion;
    std::string titulo;
    // Only when the alternative is the same action with OBS's spelling of a
    // name («¿Querías decir «Cámara»?»): the arguments it runs with.
    std::map<std::string, nlohmann::json> argumentos;
    bool operator==(const AccionSugerida&) const = default;
};

struct Plan {
    std::string_view accion;
    std::string_view titulo;
    std::string_view agente;
    std::string razon;
    std::map<std::string, nlohmann::json> argumentos;  // names in byte order
    std::string_view confirmacion;
    std::string_view efecto;
    bool reversible = false;
    bool ejecutable = false;
    std::vector<PasoEleccion> pasos;
    // An argument the message left between several of OBS's names: the
    // names the card offers for it, in OBS's order.
    std::map<std::string, std::vector<std::string>> opciones;
    // «Deshaz lo último»: what the click will undo, read before it is shown
    // ({titulo, posteriores, diferencias}).
    std::optional<nlohmann::ordered_json> deshace;
};

struct Negativa {
    std::string mensaje;
    std::vector<AccionSugerida> enCambio;  // at most three, closest first
    std::vector<PasoEleccion> pasos;
};

using Eleccion = std::variant<Plan, Negativa>;

// {tipo: "plan", accion, titulo, agente, razon, argumentos, confirmacion,
// efecto, reversible, ejecutable, pasos} or {tipo: "negativa", mensaje,
// enCambio, pasos}, members in this order; steps {titulo, detalle, ok, ms};
// alternatives {accion, titulo}, with `argumentos` last when they carry any;
// a plan's `opciones` come after them, and only when it has some, then its
// `deshace`, only on the card of an undo.
nlohmann::ordered_json eleccion_en_json(const Eleccion& eleccion);

}  // namespace chat
