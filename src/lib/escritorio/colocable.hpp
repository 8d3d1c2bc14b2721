#pragma once
// The main window as placement sees it: work area, sizes and position in
// physical pixels, always on top. Main thread only.

#include <QPointer>

#include "lib/colocacion.hpp"
#include "lib/escritorio/ventana.hpp"

namespace lib {

class VentanaColocableQt : public VentanaColocable {
public:
    explicit VentanaColocableQt(VentanaPrincipal* ventana) : ventana_(ventana) {}

    Resultado<std::optional<AreaTrabajo>> area_de_trabajo() override;
    Resultado<void> fijar_tamano_minimo(std::uint32_t ancho, std::uint32_t alto) override;
    Resultado<void> fijar_tamano(std::uint32_t ancho, std::uint32_t alto) override;
    Resultado<void> fijar_posicion(std::int32_t x, std::int32_t y) override;
    Resultado<void> fijar_siempre_encima(bool encima) override;

private:
    qreal escala() const;
    QPointer<VentanaPrincipal> ventana_;
};

}  // namespace lib
