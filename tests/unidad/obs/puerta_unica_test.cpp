// What a write will leave in OBS, judged at the last gate before the wire:
// a text drawn at its default size, a device name that runs a command, a
// transition's settings meant for another transition, a fifth picture filter,
// kinds no plan names in a snapshot without this program's tag. Each goes
// through a plan's click, a snapshot put back and an edited journal's undo,
// and is refused in the streamer's words with no change sent to OBS. A writer
// that skips every check of its own meets the same gate.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "agente/plan/deshacer.hpp"
#include "agente/plan/diario.hpp"
#include "agente/plan/ejecutar.hpp"
#include "agente/plan/pasos_obs.hpp"
#include "agente/plan/puerta_previa.hpp"
#include "agente/plan/validar.hpp"
#include "fakes/obs_falso.hpp"
#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/reglas_efectivas.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/memoria_obs_falso.hpp"
#include "soporte/poner_variable.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_puerta_unica_test {

using namespace agente::plan;
using Json = nlohmann::json;
namespace ra = obs::reglas_ajustes;

namespace {

constexpr const char* TITULO = "Título";

bool es_cambio(const std::string& tipo) { return !tipo.starts_with("Get"); }

std::vector<std::string> cambios(const prueba::ObsEnMemoria& obs) {
    std::vector<std::string> r;
    for (const auto& p : obs.recibidos)
        if (es_cambio(p.tipo)) r.push_back(p.tipo);
    return r;
}

// 500 bytes of letters of the set, wrapped at the widest width: what the
// table lets a plan write into a text, with no font named.
Json texto_sin_letra() {
    std::string t = ra::juego_de_letras();
    while (t.size() < 500) t += "Hola ";
    t.resize(500);
    return {{"text", t}, {"word_wrap", true}, {"custom_width", 8192}};
}

// An OBS with a FreeType text (drawing at the kind's default, 256), an ALSA
// microphone, the fade on, and a colour source with four picture filters.
void preparar(prueba::ObsEnMemoria& obs) {
    prueba::coleccion_basica(obs);
    prueba::EntradaM titulo{TITULO, "text_ft2_source_v2", {{"text", "hola"}}};
    titulo.audio = false;
    prueba::EntradaM alsa{"Micro ALSA", "alsa_input_capture", {{"device_id", "default"}}};
    prueba::EntradaM grande{"Grande", "color_source_v3", {{"width", 8192}, {"height", 8192}}};
    grande.audio = false;
    for (int i = 0; i < 4; ++i)
        grande.filtros.push_back({"Color " + std::to_string(i), "color_filter_v2", Json::object(), true});
    obs.entradas.push_back(titulo);
    obs.entradas.push_back(alsa);
    obs.entradas.push_back(grande);
    obs.tipos_de_filtro = std::vector<std::string>{"color_filter_v2", "gain_filter", "crop_filter"};
}

struct Caso {
    const char* que;
    const char* peticion;
    Json datos;
    const char* motivo;  // words the refusal holds
};

std::vector<Caso> casos() {
    Json sin_letra = texto_sin_letra();
    Json propia = sin_letra;
    Json fuera = {{"text", "漢字かなカナ"}};
    return {
        {"un texto sin letra, a la de fábrica", "SetInputSettings", {{"inputName", TITULO}, {"inputSettings", sin_letra}},
         "se dibujaría con la letra a tamaño 256"},
        {"un texto nuevo sin letra", "CreateInput",
         {{"sceneName", "Juego"}, {"inputName", "Otro título"}, {"inputKind", "text_ft2_source_v2"},
          {"inputSettings", sin_letra}},
         "se dibujaría con la letra a tamaño 256"},
        {"un segundo texto de letras fuera del juego", "SetInputSettings", {{"inputName", TITULO}, {"inputSettings", fuera}},
         "lleva «漢»"},
        {"un dispositivo ALSA que ejecuta un programa", "CreateInput",
         {{"sceneName", "Juego"}, {"inputName", "Micro 2"}, {"inputKind", "alsa_input_capture"},
          {"inputSettings", {{"device_id", "file:'|touch /tmp/x',raw"}}}},
         "abriría un archivo o un programa"},
        {"un dispositivo que OBS no lista", "SetInputSettings",
         {{"inputName", "Micro ALSA"}, {"inputSettings", {{"device_id", "hw:9"}}}}, "uno de los que OBS ofrece ahora"},
        {"ajustes de otra transición", "SetCurrentSceneTransitionSettings",
         {{"transitionSettings", {{"direction", "left"}}}}, "el ajuste «direction» no lo toco en esa transición"},
        {"un quinto filtro de imagen", "CreateSourceFilter",
         {{"sourceName", "Grande"}, {"filterName", "Otro"}, {"filterKind", "crop_filter"}, {"filterSettings", Json::object()}},
         "tendría 5 filtros de imagen"},
    };
}

// The plan's click: the step as the plan runs it, after the card was shown.
TEST(PuertaUnica, ElClicDeUnPlanNoMandaLoQueOBSNoAguanta) {
    prueba::asegurar_aplicacion();
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.que);
        prueba::ObsEnMemoria obs;
        preparar(obs);
        const Entrada r = prueba::correr(paso_obs_en(obs, c.peticion, c.datos));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.detalle.find(c.motivo), std::string::npos) << r.detalle;
        // Refused at home, said as such: never as OBS's refusal.
        EXPECT_TRUE(r.detalle.starts_with("no lo mando")) << r.detalle;
        EXPECT_TRUE(cambios(obs).empty()) << ::testing::PrintToString(cambios(obs));
    }
}

// Within the bounds the same writes go: a text at the largest size, then a
// second text of other letters of the set on the same source (OBS keeps both
// sets of letters; both fit), a listed device, the fade's own settings.
TEST(PuertaUnica, LoQueCabeSiPasa) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs);
    Json letra = {{"face", "Sans"}, {"size", ra::LETRA_MAXIMA}};
    Json uno = texto_sin_letra();
    uno["font"] = letra;
    EXPECT_TRUE(prueba::correr(paso_obs_en(obs, "SetInputSettings", {{"inputName", TITULO}, {"inputSettings", uno}})).ok);
    EXPECT_TRUE(prueba::correr(paso_obs_en(obs, "SetInputSettings",
                                           {{"inputName", TITULO}, {"inputSettings", {{"text", "¿Qué tal? Ñandú «€»"}}}}))
                    .ok);
    EXPECT_EQ(obs.entrada(TITULO)->ajustes["text"], "¿Qué tal? Ñandú «€»");
    EXPECT_TRUE(prueba::correr(paso_obs_en(obs, "SetInputSettings",
                                           {{"inputName", "Micro ALSA"}, {"inputSettings", {{"device_id", "default"}}}}))
                    .ok);
    // One point more than fits is refused, also on the font alone.
    letra["size"] = ra::LETRA_MAXIMA + 1;
    const Entrada mas = prueba::correr(
        paso_obs_en(obs, "SetInputSettings", {{"inputName", TITULO}, {"inputSettings", {{"font", letra}}}}));
    EXPECT_FALSE(mas.ok);
}

// What one plan may make, and the picture filters one source may carry, are
// refused on the card, before anything is sent: the fifth source of a plan,
// the fifth picture filter of a source (those OBS said it has counted in);
// audio filters take no texture and do not count as pictures.
TEST(PuertaUnica, UnPlanNoApilaMasDeLoQueOBSAguanta) {
    Contexto c;
    c.escenas = {"Escena"};
    c.entradas = {"Grande", "Micro"};
    c.obs_conectado = true;
    c.ahora = [] { return std::uint64_t{1700000000}; };
    c.azar = [] { return std::uint32_t{7}; };
    c.obs = &compilar_obs;
    c.tipos_entradas = {{"Grande", "color_source_v3"}, {"Micro", "pulse_input_capture"}};
    c.filtros["Grande"] = {{"A", "color_filter_v2"}, {"B", "crop_filter"}, {"C", "sharpness_filter_v2"}};
    auto paso = [](std::string peticion, Json datos) {
        PasoCrudo p;
        p.tipo = "obs";
        p.peticion = std::move(peticion);
        p.datos = std::move(datos);
        return p;
    };
    auto fuente = [&](int i) {
        return paso("CreateInput", {{"sceneName", "Escena"}, {"inputName", "Color " + std::to_string(i)},
                                    {"inputKind", "color_source_v3"},
                                    {"inputSettings", {{"width", 8192}, {"height", 8192}}}});
    };
    auto filtro = [&](const char* fuente, const char* nombre, const char* tipo) {
        return paso("CreateSourceFilter", {{"sourceName", fuente}, {"filterName", nombre}, {"filterKind", tipo},
                                           {"filterSettings", Json::object()}});
    };
    std::vector<PasoCrudo> cuatro = {fuente(1), fuente(2), fuente(3), fuente(4)};
    EXPECT_TRUE(validar_plan("Cuatro", cuatro, c).ok());
    cuatro.push_back(fuente(5));
    auto cinco = validar_plan("Cinco", cuatro, c);
    ASSERT_FALSE(cinco.ok());
    EXPECT_TRUE(cinco.error().starts_with("paso 5: el plan crea 5 fuentes y filtros de imagen")) << cinco.error();

    EXPECT_TRUE(validar_plan("Uno más", {filtro("Grande", "D", "scroll_filter")}, c).ok());
    auto quinto = validar_plan("Dos más", {filtro("Grande", "D", "scroll_filter"), filtro("Grande", "E", "crop_filter")}, c);
    ASSERT_FALSE(quinto.ok());
    EXPECT_TRUE(quinto.error().starts_with("paso 2: «Grande» tendría 5 filtros de imagen")) << quinto.error();
    // Sound filters: a whole microphone chain and more on top.
    std::vector<PasoCrudo> sonido;
    for (const char* n : {"1", "2", "3", "4", "5", "6"}) sonido.push_back(filtro("Micro", n, "gain_filter"));
    EXPECT_TRUE(validar_plan("Sonido", sonido, c).ok());
}

// A batch that makes a source and then its filters: the source has none yet,
// and the batch's own count; the fifth picture filter keeps the batch home.
TEST(PuertaUnica, LosFiltrosDeUnaFuenteHechaEnElMismoLote) {
    prueba::asegurar_aplicacion();
    auto lote = [](int filtros) {
        std::vector<obs::Pedido> p = {obs::pedido(
            "CreateInput", {{"sceneName", "Juego"}, {"inputName", "Nueva"}, {"inputKind", "color_source_v3"},
                            {"inputSettings", {{"width", 8192}, {"height", 8192}}}})};
        for (int i = 0; i < filtros; ++i)
            p.push_back(obs::pedido("CreateSourceFilter", {{"sourceName", "Nueva"}, {"filterName", std::to_string(i)},
                                                           {"filterKind", "color_filter_v2"},
                                                           {"filterSettings", Json::object()}}));
        return p;
    };
    prueba::ObsEnMemoria obs;
    preparar(obs);
    auto cuatro = prueba::correr(obs.lote(lote(4)));
    ASSERT_TRUE(cuatro.ok()) << cuatro.error().mensaje;
    for (const auto& r : *cuatro) EXPECT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(obs.entrada("Nueva")->filtros.size(), 4u);

    prueba::ObsEnMemoria otro;
    preparar(otro);
    auto cinco = prueba::correr(otro.lote(lote(5)));
    ASSERT_FALSE(cinco.ok());
    EXPECT_NE(cinco.error().mensaje.find("«Nueva» tendría 5 filtros de imagen"), std::string::npos) << cinco.error().mensaje;
    EXPECT_TRUE(cambios(otro).empty());
}

// A render delay keeps delay × frame rate frames of its source's size: at 60
// fps, 500 ms of a 1080p camera (30 × 8 MB, its size as an item of a scene)
// go; on an 8192×8192 colour source only what fits with its other picture
// filters in the memory of four such textures: 4 frames, 83 ms, a delay
// raised later on the filter judged on what it would hold, and none at all
// beside four picture filters. Nothing refused reaches OBS.
TEST(PuertaUnica, UnRetrasoNoGuardaMasImagenesDeLasQueCabenEnSuFuente) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs);
    obs.video["fpsNumerator"] = 60;
    prueba::EntradaM lienzo{"Lienzo", "color_source_v3", {{"width", 8192}, {"height", 8192}}};
    lienzo.audio = false;
    prueba::EntradaM camara{"Cámara", "v4l2_input", {{"device_id", "/dev/video0"}}};
    camara.audio = false;
    obs.entradas.push_back(lienzo);
    obs.entradas.push_back(camara);
    for (auto& e : obs.escenas)
        if (e.nombre == "Juego") e.items.push_back({7, "Cámara", true, false, {{"sourceWidth", 1920}, {"sourceHeight", 1080}}});
    auto crear = [](const char* fuente, Json ajustes) {
        return obs::pedido("CreateSourceFilter", {{"sourceName", fuente}, {"filterName", "Retraso"},
                                                   {"filterKind", "gpu_delay"}, {"filterSettings", std::move(ajustes)}});
    };
    auto cambiar = [](const char* fuente, int ms) {
        return obs::pedido("SetSourceFilterSettings", {{"sourceName", fuente}, {"filterName", "Retraso"},
                                                        {"filterSettings", {{"delay_ms", ms}}}});
    };
    auto va = [&](obs::Pedido p) {
        auto r = prueba::correr(obs.una(std::move(p)));
        EXPECT_TRUE(r.ok()) << r.error().mensaje;
    };
    auto no_va = [&](obs::Pedido p, const std::string& motivo) {
        obs.recibidos.clear();
        auto r = prueba::correr(obs.una(std::move(p)));
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().mensaje.starts_with("No lo mando a OBS: ")) << r.error().mensaje;
        EXPECT_NE(r.error().mensaje.find(motivo), std::string::npos) << r.error().mensaje;
        EXPECT_TRUE(cambios(obs).empty()) << ::testing::PrintToString(cambios(obs));
    };

    va(crear("Cámara", {{"delay_ms", 500}}));
    no_va(crear("Lienzo", {{"delay_ms", 500}}),
          "el retraso de «Lienzo» guardaría 30 imágenes del tamaño de la fuente (8192×8192)");
    EXPECT_TRUE(obs.entrada("Lienzo")->filtros.empty());
    // Made with OBS's own default, no delay; then raised up to the bound.
    va(crear("Lienzo", Json::object()));
    va(cambiar("Lienzo", 83));
    no_va(cambiar("Lienzo", 84), "guardaría 5 imágenes del tamaño de la fuente (8192×8192)");
    no_va(cambiar("Lienzo", 500), "hasta 83 ms");
    EXPECT_EQ(obs.entrada("Lienzo")->filtros[0].ajustes["delay_ms"], 83);
    no_va(crear("Grande", {{"delay_ms", 50}}), "no cabe ningún retraso");
}

// The size of a colour source is read from its settings by its input name:
// 500 ms of a 1920×1080 colour source in no scene at 60 fps fit (30 × 8 MB);
// judged at the largest size they would not.
TEST(PuertaUnica, ElTamanoDeUnColorSeLeePorSuNombreDeEntrada) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs);
    obs.video["fpsNumerator"] = 60;
    prueba::EntradaM suelto{"Suelto", "color_source_v3", {{"width", 1920}, {"height", 1080}}};
    suelto.audio = false;
    obs.entradas.push_back(suelto);
    auto r = prueba::correr(obs.una(obs::pedido("CreateSourceFilter", {{"sourceName", "Suelto"}, {"filterName", "Retraso"},
                                                                      {"filterKind", "gpu_delay"},
                                                                      {"filterSettings", {{"delay_ms", 500}}}})));
    EXPECT_TRUE(r.ok()) << r.error().mensaje;
}

// A text at OBS's default font (256, larger than the whole set fits at)
// takes a title whose letters OBS drew when it loaded the font, and a text
// that keeps its font takes a change that draws no new letter, whatever
// letters it holds; a letter OBS would have to add at 256 is refused in
// words, and a new font on a text of letters outside the set says the text
// has to change in OBS first.
TEST(PuertaUnica, UnTextoALaLetraDeFabricaTomaUnTituloCorriente) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs);
    prueba::EntradaM japones{"Título japonés", "text_ft2_source_v2", {{"text", "こんにちは"}}};
    japones.audio = false;
    obs.entradas.push_back(japones);
    const struct {
        const char* que;
        const char* fuente;
        Json ajustes;
        const char* motivo;  // nothing: it goes
    } casos[] = {
        {"un título corriente", TITULO, {{"text", "adios"}}, nullptr},
        {"mayúsculas, números y signos de siempre", TITULO, {{"text", "HOLA 2024 (sorteo) #1!"}}, nullptr},
        {"una letra que OBS añadiría", TITULO, {{"text", "Adiós"}},
         "se dibujaría con la letra a tamaño 256, y a ese tamaño OBS no tiene sitio para «ó»"},
        {"los dos puntos, que OBS no dibuja al cargar", TITULO, {{"text", "Hora: 10"}}, "no tiene sitio para «:»"},
        {"el color de un texto de otras letras", "Título japonés", {{"color1", 4278190335u}}, nullptr},
        {"la letra de un texto de otras letras", "Título japonés", {{"font", {{"face", "Sans"}, {"size", 60}}}},
         "el texto que tiene ahora lleva «こ», que no es de las letras que escribo, y con otra letra OBS lo volvería a "
         "dibujar entero: la letra sólo se puede cambiar después de cambiar ese texto en OBS"},
        {"una letra más pequeña con tildes", TITULO, {{"text", "Adiós"}, {"font", {{"face", "Sans"}, {"size", 60}}}}, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        obs.recibidos.clear();
        auto r = prueba::correr(obs.una(obs::pedido("SetInputSettings", {{"inputName", c.fuente}, {"inputSettings", c.ajustes}},
                                                    obs::protocolo::Origen::plan)));
        if (!c.motivo) {
            EXPECT_TRUE(r.ok()) << r.error().mensaje;
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().mensaje.find(c.motivo), std::string::npos) << r.error().mensaje;
        EXPECT_TRUE(cambios(obs).empty());
    }
    EXPECT_EQ(obs.entrada(TITULO)->ajustes["text"], "Adiós");
}

class PuertaUnicaEnObs : public unidad::CarpetaTemporal {};

// The streamer's own snapshot of a text at OBS's default font puts its text
// back, unsigned as it is.
TEST_F(PuertaUnicaEnObs, UnRespaldoDeUnTextoALaLetraDeFabricaVuelve) {
    prueba::ObsEnMemoria obs;
    preparar(obs);
    auto capturada = prueba::correr(obs::respaldo::capturar(obs, 1));
    ASSERT_TRUE(capturada.ok());
    ASSERT_FALSE(capturada->procedencia.firmada);
    obs.entrada(TITULO)->ajustes["text"] = "otra cosa";
    auto r = prueba::correr(obs::respaldo::restaurar(*capturada, obs, dir / "previos"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(obs.entrada(TITULO)->ajustes["text"], "hola");
    for (const auto& p : r->pasos) EXPECT_TRUE(p.ok) << p.que << ": " << p.detalle.value_or("");
}

// A snapshot without this program's tag that holds kinds no plan names and a
// text with no font: none of them is made, and each is named.
TEST_F(PuertaUnicaEnObs, UnRespaldoSinFirmaNoCreaLoQueLaTablaNoNombra) {
    prueba::ObsEnMemoria obs;
    preparar(obs);
    obs.tipos_de_entrada.push_back("vlc_source");
    prueba::EntradaM vlc{"Lista", "vlc_source", {{"playlist", Json::array()}}};
    vlc.audio = false;
    obs.entradas.push_back(vlc);
    obs.escenas[1].items.push_back({9, "Lista", true, false, {{"positionX", 0.0}}});
    auto capturada = prueba::correr(obs::respaldo::capturar(obs, 1));
    ASSERT_TRUE(capturada.ok());
    obs::respaldo::Instantanea plantada = *capturada;
    ASSERT_FALSE(plantada.procedencia.firmada);
    for (auto& e : plantada.completo->entradas) {
        if (e.nombre == "Logo")
            for (const char* t : {"clut_filter", "hdr_tonemap_filter", "ndi_filter"})
                e.filtros.push_back({std::string("F ") + t, t, Json::object(), true});
        if (e.nombre == TITULO) e.ajustes = texto_sin_letra();
    }
    // OBS lost the list source since.
    std::erase_if(obs.entradas, [](const auto& e) { return e.nombre == "Lista"; });
    std::erase_if(obs.escenas[1].items, [](const auto& i) { return i.fuente == "Lista"; });
    obs.recibidos.clear();

    auto r = prueba::correr(obs::respaldo::restaurar(plantada, obs, dir / "previos"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(obs.entrada("Lista"));
    for (const auto& f : obs.entrada("Logo")->filtros) EXPECT_FALSE(f.tipo.find("clut") != std::string::npos) << f.tipo;
    EXPECT_EQ(obs.entrada("Logo")->filtros.size(), 2u);
    EXPECT_EQ(obs.entrada(TITULO)->ajustes, (Json{{"text", "hola"}}));
    for (const auto& p : obs.recibidos) {
        if (p.tipo == "CreateInput") {
            EXPECT_NE(p.datos->value("inputKind", ""), "vlc_source");
        }
        if (p.tipo == "CreateSourceFilter") {
            EXPECT_EQ(p.datos->value("filterKind", "").find("clut"), std::string::npos);
        }
        if (p.tipo == "SetInputSettings") {
            EXPECT_NE(p.datos->value("inputName", ""), TITULO);
        }
    }
    int nombrados = 0;
    for (const auto& p : r->pasos) {
        if (p.ok || !p.detalle) continue;
        if (p.detalle->find("sólo devuelvo desde un respaldo hecho por david") != std::string::npos) ++nombrados;
        if (p.detalle->find("tamaño 256") != std::string::npos) ++nombrados;
    }
    EXPECT_EQ(nombrados, 1 + 3 + 1) << ::testing::PrintToString(r->pasos.size());
}

// An edited journal whose undo writes a text with no font: the journal's own
// check takes it (each key is within the table), the gate does not.
TEST_F(PuertaUnicaEnObs, ElDeshacerDeUnDiarioEditadoNoLoMandaAObs) {
    prueba::asegurar_aplicacion();
    prueba::ObsFalso f({.estricto = false});
    f.responder("GetInputSettings", {{"inputKind", "text_ft2_source_v2"}, {"inputSettings", {{"text", "hola"}}}});
    f.responder("GetInputDefaultSettings",
                {{"defaultInputSettings", {{"font", {{"face", "Sans Serif"}, {"size", 256}}}, {"text", ""}}}});
    auto estado = std::make_shared<obs::EstadoObs>();
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok()) << c.error().mensaje;
    (**estado->conexion->intentar()).emplace(std::move(c).valor());

    const Json datos = {{"inputName", TITULO}, {"inputSettings", texto_sin_letra()}};
    Paso paso;
    paso.que = "Poner un título";
    paso.accion.que = accion::Obs{"SetInputSettings", datos};
    paso.agente = "cuadro";
    Json vuelta = datos;
    vuelta["overlay"] = true;
    Entrada e;
    e.que = "Poner un título";
    e.ok = true;
    e.detalle = "hecho en OBS";
    e.inversoObs = agente::Inverso{agente::Inverso::Tipo::peticiones, {{"SetInputSettings", vuelta}}};
    auto archivo = guardar_diario(dir, Diario{Plan{"42", "Plan", {paso}, std::nullopt, 1}, std::nullopt, {e}, 2});
    ASSERT_TRUE(archivo.ok());
    const std::filesystem::path carpeta = dir;
    auto dar = [carpeta]() -> lib::Resultado<std::filesystem::path> { return carpeta; };
    auto r = prueba::correr(deshacer_plan(estado, *archivo, std::nullopt, dar));
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->pasos.size(), 1u);
    EXPECT_FALSE(r->pasos[0].ok);
    EXPECT_NE(r->pasos[0].detalle.value_or("").find("tamaño 256"), std::string::npos) << r->pasos[0].detalle.value_or("");
    for (const auto& t : f.tipos_pedidos()) EXPECT_FALSE(es_cambio(t)) << t;
}

// A journal's undo that takes away the downscale a plan put before a render
// delay: it names no size, and meets the same model as a plan.
TEST_F(PuertaUnicaEnObs, ElDeshacerDeUnDiarioNoQuitaLaEscalaDeUnRetraso) {
    prueba::asegurar_aplicacion();
    prueba::ObsFalso f({.estricto = false});
    prueba::responder_memoria(f, {"GetInputList", "GetSourceFilterList"});
    f.responder("GetInputList", {{"inputs", Json::array({{{"inputName", "Grande"}, {"inputKind", "color_source_v3"}}})}});
    f.responder("GetInputSettings", {{"inputKind", "color_source_v3"}, {"inputSettings", {{"width", 8192}, {"height", 8192}}}});
    f.responder("GetSourceFilterList",
                {{"filters", Json::array({{{"filterName", "Escala"}, {"filterKind", "scale_filter"}, {"filterEnabled", true},
                                           {"filterSettings", {{"resolution", "640x360"}}}},
                                          {{"filterName", "Retraso"}, {"filterKind", "gpu_delay"}, {"filterEnabled", true},
                                           {"filterSettings", {{"delay_ms", 500}}}}})}});
    f.responder("GetSourceFilter", {{"filterKind", "scale_filter"}, {"filterEnabled", true}, {"filterIndex", 0},
                                    {"filterSettings", {{"resolution", "640x360"}}}});
    auto estado = std::make_shared<obs::EstadoObs>();
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok()) << c.error().mensaje;
    (**estado->conexion->intentar()).emplace(std::move(c).valor());

    Paso paso;
    paso.que = "Escalar «Grande»";
    paso.accion.que = accion::Obs{"CreateSourceFilter", {{"sourceName", "Grande"}, {"filterName", "Escala"},
                                                          {"filterKind", "scale_filter"},
                                                          {"filterSettings", {{"resolution", "640x360"}}}}};
    Entrada e;
    e.que = paso.que;
    e.ok = true;
    e.detalle = "hecho en OBS";
    e.inversoObs = agente::Inverso{agente::Inverso::Tipo::peticiones,
                                   {{"RemoveSourceFilter", {{"sourceName", "Grande"}, {"filterName", "Escala"}}}}};
    auto archivo = guardar_diario(dir, Diario{Plan{"43", "Plan", {paso}, std::nullopt, 1}, std::nullopt, {e}, 2});
    ASSERT_TRUE(archivo.ok());
    const std::filesystem::path carpeta = dir;
    auto dar = [carpeta]() -> lib::Resultado<std::filesystem::path> { return carpeta; };
    // The undo takes away what the plan made: asked behind the typed word.
    auto r = prueba::correr(deshacer_plan(estado, *archivo, std::string("terminar"), dar));
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->pasos.size(), 1u);
    EXPECT_FALSE(r->pasos[0].ok);
    EXPECT_NE(r->pasos[0].detalle.value_or("").find("«Grande» ocuparía unos 3840 MB"), std::string::npos)
        << r->pasos[0].detalle.value_or("");
    for (const auto& t : f.tipos_pedidos()) EXPECT_FALSE(es_cambio(t)) << t;
}

// Before a plan's card is shown its OBS steps meet the gate, reads included:
// the size of a text whose own letters are outside the set, and a device OBS
// does not list, and a profile switch with the replay buffer running, are
// said as "paso <n>: …" with nothing sent; a step on a source an earlier
// step makes, a profile switch after the buffer is stopped, and what comes
// after a switch of collection are left to the click.
TEST_F(PuertaUnicaEnObs, LaTarjetaNoOfreceLoQueElClicRechazaria) {
    prueba::asegurar_aplicacion();
    prueba::ObsFalso f({.estricto = false});
    f.al_pedir("GetInputSettings", [](prueba::SesionFalsa&, const prueba::Pedido& p) {
        const std::string n = p.datos ? p.datos->value("inputName", "") : "";
        if (n == "Micro ALSA")
            return prueba::Respuesta::ok({{"inputKind", "alsa_input_capture"}, {"inputSettings", {{"device_id", "default"}}}});
        return prueba::Respuesta::ok({{"inputKind", "text_ft2_source_v2"}, {"inputSettings", {{"text", "こんにちは"}}}});
    });
    f.responder("GetInputDefaultSettings",
                {{"defaultInputSettings", {{"font", {{"face", "Sans Serif"}, {"size", 256}}}, {"text", ""}}}});
    f.responder("GetInputPropertiesListPropertyItems",
                {{"propertyItems", Json::array({{{"itemName", "Por defecto"}, {"itemValue", "default"}, {"itemEnabled", true}}})}});
    f.responder("GetReplayBufferStatus", {{"outputActive", true}});
    auto estado = std::make_shared<obs::EstadoObs>();
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok()) << c.error().mensaje;
    (**estado->conexion->intentar()).emplace(std::move(c).valor());
    auto paso = [](std::string peticion, Json datos) {
        Paso p;
        p.que = "Un paso";
        p.accion.que = accion::Obs{std::move(peticion), std::move(datos)};
        return p;
    };
    const Paso letra = paso("SetInputSettings", {{"inputName", "Título japonés"},
                                                 {"inputSettings", {{"font", {{"face", "Sans"}, {"size", 60}}}}}});
    const Paso micro = paso("SetInputSettings", {{"inputName", "Micro ALSA"}, {"inputSettings", {{"device_id", "hw:9"}}}});
    const Paso color = paso("SetInputSettings", {{"inputName", "Título japonés"}, {"inputSettings", {{"color1", 255}}}});
    const Paso nueva = paso("CreateInput", {{"sceneName", "Juego"}, {"inputName", "Nuevo"}, {"inputKind", "text_ft2_source_v2"},
                                            {"inputSettings", {{"text", "hola"}, {"font", {{"face", "Sans"}, {"size", 48}}}}}});
    const Paso sobre_nueva = paso("SetInputSettings", {{"inputName", "Nuevo"}, {"inputSettings", {{"text", "¡Hola!"}}}});
    const Paso perfil = paso("SetCurrentProfile", {{"profileName", "Rápido"}});
    const Paso parar = paso("StopReplayBuffer", Json::object());
    const Paso coleccion = paso("SetCurrentSceneCollection", {{"sceneCollectionName", "Quinta"}});
    const struct {
        const char* que;
        std::vector<Paso> pasos;
        std::optional<std::string> motivo;
    } casos[] = {
        {"la letra de un texto de otras letras", {letra, color},
         "paso 1: el texto que tiene ahora lleva «こ», que no es de las letras que escribo, y con otra letra OBS lo "
         "volvería a dibujar entero: la letra sólo se puede cambiar después de cambiar ese texto en OBS"},
        {"un dispositivo que OBS no lista", {micro},
         "paso 1: el dispositivo tiene que ser uno de los que OBS ofrece ahora, y ese no lo ofrece"},
        {"el color, y una fuente hecha antes en el plan", {color, nueva, sobre_nueva}, std::nullopt},
        {"un cambio de perfil con la repetición en marcha", {perfil},
         "paso 1: la repetición está en marcha, y al cambiar de perfil OBS le pasa el bitrate del perfil nuevo, que no "
         "puedo leer antes de cambiar: con uno mayor guardaría más en la memoria de OBS, hasta quedarse sin ella. Detén "
         "la repetición, cambia de perfil y vuelve a ponerla en marcha"},
        {"un cambio de perfil tras detener la repetición", {parar, perfil}, std::nullopt},
        {"lo que va tras cambiar de colección", {coleccion, letra, micro}, std::nullopt},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.que);
        Plan plan{"1", "Plan", k.pasos, std::nullopt, 1};
        EXPECT_EQ(prueba::correr(previa_en_la_puerta(plan, *estado)).rechazo, k.motivo);
    }
    for (const auto& t : f.tipos_pedidos()) EXPECT_FALSE(es_cambio(t)) << t;
}

// The card plays the whole plan over one model, as the click meets it step
// after step: five 500 ms render delays on five colour sources of
// 4096×4096 at 30 frames a second, each within what one source may hold,
// pass OBS's whole budget at the fourth; the card says so before anything
// goes. A switch of profile is weighed on the profile's file in OBS's
// folder on this PC; one whose file is not there is said on its card not
// to be weighed, and is not refused for that.
TEST_F(PuertaUnicaEnObs, LaTarjetaJuegaElPlanEnteroSobreUnModelo) {
    prueba::asegurar_aplicacion();
    const auto appdata = prueba::leer_variable("APPDATA");
    prueba::poner_variable("APPDATA", dir.string());
    const auto carpeta = dir / "obs-studio" / "basic" / "profiles" / "rapido";
    std::filesystem::create_directories(carpeta);
    std::ofstream(carpeta / "basic.ini") << "[General]\nName=Rápido\n\n[Video]\nBaseCX=3840\nBaseCY=2160\nFPSType=1\nFPSInt=120\n";
    prueba::ObsFalso f({.estricto = false});
    prueba::responder_memoria(f, {"GetInputList"});
    Json entradas = Json::array();
    for (const char* n : {"A", "B", "C", "D", "E"})
        entradas.push_back({{"inputName", n}, {"inputKind", "color_source_v3"}});
    f.responder("GetInputList", {{"inputs", entradas}});
    f.responder("GetInputSettings", {{"inputKind", "color_source_v3"}, {"inputSettings", {{"width", 4096}, {"height", 4096}}}});
    auto estado = std::make_shared<obs::EstadoObs>();
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok()) << c.error().mensaje;
    (**estado->conexion->intentar()).emplace(std::move(c).valor());
    auto paso = [](std::string peticion, Json datos) {
        Paso p;
        p.que = "Un paso";
        p.accion.que = accion::Obs{std::move(peticion), std::move(datos)};
        return p;
    };
    auto retraso = [&](const char* fuente) {
        return paso("CreateSourceFilter", {{"sourceName", fuente}, {"filterName", "Retraso"}, {"filterKind", "gpu_delay"},
                                           {"filterSettings", {{"delay_ms", 500}}}});
    };
    const struct {
        const char* que;
        std::vector<Paso> pasos;
        std::optional<std::string> motivo;
        std::vector<std::size_t> sin_pesar;
    } casos[] = {
        {"cinco retrasos", {retraso("A"), retraso("B"), retraso("C"), retraso("D"), retraso("E")},
         "paso 4: entre los filtros de imagen, los retrasos y la repetición, OBS ocuparía unos 3840 MB, y no le dejo "
         "pasar de 3072 MB: con más, OBS se queda sin memoria y se cierra",
         {}},
        {"tres retrasos", {retraso("A"), retraso("B"), retraso("C")}, std::nullopt, {}},
        {"un retraso y un perfil de 120 imágenes por segundo", {retraso("A"), paso("SetCurrentProfile", {{"profileName", "Rápido"}})},
         "paso 2: con el perfil «Rápido», de lienzo 3840×2160 a 120 imágenes por segundo, «A» ocuparía unos 3840 MB", {}},
        {"un perfil que no está en este PC", {retraso("A"), paso("SetCurrentProfile", {{"profileName", "Lejano"}}), retraso("B")},
         std::nullopt, {1}},
        {"una colección", {paso("SetCurrentSceneCollection", {{"sceneCollectionName", "Otra"}})}, std::nullopt, {0}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.que);
        Plan plan{"1", "Plan", k.pasos, std::nullopt, 1};
        const Previa p = prueba::correr(previa_en_la_puerta(plan, *estado));
        if (k.motivo) {
            ASSERT_TRUE(p.rechazo.has_value());
            EXPECT_TRUE(p.rechazo->starts_with(*k.motivo)) << *p.rechazo;
        } else {
            EXPECT_EQ(p.rechazo, std::nullopt);
        }
        std::vector<std::size_t> dichos;
        for (const auto& [i, cambio] : p.sin_pesar) dichos.push_back(i);
        EXPECT_EQ(dichos, k.sin_pesar);
    }
    for (const auto& t : f.tipos_pedidos()) EXPECT_FALSE(es_cambio(t)) << t;
    prueba::poner_variable("APPDATA", appdata);
}

// A writer that checks nothing itself, on the live connection: the gate
// refuses what the table would, and what OBS would end up holding.
TEST(PuertaUnica, UnEscritorSinComprobacionesPropiasSeQuedaEnLaPuerta) {
    prueba::asegurar_aplicacion();
    prueba::ObsFalso f({.estricto = false});
    f.responder("GetInputSettings", {{"inputKind", "text_ft2_source_v2"}, {"inputSettings", {{"text", "hola"}}}});
    f.responder("GetInputDefaultSettings",
                {{"defaultInputSettings", {{"font", {{"face", "Sans Serif"}, {"size", 256}}}, {"text", ""}}}});
    f.responder("SetInputSettings", Json::object());
    f.responder("CreateInput", Json::object());
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok()) << c.error().mensaje;
    auto canal = obs::canal_de(*c);
    const struct {
        const char* que;
        obs::Pedido pedido;
        const char* motivo;
    } escritos[] = {
        {"un texto sin letra", obs::pedido("SetInputSettings", {{"inputName", TITULO}, {"inputSettings", texto_sin_letra()}}),
         "tamaño 256"},
        {"una clase que la tabla no nombra",
         obs::pedido("CreateInput", {{"sceneName", "Juego"}, {"inputName", "V"}, {"inputKind", "vlc_source"},
                                     {"inputSettings", Json::object()}}),
         "no toco esa clase de fuente"},
    };
    for (const auto& w : escritos) {
        SCOPED_TRACE(w.que);
        auto r = prueba::correr(canal->una(w.pedido));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().tipo, obs::TipoErrorObs::Rechazada);
        EXPECT_TRUE(r.error().mensaje.starts_with("No lo mando a OBS: ")) << r.error().mensaje;
        EXPECT_NE(r.error().mensaje.find(w.motivo), std::string::npos) << r.error().mensaje;
    }
    for (const auto& t : f.tipos_pedidos()) EXPECT_FALSE(es_cambio(t)) << t;
    // A font that fits goes.
    Json bien = texto_sin_letra();
    bien["font"] = {{"face", "Sans"}, {"size", 48}};
    auto r = prueba::correr(canal->una(obs::pedido("SetInputSettings", {{"inputName", TITULO}, {"inputSettings", bien}})));
    EXPECT_TRUE(r.ok()) << r.error().mensaje;
}

}  // namespace

}  // namespace unidad_obs_puerta_unica_test
