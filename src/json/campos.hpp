#pragma once
// Records written from their field list. A record spells its keys once:
//
//     struct Video {
//         static constexpr std::string_view nombre_json = "Video";
//         std::uint64_t anchoBase = 0;
//         std::optional<double> balance;
//         template <class V, class R>
//         static void campos(V& v, R& r) {
//             v.requerido("anchoBase", r.anchoBase);
//             v.nulo_o("balance", r.balance);
//         }
//     };
//
// The strict reader (json/lector.hpp) calls `campos` with a json::Objeto, the
// writer here with a json::Escritura: keys in the list's order, every key
// written (an empty optional as null, an `opcional` member always, a
// `si_hay` list only when it is not empty, an
// enumeration as its variant's text), records
// inside records through their own lists, nlohmann::json values as they are.

#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/variantes.hpp"

namespace json {

class Escritura;

template <class T>
nlohmann::ordered_json a_ordenado(const T& valor);

class Escritura {
public:
    template <class T>
    void requerido(std::string_view clave, const T& valor) {
        o_[std::string(clave)] = a_ordenado(valor);
    }
    template <class T>
    void opcional(std::string_view clave, const T& valor) {
        requerido(clave, valor);
    }
    template <class T>
    void nulo_o(std::string_view clave, const std::optional<T>& valor) {
        requerido(clave, valor);
    }
    // A list written only when it holds something: records that gained it
    // keep the exact text they had without it.
    template <class T>
    void si_hay(std::string_view clave, const std::vector<T>& valor) {
        if (!valor.empty()) requerido(clave, valor);
    }

    nlohmann::ordered_json tomar() { return std::move(o_); }

private:
    nlohmann::ordered_json o_ = nlohmann::ordered_json::object();
};

namespace detalle {
template <class T>
struct es_optional : std::false_type {};
template <class T>
struct es_optional<std::optional<T>> : std::true_type {};
template <class T>
struct es_secuencia : std::false_type {};
template <class T>
struct es_secuencia<std::vector<T>> : std::true_type {};
template <class T, std::size_t N>
struct es_secuencia<std::array<T, N>> : std::true_type {};
template <class T>
struct es_mapa : std::false_type {};
template <class T>
struct es_mapa<std::map<std::string, T>> : std::true_type {};
}  // namespace detalle

template <class T>
nlohmann::ordered_json a_ordenado(const T& valor) {
    if constexpr (requires(Escritura& e) { T::campos(e, valor); }) {
        Escritura e;
        T::campos(e, valor);
        return e.tomar();
    } else if constexpr (Enumeracion<T>) {
        return nlohmann::ordered_json(std::string(texto_de(valor)));
    } else if constexpr (detalle::es_optional<T>::value) {
        return valor ? a_ordenado(*valor) : nlohmann::ordered_json(nullptr);
    } else if constexpr (detalle::es_secuencia<T>::value) {
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (const auto& x : valor) a.push_back(a_ordenado(x));
        return a;
    } else if constexpr (detalle::es_mapa<T>::value) {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        for (const auto& [clave, x] : valor) o[clave] = a_ordenado(x);
        return o;
    } else {
        return nlohmann::ordered_json(valor);
    }
}

}  // namespace json
