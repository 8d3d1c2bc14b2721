// The numbers a change request may carry to OBS: the table's check, and the
// wire refusing a request that fails it whatever built it, so OBS never gets
// a frame rate it would store as 0 and divide by.

#include <gtest/gtest.h>

#include "fakes/obs_falso.hpp"
#include "obs/cliente.hpp"
#include "obs/peticion.hpp"
#include "obs/rangos.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_rangos_test {

namespace {

using nlohmann::json;
namespace proto = obs::protocolo;

TEST(RangosObs, CadaNumeroDentroDeLoQueObsGuarda) {
    struct Caso {
        const char* peticion;
        json datos;
        const char* motivo;  // nullptr: it may go
    };
    const Caso casos[] = {
        // The rate that killed OBS: 2^32 is 0 in its 32 bits; 2^63 wrapped to another rate.
        {"SetVideoSettings", {{"fpsNumerator", 4294967296ull}, {"fpsDenominator", 1}},
         "el numerador de los fotogramas por segundo vale 4294967296 y tiene que ser un número entero entre 1 y "
         "4294967295"},
        {"SetVideoSettings", {{"fpsNumerator", 9223372036854775808ull}, {"fpsDenominator", 1}},
         "el numerador de los fotogramas por segundo vale 9223372036854775808 y tiene que ser un número entero entre "
         "1 y 4294967295"},
        {"SetVideoSettings", {{"fpsNumerator", 60}, {"fpsDenominator", 0}},
         "el denominador de los fotogramas por segundo vale 0 y tiene que ser un número entero entre 1 y 4294967295"},
        {"SetVideoSettings", {{"fpsNumerator", 59.5}, {"fpsDenominator", 1}},
         "el numerador de los fotogramas por segundo vale 59.5 y tiene que ser un número entero entre 1 y 4294967295"},
        // Each part within 32 bits, the rate they make not within reason.
        {"SetVideoSettings", {{"fpsNumerator", 240000}, {"fpsDenominator", 1}},
         "los fotogramas por segundo salen a 240000 y tienen que estar entre 10 y 240"},
        {"SetVideoSettings", {{"fpsNumerator", 1}, {"fpsDenominator", 1000}},
         "los fotogramas por segundo salen a 0 y tienen que estar entre 10 y 240"},
        {"SetVideoSettings", {{"fpsNumerator", 30000}, {"fpsDenominator", 1001}, {"baseWidth", 1920}, {"baseHeight", 1080}}, nullptr},
        {"SetVideoSettings", {{"fpsNumerator", 60.0}, {"fpsDenominator", 1}}, nullptr},
        // OBS refuses a side above 4096 in its own English: david says it first.
        {"SetVideoSettings", {{"baseWidth", 4097}, {"baseHeight", 1080}},
         "el ancho del lienzo vale 4097 y tiene que ser un número entero entre 8 y 4096"},
        {"SetVideoSettings", {{"baseWidth", 4096}, {"baseHeight", 2160}}, nullptr},
        {"SetVideoSettings", {{"outputWidth", 1280}, {"outputHeight", -720}},
         "el alto de salida vale -720 y tiene que ser un número entero entre 8 y 4096"},
        {"SetInputVolume", {{"inputName", "Mic"}, {"inputVolumeDb", -100.5}},
         "el volumen en dB vale -100.5 y tiene que estar entre -100 y 26"},
        {"SetInputVolume", {{"inputName", "Mic"}, {"inputVolumeMul", 1e300}},
         "el volumen (multiplicador) vale 1e+300 y tiene que estar entre 0 y 20"},
        {"SetInputVolume", {{"inputName", "Mic"}, {"inputVolumeDb", 26}}, nullptr},
        {"SetSceneItemTransform", {{"sceneItemTransform", {{"positionX", 100}, {"scaleY", 5000}}}},
         "la escala vertical vale 5000 y tiene que estar entre -1000 y 1000, sin acercarse a 0 más de 0.001"},
        // A scale OBS keeps in a float as 0: the source gone from view.
        {"SetSceneItemTransform", {{"sceneItemTransform", {{"scaleX", 1e-300}}}},
         "la escala horizontal vale 1e-300 y tiene que estar entre -1000 y 1000, sin acercarse a 0 más de 0.001"},
        {"SetSceneItemTransform", {{"sceneItemTransform", {{"scaleX", -0.5}}}}, nullptr},
        {"SetSceneItemTransform", {{"sceneItemTransform", {{"positionX", -200.5}, {"cropLeft", 10}}}}, nullptr},
        {"SetCurrentSceneTransitionDuration", {{"transitionDuration", 4294967296ull}},
         "la duración de la transición en milisegundos vale 4294967296 y tiene que ser un número entero entre 50 y "
         "20000"},
        // Profile parameters are texts: the number inside is what counts.
        {"SetProfileParameter",
         {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", "4294967296"}},
         "el bitrate de vídeo en kbps vale 4294967296 y tiene que ser un número entero entre 50 y 1000000"},
        {"SetProfileParameter",
         {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", "6k"}},
         "el bitrate de vídeo en kbps vale «6k» y tiene que ser un número entero entre 50 y 1000000"},
        {"SetProfileParameter",
         {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", "300"}}, nullptr},
        {"SetProfileParameter",
         {{"parameterCategory", "SimpleOutput"}, {"parameterName", "StreamEncoder"}, {"parameterValue", "x264"}}, nullptr},
        // What OBS offers from a list, only from that list.
        {"SetProfileParameter", {{"parameterCategory", "Audio"}, {"parameterName", "SampleRate"}, {"parameterValue", "44101"}},
         "la frecuencia de muestreo vale «44101» y tiene que ser una de estas: 44100, 48000"},
        {"SetProfileParameter", {{"parameterCategory", "Audio"}, {"parameterName", "SampleRate"}, {"parameterValue", "48000"}},
         nullptr},
        {"SetProfileParameter", {{"parameterCategory", "Audio"}, {"parameterName", "ChannelSetup"}, {"parameterValue", "0"}},
         "la disposición de los canales de audio vale «0» y tiene que ser una de estas: Mono, Stereo, 2.1, 4.0, 4.1, 5.1, 7.1"},
        {"SetProfileParameter",
         {{"parameterCategory", "Audio"}, {"parameterName", "ChannelSetup"}, {"parameterValue", "Stereo"}}, nullptr},
        // One list for every writer: the recording folder is on none, not even to be emptied.
        {"SetProfileParameter",
         {{"parameterCategory", "SimpleOutput"}, {"parameterName", "FilePath"}, {"parameterValue", "/tmp"}},
         "ese parámetro de perfil no lo toco; los que sí: SimpleOutput/VBitrate, SimpleOutput/ABitrate, "
         "SimpleOutput/StreamEncoder, SimpleOutput/RecEncoder, SimpleOutput/RecQuality, SimpleOutput/RecFormat2, "
         "SimpleOutput/Preset, SimpleOutput/NVENCPreset2, SimpleOutput/RecRB, SimpleOutput/RecRBTime, Output/Mode, "
         "Audio/SampleRate, Audio/ChannelSetup, Video/FPSCommon"},
        {"SetProfileParameter", {{"parameterCategory", "AdvOut"}, {"parameterName", "RecFilePath"}, {"parameterValue", nullptr}},
         "ese parámetro de perfil no lo toco; los que sí: SimpleOutput/VBitrate, SimpleOutput/ABitrate, "
         "SimpleOutput/StreamEncoder, SimpleOutput/RecEncoder, SimpleOutput/RecQuality, SimpleOutput/RecFormat2, "
         "SimpleOutput/Preset, SimpleOutput/NVENCPreset2, SimpleOutput/RecRB, SimpleOutput/RecRBTime, Output/Mode, "
         "Audio/SampleRate, Audio/ChannelSetup, Video/FPSCommon"},
        {"SetProfileParameter", {{"parameterCategory", "simpleoutput"}, {"parameterName", "VBitrate"}, {"parameterValue", "300"}},
         "ese parámetro de perfil no lo toco; los que sí: SimpleOutput/VBitrate, SimpleOutput/ABitrate, "
         "SimpleOutput/StreamEncoder, SimpleOutput/RecEncoder, SimpleOutput/RecQuality, SimpleOutput/RecFormat2, "
         "SimpleOutput/Preset, SimpleOutput/NVENCPreset2, SimpleOutput/RecRB, SimpleOutput/RecRBTime, Output/Mode, "
         "Audio/SampleRate, Audio/ChannelSetup, Video/FPSCommon"},
        // Numbers inside a source's or filter's settings, by the kind the request names.
        {"CreateSourceFilter", {{"filterKind", "gpu_delay"}, {"filterSettings", {{"delay_ms", 1e12}}}},
         "el retraso en milisegundos vale 1000000000000 y tiene que ser un número entero entre 0 y 500"},
        // A value of the wrong type OBS refuses on its own; a read carries no change.
        {"SetVideoSettings", {{"fpsNumerator", "4294967296"}, {"fpsDenominator", 1}}, nullptr},
        {"GetVideoSettings", {{"fpsNumerator", 4294967296ull}}, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.peticion) + " " + c.datos.dump());
        const auto motivo = obs::rangos::revisar(c.peticion, c.datos);
        if (c.motivo) {
            EXPECT_EQ(motivo, std::optional<std::string>(c.motivo));
        } else {
            EXPECT_EQ(motivo, std::nullopt);
        }
    }
}

// The wire itself refuses, alone or in a batch, and nothing reaches OBS.
TEST(RangosObs, LaConexionNoMandaUnNumeroFueraDeRango) {
    prueba::ObsFalso f;
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c) << c.error().mensaje;
    const json hostil = {{"fpsNumerator", 4294967296ull}, {"fpsDenominator", 1}};
    auto sola = prueba::correr(proto::peticion(*c, "SetVideoSettings", hostil));
    ASSERT_FALSE(sola);
    EXPECT_EQ(sola.error().tipo, obs::TipoErrorObs::Rechazada);
    EXPECT_TRUE(sola.error().mensaje.starts_with("No lo mando a OBS: el numerador de los fotogramas por segundo"))
        << sola.error().mensaje;
    auto lote = prueba::correr(proto::lote(*c, {{"GetVideoSettings", std::nullopt}, {"SetVideoSettings", hostil}}));
    ASSERT_FALSE(lote);
    EXPECT_EQ(lote.error(), sola.error());
    EXPECT_TRUE(f.pedidos().empty());
    EXPECT_TRUE(f.lotes().empty());
}

}  // namespace

}  // namespace unidad_obs_rangos_test
