#pragma once
// A plan as the streamer approves it: a title and its steps, each one action
// against OBS, the catalogue, the PC, an earlier change, a studio device or
// Streamlabs Desktop. One field list per record serves the journal (pretty),
// the card's answer (compact) and the one reader, which is how a plan comes
// back from its journal after a restart.
//
// JSON values inside a step (request data, arguments, device changes) are
// nlohmann::json: objects are maps ordered by member name, so they are
// always written in ascending byte order of their names, and a name given
// twice inside such a value keeps its last value.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "agente/comun/riesgo.hpp"
#include "lib/base/resultado.hpp"

namespace json {
class Objeto;
}

namespace agente::plan {

// The typed word of every plan that cuts the broadcast or runs an action
// that asks for it.
inline constexpr std::string_view PALABRA_TERMINAR = "terminar";

namespace accion {
struct Obs {
    std::string peticion;
    nlohmann::json datos;
    bool operator==(const Obs&) const = default;
};
struct David {
    std::string accion;
    nlohmann::json argumentos = nlohmann::json::object();  // always an object
    bool operator==(const David&) const = default;
};
struct Pc {
    std::string accion;
    nlohmann::json argumentos;
    bool operator==(const Pc&) const = default;
};
struct Deshacer {
    std::string archivo;
    std::string titulo;
    bool operator==(const Deshacer&) const = default;
};
struct Aparato {
    std::string aparato;
    nlohmann::json cambio;
    bool operator==(const Aparato&) const = default;
};
struct Streamlabs {
    std::string recurso;
    std::string metodo;
    nlohmann::json args;
    bool operator==(const Streamlabs&) const = default;
};
}  // namespace accion

// What a step carries out. In JSON the kind is the member `tipo`, first when
// written, anywhere when read.
struct Accion {
    static constexpr std::string_view nombre_json = "Accion";
    std::variant<accion::Obs, accion::David, accion::Pc, accion::Deshacer, accion::Aparato, accion::Streamlabs> que;

    std::string_view tipo() const;

    template <class V, class R>
    static void campos(V& v, R& r) {
        if constexpr (std::is_const_v<R>) escribir(v, r);
        else leer(v, r);
    }
    bool operator==(const Accion&) const = default;

private:
    template <class V>
    static void escribir(V& v, const Accion& a);
    static void leer(json::Objeto& o, Accion& a);
};

struct Paso {
    static constexpr std::string_view nombre_json = "Paso";
    std::string que;
    Accion accion;
    Riesgo riesgo = Riesgo::cambia;
    std::string agente;
    bool admin = false;
    bool reversible = false;

    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("que", r.que);
        v.requerido("accion", r.accion);
        if constexpr (std::is_const_v<R>) v.requerido("riesgo", r.riesgo);
        else leer_riesgo(v, r.riesgo);
        v.requerido("agente", r.agente);
        v.requerido("admin", r.admin);
        v.requerido("reversible", r.reversible);
    }
    bool operator==(const Paso&) const = default;

private:
    // The name as a text, or an object whose one member bears the name and
    // holds null (the other form of a unit variant).
    static void leer_riesgo(json::Objeto& o, Riesgo& r);
};

struct Plan {
    static constexpr std::string_view nombre_json = "Plan";
    std::string id;
    std::string titulo;
    std::vector<Paso> pasos;
    std::optional<std::string> palabra;  // written as null when absent
    std::uint64_t creado = 0;

    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("id", r.id);
        v.requerido("titulo", r.titulo);
        v.requerido("pasos", r.pasos);
        v.nulo_o("palabra", r.palabra);
        v.requerido("creado", r.creado);
    }
    bool operator==(const Plan&) const = default;
};

template <class V>
void Accion::escribir(V& v, const Accion& a) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            v.requerido("tipo", a.tipo());
            if constexpr (std::is_same_v<T, accion::Obs>) {
                v.requerido("peticion", x.peticion);
                v.requerido("datos", x.datos);
            } else if constexpr (std::is_same_v<T, accion::David> || std::is_same_v<T, accion::Pc>) {
                v.requerido("accion", x.accion);
                v.requerido("argumentos", x.argumentos);
            } else if constexpr (std::is_same_v<T, accion::Deshacer>) {
                v.requerido("archivo", x.archivo);
                v.requerido("titulo", x.titulo);
            } else if constexpr (std::is_same_v<T, accion::Aparato>) {
                v.requerido("aparato", x.aparato);
                v.requerido("cambio", x.cambio);
            } else {
                v.requerido("recurso", x.recurso);
                v.requerido("metodo", x.metodo);
                v.requerido("args", x.args);
            }
        },
        a.que);
}

// The plan's JSON form with its keys in the record's order.
nlohmann::ordered_json plan_en_json(const Plan& plan);
// Compact, as the card's answer carries it.
std::string plan_compacto(const Plan& plan);
// The one reader of a plan's JSON text (the whole text one value).
lib::Resultado<Plan> leer_plan(std::string_view texto);

// JSON equality as plans need it: integers against integers and floats
// against floats by value, an integer never equal to a float (1 is not 1.0),
// texts byte for byte, arrays in order, objects by their members whatever
// order they came in.
bool valores_iguales(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace agente::plan
