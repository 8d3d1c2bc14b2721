#pragma once
// A subsystem's command table over the harness's real OBS: its commands
// registered in a fresh data folder, its link connected, and a direct link
// (`d`) to look at OBS and put it back behind the commands' back.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>

#include "lib/comandos.hpp"
#include "lib/despacho.hpp"
#include "lib/estados.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/coleccion_obs.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

namespace prueba {

class ComandosObsReal : public unidad::CarpetaTemporal {
protected:
    lib::Tabla tabla;
    lib::Estados estados;
    std::shared_ptr<obs::EstadoObs> estado;
    ObsDirecto d;

    // Registers the commands under test (and sets what they read at start).
    virtual void registrar() = 0;

    void SetUp() override {
        CarpetaTemporal::SetUp();
        asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        registrar();
        estado = estados.de<obs::EstadoObs>();
        auto real = obs_real();
        ASSERT_TRUE(d.conectar(real).ok());
        auto c = correr(obs::cliente::conectar(real.url, real.contrasena), std::chrono::seconds(60));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        auto acceso = estado->conexion->intentar();
        (**acceso).emplace(std::move(c).valor());
    }
    void TearDown() override {
        d.deshacer();
        CarpetaTemporal::TearDown();
    }

    // OBS on the scene collection `nombre`, once it lists `escena` among its
    // scenes (the harness writes "Quinta" and "Grupos" beside "Prueba").
    void cambiar_coleccion(const std::string& nombre, const std::string& escena) {
        ASSERT_TRUE(prueba::cambiar_coleccion(d, nombre, escena));
    }
    // The id of `fuente` where it lives (a scene or a group).
    nlohmann::json id(const std::string& escena, const std::string& fuente) {
        return d.exigir("GetSceneItemId", {{"sceneName", escena}, {"sourceName", fuente}})
            .value("sceneItemId", nlohmann::json());
    }

    // One command as the front end calls it: its arguments read first.
    lib::Respuesta llamar(const std::string& comando, nlohmann::json args = nlohmann::json::object()) {
        const auto* c = tabla.buscar(comando);
        EXPECT_NE(c, nullptr) << comando;
        if (!c) return lib::rechazo("no existe " + comando);
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, args});
        if (!leidos.ok()) return lib::rechazo(leidos.error());
        if (!c->asincrono) return c->sincrono(lib::Llamada{comando, *leidos, &estados});
        return correr(c->asincrono(lib::Llamada{comando, *leidos, &estados}), std::chrono::minutes(1));
    }
};

}  // namespace prueba
