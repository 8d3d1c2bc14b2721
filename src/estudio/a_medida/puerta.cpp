#include "estudio/a_medida/puerta.hpp"

#include "estudio/a_medida/guardar.hpp"
#include "estudio/a_medida/kit.hpp"
#include "estudio/a_medida/pagina.hpp"
#include "estudio/disenos/escritura.hpp"

namespace estudio::a_medida {

void instalar_puerta() {
    disenos::PuertaKit p;
    p.hay = [](const std::filesystem::path& d) { return cargar_kit(d).has_value(); };
    p.reescribir = [](const std::filesystem::path& d,
                      const disenos::Datos& datos) -> std::optional<lib::Resultado<disenos::ConjuntoDisenos>> {
        auto guardado = cargar_kit(d);
        if (!guardado) return std::nullopt;
        return escribir_kit(d, guardado->kit, datos, guardado->origen, Anterior::Dejar);
    };
    p.pagina = [](const std::filesystem::path& d, disenos::Pieza pieza,
                  const disenos::Datos& datos) -> std::optional<std::string> {
        auto guardado = cargar_kit(d);
        if (!guardado) return std::nullopt;
        return html_pieza(pieza, guardado->kit, datos);
    };
    disenos::instalar_puerta_kit(std::move(p));
}

}  // namespace estudio::a_medida
