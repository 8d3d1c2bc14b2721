#pragma once
// A subsystem's command table over the fake OBS server: its commands
// registered in a fresh data folder, and its link connected on request.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "fakes/obs_falso.hpp"
#include "lib/comandos.hpp"
#include "lib/despacho.hpp"
#include "lib/estados.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace prueba {

class ComandosObsFalso : public unidad::CarpetaTemporal {
protected:
    lib::Tabla tabla;
    lib::Estados estados;
    std::shared_ptr<obs::EstadoObs> estado;

    // Registers the commands under test.
    virtual void registrar() = 0;

    void SetUp() override {
        CarpetaTemporal::SetUp();
        asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        registrar();
        estado = estados.de<obs::EstadoObs>();
    }

    // A command that always answers a value (never a refusal), its
    // arguments read first as the front end's would be.
    nlohmann::json llamar(const std::string& comando, nlohmann::json args) {
        const auto* c = tabla.buscar(comando);
        EXPECT_NE(c, nullptr) << comando;
        if (!c) return {};
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, args});
        EXPECT_TRUE(leidos.ok()) << leidos.error();
        if (!leidos.ok()) return {};
        auto r = correr(c->asincrono(lib::Llamada{comando, *leidos, &estados}));
        EXPECT_TRUE(r.ok()) << "these commands always answer a value";
        return r.ok() ? *r : nlohmann::json();
    }

    void conectar(ObsFalso& f) {
        auto c = correr(obs::cliente::conectar(f.url(), std::nullopt));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        auto acceso = estado->conexion->intentar();
        ASSERT_TRUE(acceso.has_value());
        (**acceso).emplace(std::move(c).valor());
    }
};

}  // namespace prueba
