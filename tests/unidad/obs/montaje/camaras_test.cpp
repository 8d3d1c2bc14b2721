// The camera choice through its two commands on the fake obs-websocket
// server (Debian's OBS has no video capture source with a device list).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fakes/obs_falso.hpp"
#include "obs/montaje/camaras.hpp"
#include "obs/montaje/comandos.hpp"
#include "soporte/comandos_obs_falso.hpp"

namespace unidad_obs_montaje_camaras_test {

using Json = nlohmann::json;
using prueba::ObsFalso;
using prueba::Respuesta;

namespace {

class Camaras : public prueba::ComandosObsFalso {
protected:
    void registrar() override {
        estados.instalar<obs::EstadoObs>();
        obs::montaje::registrar(tabla);
    }

    // "david · Cámara" is a video capture source whose device setting holds
    // `puesto`; other names are text sources.
    void obs_con_camara(ObsFalso& f, bool relee_bien = true) {
        f.al_pedir("GetInputSettings", [this, relee_bien](prueba::SesionFalsa&, const prueba::Pedido& p) {
            const bool camara = p.datos && (*p.datos)["inputName"] == "david · Cámara";
            Json ajustes = {{"video_device_id", relee_bien ? puesto : std::string("otra")}};
            return Respuesta::ok({{"inputKind", camara ? "dshow_input" : "text_ft2_source_v2"},
                                  {"inputSettings", ajustes}});
        });
        f.responder("GetInputPropertiesListPropertyItems",
                    {{"propertyItems",
                      {{{"itemName", "Logitech C920"}, {"itemValue", "C920:\\\\?\\usb#1"}, {"itemEnabled", true}},
                       {{"itemName", "Apagada"}, {"itemValue", "off:1"}, {"itemEnabled", false}},
                       {{"itemValue", "sin-nombre:2"}, {"itemEnabled", true}},
                       {{"itemName", "Vacía"}, {"itemValue", ""}, {"itemEnabled", true}},
                       "no es un objeto"}}});
        // What the last gate reads to weigh the new device: a 1080p canvas at
        // 30 frames a second, the camera alone with no filters.
        f.responder("GetVideoSettings", {{"baseWidth", 1920}, {"baseHeight", 1080}, {"outputWidth", 1920},
                                         {"outputHeight", 1080}, {"fpsNumerator", 30}, {"fpsDenominator", 1}});
        f.responder("GetInputList", {{"inputs", {{{"inputName", "david · Cámara"}, {"inputKind", "dshow_input"}}}}});
        f.responder("GetSceneList", {{"scenes", Json::array()}});
        f.responder("GetReplayBufferStatus", {{"outputActive", false}});
        f.responder("GetProfileParameter", {{"parameterValue", nullptr}, {"defaultParameterValue", nullptr}});
        f.responder("GetSourceFilterList", {{"filters", Json::array()}});
        f.al_pedir("SetInputSettings", [this](prueba::SesionFalsa&, const prueba::Pedido& p) {
            puesto = (*p.datos)["inputSettings"]["video_device_id"].get<std::string>();
            return Respuesta::ok_sin_datos();
        });
    }
    std::string puesto = "C920:\\\\?\\usb#1";

    // The answer as the front end receives it: the written text (keys in
    // their order), or the refusal's text.
    std::string pedir(const std::string& comando, Json args) {
        const auto* c = tabla.buscar(comando);
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, args});
        EXPECT_TRUE(leidos.ok());
        auto r = prueba::correr(c->asincrono(lib::Llamada{comando, *leidos, &estados}));
        if (!r.ok()) return r.error().get<std::string>();
        return r.escrita() ? r.escrita()->dump() : r->dump();
    }
};

TEST_F(Camaras, ListaLasQueOfreceObsEnSuOrden) {
    ObsFalso f({.estricto = false});
    obs_con_camara(f);
    conectar(f);
    const std::string r = pedir("estudio_camaras", {{"fuente", "david · Cámara"}});
    EXPECT_EQ(r, R"([{"nombre":"Logitech C920","id":"C920:\\\\?\\usb#1"},{"nombre":"sin-nombre:2","id":"sin-nombre:2"}])");
    EXPECT_EQ(f.pedidos()[1].datos, (Json{{"inputName", "david · Cámara"}, {"propertyName", "video_device_id"}}));
}

TEST_F(Camaras, EligeYReleeSoloLoQueSeOfrece) {
    ObsFalso f({.estricto = false});
    obs_con_camara(f);
    conectar(f);
    const std::string r = pedir("estudio_elegir_camara", {{"fuente", "david · Cámara"}, {"id", "sin-nombre:2"}});
    EXPECT_EQ(r, R"({"nombre":"sin-nombre:2","id":"sin-nombre:2"})");
    EXPECT_EQ(puesto, "sin-nombre:2");
    // The last gate reads the kind and the list again, in one batch, then
    // what OBS holds, to weigh the new device, all before the change.
    const auto tipos = f.tipos_pedidos();
    ASSERT_GE(tipos.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(tipos.begin(), tipos.begin() + 4),
              (std::vector<std::string>{"GetInputSettings", "GetInputPropertiesListPropertyItems", "GetInputSettings",
                                        "GetInputPropertiesListPropertyItems"}));
    EXPECT_EQ(std::vector<std::string>(tipos.end() - 2, tipos.end()),
              (std::vector<std::string>{"SetInputSettings", "GetInputSettings"}));
    EXPECT_NE(std::find(tipos.begin(), tipos.end(), "GetVideoSettings"), tipos.end());
    EXPECT_EQ(std::count(tipos.begin(), tipos.end(), "SetInputSettings"), 1);

    // Another case of letters, a disabled device: not there.
    for (const char* id : {"SIN-NOMBRE:2", "off:1"})
        EXPECT_EQ(pedir("estudio_elegir_camara", {{"fuente", "david · Cámara"}, {"id", id}}),
                  "Esa cámara ya no aparece en OBS: ¿se desconectó?");
}

TEST_F(Camaras, LaRelecturaTieneQueConfirmarla) {
    ObsFalso f({.estricto = false});
    obs_con_camara(f, false);
    conectar(f);
    EXPECT_EQ(pedir("estudio_elegir_camara", {{"fuente", "david · Cámara"}, {"id", "sin-nombre:2"}}),
              "OBS aceptó la cámara pero al releer no está puesta");
}

TEST_F(Camaras, NombresAjenosYFuentesQueNoSonCamaras) {
    ObsFalso f({.estricto = false});
    obs_con_camara(f);
    // Refused before OBS is even looked at (not connected yet either).
    const std::string largo = "david · Cámara" + std::string(61 - 14, 'x');
    for (const std::string& fuente : {largo, std::string("Cámara"), std::string("david · Juego")})
        EXPECT_EQ(pedir("estudio_camaras", {{"fuente", fuente}}), "Sólo se elige la cámara de las fuentes que creó david")
            << fuente;
    EXPECT_EQ(pedir("estudio_camaras", {{"fuente", "david · Camera"}}), "david no está conectado a OBS todavía");
    EXPECT_TRUE(f.pedidos().empty());

    conectar(f);
    EXPECT_EQ(pedir("estudio_camaras", {{"fuente", "david · Camera"}}), "«david · Camera» no es una cámara");
    f.rechazar("GetInputSettings", 600, "No source was found by the name of `david · Cámara (david 2)`.");
    EXPECT_EQ(pedir("estudio_elegir_camara", {{"fuente", "david · Cámara (david 2)"}, {"id", "x"}}),
              "OBS rechazó la petición (código 600): No source was found by the name of `david · Cámara (david 2)`.");
}

TEST(CamaraPropia, SesentaCaracteresComoMucho) {
    EXPECT_EQ(obs::montaje::camara_propia("david · Cámara (david 2)"), std::nullopt);
    EXPECT_EQ(obs::montaje::camara_propia("david · Cámara" + std::string(60 - 14, 'x')), std::nullopt);
    EXPECT_NE(obs::montaje::camara_propia("david · Cámara" + std::string(61 - 14, 'x')), std::nullopt);
}

}  // namespace

}  // namespace unidad_obs_montaje_camaras_test
