// The set-up plan: the five scenes and their layers, the page items, the
// English names and the one-scene plan.

#include <gtest/gtest.h>

#include "obs/montaje/plan.hpp"

namespace unidad_obs_montaje_plan_test {

using namespace obs::montaje;
using estudio::disenos::Pieza;
using Json = nlohmann::json;

namespace {

// Keeps the plan's order, so comparing the result with a list checks the order of the layers as
// well as their names.
std::vector<std::string> nombres(const EscenaPlan& e) {
    std::vector<std::string> n;
    for (const auto& x : e.elementos) n.push_back(x.nombre);
    return n;
}

// The pointer looks into p, so it holds only while that plan lives and its elements are not
// changed. The scene index is not checked here; an unknown name gives nullptr.
const ElementoPlan* buscar(const PlanMontaje& p, std::size_t escena, std::string_view nombre) {
    for (const auto& e : p.escenas[escena].elementos)
        if (e.nombre == nombre) return &e;
    return nullptr;
}

}  // namespace

TEST(PlanMontaje, CincoEscenasConSusCapas) {
    // Marco missing, two pairs for empezamos: the first one counts.
    const estudio::disenos::ConjuntoDisenos rutas = {{Pieza::Alertas, "/d/lima/alertas.html"},
                                                     {Pieza::Empezamos, "/d/lima/empezamos.html"},
                                                     {Pieza::Empezamos, "/d/otra/empezamos.html"},
                                                     {Pieza::Banner, "/d/lima/banner.html"}};
    const PlanMontaje p = plan_directo(rutas);
    EXPECT_EQ(p.kit, "directo");
    ASSERT_EQ(p.escenas.size(), 5u);
    // The expected lists take no account of which pages rutas holds: the frame layer is planned in
    // scene 1 although rutas has no Marco entry.
    EXPECT_EQ(nombres(p.escenas[0]), (std::vector<std::string>{"david · Empezamos pronto", "david · Alertas"}));
    EXPECT_EQ(nombres(p.escenas[1]), (std::vector<std::string>{"david · Juego", "david · Cámara", "david · Marco de cámara",
                                                                "david · Banner", "david · Alertas"}));
    EXPECT_EQ(nombres(p.escenas[2]),
              (std::vector<std::string>{"david · Charlando", "david · Cámara", "david · Alertas"}));
    EXPECT_EQ(nombres(p.escenas[3]), (std::vector<std::string>{"david · Vuelvo enseguida", "david · Alertas"}));
    EXPECT_EQ(nombres(p.escenas[4]), (std::vector<std::string>{"david · Gracias por ver"}));
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(p.escenas[i].nombre, kNombresEscenas[i]);

    const ElementoPlan* empezamos = buscar(p, 0, "david · Empezamos pronto");
    ASSERT_NE(empezamos, nullptr);
    // Whole-object equality: a missing key, an extra key or a value of another type fails, not
    // just a wrong value. The path also proves that the first of the two Empezamos pairs won.
    EXPECT_EQ(empezamos->ajustes, (Json{{"is_local_file", true},
                                        {"local_file", "/d/lima/empezamos.html"},
                                        {"width", 1920},
                                        {"height", 1080},
                                        {"shutdown", false},
                                        {"restart_when_active", true},
                                        {"reroute_audio", false}}));
    EXPECT_FALSE(empezamos->transformacion);
    EXPECT_EQ(empezamos->tipo, "browser_source");
    // Alerts are the page whose audio is rerouted, in contrast with the false expected for the
    // start page above.
    EXPECT_TRUE(buscar(p, 0, "david · Alertas")->ajustes["reroute_audio"].get<bool>());

    const ElementoPlan* marco = buscar(p, 1, "david · Marco de cámara");
    ASSERT_NE(marco, nullptr);
    EXPECT_EQ(marco->ajustes["local_file"], "");
    EXPECT_EQ(marco->ajustes["width"], 640);
    EXPECT_EQ(marco->ajustes["height"], 360);
    // Frame and camera of this scene are expected with the same four numbers, so moving one
    // without the other would part them. The 640 x 360 page times 0.75 gives the 480 x 270 used
    // here, so the 16:9 shape is kept.
    EXPECT_EQ(marco->transformacion, transformacion(1400, 770, 480, 270));

    const ElementoPlan* juego = buscar(p, 1, "david · Juego");
    EXPECT_EQ(juego->tipo, "game_capture");
    EXPECT_EQ(juego->ajustes, (Json{{"capture_mode", "any_fullscreen"}}));
    EXPECT_EQ(buscar(p, 1, "david · Cámara")->transformacion, transformacion(1400, 770, 480, 270));
    // Also 16:9, as 1176 * 9 / 16 = 661.5, and 209.25 + 661.5 / 2 = 540, half of 1080. Both
    // fractions are exact in binary, so comparing them for equality is sound.
    EXPECT_EQ(buscar(p, 2, "david · Cámara")->transformacion, transformacion(72, 209.25, 1176, 661.5));
    EXPECT_EQ(buscar(p, 2, "david · Cámara")->ajustes, Json::object());
    EXPECT_EQ(buscar(p, 2, "david · Cámara")->tipo, "dshow_input");
}

TEST(PlanMontaje, NombresEnInglesYUnaEscena) {
    // With no pages at all the plan still has its five scenes and their layers, which the renaming
    // below relies on.
    PlanMontaje p = plan_directo({});
    p.escenas[2].nombre = "Mi charla";  // not a stock name: stays
    nombres_en_ingles(p);
    EXPECT_EQ(p.escenas[0].nombre, "Starting Soon");
    EXPECT_EQ(p.escenas[1].nombre, "Gameplay");
    EXPECT_EQ(p.escenas[2].nombre, "Mi charla");
    EXPECT_EQ(p.escenas[3].nombre, "Be Right Back");
    EXPECT_EQ(p.escenas[4].nombre, "Thanks for Watching");
    EXPECT_EQ(nombres(p.escenas[1]), (std::vector<std::string>{"david · Game", "david · Camera", "david · Camera Frame",
                                                                "david · Banner", "david · Alerts"}));
    // Layers are translated on their own: the scene renamed by hand keeps its name while its items
    // still turn English.
    EXPECT_EQ(nombres(p.escenas[2]),
              (std::vector<std::string>{"david · Just Chatting", "david · Camera", "david · Alerts"}));

    struct Caso {
        std::optional<std::string_view> nombre;
        std::string esperado;
    };
    // Ñ takes two bytes in UTF-8. The cut is at 60 characters, giving Ñ and 59 letters; a cut at
    // 60 bytes would leave only 58 letters.
    const std::string setenta = "Ñ" + std::string(69, 'a');  // 70 characters, 71 bytes
    // The given name is trimmed first. One that is blank after that, or not given, falls back to
    // the scene's own name, which is "Gameplay" because p was already translated.
    for (const Caso& c : {Caso{"  Mi juego \t", "Mi juego"}, Caso{"   ", "Gameplay"}, Caso{std::nullopt, "Gameplay"},
                          Caso{setenta, "Ñ" + std::string(59, 'a')}}) {
        auto una = plan_de_una_escena(p, 1, c.nombre);
        ASSERT_TRUE(una);
        EXPECT_EQ(una->kit, "escena-1");
        ASSERT_EQ(una->escenas.size(), 1u);
        EXPECT_EQ(una->escenas[0].nombre, c.esperado);
        EXPECT_EQ(una->escenas[0].elementos.size(), 5u);
    }
    // Indexes count from zero, so 5 is one past the last scene and gives an empty optional.
    EXPECT_FALSE(plan_de_una_escena(p, 5));
}

}  // namespace unidad_obs_montaje_plan_test
