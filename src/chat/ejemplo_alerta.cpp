/*
 * Builds a sample alert by using the numeric value of the kind as an index into a fixed table and
 * copying out the texts of the requested language.
 */
#include "chat/ejemplo_alerta.hpp"

#include <array>
#include <string_view>

namespace chat {

namespace {

struct Muestra {
    std::string_view quien_es, quien_en, detalle_es, detalle_en;
};

// In the order of the kinds.
constexpr std::array<Muestra, 8> MUESTRAS = {{
    {"lince_azul", "lince_azul", "¡Bienvenido!", "Welcome!"},
    {"ElCometa", "ElCometa", "Nivel 1", "Tier 1"},
    {"tiolucho", "tiolucho", "14 meses", "14 months"},
    {"ClanFaro", "ClanFaro", "5 suscripciones de regalo", "5 gifted subs"},
    {"ClanFaro", "ClanFaro", "42 espectadores", "42 viewers"},
    {"tiolucho", "tiolucho", "500 bits", "500 bits"},
    {"anónimo", "anonymous", "50 MXN", "$5"},
    {"david", "david", "Clip guardado", "Clip saved"},
}};

}  // namespace

obs::alertas::Alerta alerta_de_ejemplo(obs::alertas::TipoAlerta tipo, bool ingles) {
    // at() throws std::out_of_range for a value of 8 or more, so a new kind needs its row in the
    // table, at the position of its value.
    const auto& m = MUESTRAS.at(static_cast<std::size_t>(tipo));
    return {tipo, std::string(ingles ? m.quien_en : m.quien_es), std::string(ingles ? m.detalle_en : m.detalle_es)};
}

}  // namespace chat
