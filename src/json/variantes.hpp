#pragma once
// Enumerations written as texts (`"acoplada"`, `"ancha"`). The table of
// variants is declared beside the enumeration and found by argument-dependent
// lookup; both the writer (`texto_de`) and the reader use it:
//
//     enum class ModoVentana { Acoplada, Ancha };
//     constexpr std::array<std::pair<ModoVentana, std::string_view>, 2> variantes_json(ModoVentana) {
//         return {{{ModoVentana::Acoplada, "acoplada"}, {ModoVentana::Ancha, "ancha"}}};
//     }
//
// A text that names no variant is refused with "unknown variant `x`, expected
// `acoplada` or `ancha`"; a value that is not a text with "invalid type: …,
// expected string or map".

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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

}  // namespace json
