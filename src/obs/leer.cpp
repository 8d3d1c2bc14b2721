#include "obs/leer.hpp"

#include <limits>

namespace obs::leer {

const Json& datos(const ResultadoObs<Json>& contestado) {
    static const Json nulo;
    return contestado.ok() ? contestado.valor() : nulo;
}

const Json* miembro(const Json& objeto, const char* clave) {
    if (!objeto.is_object()) return nullptr;
    auto it = objeto.find(clave);
    return it == objeto.end() ? nullptr : &*it;
}

std::optional<std::string> texto(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> booleano(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<double> numero(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<std::uint64_t> entero_positivo(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::uint64_t> entero_positivo(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    return v ? entero_positivo(*v) : std::nullopt;
}

std::optional<std::int64_t> entero(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    return std::nullopt;
}

std::span<const Json> lista(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_array()) return {};
    const auto& arr = v->get_ref<const Json::array_t&>();
    return {arr.data(), arr.size()};
}

}  // namespace obs::leer
