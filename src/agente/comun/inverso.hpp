#pragma once
// The stored undo of one OBS step: nothing to put back, a step that cannot be
// taken back, the whole OBS state from the run's snapshot, or the requests
// that put back what the step changed. The plan journal keeps it; the OBS
// gate builds it, so it lives in a folder both include.

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace json {
class Objeto;
}

namespace agente {

// [request type, request data]
using PeticionGuardada = std::pair<std::string, nlohmann::json>;

struct Inverso {
    static constexpr std::string_view nombre_json = "Inverso";
    enum class Tipo { nada, imposible, completo, peticiones };
    Tipo tipo = Tipo::nada;
    std::vector<PeticionGuardada> peticiones;  // only for Tipo::peticiones

    template <class V, class R>
    static void campos(V& v, R& r) {
        if constexpr (std::is_const_v<R>) {
            v.requerido("tipo", r.tipo);
            if (r.tipo == Tipo::peticiones) v.requerido("peticiones", r.peticiones);
        } else {
            v.requerido("tipo", r.tipo);
            if (!v.lectura().fallo() && r.tipo == Tipo::peticiones) v.requerido("peticiones", r.peticiones);
        }
    }
    bool operator==(const Inverso&) const = default;
};

constexpr std::array<std::pair<Inverso::Tipo, std::string_view>, 4> variantes_json(Inverso::Tipo) {
    return {{{Inverso::Tipo::nada, "nada"},
             {Inverso::Tipo::imposible, "imposible"},
             {Inverso::Tipo::completo, "completo"},
             {Inverso::Tipo::peticiones, "peticiones"}}};
}

}  // namespace agente
