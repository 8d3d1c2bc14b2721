/*
 * Runs sign-up and linking strictly in sequence; a failed sign-up delays the linking but does not
 * cancel it.
 */
#include "crecer/tarea_inicio.hpp"

#include "nube/alta.hpp"
#include "nube/vincular.hpp"
#include "plataforma/reloj.hpp"

namespace crecer {

QCoro::Task<void> tarea_inicio() {
    auto alta = co_await nube::asegurar_alta();
    if (!alta) co_await plataforma::reloj().esperar(kEsperaTrasAltaFallida);
    co_await nube::vincular();
}

}  // namespace crecer
