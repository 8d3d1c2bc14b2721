/*
 * Turns an undo record into a two-element JSON array and back, checking the whole shape before it
 * reads either element.
 */
#include "agente/pc/inverso.hpp"

namespace agente::pc {

nlohmann::json inverso_en_json(const InversoPc& inverso) {
    return nlohmann::json::array({inverso.nombre, inverso.argumentos});
}

lib::Resultado<InversoPc> inverso_de_json(const nlohmann::json& valor) {
    if (!valor.is_array() || valor.size() != 2 || !valor[0].is_string() ||
        !(valor[1].is_object() || valor[1].is_null()))
        return lib::falla("el deshacer guardado de un cambio de Windows no tiene la forma esperada");
    InversoPc inverso;
    inverso.nombre = valor[0].get<std::string>();
    // A null second element leaves the member's default, an empty object, so what is read back is
    // an object either way.
    if (valor[1].is_object()) inverso.argumentos = valor[1];
    return inverso;
}

}  // namespace agente::pc
