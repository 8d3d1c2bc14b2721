#include "obs/acciones/restauracion.hpp"

#include <algorithm>

#include "lib/base/cuenta.hpp"
#include "obs/respaldo/diferencias.hpp"

namespace obs::acciones {

namespace {

// What a restore changed, in the list's own words: a few lines, then how
// many more. A change of the scene on air is what viewers see first: it is
// always named, first, never counted among the rest.
std::string lo_que_cambio(const std::vector<std::string>& lista) {
    constexpr std::size_t kDichas = 3;
    std::vector<std::string> d;
    for (const auto& x : lista)
        if (x.starts_with(obs::respaldo::kEscenaAlAire)) d.push_back(x);
    const std::size_t al_aire = d.size();
    for (const auto& x : lista)
        if (!x.starts_with(obs::respaldo::kEscenaAlAire)) d.push_back(x);
    const std::size_t dichas = std::max(kDichas, al_aire);
    std::string t;
    for (std::size_t i = 0; i < d.size() && i < dichas; ++i) t += (i ? "; " : "") + d[i];
    if (d.size() > dichas) t += " y " + lib::cuenta(d.size() - dichas, "cosa más", "cosas más");
    return t;
}

}  // namespace

Recibo recibo_restauracion(std::string titulo, const obs::respaldo::ResultadoRestauracion& r, std::uint64_t cuando) {
    const bool comparado = !r.respaldoPrevio.empty();
    // Compared with the present first (its snapshot written): when nothing
    // differed, the steps only wrote back what OBS already had.
    const bool igual = r.fallidos == 0 && r.diferencias.empty() && comparado;
    std::string antes, despues;
    if (igual) {
        despues = kYaEstaba;
    } else if (comparado && !r.diferencias.empty()) {
        // What changed, not how many requests it took.
        despues = lo_que_cambio(r.diferencias);
        if (r.fallidos > 0) despues += " (" + lib::cuenta(r.fallidos, "paso falló", "pasos fallaron") + ")";
    } else {
        antes = lib::cuenta(r.pasos.size(), "paso", "pasos") + " por devolver";
        despues = lib::cuenta(r.aplicados, "aplicado", "aplicados") + ", " + lib::cuenta(r.fallidos, "falló", "fallaron");
    }
    return recibo("obs.restaurar", std::move(titulo), std::move(antes), std::move(despues), r.fallidos == 0,
                  r.respaldoPrevio, comparado, cuando);
}

}  // namespace obs::acciones
