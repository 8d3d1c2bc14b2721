// Placing a widget on the fake obs-websocket server: what goes to OBS in
// which order, the place on a canvas that is not 1920 wide, the record that
// undoes it, and what happens when OBS refuses a step.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fakes/nube/nube_falsa.hpp"
#include "fakes/obs_falso.hpp"
#include "lib/url_base_api.hpp"
#include "lib/base/archivos.hpp"
#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/montaje/registro.hpp"
#include "obs/montaje/widget.hpp"
#include "obs/montaje/widgets.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_montaje_widget_test {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace obs::montaje;
using prueba::ObsFalso;
using prueba::Respuesta;

namespace {

// The function takes the widget's size as designed for a canvas 1920 wide and does the scaling
// itself. The test passes 360 × 130 unscaled and expects the scaled box back, with the margin of
// 40 scaled by the same factor.
TEST(TransformacionDePosicion, PalabrasEnUnLienzoDe1280) {
    // The clock (360 × 130) on 1280 × 720: 240 × 86.67, margin 26.67.
    const double s = 1280.0 / 1920.0;
    const double w = 360 * s, h = 130 * s, m = 40 * s;
    struct Caso {
        std::string palabra;
        double x, y;
    };
    // Each expected place is the top left corner of the scaled box. For «arriba_derecha», x is
    // 1280 - 240 - 26.67 = 1013.33 and y is the margin, 26.67; for «centro», x is (1280 - 240) / 2
    // = 520. «esquina» is another word for the upper right corner, and capitals make no
    // difference.
    const std::vector<Caso> casos = {
        {"arriba_derecha", 1280 - w - m, m}, {"Arriba_Derecha", 1280 - w - m, m}, {"esquina", 1280 - w - m, m},
        {"centro", (1280 - w) / 2, (720 - h) / 2}, {"arriba", (1280 - w) / 2, m}, {"abajo", (1280 - w) / 2, 720 - h - m},
        {"izquierda", m, (720 - h) / 2}, {"derecha", 1280 - w - m, (720 - h) / 2}, {"arriba_izquierda", m, m},
        {"abajo_izquierda", m, 720 - h - m}, {"abajo_derecha", 1280 - w - m, 720 - h - m},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.palabra);
        const Json t = transformacion_de_posicion(c.palabra, 1280, 720, 360, 130);
        EXPECT_DOUBLE_EQ(t["positionX"].get<double>(), c.x);
        EXPECT_DOUBLE_EQ(t["positionY"].get<double>(), c.y);
        EXPECT_DOUBLE_EQ(t["boundsWidth"].get<double>(), w);
        EXPECT_DOUBLE_EQ(t["boundsHeight"].get<double>(), h);
        EXPECT_EQ(t["alignment"], 5);
        EXPECT_EQ(t["boundsType"], "OBS_BOUNDS_SCALE_INNER");
        EXPECT_EQ(t["boundsAlignment"], 0);
    }
    // The same corner as a plain number, so that a slip in the formulas above can't hide behind an
    // equal slip in the function.
    EXPECT_NEAR(transformacion_de_posicion("arriba_derecha", 1280, 720, 360, 130)["positionX"].get<double>(), 1013.33,
                0.01);
    // «pantalla» ignores the widget's own size and margin: the box is the whole canvas, starting
    // at its left edge.
    const Json pantalla = transformacion_de_posicion("pantalla", 1280, 720, 360, 130);
    EXPECT_EQ(pantalla["positionX"], 0);
    EXPECT_EQ(pantalla["boundsWidth"], 1280);
    EXPECT_EQ(pantalla["boundsHeight"], 720);
}

// Each test runs a real client against a fake server, with its pages and records kept under a
// temporary folder. A test sets the server's answers first, then calls poner, then reads back what
// the server was asked and what was left on disk.
class PonerWidget : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        // The application's data folder hangs from these variables, so the saved channel and the
        // theme pages land in the temporary folder and one test can't see what another saved. They
        // must be set before anything is placed.
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        // Only the paths are set here; nothing creates the folders, so a page or record found in
        // them later was put there by the code under test.
        widgets = dir / "widgets";
        montajes = dir / "montajes";
    }

    // A scene list, a 1280 × 720 canvas, the given inputs; each CreateInput
    // answers the next item id.
    void obs_basico(ObsFalso& f, std::vector<std::string> entradas = {}) {
        // «Juego» is the scene on air and «Charla» the other one. Tests ask for either by name, so
        // both the scene being on air and it being off are covered.
        f.responder("GetSceneList", {{"currentProgramSceneName", "Juego"},
                                     {"scenes",
                                      {{{"sceneName", "Charla"}, {"sceneIndex", 0}},
                                       {{"sceneName", "Juego"}, {"sceneIndex", 1}}}}});
        f.responder("GetVideoSettings", {{"baseWidth", 1280}, {"baseHeight", 720}});
        // Starting from an explicit array makes an OBS with no inputs answer [] and not null.
        Json lista = Json::array();
        for (const auto& n : entradas) lista.push_back({{"inputName", n}, {"inputKind", "browser_source"}});
        f.responder("GetInputList", {{"inputs", lista}});
        // The counter goes up before the answer is built, so the first thing created in a test is
        // item 11 with uuid-11. The handlers keep a pointer to the fixture, which outlives the
        // servers declared inside a test body.
        f.al_pedir("CreateInput", [this](prueba::SesionFalsa&, const prueba::Pedido&) {
            ++siguiente;
            return Respuesta::ok({{"inputUuid", "uuid-" + std::to_string(siguiente)}, {"sceneItemId", siguiente}});
        });
        // Shares the counter with CreateInput, so an item made from an existing source gets a
        // number no created input has had.
        f.al_pedir("CreateSceneItem", [this](prueba::SesionFalsa&, const prueba::Pedido&) {
            ++siguiente;
            return Respuesta::ok({{"sceneItemId", siguiente}});
        });
        f.responder("SetSceneItemTransform", Json::object());
        // The scene always holds just the last item handed out, so reading the scene back after
        // placing a widget finds that widget's id in it.
        f.al_pedir("GetSceneItemList", [this](prueba::SesionFalsa&, const prueba::Pedido&) {
            return Respuesta::ok({{"sceneItems", {{{"sceneItemId", siguiente}}}}});
        });
    }

    // Connects anew on each call, so a test can place several widgets on one server. The folders
    // are read from the fixture at the moment of the call: a test that wants another folder
    // changes the field first.
    obs::ResultadoObs<obs::acciones::Recibo> poner(ObsFalso& f, PedidoWidget p) {
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        // An ASSERT can't be used in a function that returns a value, so the failure is noted here
        // and the next line leaves with an error result, before the empty connection is
        // dereferenced.
        EXPECT_TRUE(c.ok());
        if (!c.ok()) return obs::error_obs(obs::TipoErrorObs::Conexion, "sin conexión");
        auto canal = obs::canal_de(*c);
        return prueba::correr(poner_widget(std::move(p), *canal, widgets, montajes));
    }

    // What OBS was asked to change, in order: requests whose type starts with Get are left out,
    // since they only read. An empty list means OBS was left as it was.
    static std::vector<std::string> cambios(const ObsFalso& f) {
        std::vector<std::string> r;
        for (const auto& p : f.pedidos())
            if (!p.tipo.starts_with("Get")) r.push_back(p.tipo);
        return r;
    }
    // Data of the first request of that type. Later ones are not seen, so after two placements on
    // one server this still describes the first. A request that was never made, or had no data,
    // gives a null Json.
    static Json datos_de(const ObsFalso& f, const std::string& tipo) {
        for (const auto& p : f.pedidos())
            if (p.tipo == tipo) return p.datos.value_or(Json());
        return Json();
    }

    fs::path widgets, montajes;
    // Shared by all the servers of one test: ids go on rising from one server to the next and
    // don't start again at 11.
    int siguiente = 10;
};

TEST_F(PonerWidget, RelojArribaALaDerechaConSuRegistro) {
    ObsFalso f({.estricto = true});
    obs_basico(f, {"Mic"});
    // Scene and format carry stray spaces and odd capitals on purpose. The scene is found
    // regardless of both, and «12 » still means the 12 hour clock.
    auto r = poner(f, {.accion = "estudio.reloj", .escena = " jUEGO ", .formato = "12 ", .cuando = 1700000000});
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(r->accion, "estudio.reloj");
    // The title keeps the user's own spelling, only trimmed, while the request further down
    // carries the name from the scene list.
    EXPECT_EQ(r->titulo, "Reloj en «jUEGO»");
    EXPECT_EQ(r->antes, "sin él");
    EXPECT_EQ(r->despues, "reloj de 12 h");
    EXPECT_TRUE(r->verificado);
    // The record is named after the «cuando» of the request, so a fixed value gives a file name
    // the test can know beforehand.
    EXPECT_EQ(r->respaldo, "montaje-1700000000.json");
    EXPECT_TRUE(r->reversible);

    // Creating the input also puts it in the scene, so no CreateSceneItem is needed; the second
    // step only gives it its place.
    EXPECT_EQ(cambios(f), (std::vector<std::string>{"CreateInput", "SetSceneItemTransform"}));
    const Json creada = datos_de(f, "CreateInput");
    EXPECT_EQ(creada["sceneName"], "Juego");  // as OBS spells it
    EXPECT_EQ(creada["inputName"], "david · Reloj");
    EXPECT_EQ(creada["inputKind"], "browser_source");
    const Json ajustes = creada["inputSettings"];
    EXPECT_EQ(ajustes["is_local_file"], true);
    // The name joins the kind of widget, the format and the theme, so a different clock or theme
    // gets a page of its own.
    EXPECT_EQ(ajustes["local_file"], (widgets / "reloj-12-lima.html").string());
    EXPECT_EQ(ajustes["width"], 360);
    EXPECT_EQ(ajustes["height"], 130);
    EXPECT_EQ(ajustes["shutdown"], false);
    EXPECT_EQ(ajustes["restart_when_active"], false);
    // A clock makes no sound, so the key is absent altogether, not set to false.
    EXPECT_FALSE(ajustes.contains("reroute_audio"));
    EXPECT_TRUE(fs::is_regular_file(widgets / "reloj-12-lima.html"));

    const Json t = datos_de(f, "SetSceneItemTransform");
    // The id that CreateInput answered: the first one handed out after 10.
    EXPECT_EQ(t["sceneItemId"], 11);
    EXPECT_NEAR(t["sceneItemTransform"]["positionX"].get<double>(), 1013.33, 0.01);
    EXPECT_NEAR(t["sceneItemTransform"]["positionY"].get<double>(), 26.67, 0.01);
    EXPECT_NEAR(t["sceneItemTransform"]["boundsHeight"].get<double>(), 86.67, 0.01);
    // The canvas and the inputs go out together.
    ASSERT_EQ(f.lotes().size(), 1u);

    // Reads the record back from disk, since undoing has nothing else to go by. It must hold the
    // name and the uuid that OBS answered.
    auto m = leer_montaje(montajes / "montaje-1700000000.json");
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(m->kit, "reloj");
    EXPECT_EQ(m->fuentesCreadas, std::vector<std::string>{"david · Reloj"});
    EXPECT_EQ(m->uuidFuentes, std::vector<std::string>{"uuid-11"});
    EXPECT_TRUE(m->escenasCreadas.empty());
    // The new input counts as a created source and not as a separate item. Only an item made from
    // a source that was already there is listed here.
    EXPECT_TRUE(m->elementosCreados.empty());
    EXPECT_TRUE(m->verificado);
}

TEST_F(PonerWidget, DosRelojesEnElMismoSegundoGuardanLosDosRegistros) {
    ObsFalso f({.estricto = false});
    // An input with the widget's usual name is already in OBS, so the new one has to take the name
    // with « (david)» added.
    obs_basico(f, {"david · Reloj"});
    auto r = poner(f, {.accion = "estudio.reloj", .escena = "Juego", .cuando = 5});
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(datos_de(f, "CreateInput")["inputName"], "david · Reloj (david)");
    // Same «cuando», so the same record name would come out. The second record takes «-2» and the
    // first one stays, which keeps both clocks possible to undo.
    auto otro = poner(f, {.accion = "estudio.reloj", .escena = "Juego", .cuando = 5});
    ASSERT_TRUE(otro.ok());
    EXPECT_EQ(r->respaldo, "montaje-5.json");
    EXPECT_EQ(otro->respaldo, "montaje-5-2.json");
    EXPECT_TRUE(fs::is_regular_file(montajes / "montaje-5.json"));
    EXPECT_TRUE(fs::is_regular_file(montajes / "montaje-5-2.json"));
}

TEST_F(PonerWidget, EscenaQueNoExisteNombraLasQueHay) {
    ObsFalso f({.estricto = false});
    obs_basico(f);
    // One letter more than a real scene. Names must match whole, so this is refused, and the
    // message lists the scenes to choose from.
    auto r = poner(f, {.accion = "estudio.reloj", .escena = "Juegos", .cuando = 1});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().mensaje, "No hay ninguna escena «Juegos». Hay: Charla, Juego");
    EXPECT_TRUE(cambios(f).empty());
}

TEST_F(PonerWidget, CapaDeAlertasReutilizaLaQueYaHay) {
    ObsFalso f({.estricto = false});
    // The layer already in OBS has the longer name with « (david)», which shows that this form is
    // recognised too and not just the plain one.
    obs_basico(f, {"Mic", "david · Alertas (david)"});
    auto r = poner(f, {.accion = "estudio.capa_alertas", .escena = "Charla", .cuando = 9});
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    // No CreateInput: the existing source is shown in a second scene, so there is still one alerts
    // layer.
    EXPECT_EQ(cambios(f), (std::vector<std::string>{"CreateSceneItem", "SetSceneItemTransform"}));
    EXPECT_EQ(datos_de(f, "CreateSceneItem"), (Json{{"sceneName", "Charla"}, {"sourceName", "david · Alertas (david)"}}));
    EXPECT_EQ(r->despues, "capa de alertas");
    EXPECT_EQ(datos_de(f, "SetSceneItemTransform")["sceneItemTransform"]["boundsWidth"], 1280);
    auto m = leer_montaje(montajes / "montaje-9.json");
    ASSERT_TRUE(m.ok());
    // The source was there before, so the record must not claim it; otherwise undoing would take
    // away a source this step didn't create. Only the item, scene «Charla» and id 11, is listed.
    EXPECT_TRUE(m->fuentesCreadas.empty());
    EXPECT_EQ(m->elementosCreados, (std::vector<std::pair<std::string, std::int64_t>>{{"Charla", 11}}));
    // The theme's pages were written for it.
    EXPECT_TRUE(fs::is_regular_file(dir / "david" / "disenos" / "lima" / "alertas.html"));
}

TEST_F(PonerWidget, CuentaAtrasConFanfarriaSuenaEnElDirecto) {
    ObsFalso f({.estricto = false});
    obs_basico(f);
    // 2.5 minutes become 150 seconds. «aviso» is one of the words for the built-in fanfare, so no
    // sound file is looked for.
    auto r = poner(f, {.accion = "estudio.cuenta_atras", .escena = "Juego", .minutos = 2.5, .cancion = "aviso", .cuando = 3});
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(r->despues, "cuenta atrás de 150 s y una fanfarria al terminar (empieza al salir al aire)");
    const Json ajustes = datos_de(f, "CreateInput")["inputSettings"];
    // The page starts again when it becomes visible, which is what the receipt promises with
    // «empieza al salir al aire».
    EXPECT_EQ(ajustes["restart_when_active"], true);
    // With an end sound the browser source's audio is handed to OBS; the silent countdown below
    // goes without this key.
    EXPECT_EQ(ajustes["reroute_audio"], true);
    EXPECT_EQ(ajustes["local_file"], (widgets / "cuenta-150s-fanfarria-lima.html").string());
    // Centred by default.
    EXPECT_NEAR(datos_de(f, "SetSceneItemTransform")["sceneItemTransform"]["positionX"].get<double>(),
                (1280 - 320) / 2.0, 0.01);

    // A fresh server, because datos_de gives the first CreateInput and on the old one that would
    // be the countdown with the fanfare.
    ObsFalso g({.estricto = false});
    obs_basico(g);
    // 0.25 minutes are 15 seconds.
    auto corta = poner(g, {.accion = "estudio.cuenta_atras", .escena = "Juego", .minutos = 0.25, .cuando = 4});
    ASSERT_TRUE(corta.ok());
    EXPECT_EQ(corta->despues, "cuenta atrás de 15 s (empieza al salir al aire)");
    EXPECT_FALSE(datos_de(g, "CreateInput")["inputSettings"].contains("reroute_audio"));
}

TEST_F(PonerWidget, UnSonidoQueNoEsAudioNoTocaObs) {
    ObsFalso f({.estricto = false});
    obs_basico(f);
    // No such file exists, yet the message is about its type: the extension is checked before the
    // file is looked for.
    auto r = poner(f, {.accion = "estudio.cuenta_atras", .escena = "Juego", .minutos = 5, .cancion = "tono.mid", .cuando = 3});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().mensaje, "«tono.mid» no es un archivo de audio (mp3, wav, ogg, m4a o flac).");
    // Not even a reading request went out, so the sound is settled before OBS is asked anything.
    // That is why this looks at all requests and not at cambios.
    EXPECT_TRUE(f.pedidos().empty());
}

TEST_F(PonerWidget, ChatSinCanalPideElCanalYConCanalLoGuarda) {
    ObsFalso f({.estricto = false});
    obs_basico(f);
    // The OBS profile holds no channel either, and none has been saved in the fresh data folder,
    // so nothing is left but to ask the user.
    f.responder("GetProfileParameter", {{"parameterValue", nullptr}, {"defaultParameterValue", nullptr}});
    auto sin = poner(f, {.accion = "estudio.chat", .escena = "Juego", .cuando = 1});
    ASSERT_FALSE(sin.ok());
    EXPECT_EQ(sin.error().mensaje, "Necesito tu canal de Twitch: dímelo una vez y lo guardo.");

    // An address is accepted as a channel. What is saved and used in the page name is the bare
    // name in lower case.
    auto con = poner(f, {.accion = "estudio.chat", .escena = "Juego", .canal = "https://www.twitch.tv/Luna_Dev", .cuando = 2});
    ASSERT_TRUE(con.ok()) << con.error().mensaje;
    EXPECT_EQ(con->despues, "chat de #luna_dev");
    EXPECT_EQ(canal_guardado(), "luna_dev");
    EXPECT_EQ(datos_de(f, "CreateInput")["inputSettings"]["local_file"], (widgets / "chat-luna_dev-lima.html").string());

    // Once a channel is saved, a wrong one typed is told, not swapped for it.
    for (const char* accion : {"estudio.chat", "estudio.viewers"}) {
        ObsFalso g({.estricto = false});
        obs_basico(g);
        auto malo = poner(g, {.accion = accion, .escena = "Juego", .canal = "mal canal!!", .cuando = 3});
        ASSERT_FALSE(malo.ok()) << accion;
        EXPECT_TRUE(malo.error().mensaje.starts_with("Ese no es un canal de Twitch")) << malo.error().mensaje;
        EXPECT_TRUE(cambios(g).empty()) << accion;
    }
    // The refused channels didn't overwrite the saved one.
    EXPECT_EQ(canal_guardado(), "luna_dev");
}

TEST_F(PonerWidget, ColocarRechazadoQuitaLaFuenteNueva) {
    ObsFalso f({.estricto = false});
    obs_basico(f);
    // The input is created and only then does placing it fail, so there is something to clean up.
    f.rechazar("SetSceneItemTransform", 601, "bad transform");
    f.responder("RemoveInput", Json::object());
    // OBS lets the input go on its second look: the failure is told once the
    // name is free for the next try.
    int miradas = 0;
    // First look: miradas becomes 1 and the source is still there. Second look: it becomes 2 and
    // OBS no longer knows the name, which ends the wait.
    f.al_pedir("GetSourceActive", [&miradas](auto&, auto&) {
        return ++miradas < 2 ? prueba::Respuesta::ok(Json{{"videoActive", false}})
                             : prueba::Respuesta::rechazo(600, "No source was found by the name of `david · Reloj`.");
    });
    auto r = poner(f, {.accion = "estudio.reloj", .escena = "Juego", .cuando = 7});
    ASSERT_FALSE(r.ok());
    // The user gets the first failure, the one from placing. As the cleanup worked, nothing is
    // added to it.
    EXPECT_EQ(r.error().mensaje, "OBS rechazó la petición (código 601): bad transform");
    // Its item first: OBS lets go of an input a scene shows only once it
    // draws that scene.
    EXPECT_EQ(cambios(f), (std::vector<std::string>{"CreateInput", "SetSceneItemTransform", "RemoveSceneItem",
                                                    "RemoveInput"}));
    EXPECT_EQ(datos_de(f, "RemoveSceneItem"), (Json{{"sceneName", "Juego"}, {"sceneItemId", datos_de(f, "SetSceneItemTransform")["sceneItemId"]}}));
    EXPECT_EQ(datos_de(f, "RemoveInput"), (Json{{"inputName", "david · Reloj"}}));
    // Reading requests matter here, so the full list is used, from the removal to the end: one
    // removal, two looks, and no more once the source is gone.
    const auto tipos = f.tipos_pedidos();
    EXPECT_EQ(std::vector<std::string>(std::find(tipos.begin(), tipos.end(), "RemoveInput"), tipos.end()),
              (std::vector<std::string>{"RemoveInput", "GetSourceActive", "GetSourceActive"}));
    // Everything was taken back, so a record would offer to undo a widget that isn't there.
    EXPECT_FALSE(fs::exists(montajes / "montaje-7.json"));
}

TEST_F(PonerWidget, SiOBSNoSueltaLaFuenteQuitadaLoDice) {
    ObsFalso f({.estricto = false});
    obs_basico(f);
    f.rechazar("SetSceneItemTransform", 601, "bad transform");
    f.responder("RemoveInput", Json::object());
    // OBS keeps answering for the source after the removal, as if it never let go.
    f.responder("GetSourceActive", Json{{"videoActive", false}});
    auto r = poner(f, {.accion = "estudio.reloj", .escena = "Juego", .cuando = 7});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().mensaje, "OBS rechazó la petición (código 601): bad transform. " +
                                     obs::sin_soltar({{"david · Reloj", ""}}));
    const auto tipos = f.tipos_pedidos();
    // The looks are bounded: after LECTURAS_SOLTAR of them the wait ends and the message says the
    // source wasn't released.
    EXPECT_EQ(std::count(tipos.begin(), tipos.end(), "GetSourceActive"), obs::LECTURAS_SOLTAR);
}

TEST_F(PonerWidget, SiTampocoSePuedeQuitarQuedaUnRegistroParaDeshacer) {
    ObsFalso f({.estricto = false});
    obs_basico(f);
    f.rechazar("SetSceneItemTransform", 601, "bad transform");
    // Now the cleanup fails too, so the widget stays in OBS and the user needs another way to
    // remove it.
    f.rechazar("RemoveInput", 500, "busy");
    auto r = poner(f, {.accion = "estudio.reloj", .escena = "Juego", .cuando = 8});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().mensaje.starts_with("El widget quedó en OBS sin colocar: lo quitas en la pestaña «Montaje»")) << r.error().mensaje;
    auto m = leer_montaje(montajes / "montaje-8.json");
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->fuentesCreadas, std::vector<std::string>{"david · Reloj"});
    // The record is written so the source can be undone, but marked as not verified, since the
    // widget never got its place.
    EXPECT_FALSE(m->verificado);
}

TEST_F(PonerWidget, SinRegistroElWidgetSeQuedaYSeDice) {
    ObsFalso f({.estricto = false});
    obs_basico(f);
    escribir(dir / "archivo", "x");
    // The parent is a regular file, so the folder can't be created and saving the record fails.
    // The field must change before poner reads it.
    montajes = dir / "archivo" / "montajes";
    auto r = poner(f, {.accion = "estudio.reloj", .escena = "Juego", .cuando = 8});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().mensaje.starts_with("Se puso, pero no se pudo guardar con qué deshacerlo (")) << r.error().mensaje;
    // No removal follows: the widget is in its place and working, so it stays and only the missing
    // record is reported.
    EXPECT_EQ(cambios(f), (std::vector<std::string>{"CreateInput", "SetSceneItemTransform"}));
}

TEST_F(PonerWidget, UnaCarpetaDeDisenosAbiertaAOtrosNoSeUsa) {
    const fs::path disenos = dir / "david" / "disenos";
    fs::create_directories(disenos);
    // The parent is closed to others, so the folder below it is the only reason left to refuse.
    fs::permissions(dir / "david", fs::perms::owner_all);
    fs::permissions(disenos, fs::perms::all);
    ObsFalso f({.estricto = false});
    obs_basico(f);
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok());
    auto canal = obs::canal_de(*c);
    // Called without folders, unlike poner, so that the default ones under the data folder are
    // used and their permissions come into play.
    auto r = prueba::correr(poner_widget({.accion = "estudio.reloj", .escena = "Juego", .cuando = 1}, *canal));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().mensaje.find("disenos"), std::string::npos) << r.error().mensaje;
    EXPECT_FALSE(fs::exists(disenos / "widgets"));
    // The folder is checked before OBS is asked anything, so a refusal leaves nothing to undo.
    EXPECT_TRUE(f.pedidos().empty());
}

TEST_F(PonerWidget, ContadorDeViewersSoloConLaDireccionDelServidor) {
    // Clears both variables so that values from the machine running the tests can't get in.
    fijar_entorno("DAVID_NUBE_URL", std::nullopt);
    fijar_entorno("DAVID_NUBE_SESION", std::nullopt);
    prueba::NubeFalsa nube;
    nube.confiar();
    // This override lasts beyond the fixture, so it is taken back at the end of the test.
    lib::fijar_url_base_api_pruebas(nube.base());
    // Answers for the sign-up that yields a token, which comes ahead of the request for the
    // counter's address.
    nube.guion("GET", "/api/beta/reto", prueba::GuionHttp::json(200, R"({"reto":"r","bits":2})"));
    nube.guion("POST", "/api/beta/alta", prueba::GuionHttp::json(200, Json{{"token", "dv1." + std::string(36, 'c') + ".firma"}}.dump()));
    const std::string buena = nube.base() + "/api/viewers/luna?f=abc123";
    struct Caso {
        std::string url;
        bool vale;
    };
    // One good address and four bad ones: another host, the right host with another channel, and
    // the good address followed by a quote or by markup. A right beginning is therefore not
    // enough; the whole address is checked before it goes into a page.
    for (const Caso& c : {Caso{buena, true}, Caso{"https://otro.example/api/viewers/luna?f=1", false},
                          Caso{nube.base() + "/api/viewers/otra?f=1", false}, Caso{buena + "'", false},
                          Caso{buena + "\"><script>", false}}) {
        SCOPED_TRACE(c.url);
        nube.guion("POST", "/api/beta/viewers", prueba::GuionHttp::json(200, Json{{"url", c.url}}.dump()));
        ObsFalso f({.estricto = false});
        obs_basico(f);
        auto r = poner(f, {.accion = "estudio.viewers", .escena = "Juego", .canal = "#Luna", .cuando = 20});
        if (!c.vale) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().mensaje, "el servidor de david devolvió una dirección rara");
            // The address is judged before the input is created, so a refused one leaves OBS
            // unchanged.
            EXPECT_TRUE(cambios(f).empty());
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error().mensaje;
        EXPECT_EQ(r->despues, "viewers de #luna, cada 30 s (se esconde fuera de directo)");
        EXPECT_EQ(r->titulo, "Contador de viewers en «Juego»");
        const fs::path pagina = widgets / "viewers-luna-lima.html";
        EXPECT_EQ(datos_de(f, "CreateInput")["inputSettings"]["local_file"], pagina.string());
        EXPECT_NE(lib::leer_archivo(pagina)->find(buena), std::string::npos);
    }
    const auto pedidos = nube.pedidos_a("/api/beta/viewers");
    ASSERT_FALSE(pedidos.empty());
    // The server gets the normalised name: «#Luna» was typed and «luna» is sent.
    EXPECT_EQ(Json::parse(pedidos.front().cuerpo), (Json{{"canal", "luna"}}));
    lib::fijar_url_base_api_pruebas(std::nullopt);
}

}  // namespace

}  // namespace unidad_obs_montaje_widget_test
