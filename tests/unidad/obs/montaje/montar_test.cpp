// Mounting a set-up on the in-memory OBS: what it creates and where, what it
// reuses and leaves out, the names it picks, the roll-back of a half-made
// set-up (and the record kept when the roll-back cannot finish), and the
// record file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "obs/montaje/montar.hpp"
#include "obs/montaje/quitar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_montaje_montar_test {

using namespace obs::montaje;
using prueba::correr;
using prueba::ObsEnMemoria;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// These tests call `montar` directly on the in-memory OBS, with no server or commands in between.
// `obs` counts requests and batches and can refuse a request or cut the connection at a chosen
// batch, so a mount can be broken at an exact point and what is left in `obs` and in `carpeta`
// compared with the state before.
class Montar : public unidad::CarpetaTemporal {
protected:
    ObsEnMemoria obs;
    fs::path carpeta;
    void SetUp() override {
        CarpetaTemporal::SetUp();
        // The folder is named but not created. Tests of a mount that leaves nothing behind rely on
        // this when they check that it does not exist.
        carpeta = dir / "montajes";
        prueba::coleccion_basica(obs);  // scenes "Charla" and "Juego"
        // With these three kinds the whole plan can be created; tests that want omissions take
        // kinds away.
        obs.tipos_de_entrada.insert(obs.tipos_de_entrada.end(), {"browser_source", "dshow_input", "game_capture"});
    }
    // `cuando` ends up in the record's file name: 1000 gives "montaje-1000.json".
    obs::ResultadoObs<Montaje> montar_directo(std::uint64_t cuando = 1000) {
        return correr(montar(obs, carpeta, plan_directo({}), cuando));
    }
    std::vector<std::string> fuentes_de(const std::string& escena) {
        std::vector<std::string> n;
        // A scene that does not exist gives an empty list, the same as a scene without items.
        if (auto* e = obs.escena(escena))
            for (const auto& i : e->items) n.push_back(i.fuente);
        return n;
    }
    // The scene must exist; only a missing source gives null. The pointer looks into the scene's
    // own items, so it must not be kept across a change to them.
    const prueba::ItemM* item(const std::string& escena, const std::string& fuente) {
        for (const auto& i : obs.escena(escena)->items)
            if (i.fuente == fuente) return &i;
        return nullptr;
    }
    std::vector<std::string> escenas() {
        std::vector<std::string> n;
        for (const auto& e : obs.escenas) n.push_back(e.nombre);
        return n;
    }
    std::vector<std::string> entradas() {
        std::vector<std::string> n;
        for (const auto& e : obs.entradas) n.push_back(e.nombre);
        return n;
    }
};

}  // namespace

TEST_F(Montar, ElDirectoEnteroEscaladoAlLienzo) {
    // The plan is laid out for 1920x1080, so this canvas scales both axes by two thirds.
    obs.video["baseWidth"] = 1280;
    obs.video["baseHeight"] = 720;
    std::vector<AvanceMontaje> avances;
    auto r = correr(montar(obs, carpeta, plan_directo({}), 1000, [&](const AvanceMontaje& a) { avances.push_back(a); }));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(r->kit, "directo");
    EXPECT_EQ(r->escenasCreadas, (std::vector<std::string>{"Empezamos pronto", "Juego (david)", "Charlando",
                                                            "Vuelvo enseguida", "Gracias por ver"}));
    // Alerts and camera appear in several scenes but are listed once, where they were first
    // created; later scenes reuse the same input.
    EXPECT_EQ(r->fuentesCreadas,
              (std::vector<std::string>{"david · Empezamos pronto", "david · Alertas", "david · Juego", "david · Cámara",
                                        "david · Marco de cámara", "david · Banner", "david · Charlando",
                                        "david · Vuelvo enseguida", "david · Gracias por ver"}));
    EXPECT_EQ(r->uuidFuentes.size(), r->fuentesCreadas.size());
    // Items placed in the new scenes are not listed apart, because removing a scene takes its
    // items with it.
    EXPECT_TRUE(r->elementosCreados.empty());
    EXPECT_TRUE(r->omitidas.empty());
    EXPECT_TRUE(r->verificado);
    EXPECT_EQ(r->archivo, "montaje-1000.json");
    EXPECT_TRUE(fs::exists(carpeta / "montaje-1000.json"));

    // OBS puts each new item on top of the earlier ones, so this order is also the stacking: the
    // game at the bottom, the frame over the camera, the alerts above everything.
    EXPECT_EQ(fuentes_de("Juego (david)"), (std::vector<std::string>{"david · Juego", "david · Cámara",
                                                                    "david · Marco de cámara", "david · Banner",
                                                                    "david · Alertas"}));
    EXPECT_EQ(fuentes_de("Charlando"),
              (std::vector<std::string>{"david · Charlando", "david · Cámara", "david · Alertas"}));
    EXPECT_EQ(fuentes_de("Gracias por ver"), (std::vector<std::string>{"david · Gracias por ver"}));
    const Json& esquina = item("Juego (david)", "david · Cámara")->transformacion;
    // The corner is planned at 1400, 770 with a size of 480 by 270. Two thirds of that is 933.33,
    // 513.33, 320 and 180.
    EXPECT_NEAR(esquina["positionX"].get<double>(), 933.3333333, 1e-6);
    EXPECT_NEAR(esquina["positionY"].get<double>(), 513.3333333, 1e-6);
    EXPECT_DOUBLE_EQ(esquina["boundsWidth"].get<double>(), 320);
    EXPECT_DOUBLE_EQ(esquina["boundsHeight"].get<double>(), 180);
    // The alignment is not a length, so scaling leaves it alone.
    EXPECT_EQ(esquina["alignment"], 5);
    const Json& entera = item("Empezamos pronto", "david · Empezamos pronto")->transformacion;
    EXPECT_EQ(entera, transformacion(0, 0, 1280, 720));
    // The user's own scenes are untouched.
    EXPECT_EQ(fuentes_de("Juego"), (std::vector<std::string>{"Fondo", "Logo", "Micro"}));

    // Reads in one batch, then per scene one batch with the transforms of the
    // scene before and its own creations, then the last transforms and the
    // read-back.
    EXPECT_EQ(obs.lotes, 7);
    // One transform per item placed: 2, 5, 3, 2 and 1 over the five scenes. That is the nine
    // created sources plus four reuses, the alerts three times and the camera once.
    EXPECT_EQ(obs.cuantos("SetSceneItemTransform"), 13);
    EXPECT_EQ(obs.cuantos("GetSceneItemList"), 5);
    ASSERT_EQ(avances.size(), 5u);
    // Progress carries the name the scene really got, suffix included.
    EXPECT_EQ(avances[1].escena, "Juego (david)");
    EXPECT_EQ(avances[4].hechas, 5u);
    EXPECT_EQ(avances[4].total, 5u);
}

TEST_F(Montar, SinFuentesDeNavegadorLasEscenasQueQuedarianVaciasNoSeMontan) {
    std::erase(obs.tipos_de_entrada, "browser_source");
    obs.video["baseWidth"] = 0;  // the reference width stands in
    auto r = montar_directo();
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    // These two scenes survive because a game capture or a camera remains in them; the other three
    // held browser pages alone.
    EXPECT_EQ(r->escenasCreadas, (std::vector<std::string>{"Juego (david)", "Charlando"}));
    const std::string navegador = "fuente de navegador (la que OBS necesita para los diseños y las alertas)";
    ASSERT_GE(r->omitidas.size(), 4u);
    // Scenes that are dropped come first in the list, then the sources missing from the scenes
    // that are mounted. So 0 to 2 are scenes and 3 is the first source.
    EXPECT_EQ(r->omitidas[0], "«Empezamos pronto» no se monta: se quedaría vacía (este OBS no tiene " + navegador + ")");
    EXPECT_EQ(r->omitidas[2], "«Gracias por ver» no se monta: se quedaría vacía (este OBS no tiene " + navegador + ")");
    EXPECT_EQ(r->omitidas[3], "david · Marco de cámara (este OBS no tiene " + navegador + ")");
    // The reader sees the kind in words, never the identifier OBS uses for it.
    for (const auto& o : r->omitidas) EXPECT_EQ(o.find("browser_source"), std::string::npos) << o;
    EXPECT_EQ(obs.escena("Empezamos pronto"), nullptr);
    EXPECT_EQ(obs.escena("Gracias por ver"), nullptr);
    EXPECT_EQ(fuentes_de("Juego (david)"), (std::vector<std::string>{"david · Juego", "david · Cámara"}));
    EXPECT_EQ(fuentes_de("Charlando"), (std::vector<std::string>{"david · Cámara"}));
    // Scaling by a canvas width of 0 would flatten the camera to nothing. With the reference width
    // in its place the factor is 1 and the planned 1176 comes through unchanged.
    EXPECT_EQ(item("Charlando", "david · Cámara")->transformacion["boundsWidth"], 1176.0);
    EXPECT_TRUE(r->verificado);
}

TEST_F(Montar, UnObsSinNadaDeLoQueHaceFaltaNoRecibeEscenasVacias) {
    // Replaces the whole list, so no kind that the plan uses is left.
    obs.tipos_de_entrada = {"color_source_v3", "image_source"};
    const auto antes = escenas();
    auto r = montar_directo();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().mensaje.starts_with("No he montado nada en OBS: «Empezamos pronto» no se monta: se quedaría "
                                              "vacía (este OBS no tiene fuente de navegador"))
        << r.error().mensaje;
    // Each missing kind is named once per scene, even though the scene wants several browser
    // pages.
    EXPECT_NE(r.error().mensaje.find("«Juego» no se monta: se quedaría vacía (este OBS no tiene captura de juego, "
                                     "dispositivo de captura de vídeo, fuente de navegador (la que OBS necesita para "
                                     "los diseños y las alertas))"),
              std::string::npos)
        << r.error().mensaje;
    EXPECT_EQ(escenas(), antes);
    EXPECT_EQ(obs.cuantos("CreateScene"), 0);
    // Nothing was created, so there is nothing to undo and not even the records folder appears.
    EXPECT_FALSE(fs::exists(carpeta));
}

TEST_F(Montar, CamarasQueYaEstan) {
    struct Caso {
        std::vector<std::string> camaras;
        std::string usada;
    };
    // In the first case "Webcam" comes earlier in the list, yet the camera with the plan's own
    // name wins. In the second there is no such camera, and the video capture input already there
    // is used instead of opening another.
    for (const Caso& c : {Caso{{"Webcam", "david · Cámara"}, "david · Cámara"}, Caso{{"Webcam"}, "Webcam"}}) {
        SetUp();
        for (const auto& n : c.camaras) obs.entradas.push_back({n, "dshow_input", Json::object()});
        auto r = montar_directo();
        ASSERT_TRUE(r.ok()) << r.error().mensaje;
        // A suffixed name would mean that a second camera had been created beside the existing
        // one.
        for (const auto& f : r->fuentesCreadas) EXPECT_EQ(f.find("Cámara (david"), std::string::npos) << f;
        EXPECT_EQ(std::count(r->fuentesCreadas.begin(), r->fuentesCreadas.end(), "david · Cámara"), 0);
        // Position 1 is the camera's place in both scenes, right above the game or the page,
        // whichever camera fills it.
        EXPECT_EQ(fuentes_de("Juego (david)")[1], c.usada);
        EXPECT_EQ(fuentes_de("Charlando")[1], c.usada);
        TearDown();
    }
}

TEST_F(Montar, OtraVezEnElMismoSegundo) {
    auto a = montar_directo(7);
    auto b = montar_directo(7);
    ASSERT_TRUE(a.ok() && b.ok());
    // "Juego" is the user's and "Juego (david)" came from the first mount, so the suffix counts on
    // to 2. "Empezamos pronto" was taken just once and gets the plain suffix.
    EXPECT_EQ(b->escenasCreadas[1], "Juego (david 2)");
    EXPECT_EQ(b->escenasCreadas[0], "Empezamos pronto (david)");
    EXPECT_EQ(b->fuentesCreadas[0], "david · Empezamos pronto (david)");
    EXPECT_EQ(a->archivo, "montaje-7.json");
    // The second record must not overwrite the first, or the first mount could no longer be
    // undone.
    EXPECT_EQ(b->archivo, "montaje-7-2.json");
    EXPECT_TRUE(fs::exists(carpeta / "montaje-7.json"));
    EXPECT_TRUE(fs::exists(carpeta / "montaje-7-2.json"));
}

TEST_F(Montar, UnRechazoAMitadQuitaLoCreado) {
    // A creation, a transform that shares its batch with the next scene's
    // creations, and the very last transform (its batch holds the read-back).
    const std::vector<std::pair<std::string, int>> casos = {
        {"CreateInput", 4}, {"SetSceneItemTransform", 3}, {"SetSceneItemTransform", 13}};
    // The fourth input is the camera, halfway through the second scene. The third transform is the
    // first one of that scene and travels with the creation of "Charlando", so the roll-back has
    // to cover that scene too. The thirteenth is the last of all, when every scene is already in
    // place.
    for (const auto& [tipo, n] : casos) {
        SetUp();
        const auto antes_escenas = escenas();
        const auto antes_entradas = entradas();
        obs.codigo_rechazo = 500;
        obs.rechazar = [this, tipo, n](const obs::Pedido& p) -> std::optional<std::string> {
            // The count already includes the request being judged, so n picks the n-th one;
            // otherwise the thirteenth of thirteen would never be refused.
            if (p.tipo == tipo && obs.cuantos(tipo) == n) return "sin sitio";
            return std::nullopt;
        };
        auto r = montar_directo();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().mensaje, "No se pudo montar el directo y se quitó lo que ya se había creado: OBS rechazó "
                                     "la petición (código 500): sin sitio");
        // The message is wrapped in a longer one, but the kind of error stays that of the refusal.
        EXPECT_EQ(r.error().tipo, obs::TipoErrorObs::Rechazada);
        EXPECT_EQ(escenas(), antes_escenas) << tipo << n;
        EXPECT_EQ(entradas(), antes_entradas) << tipo << n;
        // The roll-back finished, so no record is needed.
        EXPECT_FALSE(fs::exists(carpeta));
        TearDown();
    }
}

// OBS goes away in the middle: the roll-back cannot reach it either. The
// answer says what stayed and the record is kept, so the undo finishes the
// job once OBS answers again.
TEST_F(Montar, SiOBSSeVaElMontajeQuedaGuardado) {
    const auto antes_escenas = escenas();
    const auto antes_entradas = entradas();
    obs.cortar_en_lote = 3;  // reads, "Empezamos pronto", then the batch that places it and makes "Juego (david)"
    auto r = montar_directo(50);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().mensaje.starts_with("No se pudo montar el directo: OBS cerró la conexión. No se pudo quitar "
                                              "todo lo que ya se había creado; en OBS sigue: Empezamos pronto: "))
        << r.error().mensaje;
    EXPECT_NE(r.error().mensaje.find("«montaje-50.json»"), std::string::npos) << r.error().mensaje;
    auto guardado = leer_montaje(carpeta / "montaje-50.json", std::nullopt);
    ASSERT_TRUE(guardado.ok()) << guardado.error().texto;
    // "Juego (david)" was in the batch that was cut, so no answer tells whether it exists. The
    // record lists it all the same: an undo that looks for one thing too many does no harm, while
    // one left out would stay in OBS.
    EXPECT_EQ(guardado->escenasCreadas, (std::vector<std::string>{"Empezamos pronto", "Juego (david)"}));
    // The read-back never took place, so the record cannot claim to be verified.
    EXPECT_FALSE(guardado->verificado);

    obs.cortar_en_lote.reset();
    auto q = correr(deshacer_montaje(obs, *guardado));
    ASSERT_TRUE(q.ok()) << q.error().mensaje;
    // gtest evaluates the streamed text only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(q->fallidas.empty()) << q->fallidas.front();
    EXPECT_EQ(escenas(), antes_escenas);
    EXPECT_EQ(entradas(), antes_entradas);
}

TEST_F(Montar, SinDondeGuardarElRegistro) {
    std::ofstream(dir / "archivo") << "x";
    // The parent is a regular file, so the folder cannot be created on any platform and saving the
    // record has to fail.
    carpeta = dir / "archivo" / "montajes";
    auto r = montar_directo();
    ASSERT_FALSE(r.ok());
    // The mount is complete by the time the record fails, and it is not rolled back. The message
    // names the new scenes because there is no record to undo them with.
    EXPECT_TRUE(r.error().mensaje.starts_with("El directo se montó, pero no se pudo guardar con qué deshacerlo ("));
    EXPECT_TRUE(r.error().mensaje.ends_with("). Las escenas nuevas son: Empezamos pronto, Juego (david), Charlando, "
                                            "Vuelvo enseguida, Gracias por ver"))
        << r.error().mensaje;
    EXPECT_NE(obs.escena("Charlando"), nullptr);
}

TEST(TransformacionEscalada, AlLienzo) {
    const Json t = transformacion(1400, 770, 480, 270);
    EXPECT_EQ(transformacion_escalada(t, 1920, 1080), t);
    // Each axis has its own factor, here 960/1920 and 540/1080: 1400 becomes 700, 770 becomes 385.
    const Json mitad = transformacion_escalada(t, 960, 540);
    EXPECT_EQ(mitad, transformacion(700, 385, 240, 135));
    // Without a transform, the item fills the canvas.
    EXPECT_EQ(transformacion_escalada(std::nullopt, 1280, 720), transformacion(0, 0, 1280, 720));
    // A position that is not a number is kept as it came, and a rotation is not a length, so
    // neither is scaled.
    EXPECT_EQ(transformacion_escalada(Json{{"positionX", "a"}, {"rotation", 3}}, 960, 540),
              (Json{{"positionX", "a"}, {"rotation", 3}}));
    EXPECT_EQ(transformacion_escalada(Json(5), 960, 540), Json(5));
    // 1e308 times 1e308/1920 overflows a double to infinity, which JSON cannot write, so the
    // result is null.
    EXPECT_TRUE(transformacion_escalada(Json{{"positionX", 1e308}}, 1e308, 1)["positionX"].is_null());
}

TEST(SiguienteCamara, SoloLasDeVideo) {
    // Besides the two good entries there is one of another kind, one without a name and one that
    // is not an object; the search steps over all three.
    const Json inputs = Json::parse(R"([{"inputKind":"dshow_input","inputName":"A"},{"inputKind":"image_source","inputName":"B"},
        {"inputKind":"dshow_input"},7,{"inputKind":"dshow_input","inputName":"C"}])");
    // The index belongs to the caller and is moved past each camera found, so the next call goes
    // on from there until the list runs out.
    std::size_t i = 0;
    std::vector<std::string> n;
    while (auto c = siguiente_camara(inputs, i)) n.push_back(*c);
    EXPECT_EQ(n, (std::vector<std::string>{"A", "C"}));
}

}  // namespace unidad_obs_montaje_montar_test
