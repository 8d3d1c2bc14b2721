#pragma once
// Programs and receipts printed readably when a test fails.

#include <ostream>

#include "obs/acciones/recibo.hpp"
#include "programas/descubrir.hpp"

namespace programas {
inline void PrintTo(const ProgramaInstalado& p, std::ostream* os) { *os << "{" << p.nombre << ", " << p.ruta << "}"; }
inline void PrintTo(const CandidatoObs& c, std::ostream* os) {
    *os << "{" << c.ruta << ", " << (c.carpeta_vigilada ? *c.carpeta_vigilada : "-") << "}";
}
}  // namespace programas

namespace obs::acciones {
inline void PrintTo(const Recibo& r, std::ostream* os) { *os << recibo_en_json(r).dump(); }
}  // namespace obs::acciones
