// A FreeType text on the real OBS through the program's own gate: at OBS's
// default font (256) it takes an ordinary title, refuses a letter OBS would
// have to add at that size, and the streamer's own snapshot of it puts its
// text back. The whole set of letters at the largest size the gate allows,
// in the face whose letters are widest of those installed, leaves OBS alive.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/reglas_efectivas.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

namespace obs_real_texto_letra_test {

using Json = nlohmann::json;
using obs::protocolo::Origen;
namespace ra = obs::reglas_ajustes;

namespace {

constexpr const char* ESCENA = "L Letras";
constexpr const char* TEXTO = "L Título";

template <class T>
T esperar(QCoro::Task<T> tarea) {
    return prueba::correr(std::move(tarea), std::chrono::minutes(2));
}

std::string texto_en_obs(prueba::ObsDirecto& d, const char* nombre) {
    return d.exigir("GetInputSettings", {{"inputName", nombre}})["inputSettings"].value("text", std::string());
}

}  // namespace

TEST(TextoLetraObs, ALaLetraDeFabricaTomaUnTituloYSuRespaldoVuelve) {
    prueba::ObsDirecto d;
    ASSERT_TRUE(d.conectar(prueba::obs_real()).ok());
    ASSERT_TRUE(d.crear_escena(ESCENA).ok());
    // Added as the streamer adds one in OBS: no font named, so OBS's own.
    ASSERT_TRUE(d.crear_entrada(ESCENA, TEXTO, "text_ft2_source_v2", {{"text", "hola"}}).ok());
    const Json def = d.exigir("GetInputDefaultSettings", {{"inputKind", "text_ft2_source_v2"}})["defaultInputSettings"];
    ASSERT_GT(def["font"].value("size", 0), ra::LETRA_MAXIMA) << def.dump();

    prueba::asegurar_aplicacion();
    auto real = prueba::obs_real();
    auto c = esperar(obs::cliente::conectar(real.url, real.contrasena));
    ASSERT_TRUE(c.ok()) << c.error().mensaje;
    auto canal = obs::canal_de(*c);
    auto escribir = [&](Json ajustes) {
        return esperar(canal->una(obs::pedido("SetInputSettings", {{"inputName", TEXTO}, {"inputSettings", std::move(ajustes)}},
                                              Origen::plan)));
    };

    // The snapshot the streamer would undo to, taken before.
    auto antes = esperar(obs::respaldo::capturar(*c, 1740746414));
    ASSERT_TRUE(antes.ok()) << antes.error().mensaje;

    auto adios = escribir({{"text", "adios"}});
    ASSERT_TRUE(adios.ok()) << adios.error().mensaje;
    EXPECT_EQ(texto_en_obs(d, TEXTO), "adios");
    auto tilde = escribir({{"text", "adiós"}});
    ASSERT_FALSE(tilde.ok());
    EXPECT_NE(tilde.error().mensaje.find("no tiene sitio para «ó»"), std::string::npos) << tilde.error().mensaje;
    EXPECT_EQ(texto_en_obs(d, TEXTO), "adios");

    const auto carpeta = std::filesystem::temp_directory_path() / ("letra-obs-" + std::to_string(::getpid()));
    auto vuelta = esperar(obs::respaldo::restaurar(*antes, *canal, carpeta));
    std::filesystem::remove_all(carpeta);
    ASSERT_TRUE(vuelta.ok()) << vuelta.error();
    for (const auto& p : vuelta->pasos)
        if (p.que.find(TEXTO) != std::string::npos) {
            EXPECT_TRUE(p.ok) << p.que << ": " << p.detalle.value_or("");
        }
    EXPECT_EQ(texto_en_obs(d, TEXTO), "hola");
    auto vivo = d.pedir("GetVersion");
    EXPECT_TRUE(vivo.ok() && vivo->ok) << "OBS no contesta";
}

// The widest letters of the installed faces (DejaVu Serif, Bold Italic:
// the whole set fits there only up to 203) at the bound, the whole set in one
// text, drawn for a second: OBS answers after it.
TEST(TextoLetraObs, ElJuegoEnteroALaLetraMayorEnLaCaraMasAncha) {
    prueba::ObsDirecto d;
    ASSERT_TRUE(d.conectar(prueba::obs_real()).ok());
    ASSERT_TRUE(d.crear_escena(ESCENA).ok());
    ASSERT_TRUE(d.crear_entrada(ESCENA, TEXTO, "text_ft2_source_v2", {{"text", "hola"}}).ok());
    d.exigir("SetCurrentProgramScene", {{"sceneName", ESCENA}});

    prueba::asegurar_aplicacion();
    auto real = prueba::obs_real();
    auto c = esperar(obs::cliente::conectar(real.url, real.contrasena));
    ASSERT_TRUE(c.ok()) << c.error().mensaje;
    auto canal = obs::canal_de(*c);
    const Json letra = {{"face", "DejaVu Serif"}, {"style", "Bold Italic"}, {"size", ra::LETRA_MAXIMA}, {"flags", 3}};
    auto r = esperar(canal->una(obs::pedido(
        "SetInputSettings",
        {{"inputName", TEXTO}, {"inputSettings", {{"font", letra}, {"text", ra::juego_de_letras()}}}}, Origen::plan)));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(texto_en_obs(d, TEXTO), ra::juego_de_letras());
    auto vivo = d.pedir("GetVersion");
    EXPECT_TRUE(vivo.ok() && vivo->ok) << "OBS no contesta";
}

}  // namespace obs_real_texto_letra_test
