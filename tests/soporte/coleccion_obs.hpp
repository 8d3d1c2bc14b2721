#pragma once
// The harness's other scene collections (tests/harness/obs.sh writes
// "Quinta" and "Grupos" beside "Prueba"), for the tests that need what only a
// collection file makes: obs-websocket cannot create a group.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <utility>

#include "lib/base/archivos.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"

namespace prueba {

// OBS on the scene collection `nombre`, once it lists `escena` among its
// scenes. A failure fails the calling test.
inline bool cambiar_coleccion(ObsDirecto& d, const std::string& nombre, const std::string& escena) {
    d.exigir("SetCurrentSceneCollection", {{"sceneCollectionName", nombre}});
    auto listo = d.esperar("GetSceneList", nullptr, [&](const nlohmann::json& r) {
        for (const auto& e : r.value("scenes", nlohmann::json::array()))
            if (e.value("sceneName", "") == escena) return true;
        return false;
    });
    EXPECT_TRUE(listo.ok()) << "OBS did not switch to the collection " << nombre;
    return listo.ok();
}

// OBS on the collection `nombre` while this lives; then back on "Prueba",
// and the collection's file as the harness wrote it once OBS has left it
// (OBS saves it on the way out), so that what a test changed there, and
// nothing can put back (a source taken out of a group), is whole again for
// the next run.
class EnColeccion {
public:
    EnColeccion(ObsDirecto& d, std::string nombre, const std::string& escena)
        : d_(d),
          archivo_(std::filesystem::path(carpeta_del_arnes()) / "home/.config/obs-studio/basic/scenes" /
                   (nombre + ".json")) {
        auto leido = lib::leer_archivo(archivo_);
        EXPECT_TRUE(leido.ok()) << leido.error();
        if (!leido.ok()) return;
        como_estaba_ = std::move(*leido);
        listo_ = cambiar_coleccion(d_, nombre, escena);
    }
    ~EnColeccion() {
        if (como_estaba_.empty() || !d_.conectado()) return;
        cambiar_coleccion(d_, "Prueba", "Escena");
        EXPECT_TRUE(lib::escribir_archivo_atomico(archivo_, como_estaba_).ok());
    }
    EnColeccion(const EnColeccion&) = delete;
    EnColeccion& operator=(const EnColeccion&) = delete;

    // Whether OBS shows the collection.
    bool listo() const { return listo_; }

private:
    ObsDirecto& d_;
    std::filesystem::path archivo_;
    std::string como_estaba_;
    bool listo_ = false;
};

}  // namespace prueba
