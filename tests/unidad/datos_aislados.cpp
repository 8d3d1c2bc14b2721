/*
 * Keeps one constant DatosAislados object with static lifetime in the test program.
 */
#include "soporte/datos_aislados.hpp"

namespace unidad_datos_aislados {

namespace {
const prueba::DatosAislados datos_aislados;
}  // namespace

}  // namespace unidad_datos_aislados
