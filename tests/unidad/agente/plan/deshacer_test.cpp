// Undoing a plan from its journal: names that are not a journal's, an edited
// or planted journal sends only what its own steps could have left, removing
// what the plan created asks for the typed word, newest entries first, a
// failed undo tried again does only the rest, one undo at a time, and OBS not
// connected as a failure (that does not hold back the Windows changes).

#include <gtest/gtest.h>

#include <algorithm>

#include "agente/plan/cotejo.hpp"
#include "agente/plan/deshacer.hpp"
#include "agente/plan/diario.hpp"
#include "chat/deshacer.hpp"
#include "chat/ejecutar.hpp"
#include "lib/base/archivos.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "fakes/obs_falso.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "soporte/falso_con_memoria.hpp"
#include "soporte/memoria_obs_falso.hpp"
#include "obs/acciones/historial.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "plataforma/registro.hpp"
#include "soporte/tarea.hpp"

namespace unidad_agente_plan_deshacer_test {

using namespace agente::plan;
using agente::Inverso;
using Json = nlohmann::json;

namespace {

class DeshacerPlan : public unidad::CarpetaTemporal {
protected:
    std::shared_ptr<obs::EstadoObs> estado = std::make_shared<obs::EstadoObs>();

    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        std::filesystem::create_directories(dir);
    }

    void conectar(prueba::ObsFalso& f) {
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        auto acceso = estado->conexion->intentar();
        (**acceso).emplace(std::move(c).valor());
    }

    static Entrada entrada(std::string que, Inverso inv, bool ok = true) {
        Entrada e;
        e.que = std::move(que);
        e.ok = ok;
        e.detalle = "hecho en OBS";
        e.inversoObs = std::move(inv);
        return e;
    }

    static Paso paso_obs(std::string peticion, Json datos) {
        Paso p;
        p.que = peticion;
        p.accion.que = accion::Obs{std::move(peticion), std::move(datos)};
        p.agente = "cuadro";
        return p;
    }

    // A journal whose plan holds `pasos` and whose run left `entradas`.
    std::string guardar(std::vector<Paso> pasos, std::vector<Entrada> entradas,
                        std::optional<std::string> respaldo = std::nullopt, std::string id = "42") {
        Diario d{Plan{std::move(id), "Escena nueva", std::move(pasos), std::nullopt, 1}, std::move(respaldo),
                 std::move(entradas), 2};
        auto n = guardar_diario(dir, d);
        EXPECT_TRUE(n.ok());
        return n.ok() ? *n : std::string();
    }

    // The snapshot a run takes before its plan, of the OBS in memory: its
    // file name.
    std::string foto_de(prueba::ObsEnMemoria& o) {
        auto foto = prueba::correr(obs::respaldo::capturar(o, 1700000000));
        EXPECT_TRUE(foto.ok());
        if (!foto.ok()) return {};
        auto ruta = obs::respaldo::guardar(*foto, dir);
        EXPECT_TRUE(ruta.ok()) << (ruta.ok() ? "" : ruta.error());
        return ruta.ok() ? ruta->filename().string() : std::string();
    }

    // The mark beside journal `a`, as JSON; null when there is none.
    Json marca(const std::string& a) {
        auto bytes = lib::leer_archivo(marca_deshecho(dir, a));
        return bytes ? Json::parse(*bytes, nullptr, false) : Json();
    }

    lib::Resultado<obs::respaldo::ResultadoRestauracion> deshacer(std::string archivo,
                                                                  std::optional<std::string> palabra = std::nullopt) {
        auto carpeta = [this]() -> lib::Resultado<std::filesystem::path> { return dir; };
        return prueba::correr(deshacer_plan(estado, std::move(archivo), std::move(palabra), carpeta));
    }
};

TEST_F(DeshacerPlan, NombresQueNoSonDeUnDiario) {
    for (const char* n : {"../plan-1.json", "plan-1/../x.json", "Plan-1.json", "plan-1..json", "plan-a:b.json",
                          "plan-\\x.json", "obs-1.json", "plan-", "plan-1.json.deshecho"}) {
        auto r = deshacer(n);
        ASSERT_FALSE(r.ok()) << n;
        EXPECT_EQ(r.error(), "Ese plan no es válido.") << n;
    }
    auto falta = deshacer("plan-1.json");
    ASSERT_FALSE(falta.ok());
    EXPECT_EQ(falta.error(), "No encuentro ese plan. Puede que se haya borrado.");
}

TEST_F(DeshacerPlan, ElRespaldoDelDiarioTieneQueSerUnNombrePropio) {
    const std::string a = guardar({paso_obs("RemoveScene", {{"sceneName", "B"}})},
                                  {entrada("Borrar", Inverso{Inverso::Tipo::completo, {}})}, "../../.ssh/id_rsa");
    auto r = deshacer(a);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Ese plan no es válido.");
}

const Json MUTE = {{"inputName", "Mic"}, {"inputMuted", true}};
const Inverso DESMUTE{Inverso::Tipo::peticiones, {{"SetInputMute", {{"inputName", "Mic"}, {"inputMuted", false}}}}};

TEST_F(DeshacerPlan, UnDiarioEditadoSoloMandaLoQueSusPasosPudieronDejar) {
    prueba::ObsFalso f;
    f.responder("GetInputMute", Json{{"inputMuted", true}});
    f.responder("SetInputMute", Json::object());
    f.responder("GetInputSettings", Json{{"inputKind", "image_source"}, {"inputSettings", {{"file", "/b.png"}}}});
    conectar(f);
    // What the attack planted: a scene change whose undo stops the stream and
    // deletes a source the plan never made, a new source whose undo deletes
    // another one, a rename whose undo touches the stream key, a settings
    // undo to a network share, and a catalogue receipt on an OBS step.
    const Inverso cortar_y_borrar{Inverso::Tipo::peticiones,
                                  {{"StopStream", Json::object()}, {"RemoveInput", {{"inputName", "Cámara"}}}}};
    const Inverso otra_fuente{Inverso::Tipo::peticiones, {{"RemoveInput", {{"inputName", "Cámara"}}}}};
    const Inverso clave{Inverso::Tipo::peticiones, {{"SetStreamServiceSettings", {{"streamServiceType", "x"}}}}};
    const Inverso a_la_red{Inverso::Tipo::peticiones,
                           {{"SetInputSettings",
                             {{"inputName", "Img"}, {"inputSettings", {{"file", "//host/x.png"}}}, {"overlay", true}}}}};
    Entrada recibo = entrada("Escena", Inverso{Inverso::Tipo::nada, {}});
    recibo.respaldoDavid = "obs-1.json";
    const std::string a = guardar(
        {paso_obs("SetInputMute", MUTE), paso_obs("SetCurrentProgramScene", {{"sceneName", "B"}}),
         paso_obs("CreateInput", {{"inputName", "Texto"}, {"inputKind", "color_source_v3"}, {"sceneName", "B"}}),
         paso_obs("SetSceneName", {{"sceneName", "A"}, {"newSceneName", "B"}}),
         paso_obs("SetInputSettings", {{"inputName", "Img"}, {"inputSettings", {{"file", "/a.png"}}}}),
         paso_obs("SetCurrentProgramScene", {{"sceneName", "A"}}), paso_obs("StopStream", Json::object())},
        {entrada("Silenciar", DESMUTE), entrada("Al aire", cortar_y_borrar), entrada("Fuente", otra_fuente),
         entrada("Renombrar", clave), entrada("Imagen", a_la_red), recibo,
         entrada("Cortar", Inverso{Inverso::Tipo::imposible, {}}), entrada("De más", DESMUTE)});
    {
        auto leido = abrir_diario(dir, a);
        ASSERT_TRUE(leido.ok()) << leido.error();
        EXPECT_EQ(riesgo_de_deshacer(*leido), agente::Riesgo::cambia);
    }

    auto r = deshacer(a);  // no typed word: nothing it will send removes anything
    ASSERT_TRUE(r.ok()) << r.error();
    std::vector<std::pair<std::string, std::string>> vistos;
    for (const auto& p : r->pasos) vistos.emplace_back(p.que, p.ok ? "ok" : p.detalle.value_or(""));
    const std::string no_suyo = "no lo mando: no es lo que ese paso cambió";
    EXPECT_EQ(vistos, (std::vector<std::pair<std::string, std::string>>{
                          {"Devolver «De más»", "no lo mando: el plan no tiene ese paso"},
                          {"«Cortar» no tiene vuelta", "ok"},
                          {"Devolver «Escena»", "no lo mando: ese paso no dejó ese respaldo"},
                          {"Devolver «Imagen»", "no lo mando: esa ruta no vale: tiene que ser la ruta completa de un "
                                                "archivo de este equipo (nada de carpetas de red, dispositivos ni «..»)"},
                          {"Devolver «Renombrar»", no_suyo},
                          {"Devolver «Fuente»", no_suyo},
                          {"Devolver «Al aire»", no_suyo},
                          {"Devolver «Silenciar»", "ok"},
                      }));
    // Only the mute went out, through the checks of a fresh step.
    EXPECT_EQ(f.tipos_pedidos(), (std::vector<std::string>{"GetInputMute", "SetInputMute"}));

    auto h = obs::acciones::historial::leer(dir);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h[0].accion, "obs.restaurar");
    EXPECT_EQ(h[0].titulo, "Deshecho: Escena nueva");
    EXPECT_EQ(h[0].despues, "2 aplicados, 6 fallaron");
    EXPECT_EQ(h[0].respaldo, a);
}

// The undo data of an edited journal carries the numbers that ended OBS: it
// stays home with the number's own reason, said once, and OBS gets nothing.
TEST_F(DeshacerPlan, UnDiarioEditadoConUnNumeroFueraDeRangoNoLlegaAObs) {
    prueba::ObsFalso f;
    conectar(f);
    const Json retraso = {{"sourceName", "Cámara"}, {"filterName", "Retraso"}, {"filterSettings", {{"delay_ms", 300}}}};
    const Inverso retraso_hostil{Inverso::Tipo::peticiones,
                                 {{"SetSourceFilterSettings",
                                   {{"sourceName", "Cámara"}, {"filterName", "Retraso"},
                                    {"filterSettings", {{"delay_ms", 1e12}}}, {"overlay", true}}}}};
    const Inverso video_hostil{Inverso::Tipo::peticiones,
                               {{"SetVideoSettings", {{"fpsNumerator", 4294967296ull}, {"fpsDenominator", 1}}}}};
    const std::string a =
        guardar({paso_obs("SetSourceFilterSettings", retraso),
                 paso_obs("SetVideoSettings", {{"fpsNumerator", 30}, {"fpsDenominator", 1}})},
                {entrada("Retraso", retraso_hostil), entrada("Vídeo", video_hostil)});
    auto r = deshacer(a);
    ASSERT_TRUE(r.ok()) << r.error();
    std::vector<std::pair<std::string, std::string>> vistos;
    for (const auto& p : r->pasos) vistos.emplace_back(p.que, p.ok ? "ok" : p.detalle.value_or(""));
    EXPECT_EQ(vistos, (std::vector<std::pair<std::string, std::string>>{
                          {"Devolver «Vídeo»", "no lo mando: el numerador de los fotogramas por segundo vale "
                                               "4294967296 y tiene que ser un número entero entre 1 y 4294967295"},
                          {"Devolver «Retraso»", "no lo mando: el retraso en milisegundos vale 1000000000000 y tiene "
                                                 "que ser un número entero entre 0 y 20000"},
                      }));
    EXPECT_TRUE(f.tipos_pedidos().empty());
}

TEST_F(DeshacerPlan, QuitarLoQueCreoElPlanPideLaPalabra) {
    prueba::ObsEnMemoria o;
    o.escenas = {{"B", {}}};
    o.al_aire = "B";
    const std::string foto = foto_de(o);
    o.entradas = {{"Texto", "color_source_v3"}};
    o.escenas[0].items = {{1, "Texto"}};
    prueba::ObsFalso f;
    prueba::servir_desde_memoria(f, o);
    conectar(f);
    const std::string a =
        guardar({paso_obs("CreateInput", {{"inputName", "Texto"}, {"inputKind", "color_source_v3"}, {"sceneName", "B"}})},
                {entrada("Fuente nueva", Inverso{Inverso::Tipo::peticiones, {{"RemoveInput", {{"inputName", "Texto"}}}}})},
                foto);
    {
        auto leido = abrir_diario(dir, a);
        ASSERT_TRUE(leido.ok()) << leido.error();
        EXPECT_EQ(riesgo_de_deshacer(*leido), agente::Riesgo::borra);
    }
    for (std::optional<std::string> mal : {std::optional<std::string>(), std::optional<std::string>("borrar")}) {
        auto r = deshacer(a, mal);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), chat::textos::FALTA_PALABRA_DESHACER);
    }
    EXPECT_TRUE(f.tipos_pedidos().empty());
    EXPECT_FALSE(std::filesystem::exists(marca_deshecho(dir, a)));
    auto r = deshacer(a, " Terminar ");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->aplicados, 1u);
    // The removal is over once OBS no longer knows the source.
    auto pedidas = f.tipos_pedidos();
    EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "RemoveInput"), 1);
    ASSERT_FALSE(pedidas.empty());
    EXPECT_EQ(pedidas.back(), "GetSourceActive");
    EXPECT_EQ(o.entrada("Texto"), nullptr);
}

// OBS 29 knows a source only by its name. One the plan made and the
// streamer renamed since is not gone: every try says what it could not
// take away and why, sends nothing, and never says «hecho». Once the
// streamer removed it, nothing in OBS could be it, and it is done.
TEST_F(DeshacerPlan, LoQueElPlanCreoYElStreamerRenombroNoSeDaPorQuitado) {
    prueba::ObsEnMemoria o;
    o.escenas = {{"Escena", {{1, "Fondo"}}}};
    o.entradas = {{"Fondo", "color_source_v3"}};
    o.al_aire = "Escena";
    const std::string foto = foto_de(o);
    // What the plan made, named «MiCaja» by the streamer since; and a source
    // of another kind the streamer added, which cannot be it.
    o.entradas.push_back({"MiCaja", "color_source_v3"});
    o.entradas.push_back({"Micro", "pulse_input_capture"});
    o.escenas[0].items.push_back({2, "MiCaja"});
    prueba::ObsFalso f;
    prueba::servir_desde_memoria(f, o);
    conectar(f);
    const std::string a = guardar(
        {paso_obs("CreateInput", {{"sceneName", "Escena"}, {"inputName", "Caja1"}, {"inputKind", "color_source_v3"}})},
        {entrada("Crear «Caja1»", Inverso{Inverso::Tipo::peticiones, {{"RemoveInput", {{"inputName", "Caja1"}}}}})}, foto);
    for (int intento = 0; intento < 3; ++intento) {
        auto r = deshacer(a, std::string("terminar"));
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(r->pasos.size(), 1u) << intento;
        EXPECT_FALSE(r->pasos[0].ok) << intento;
        EXPECT_EQ(r->pasos[0].detalle,
                  std::optional<std::string>("no hay ninguna fuente «Caja1» en OBS: si ahora es «MiCaja», le cambiaste el "
                                             "nombre, y no lo quito sin saber que es lo que puse yo; quítalo tú si ya no lo "
                                             "quieres"))
            << intento;
    }
    auto pedidas = f.tipos_pedidos();
    EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "RemoveInput"), 0);
    EXPECT_NE(o.entrada("MiCaja"), nullptr);

    o.entradas.erase(o.entradas.begin() + 1);
    o.escenas[0].items.pop_back();
    auto r = deshacer(a, std::string("terminar"));
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->pasos.size(), 1u);
    EXPECT_TRUE(r->pasos[0].ok);
    EXPECT_EQ(r->pasos[0].detalle, std::optional<std::string>("ya no estaba en OBS"));
    EXPECT_EQ(deshacer(a, std::string("terminar")).error(), textos::YA_DESHECHO);
}

// A request OBS refused stays refused: the next try sends it again and says
// OBS's word again, never takes the refusal for a kill on its way (whose
// next try reads OBS and could find the old name gone). A rename back is
// done when OBS shows the name it gives back, not when the other is gone.
TEST_F(DeshacerPlan, UnRechazoDeObsSigueSiendoUnRechazoEnCadaIntento) {
    prueba::ObsEnMemoria o;
    o.escenas = {{"Escena", {{1, "Fondo"}, {2, "MiCaja"}}}};
    o.entradas = {{"Fondo", "color_source_v3"}, {"MiCaja", "color_source_v3"}};
    o.al_aire = "Escena";
    prueba::ObsFalso f;
    prueba::servir_desde_memoria(f, o);
    conectar(f);
    // The plan renamed «Caja» to «Nueva»; the streamer renamed it «MiCaja».
    const Inverso atras{Inverso::Tipo::peticiones, {{"SetInputName", {{"inputName", "Nueva"}, {"newInputName", "Caja"}}}}};
    const std::vector<Paso> pasos = {paso_obs("SetInputName", {{"inputName", "Caja"}, {"newInputName", "Nueva"}})};
    const std::string a = guardar(pasos, {entrada("Renombrar", atras)});
    for (int intento = 1; intento <= 3; ++intento) {
        auto r = deshacer(a);
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(r->pasos.size(), 1u);
        EXPECT_FALSE(r->pasos[0].ok) << intento;
        EXPECT_EQ(r->pasos[0].detalle,
                  std::optional<std::string>("OBS no lo aceptó: OBS rechazó la petición (código 600): No source was found "
                                             "by the name of `Nueva`."))
            << intento;
        EXPECT_EQ(o.cuantos("SetInputName"), intento);
        EXPECT_FALSE(marca(a).contains("enviando")) << marca(a).dump();
    }
    // A kill with it on its way: OBS showing «Caja» again says it went.
    const std::string en_vuelo = R"({"cuando":5,"hechas":[],"peticiones":[],"enviando":[0,0],"respaldo":false,"completo":false})";
    const std::string b = guardar(pasos, {entrada("Renombrar", atras)}, std::nullopt, "43");
    ASSERT_TRUE(lib::escribir_archivo_atomico(marca_deshecho(dir, b), en_vuelo).ok());
    o.entrada("MiCaja")->nombre = "Caja";
    o.escenas[0].items[1].fuente = "Caja";
    auto r = deshacer(b);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->pasos.size(), 1u);
    EXPECT_TRUE(r->pasos[0].ok);
    EXPECT_EQ(r->pasos[0].detalle, std::optional<std::string>("ya estaba devuelto en OBS"));
    EXPECT_EQ(o.cuantos("SetInputName"), 3);
}

// The step on its way at a kill put a source into a scene; meanwhile the
// streamer put one of their own there. The undo takes away only an item of
// the step's own source that the scene did not hold before.
TEST_F(DeshacerPlan, ElElementoQueIbaDeCaminoEsSoloElDeSuFuente) {
    prueba::ObsEnMemoria o;
    o.escenas = {{"Escena B", {{1, "Fondo"}}}, {"Escena", {}}};
    o.entradas = {{"Fondo", "color_source_v3"}, {"Viejo0", "color_source_v3"}, {"Musica0", "ffmpeg_source"}};
    o.al_aire = "Escena";
    prueba::ObsFalso f;
    prueba::servir_desde_memoria(f, o);
    conectar(f);
    auto diario = [&](std::string id) {
        Diario d{Plan{std::move(id), "Poner", {paso_obs("CreateSceneItem", {{"sceneName", "Escena B"}, {"sourceName", "Viejo0"}})},
                      std::nullopt, 1},
                 std::nullopt, {}, 2};
        d.enVuelo = EnVuelo{0, std::nullopt, std::vector<std::int64_t>{1}};
        auto n = guardar_diario(dir, d);
        EXPECT_TRUE(n.ok());
        return n.ok() ? *n : std::string();
    };
    // Killed before it went out; the streamer's «Musica0» since.
    o.escenas[0].items.push_back({2, "Musica0"});
    const std::string a = diario("42");
    auto r = deshacer(a, std::string("terminar"));
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->pasos.size(), 1u);
    EXPECT_TRUE(r->pasos[0].ok);
    EXPECT_EQ(r->pasos[0].detalle, std::optional<std::string>("no llegó a hacerse"));
    EXPECT_EQ(o.cuantos("RemoveSceneItem"), 0);
    ASSERT_EQ(o.escenas[0].items.size(), 2u);

    // Killed once it went: its own item goes, the streamer's stays.
    o.escenas[0].items.push_back({3, "Viejo0"});
    const std::string b = diario("43");
    auto otra = deshacer(b, std::string("terminar"));
    ASSERT_TRUE(otra.ok()) << otra.error();
    ASSERT_EQ(otra->pasos.size(), 1u);
    EXPECT_TRUE(otra->pasos[0].ok) << otra->pasos[0].detalle.value_or("");
    ASSERT_EQ(o.escenas[0].items.size(), 2u);
    EXPECT_EQ(o.escenas[0].items[1].fuente, "Musica0");
}

TEST_F(DeshacerPlan, UnDeshacerQueFalloSeReintentaYSoloHaceLoQueFalta) {
    prueba::ObsFalso f;
    f.responder("SetSceneName", Json::object());
    f.responder("GetInputMute", Json{{"inputMuted", true}});
    f.rechazar("SetInputMute", 600, "No source was found");
    conectar(f);
    const Inverso renombre{Inverso::Tipo::peticiones, {{"SetSceneName", {{"sceneName", "B"}, {"newSceneName", "A"}}}}};
    const std::string a = guardar(
        {paso_obs("SetInputMute", MUTE), paso_obs("SetSceneName", {{"sceneName", "A"}, {"newSceneName", "B"}})},
        {entrada("Silenciar", DESMUTE), entrada("Renombrar", renombre)});
    auto r = deshacer(a);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->aplicados, 1u);
    EXPECT_EQ(r->fallidos, 1u);
    ASSERT_TRUE(std::filesystem::exists(marca_deshecho(dir, a)));

    f.responder("SetInputMute", Json::object());
    auto otra = deshacer(a);
    ASSERT_TRUE(otra.ok()) << otra.error();
    ASSERT_EQ(otra->pasos.size(), 1u);
    EXPECT_EQ(otra->pasos[0].que, "Devolver «Silenciar»");
    EXPECT_TRUE(otra->pasos[0].ok);
    // The rename went back once, never twice.
    auto pedidas = f.tipos_pedidos();
    EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "SetSceneName"), 1);

    auto tercera = deshacer(a);
    ASSERT_FALSE(tercera.ok());
    EXPECT_EQ(tercera.error(), textos::YA_DESHECHO);
    EXPECT_EQ(f.tipos_pedidos().size(), pedidas.size());
}

TEST_F(DeshacerPlan, ElReintentoNoVuelveAMandarLoQueYaVolvioDeUnPaso) {
    prueba::ObsFalso f;
    f.responder("GetSourceFilter", Json{{"filterKind", "gain_filter"}, {"filterIndex", 0}, {"filterEnabled", true}});
    f.responder("GetSourceFilterList", Json{{"filters", Json::array()}});
    f.responder("CreateSourceFilter", Json::object());
    f.rechazar("SetSourceFilterIndex", 600, "No filter was found");
    f.responder("SetSourceFilterEnabled", Json::object());
    // Moving and switching a filter pass the gate's memory reads.
    prueba::responder_memoria(f, {"GetSourceFilterList"});
    conectar(f);
    const Json filtro = {{"sourceName", "Mic"}, {"filterName", "G"}};
    Json crear = filtro, orden = filtro, encendido = filtro;
    crear["filterKind"] = "gain_filter";
    crear["filterSettings"] = {{"db", 3.0}};
    orden["filterIndex"] = 1;
    encendido["filterEnabled"] = false;
    const std::string a = guardar(
        {paso_obs("RemoveSourceFilter", filtro)},
        {entrada("Quitar filtro", Inverso{Inverso::Tipo::peticiones, {{"CreateSourceFilter", crear},
                                                                       {"SetSourceFilterIndex", orden},
                                                                       {"SetSourceFilterEnabled", encendido}}})});
    auto r = deshacer(a);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->aplicados, 2u);
    EXPECT_EQ(r->fallidos, 1u);

    f.responder("SetSourceFilterIndex", Json::object());
    auto otra = deshacer(a);
    ASSERT_TRUE(otra.ok()) << otra.error();
    EXPECT_EQ(otra->aplicados, 1u);
    EXPECT_EQ(otra->fallidos, 0u);
    auto pedidas = f.tipos_pedidos();
    EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "CreateSourceFilter"), 1);
    EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "SetSourceFilterEnabled"), 1);
    EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "SetSourceFilterIndex"), 2);
    EXPECT_EQ(deshacer(a).error(), textos::YA_DESHECHO);
}

TEST_F(DeshacerPlan, UnaMarcaAntiguaOIlegibleCuentaComoDeshecho) {
    // Older versions marked before the first change; a mark that cannot be
    // read says nothing of what went back. Either way nothing is sent twice.
    const std::string a = guardar({paso_obs("SetInputMute", MUTE)}, {entrada("Silenciar", DESMUTE)});
    for (const std::string& marca : {std::string("{\"cuando\":5}"), std::string("no es json"),
                                     std::string(300000, '[') + std::string(300000, ']'),
                                     std::string("{\"hechas\":[\"0\"]}")}) {
        ASSERT_TRUE(lib::escribir_archivo_atomico(marca_deshecho(dir, a), marca).ok());
        auto r = deshacer(a);
        ASSERT_FALSE(r.ok()) << marca.substr(0, 20);
        EXPECT_EQ(r.error(), textos::YA_DESHECHO);
    }
}

TEST_F(DeshacerPlan, DosDeshacerALaVezNoDoblanNada) {
    prueba::ObsFalso f;
    f.responder("GetInputMute", Json{{"inputMuted", true}});
    f.responder("SetInputMute", Json::object());
    conectar(f);
    const std::string a = guardar({paso_obs("SetInputMute", MUTE)}, {entrada("Silenciar", DESMUTE)});
    auto carpeta = [this]() -> lib::Resultado<std::filesystem::path> { return dir; };
    using R = lib::Resultado<obs::respaldo::ResultadoRestauracion>;
    std::optional<R> primero, segundo;
    {
        // The connection held by someone else keeps whichever undo takes the
        // journal first waiting, while the other one comes to it.
        auto ocupada = estado->conexion->intentar();
        ASSERT_TRUE(ocupada);
        auto t1 = prueba::detalle::recoger(deshacer_plan(estado, a, std::nullopt, carpeta), &primero);
        auto t2 = prueba::detalle::recoger(deshacer_plan(estado, a, std::nullopt, carpeta), &segundo);
        prueba::hasta([&] { return primero.has_value() || segundo.has_value(); });
        ocupada.reset();
        prueba::hasta([&] { return primero.has_value() && segundo.has_value(); });
    }
    if (!segundo->ok()) std::swap(primero, segundo);
    ASSERT_TRUE(segundo->ok()) << segundo->error();
    ASSERT_FALSE(primero->ok());
    EXPECT_EQ(primero->error(), textos::YA_DESHACIENDO);
    EXPECT_EQ(f.tipos_pedidos(), (std::vector<std::string>{"GetInputMute", "SetInputMute"}));
}

TEST_F(DeshacerPlan, SinObsEsUnFalloYSePuedeProbarDespues) {
    const std::string a = guardar({paso_obs("SetInputMute", MUTE)}, {entrada("Silenciar", DESMUTE)});
    auto r = deshacer(a);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), textos::SIN_OBS_PARA_DESHACER);
    EXPECT_FALSE(std::filesystem::exists(marca_deshecho(dir, a)));

    prueba::ObsFalso f;
    f.responder("GetInputMute", Json{{"inputMuted", true}});
    f.responder("SetInputMute", Json::object());
    conectar(f);
    auto bien = deshacer(a);
    ASSERT_TRUE(bien.ok()) << bien.error();
    EXPECT_EQ(bien->aplicados, 1u);
}

TEST_F(DeshacerPlan, SinObsLosCambiosDeWindowsVuelvenYLoDeObsQuedaParaDespues) {
    // The registry of a small Windows of our own: its store file.
    const auto raiz = dir / "windows";
    std::filesystem::create_directories(raiz);
    fijar_entorno("DAVID_RAIZ_WINDOWS", raiz.string());
    plataforma::RegistroEnArchivo reg(raiz / "registro.json");
    const char* clave = "Software\\Microsoft\\GameBar";
    ASSERT_TRUE(reg.crear_clave(plataforma::Raiz::UsuarioActual, clave));
    ASSERT_TRUE(reg.escribir(plataforma::Raiz::UsuarioActual, clave, "AutoGameModeEnabled", plataforma::ValorRegistro::dword(1)));
    Paso juego;
    juego.que = "Activar el modo juego de Windows";
    juego.accion.que = accion::Pc{"modo_juego", {{"activar", true}}};
    Entrada cambiado;
    cambiado.que = juego.que;
    cambiado.ok = true;
    cambiado.inversoPc = ParInverso{"registro", {{"valores", {{{"ruta", clave}, {"nombre", "AutoGameModeEnabled"}, {"valor", 0}}}}}};
    const std::string a =
        guardar({paso_obs("SetInputMute", MUTE), juego}, {entrada("Silenciar", DESMUTE), cambiado});

    auto r = deshacer(a);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->pasos.size(), 2u);
    EXPECT_TRUE(r->pasos[0].ok);
    EXPECT_EQ(r->pasos[0].que, "Devolver «Activar el modo juego de Windows»");
    EXPECT_FALSE(r->pasos[1].ok);
    EXPECT_EQ(r->pasos[1].detalle, "OBS no está conectado");
    {
        const auto valor = reg.leer(plataforma::Raiz::UsuarioActual, clave, "AutoGameModeEnabled");
        ASSERT_TRUE(valor.ok());
        EXPECT_EQ(valor->numero, 0u);
    }

    // With OBS back, only the OBS part is left: the Windows value is not
    // written again (the streamer may have changed it since).
    ASSERT_TRUE(reg.escribir(plataforma::Raiz::UsuarioActual, clave, "AutoGameModeEnabled", plataforma::ValorRegistro::dword(1)));
    prueba::ObsFalso f;
    f.responder("GetInputMute", Json{{"inputMuted", true}});
    f.responder("SetInputMute", Json::object());
    conectar(f);
    auto bien = deshacer(a);
    ASSERT_TRUE(bien.ok()) << bien.error();
    EXPECT_EQ(bien->aplicados, 1u);
    EXPECT_EQ(bien->fallidos, 0u);
    {
        const auto valor = reg.leer(plataforma::Raiz::UsuarioActual, clave, "AutoGameModeEnabled");
        ASSERT_TRUE(valor.ok());
        EXPECT_EQ(valor->numero, 1u);
    }
    EXPECT_EQ(deshacer(a).error(), textos::YA_DESHECHO);
}

TEST_F(DeshacerPlan, SinEntradasNadaQueDevolverPeroQuedaAnotado) {
    const std::string a = guardar({}, {});
    auto r = deshacer(a);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->pasos.empty());
    auto h = obs::acciones::historial::leer(dir);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].antes, "0 pasos por devolver");
    EXPECT_TRUE(h[0].verificado);
}

TEST_F(DeshacerPlan, UnReciboQueNombraUnDiarioLoDeshaceElPlan) {
    // The chat undo reaches the plans through the hook the agent sets at start-up.
    fijar_entorno("APPDATA", dir.string());
    fijar_entorno("XDG_DATA_HOME", dir.string());
    auto carpeta = obs::respaldo::carpeta_respaldos();
    ASSERT_TRUE(carpeta.ok()) << carpeta.error();
    ASSERT_TRUE(lib::crear_carpetas(*carpeta).ok());
    Diario d{Plan{"43", "Nada que mandar", {paso_obs("StartStream", Json::object())}, std::nullopt, 1}, std::nullopt,
             {entrada("Emitir", Inverso{Inverso::Tipo::imposible, {}})}, 2};
    auto nombre = guardar_diario(*carpeta, d);
    ASSERT_TRUE(nombre.ok());
    chat::fijar_deshacer_plan([](std::string archivo, std::shared_ptr<obs::EstadoObs> e, std::optional<std::string> p,
                                 std::optional<std::string> confirmado) {
        return deshacer_plan(std::move(e), std::move(archivo), std::move(p), {}, std::move(confirmado));
    });
    auto r = prueba::correr(chat::deshacer(*nombre, std::string("El plan"), estado));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->informe.aplicados, 1u);
    EXPECT_EQ(r->recibo.titulo, "Deshecho: El plan");
    EXPECT_TRUE(std::filesystem::exists(marca_deshecho(*carpeta, *nombre)));

    // A receipt without a title; a plan whose undo removes what it created
    // asks the receipt's undo for the typed word too.
    prueba::ObsEnMemoria o;
    o.escenas = {{"Nueva", {}}, {"A", {}}};
    o.al_aire = "A";
    prueba::ObsFalso f;
    prueba::servir_desde_memoria(f, o);
    conectar(f);
    Diario creo{Plan{"44", "Escena", {paso_obs("CreateScene", {{"sceneName", "Nueva"}})}, std::nullopt, 1}, std::nullopt,
                {entrada("Crear", Inverso{Inverso::Tipo::peticiones, {{"RemoveScene", {{"sceneName", "Nueva"}}}}})}, 2};
    auto otro = guardar_diario(*carpeta, creo);
    ASSERT_TRUE(otro.ok());
    auto sin = prueba::correr(chat::deshacer(*otro, std::nullopt, estado));
    auto j = chat::deshecho_en_json(sin);
    EXPECT_EQ(j["tipo"], "faltaPalabra");
    EXPECT_EQ(j["palabra"], "terminar");
    // The same from the catalogue's «dejarlo como estaba» with a click only.
    auto clic = prueba::correr(chat::ejecutar({"obs.restaurar", Json{{"archivo", *otro}}, std::string("si")}, estado));
    ASSERT_TRUE(std::holds_alternative<chat::FaltaPalabra>(clic));
    EXPECT_EQ(std::get<chat::FaltaPalabra>(clic).aviso, chat::textos::FALTA_PALABRA_DESHACER);
    auto con = prueba::correr(chat::deshacer(*otro, std::nullopt, estado, std::string("terminar")));
    chat::fijar_deshacer_plan({});
    ASSERT_TRUE(con.ok()) << con.error();
    EXPECT_EQ(con->recibo.titulo, "Dejado como estaba");
    EXPECT_EQ(con->informe.aplicados, 1u);
}

// An entry that goes back with the run's snapshot is done only once the
// snapshot is back: an undo whose restore did not happen (here the snapshot
// is missing; a kill between the marks and the restore is the same) leaves
// it to the next try, which says so again instead of «hecho». A mark from
// before that rule, which counted such an entry done, is read the same way.
TEST_F(DeshacerPlan, LoQueVuelveConElRespaldoEsperaAQueVuelva) {
    prueba::ObsFalso f;
    f.responder("GetInputMute", Json{{"inputMuted", true}});
    f.responder("SetInputMute", Json::object());
    conectar(f);
    const std::vector<Paso> pasos = {paso_obs("RemoveInput", {{"inputName", "Cámara"}}), paso_obs("SetInputMute", MUTE)};
    const std::vector<Entrada> entradas = {entrada("Quitar «Cámara»", Inverso{Inverso::Tipo::completo, {}}),
                                           entrada("Silenciar", DESMUTE)};
    auto sin_respaldo = [](const obs::respaldo::ResultadoRestauracion& r) {
        return r.pasos.size() == 1 && r.pasos[0].que == "Devolver lo borrado" && !r.pasos[0].ok;
    };
    const std::string a = guardar(pasos, entradas, "obs-1700000000.json");
    auto r = deshacer(a);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->aplicados, 1u);
    ASSERT_EQ(r->fallidos, 1u);
    for (int intento = 0; intento < 2; ++intento) {
        auto otra = deshacer(a);
        ASSERT_TRUE(otra.ok()) << otra.error();
        EXPECT_TRUE(sin_respaldo(*otra)) << ::testing::PrintToString(otra->pasos);
    }
    auto pedidas = f.tipos_pedidos();
    EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "SetInputMute"), 1);

    const std::string antigua = guardar(pasos, entradas, "obs-1700000000.json", "43");
    ASSERT_TRUE(lib::escribir_archivo_atomico(marca_deshecho(dir, antigua),
                                              R"({"cuando":5,"hechas":[1,0],"peticiones":[],"respaldo":false,"completo":false})")
                    .ok());
    auto vieja = deshacer(antigua);
    ASSERT_TRUE(vieja.ok()) << vieja.error();
    EXPECT_TRUE(sin_respaldo(*vieja)) << ::testing::PrintToString(vieja->pasos);
}

// What goes back with the run's snapshot is done only once OBS, read
// afterwards, shows it: a restore OBS took whole but does not show (here OBS
// drops the source it made again once the restore's last step is in) is
// said as such and left to the next try, which puts it back; then, and only
// then, the plan is undone.
TEST_F(DeshacerPlan, LoQueVuelveConElRespaldoCuentaSoloCuandoObsLoMuestra) {
    prueba::ObsEnMemoria o;
    o.escenas = {{"Escena", {{1, "Fondo"}, {2, "Cámara"}}}};
    // Colour sources, without audio as OBS makes them.
    o.entradas = {{"Fondo", "color_source_v3", Json::object(), false}, {"Cámara", "color_source_v3", Json::object(), false}};
    o.al_aire = "Escena";
    const std::string foto = foto_de(o);
    // The plan took «Cámara» away.
    o.entradas.pop_back();
    o.escenas[0].items.pop_back();
    bool la_suelta = true;
    o.tras_pedido = [&](const obs::Pedido& p) {
        if (!la_suelta || p.tipo != "SetCurrentProgramScene") return;
        std::erase_if(o.entradas, [](const prueba::EntradaM& e) { return e.nombre == "Cámara"; });
        for (auto& e : o.escenas) std::erase_if(e.items, [](const prueba::ItemM& i) { return i.fuente == "Cámara"; });
    };
    prueba::ObsFalso f;
    prueba::servir_desde_memoria(f, o);
    conectar(f);
    const std::string a = guardar({paso_obs("RemoveInput", {{"inputName", "Cámara"}})},
                                  {entrada("Quitar «Cámara»", Inverso{Inverso::Tipo::completo, {}})}, foto);
    auto r = deshacer(a);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_GE(r->fallidos, 1u);
    ASSERT_FALSE(r->pasos.empty());
    EXPECT_EQ(r->pasos.back().que, "Comprobar en OBS lo devuelto");
    EXPECT_FALSE(r->pasos.back().ok);
    EXPECT_EQ(o.entrada("Cámara"), nullptr);

    la_suelta = false;
    auto otra = deshacer(a);
    ASSERT_TRUE(otra.ok()) << otra.error();
    EXPECT_EQ(otra->fallidos, 0u) << ::testing::PrintToString(otra->pasos);
    EXPECT_NE(o.entrada("Cámara"), nullptr);
    EXPECT_EQ(deshacer(a).error(), textos::YA_DESHECHO);
}

// The undo's own request is noted on its way before it goes out. The try
// after a kill with it on its way reads OBS: a removal OBS already made is
// reported as OBS shows it and not sent again (OBS would refuse it: no such
// source); one OBS does not show made goes out.
TEST_F(DeshacerPlan, LaPeticionQueIbaDeCaminoSeMiraEnObsAntesDeRepetirla) {
    const std::vector<Paso> pasos = {paso_obs("CreateInput", {{"sceneName", "Escena"},
                                                             {"inputName", "Nuevo0"},
                                                             {"inputKind", "color_source_v3"}})};
    const std::vector<Entrada> entradas = {
        entrada("Crear «Nuevo0»", Inverso{Inverso::Tipo::peticiones, {{"RemoveInput", {{"inputName", "Nuevo0"}}}}})};
    const std::string en_vuelo = R"({"cuando":5,"hechas":[],"peticiones":[],"enviando":[0,0],"respaldo":false,"completo":false})";
    // OBS before the plan, and with what the plan made.
    auto obs_antes = [] {
        prueba::ObsEnMemoria o;
        o.escenas = {{"Escena", {{1, "Fondo"}}}};
        o.entradas = {{"Fondo", "color_source_v3"}};
        o.al_aire = "Escena";
        return o;
    };
    auto con_nuevo0 = [](prueba::ObsEnMemoria& o) {
        o.entradas.push_back({"Nuevo0", "color_source_v3"});
        o.escenas[0].items.push_back({2, "Nuevo0"});
    };
    {
        auto o = obs_antes();
        const std::string foto = foto_de(o);
        con_nuevo0(o);
        prueba::ObsFalso f;
        prueba::servir_desde_memoria(f, o);
        Json marca_al_mandar;
        const std::string a = guardar(pasos, entradas, foto, "44");
        f.al_pedir("RemoveInput", [&](auto&, const prueba::Pedido& p) {
            marca_al_mandar = marca(a);
            o.entradas.pop_back();
            o.escenas[0].items.pop_back();
            (void)p;
            return prueba::Respuesta::ok(Json::object());
        });
        conectar(f);
        auto r = deshacer(a, std::string("terminar"));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(marca_al_mandar.value("enviando", Json()), Json::array({0, 0})) << marca_al_mandar.dump();
        const Json despues = marca(a);
        ASSERT_TRUE(despues.is_object()) << "no mark after the undo";
        EXPECT_FALSE(despues.contains("enviando"));
    }
    {
        auto o = obs_antes();
        const std::string foto = foto_de(o);
        prueba::ObsFalso f;
        prueba::servir_desde_memoria(f, o);
        conectar(f);
        const std::string a = guardar(pasos, entradas, foto, "45");
        ASSERT_TRUE(lib::escribir_archivo_atomico(marca_deshecho(dir, a), en_vuelo).ok());
        auto r = deshacer(a, std::string("terminar"));
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(r->pasos.size(), 1u);
        EXPECT_TRUE(r->pasos[0].ok);
        EXPECT_EQ(r->pasos[0].detalle, std::optional<std::string>("ya estaba devuelto en OBS"));
        EXPECT_EQ(o.cuantos("RemoveInput"), 0);
        EXPECT_EQ(deshacer(a, std::string("terminar")).error(), textos::YA_DESHECHO);
    }
    {
        // An output the undo stops: its status tells.
        prueba::ObsFalso f;
        f.responder("GetRecordStatus", Json{{"outputActive", false}, {"outputPaused", false}});
        conectar(f);
        const std::string a =
            guardar({paso_obs("StartRecord", Json::object())},
                    {entrada("Grabar", Inverso{Inverso::Tipo::peticiones, {{"StopRecord", Json::object()}}})}, std::nullopt,
                    "47");
        ASSERT_TRUE(lib::escribir_archivo_atomico(marca_deshecho(dir, a), en_vuelo).ok());
        auto r = deshacer(a, std::string("terminar"));
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(r->pasos.size(), 1u);
        EXPECT_EQ(r->pasos[0].detalle, std::optional<std::string>("ya estaba devuelto en OBS"));
        auto pedidas = f.tipos_pedidos();
        EXPECT_EQ(std::count(pedidas.begin(), pedidas.end(), "StopRecord"), 0);
    }
    {
        auto o = obs_antes();
        const std::string foto = foto_de(o);
        con_nuevo0(o);
        prueba::ObsFalso f;
        prueba::servir_desde_memoria(f, o);
        conectar(f);
        const std::string a = guardar(pasos, entradas, foto, "46");
        ASSERT_TRUE(lib::escribir_archivo_atomico(marca_deshecho(dir, a), en_vuelo).ok());
        auto r = deshacer(a, std::string("terminar"));
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(r->pasos.size(), 1u);
        EXPECT_TRUE(r->pasos[0].ok) << r->pasos[0].detalle.value_or("");
        EXPECT_EQ(o.cuantos("RemoveInput"), 1);
        EXPECT_EQ(o.entrada("Nuevo0"), nullptr);
    }
}

}  // namespace

// What an older snapshot's undo takes back of a plan run after it: only
// what a snapshot holds. The clip plan (profile settings, a restart, the
// buffer started) has nothing of that.
TEST(VuelveConRespaldo, SoloLoQueUnaInstantaneaGuarda) {
    using T = Inverso::Tipo;
    auto obs_paso = [](std::string peticion, Json datos = Json::object()) {
        Paso p;
        p.accion.que = accion::Obs{std::move(peticion), std::move(datos)};
        return p;
    };
    const Json rb = {{"parameterCategory", "SimpleOutput"}, {"parameterName", "RecRB"}, {"parameterValue", "true"}};
    const Json bitrate = {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", "4500"}};
    const Inverso perfil{Inverso::Tipo::peticiones, {{"SetProfileParameter", Json::object()}}};
    auto david_paso = [] {
        Paso p;
        p.accion.que = accion::David{"obs.activar_clips", Json::object()};
        return p;
    };
    auto reinicio = [] {
        Paso p;
        p.accion.que = accion::Pc{"reiniciar_obs", Json::object()};
        return p;
    };
    auto hecha = [](std::optional<Inverso> inv, std::optional<std::string> respaldo = std::nullopt, bool ok = true) {
        Entrada e;
        e.ok = ok;
        e.inversoObs = std::move(inv);
        e.respaldoDavid = std::move(respaldo);
        return e;
    };
    struct Caso {
        const char* nombre;
        std::vector<Paso> pasos;
        std::vector<Entrada> entradas;
        bool vuelve;
    };
    const std::vector<Caso> casos = {
        {"el plan de los clips", {obs_paso("SetProfileParameter", rb), reinicio(), david_paso()},
         {hecha(perfil), hecha(std::nullopt), hecha(std::nullopt)}, false},
        {"el bitrate, que la instantánea guarda", {obs_paso("SetProfileParameter", bitrate)}, {hecha(perfil)}, true},
        {"una emisión empezada", {obs_paso("StartStream")}, {hecha(Inverso{T::peticiones, {{"StopStream", Json::object()}}})}, false},
        {"un volumen", {obs_paso("SetInputVolume")}, {hecha(Inverso{T::peticiones, {{"SetInputVolume", Json::object()}}})}, true},
        {"un volumen que falló", {obs_paso("SetInputVolume")},
         {hecha(Inverso{T::peticiones, {{"SetInputVolume", Json::object()}}}, std::nullopt, false)}, false},
        {"una escena creada", {obs_paso("CreateScene")}, {hecha(Inverso{T::peticiones, {{"RemoveScene", Json::object()}}})}, false},
        {"una escena borrada", {obs_paso("RemoveScene")}, {hecha(Inverso{T::completo, {}})}, true},
        {"una acción con instantánea", {david_paso()}, {hecha(std::nullopt, "obs-12.json")}, true},
        {"una acción con su cadena", {david_paso()}, {hecha(std::nullopt, "micro-3.json")}, false},
    };
    for (const auto& c : casos) {
        Diario d{Plan{"1", "Plan", c.pasos, std::nullopt, 1}, std::nullopt, c.entradas, 2};
        EXPECT_EQ(vuelve_con_respaldo(d), c.vuelve) << c.nombre;
    }
}

}  // namespace unidad_agente_plan_deshacer_test
