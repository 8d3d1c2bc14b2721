/*
 * Gives a receipt as ordered JSON through its own field list.
 */
#include "obs/acciones/recibo.hpp"

#include "json/campos.hpp"

namespace obs::acciones {

nlohmann::ordered_json recibo_en_json(const Recibo& recibo) { return json::a_ordenado(recibo); }

}  // namespace obs::acciones
