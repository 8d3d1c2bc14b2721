// What OBS will hold in memory, judged at the last gate on OBS's whole state
// as read and the whole batch: a step with no settings (a filter moved, the
// frame rate raised), a batch of delays, the replay buffer's bitrate, a
// snapshot put back. Each is refused with nothing sent to OBS; when the
// gate cannot read OBS's state it refuses rather than guess.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obs/canal.hpp"
#include "obs/memoria_obs.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_puerta_memoria_test {

using Json = nlohmann::json;

namespace {

std::vector<std::string> cambios(const prueba::ObsEnMemoria& obs) {
    std::vector<std::string> r;
    for (const auto& p : obs.recibidos)
        if (!p.tipo.starts_with("Get")) r.push_back(p.tipo);
    return r;
}

// The basic collection (its colour «Fondo» at 1920×1080), a colour source of
// 4096×4096 and one of 8192×8192, at `fps`.
void preparar(prueba::ObsEnMemoria& obs, int fps) {
    prueba::coleccion_basica(obs);
    obs.video["fpsNumerator"] = fps;
    for (auto [nombre, lado] : {std::pair{"Lienzo", 4096}, std::pair{"Grande", 8192}}) {
        prueba::EntradaM e{nombre, "color_source_v3", {{"width", lado}, {"height", lado}}};
        e.audio = false;
        obs.entradas.push_back(e);
    }
}

obs::Pedido filtro(const char* fuente, const char* nombre, const char* tipo, Json ajustes) {
    return obs::pedido("CreateSourceFilter", {{"sourceName", fuente}, {"filterName", nombre}, {"filterKind", tipo},
                                              {"filterSettings", std::move(ajustes)}});
}

void va(prueba::ObsEnMemoria& obs, obs::Pedido p) {
    auto r = prueba::correr(obs.una(std::move(p)));
    EXPECT_TRUE(r.ok()) << r.error().mensaje;
}

std::string no_va(prueba::ObsEnMemoria& obs, std::vector<obs::Pedido> lote) {
    obs.recibidos.clear();
    auto r = prueba::correr(obs.lote(std::move(lote)));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(cambios(obs).empty()) << ::testing::PrintToString(cambios(obs));
    if (r.ok()) return {};
    EXPECT_TRUE(r.error().mensaje.starts_with("No lo mando a OBS: ")) << r.error().mensaje;
    return r.error().mensaje;
}

// A render delay of 4 frames, then a scale to 8192×8192 behind it, then the
// scale moved in front: the move carries no settings, and is refused on what
// the delay would keep.
TEST(PuertaMemoria, MoverUnaEscalaDelanteDeUnRetrasoNoPasa) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs, 30);
    va(obs, filtro("Fondo", "Retraso", "gpu_delay", {{"delay_ms", 150}}));
    va(obs, filtro("Fondo", "Escala", "scale_filter", {{"resolution", "8192x8192"}}));
    const std::string m = no_va(obs, {obs::pedido("SetSourceFilterIndex",
                                                  {{"sourceName", "Fondo"}, {"filterName", "Escala"}, {"filterIndex", 0}})});
    EXPECT_NE(m.find("«Fondo» ocuparía unos 1280 MB"), std::string::npos) << m;
    EXPECT_EQ(obs.entrada("Fondo")->filtros[0].nombre, "Retraso");
}

// A delay judged at 10 frames a second (3 frames of 4096×4096), then 60 (18):
// refused, the rate stays.
TEST(PuertaMemoria, SubirLasImagenesPorSegundoTrasUnRetrasoNoPasa) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs, 10);
    va(obs, filtro("Lienzo", "Retraso", "gpu_delay", {{"delay_ms", 300}}));
    no_va(obs, {obs::pedido("SetVideoSettings", {{"fpsNumerator", 60}, {"fpsDenominator", 1}})});
    EXPECT_EQ(obs.video["fpsNumerator"], 10);
    va(obs, obs::pedido("SetVideoSettings", {{"fpsNumerator", 20}, {"fpsDenominator", 1}}));
}

// Two delays made in one batch on the largest source, each within what the
// source may hold alone: together past it, and the batch stays home.
TEST(PuertaMemoria, DosRetrasosEnUnLoteSeJuzganJuntos) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs, 60);
    const std::string m = no_va(obs, {filtro("Grande", "A", "gpu_delay", {{"delay_ms", 50}}),
                                      filtro("Grande", "B", "gpu_delay", {{"delay_ms", 50}})});
    EXPECT_NE(m.find("«Grande» ocuparía unos 1536 MB"), std::string::npos) << m;
    EXPECT_TRUE(obs.entrada("Grande")->filtros.empty());
}

// The replay buffer on in the profile: its bitrate is judged by what the
// buffer would keep, and starting it at a bitrate already written too.
TEST(PuertaMemoria, LaRepeticionNoGuardaMasDeSuPresupuesto) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs, 30);
    obs.perfil["SimpleOutput/RecRB"] = "true";
    obs.perfil["SimpleOutput/RecRBTime"] = "20";
    auto bitrate = [](const char* kbps) {
        return obs::pedido("SetProfileParameter", {{"parameterCategory", "SimpleOutput"},
                                                   {"parameterName", "VBitrate"}, {"parameterValue", kbps}});
    };
    const std::string m = no_va(obs, {bitrate("1000000")});
    EXPECT_NE(m.find("el bitrate de vídeo puede llegar a 234.115 kbps"), std::string::npos) << m;
    EXPECT_EQ(obs.perfil["SimpleOutput/VBitrate"], "2500");
    va(obs, bitrate("6000"));
    va(obs, obs::pedido("StartReplayBuffer"));
    // Written while off in the profile, then started.
    obs.repeticion = false;
    obs.perfil["SimpleOutput/RecRB"] = "false";
    va(obs, bitrate("1000000"));
    no_va(obs, {obs::pedido("StartReplayBuffer")});
    EXPECT_EQ(obs.repeticion, false);
}

// When the gate cannot read what OBS holds, a step that may make it hold more
// is refused; one that cannot is not held back.
TEST(PuertaMemoria, SinLeerAOBSNoDejaPasarLoQuePuedeCrecer) {
    prueba::asegurar_aplicacion();
    for (const char* falla : {"GetSourceFilterList", "GetVideoSettings", "GetSceneItemList", "GetProfileParameter"}) {
        SCOPED_TRACE(falla);
        prueba::ObsEnMemoria obs;
        preparar(obs, 10);
        obs.rechazar = [falla](const obs::Pedido& p) -> std::optional<std::string> {
            if (p.tipo == falla) return std::string("no");
            return std::nullopt;
        };
        const std::string m = no_va(obs, {obs::pedido("SetVideoSettings", {{"fpsNumerator", 20}, {"fpsDenominator", 1}})});
        EXPECT_NE(m.find("no pude leer"), std::string::npos) << m;
        va(obs, obs::pedido("SetInputVolume", {{"inputName", "Micro"}, {"inputVolumeDb", -3.0}}));
    }
}

class PuertaMemoriaRespaldo : public unidad::CarpetaTemporal {};

// A snapshot without this program's tag, confirmed, whose «Fondo» holds a
// scale to 8192×8192 and a delay behind it (each fine alone), and six new
// colour sources: the delay is not made, nor more than four of the sources.
TEST_F(PuertaMemoriaRespaldo, UnRespaldoPlantadoNoLlenaLaMemoria) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs, 30);
    auto capturada = prueba::correr(obs::respaldo::capturar(obs, 1));
    ASSERT_TRUE(capturada.ok());
    obs::respaldo::Instantanea plantada = *capturada;
    ASSERT_FALSE(plantada.procedencia.firmada);
    for (auto& e : plantada.completo->entradas)
        if (e.nombre == "Fondo") {
            e.filtros.push_back({"Escala", "scale_filter", {{"resolution", "8192x8192"}}, true});
            e.filtros.push_back({"Retraso", "gpu_delay", {{"delay_ms", 500}}, true});
        }
    for (int i = 0; i < 6; ++i) {
        auto copia = plantada.completo->entradas.front();
        for (const auto& e : plantada.completo->entradas)
            if (e.nombre == "Fondo") copia = e;
        copia.nombre = "Color " + std::to_string(i);
        copia.filtros.clear();
        plantada.completo->entradas.push_back(copia);
    }
    obs.recibidos.clear();
    auto r = prueba::correr(obs::respaldo::restaurar(plantada, obs, dir / "previos"));
    ASSERT_TRUE(r.ok()) << r.error();
    for (const auto& f : obs.entrada("Fondo")->filtros) EXPECT_NE(f.tipo, "gpu_delay");
    int nuevas = 0;
    for (int i = 0; i < 6; ++i) nuevas += obs.entrada("Color " + std::to_string(i)) ? 1 : 0;
    EXPECT_LE(nuevas, 4);
}

}  // namespace

}  // namespace unidad_obs_puerta_memoria_test
