#include "json/lector.hpp"

namespace json {

std::string describir(const Valor& v) {
    switch (v.tipo) {
        case Valor::Tipo::Nulo: return "null";
        case Valor::Tipo::Booleano: return std::string("boolean `") + (v.booleano ? "true" : "false") + "`";
        case Valor::Tipo::SinSigno: return "integer `" + std::to_string(v.sin_signo) + "`";
        case Valor::Tipo::ConSigno: return "integer `" + std::to_string(v.con_signo) + "`";
        case Valor::Tipo::Flotante: return "floating point `" + flotante_en_mensaje(v.flotante) + "`";
        case Valor::Tipo::Texto: return "string " + citar(v.texto);
        case Valor::Tipo::Lista: return "sequence";
        case Valor::Tipo::Objeto: return "map";
    }
    return "null";
}

// A scalar is refused once it has been read (the place is just after it); a
// list or an object is refused on sight (the place is just before it).
std::size_t indice_de_error(const Valor& v) { return v.es_contenedor() ? v.inicio : v.fin; }

void Lectura::anotar(std::string mensaje, std::size_t indice) {
    ++cuenta_;
    if (!error_ || indice < error_->indice) error_ = Error{std::move(mensaje), indice};
}

void Lectura::tipo(const Valor& v, std::string_view esperado) {
    anotar(error_tipo(describir(v), esperado), indice_de_error(v));
}

namespace {
// The place of the closing bracket or brace of a container (just before it).
std::size_t cierre(const Valor& v) { return v.fin == kSinPosicion ? kSinPosicion : v.fin - 1; }
}  // namespace

namespace detalle {
void longitud(const Valor& v, Lectura& l, std::size_t n) {
    l.anotar(error_longitud(v.elementos.size(), "a tuple of size " + std::to_string(n)), cierre(v));
}
}  // namespace detalle

const Valor* Objeto::buscar(std::string_view clave) {
    const Valor* primero = nullptr;
    for (const auto& m : v_.miembros) {
        if (m.clave != clave) continue;
        if (!primero) {
            primero = &m.valor;
        } else {
            l_.anotar(campo_duplicado(clave), m.fin_clave);
            break;
        }
    }
    return primero;
}

bool Objeto::tiene(std::string_view clave) const {
    for (const auto& m : v_.miembros)
        if (m.clave == clave) return true;
    return false;
}

void Objeto::fallar(std::string mensaje, const Valor* donde) {
    l_.anotar(std::move(mensaje), donde ? indice_de_error(*donde) : cierre(v_));
}

void Objeto::faltante(std::string_view clave) { l_.anotar(campo_faltante(clave), cierre(v_)); }

}  // namespace json
