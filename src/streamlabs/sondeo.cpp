/*
 * Tries to open the pipe once and reports the outcome as plain data.
 */
#include "streamlabs/sondeo.hpp"

#include "streamlabs/cliente.hpp"

namespace streamlabs {

QCoro::Task<Sondeo> sondear() {
    auto conexion = co_await conectar(1);
    if (!conexion.ok()) co_return Sondeo{false, conexion.error()};
    co_return Sondeo{true, {}};
}

}  // namespace streamlabs
