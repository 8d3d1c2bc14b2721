/*
 * Forwards to the platform's process list, without filtering or caching it.
 */
#include "guardas/procesos.hpp"

#include "plataforma/procesos.hpp"

namespace guardas {

std::vector<std::string> lista_procesos() { return plataforma::lista_procesos(); }

}  // namespace guardas
