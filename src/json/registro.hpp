#pragma once
// Records that may come as an object or as an array of their values in the
// order of their field list (the model and older files write both). The
// object form is the strict record reader of lector.hpp; the array form reads
// the fields by position, missing trailing ones keep their defaults, and more
// elements than fields are refused.

#include <optional>
#include <string>
#include <string_view>

#include "json/lector.hpp"

namespace json {

// Visits a record's field list over the elements of an array, in order.
class PorPosicion {
public:
    PorPosicion(const Valor& v, Lectura& l) : v_(v), l_(l) {}
    template <class T>
    void requerido(std::string_view, T& destino) {
        if (k_ < v_.elementos.size()) Leer<T>::leer(v_.elementos[k_], l_, destino);
        ++k_;
    }
    template <class T>
    void opcional(std::string_view c, T& destino) { requerido(c, destino); }
    template <class T>
    void si_hay(std::string_view c, std::vector<T>& destino) { requerido(c, destino); }
    template <class T>
    void nulo_o(std::string_view, std::optional<T>& destino) {
        destino.reset();
        if (k_ < v_.elementos.size()) Leer<std::optional<T>>::leer(v_.elementos[k_], l_, destino);
        ++k_;
    }
    std::size_t campos() const { return k_; }

private:
    const Valor& v_;
    Lectura& l_;
    std::size_t k_ = 0;
};

template <class T>
void leer_registro_o_lista(const Valor& v, Lectura& l, T& t) {
    if (v.tipo == Valor::Tipo::Objeto) {
        Objeto o(v, l);
        T::campos(o, t);
    } else if (v.tipo == Valor::Tipo::Lista) {
        PorPosicion p(v, l);
        const auto antes = l.cuenta();
        T::campos(p, t);
        if (l.cuenta() == antes && v.elementos.size() > p.campos()) {
            const std::string esperado = "struct " + std::string(T::nombre_json) + " with " +
                                         std::to_string(p.campos()) + " elements";
            l.anotar(error_longitud(v.elementos.size(), esperado),
                     v.fin == kSinPosicion ? kSinPosicion : v.fin - 1);
        }
    } else {
        l.tipo(v, "struct " + std::string(T::nombre_json));
    }
}

}  // namespace json
