/*
 * Keeps one prueba::DatosAislados object alive at namespace scope until program exit.
 */
#include "soporte/datos_aislados.hpp"

namespace obs_real_datos_aislados {

namespace {
const prueba::DatosAislados datos_aislados;
}  // namespace

}  // namespace obs_real_datos_aislados
