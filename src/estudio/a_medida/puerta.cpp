#include "estudio/a_medida/puerta.hpp"

#include "estudio/a_medida/comprobar.hpp"
#include "estudio/a_medida/guardar.hpp"
#include "estudio/a_medida/kit.hpp"
#include "estudio/a_medida/pagina.hpp"
#include "estudio/disenos/escritura.hpp"

namespace estudio::a_medida {

namespace {

using fs_iter = std::filesystem::directory_iterator;

// A saved kit that no longer passes the checks (changed on disk, or saved by
// an older david with laxer ones) never reaches OBS again.
constexpr const char* kKitNoPasa =
    "tu kit a medida guardado no pasa las comprobaciones de seguridad, así que no lo pongo en OBS; pídeme que lo "
    "diseñe otra vez.";

}  // namespace

lib::Resultado<bool> revisar_kit_al_arrancar(const std::filesystem::path& disenos) {
    const auto c = cargar_kit_comprobado(disenos);
    if (c.guardado && c.hallazgos.empty()) return false;
    const bool habia = [&] {
        std::error_code ec;
        for (fs_iter it(carpeta_kit(disenos), ec); !ec && it != fs_iter(); it.increment(ec))
            if (it->path().extension() == ".html") return true;
        return false;
    }();
    if (!habia) return false;
    if (auto q = quitar_paginas_kit(disenos); !q) return lib::falla(q.error());
    return true;
}

void instalar_puerta() {
    disenos::PuertaKit p;
    p.hay = [](const std::filesystem::path& d) {
        const auto c = cargar_kit_comprobado(d);
        return c.guardado.has_value() && c.hallazgos.empty();
    };
    p.reescribir = [](const std::filesystem::path& d,
                      const disenos::Datos& datos) -> std::optional<lib::Resultado<disenos::ConjuntoDisenos>> {
        const auto c = cargar_kit_comprobado(d);
        if (!c.guardado || !c.hallazgos.empty()) {
            // Pages found in the kit's folder without a kit that passes the
            // checks are no safer than it: none stays where OBS reads it.
            auto q = quitar_paginas_kit(d);
            if (!c.guardado) return std::nullopt;
            std::string texto(kKitNoPasa);
            if (!q) texto += " (Tampoco pude quitar sus páginas: " + q.error() + ")";
            return lib::Resultado<disenos::ConjuntoDisenos>(lib::falla(std::move(texto)));
        }
        return escribir_kit(d, c.guardado->kit, datos, c.guardado->origen, Anterior::Dejar);
    };
    p.pagina = [](const std::filesystem::path& d, disenos::Pieza pieza,
                  const disenos::Datos& datos) -> std::optional<std::string> {
        const auto c = cargar_kit_comprobado(d);
        if (!c.guardado || !c.hallazgos.empty()) return std::nullopt;
        return html_pieza(pieza, c.guardado->kit, datos);
    };
    disenos::instalar_puerta_kit(std::move(p));
}

}  // namespace estudio::a_medida
