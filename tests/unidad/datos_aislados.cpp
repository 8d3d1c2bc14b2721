#include "soporte/datos_aislados.hpp"

namespace {
const prueba::DatosAislados datos_aislados;
}  // namespace
