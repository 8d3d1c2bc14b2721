// A plan's card for a profile parameter names the parameter and both values
// in words, whatever word the model gave the step: what OBS held when the
// plan was made, and what the click will write.

#include <gtest/gtest.h>

#include "agente/plan/pasos_obs.hpp"
#include "agente/plan/validar.hpp"

namespace unidad_agente_plan_tarjeta_parametro_test {

using namespace agente::plan;
using Json = nlohmann::json;

namespace {

TEST(TarjetaParametro, NombraElAjusteYSusDosValores) {
    Contexto c;
    c.obs_conectado = true;
    c.ahora = [] { return std::uint64_t{1700000000}; };
    c.azar = [] { return std::uint32_t{7}; };
    c.obs = &compilar_obs;
    c.parametros_perfil = {{"SimpleOutput/VBitrate", "6000"}, {"SimpleOutput/RecRB", "false"}};
    auto paso = [](const char* categoria, const char* nombre, const char* valor) {
        PasoCrudo p;
        p.tipo = "obs";
        p.que = "Calidad";
        p.peticion = "SetProfileParameter";
        p.datos = {{"parameterCategory", categoria}, {"parameterName", nombre}, {"parameterValue", valor}};
        return p;
    };
    const struct {
        PasoCrudo paso;
        const char* tarjeta;
    } casos[] = {
        {paso("SimpleOutput", "VBitrate", "1000000"), "Bitrate de vídeo: 6000 → 1.000.000 kbps"},
        {paso("SimpleOutput", "RecRB", "true"), "Repetición: apagada → encendida"},
        // Not read from OBS: only what it takes.
        {paso("SimpleOutput", "RecRBTime", "21600"), "Duración de la repetición: pasa a 21.600 segundos"},
        {paso("SimpleOutput", "RecQuality", "HQ"), "Calidad de la grabación: pasa a HQ"},
    };
    for (const auto& k : casos) {
        auto r = validar_plan("Perfil", {k.paso}, c);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->pasos[0].que, k.tarjeta);
    }
}

}  // namespace

}  // namespace unidad_agente_plan_tarjeta_parametro_test
