#pragma once
// Enumerations written as texts (`"acoplada"`, `"ancha"`). The table of
// variants is declared beside the enumeration and found by argument-dependent
// lookup; both the writer (`texto_de`) and the readers use it:
//
//     enum class ModoVentana { Acoplada, Ancha };
//     constexpr std::array<std::pair<ModoVentana, std::string_view>, 2> variantes_json(ModoVentana) {
//         return {{{ModoVentana::Acoplada, "acoplada"}, {ModoVentana::Ancha, "ancha"}}};
//     }
//
// A text that names no variant is refused with "unknown variant `x`, expected
// `acoplada` or `ancha`"; a value that is not a text with "invalid type: …,
// expected string or map".

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/mensajes.hpp"
#include "lib/base/resultado.hpp"

namespace json {

template <class E>
concept Enumeracion = std::is_enum_v<E> && requires(E e) {
    { variantes_json(e).begin()->second } -> std::convertible_to<std::string_view>;
};

// The variant's text (empty for a value outside the table).
template <Enumeracion E>
std::string_view texto_de(E e) {
    for (const auto& [valor, texto] : variantes_json(e))
        if (valor == e) return texto;
    return {};
}

template <Enumeracion E>
std::vector<std::string> textos_de_variantes() {
    std::vector<std::string> out;
    for (const auto& par : variantes_json(E{})) out.emplace_back(par.second);
    return out;
}

// The variant a text names ("ancha"), or the map form of a variant that
// carries nothing ({"ancha": null}), with the refusals above.
template <Enumeracion E>
lib::Resultado<E, std::string> leer_variante(const nlohmann::json& valor) {
    const auto por_nombre = [](std::string_view nombre) -> std::optional<E> {
        for (const auto& [v, texto] : variantes_json(E{}))
            if (texto == nombre) return v;
        return std::nullopt;
    };
    if (valor.is_string()) {
        const auto& nombre = valor.get_ref<const std::string&>();
        if (auto v = por_nombre(nombre)) return *v;
        return lib::falla(variante_desconocida(nombre, textos_de_variantes<E>()));
    }
    if (valor.is_object()) {
        if (valor.size() != 1) return lib::falla(error_longitud(valor.size(), "map with a single key"));
        // The iterator outlives both references (a pair bound to the
        // dereferenced temporary of items().begin() would dangle).
        const auto primero = valor.begin();
        const std::string& nombre = primero.key();
        auto v = por_nombre(nombre);
        if (!v) return lib::falla(variante_desconocida(nombre, textos_de_variantes<E>()));
        if (!primero.value().is_null()) return lib::falla(error_tipo(describir(primero.value()), "unit variant"));
        return *v;
    }
    return lib::falla(error_tipo(describir(valor), "string or map"));
}

}  // namespace json
