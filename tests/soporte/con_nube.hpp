#pragma once
// A test with its own data folder and the fake cloud in place of the maker's:
// APPDATA points at the folder, the developer's cloud pair is unset, and the
// program's client trusts the fake and sends every cloud call to it.

#include <memory>

#include "fakes/nube/nube_falsa.hpp"
#include "lib/url_base_api.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad {

class ConNubeFalsa : public CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("DAVID_NUBE_URL", std::nullopt);
        fijar_entorno("DAVID_NUBE_SESION", std::nullopt);
        prueba::asegurar_aplicacion();
        nube_ = std::make_unique<prueba::NubeFalsa>();
        nube_->confiar();
        lib::fijar_url_base_api_pruebas(nube_->base());
    }
    void TearDown() override {
        lib::fijar_url_base_api_pruebas(std::nullopt);
        CarpetaTemporal::TearDown();
    }
    std::unique_ptr<prueba::NubeFalsa> nube_;
};

}  // namespace unidad
