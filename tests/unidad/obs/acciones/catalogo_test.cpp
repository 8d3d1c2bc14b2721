// The action catalogue: the table's fixed facts, and the check of proposed
// arguments with its refusals.

#include <gtest/gtest.h>

#include <set>

#include "obs/acciones/catalogo.hpp"

namespace unidad_obs_acciones_catalogo_test {

using namespace obs::acciones::catalogo;
using Json = nlohmann::json;

namespace {

// Passes proposed actions to validar_argumentos and compares what comes back, either the exact
// Spanish text shown to the user or the converted values. The result is a variant, so two helpers
// narrow it: one turns a refusal into its text, the other takes out the accepted action. The first
// test reads the table itself as JSON and by lookup. The other two run proposals through the
// helpers, one for refusals and one for conversions. Nothing is shared between tests, and no OBS
// connection takes part.
std::string refusal(const std::string& id, std::map<std::string, Json> args) {
    auto r = validar_argumentos(Propuesta{id, "razón", std::move(args)});
    if (auto* e = std::get_if<ErrorCatalogo>(&r)) return mostrar_error(*e);
    return "<aceptado>";
}

// A refusal is reported with the action's id but doesn't stop the test, because EXPECT_TRUE isn't
// fatal. The empty AccionValidada then stands in for the result, so std::get never throws here for
// the wrong alternative.
AccionValidada accepted(const std::string& id, std::map<std::string, Json> args) {
    auto r = validar_argumentos(Propuesta{id, "razón", std::move(args)});
    EXPECT_TRUE(std::holds_alternative<AccionValidada>(r)) << id;
    return std::holds_alternative<AccionValidada>(r) ? std::get<AccionValidada>(r) : AccionValidada{};
}

}  // namespace

TEST(Catalogo, LaTablaYSuRespuesta) {
    // Dumping and parsing again gives plain Json, whose objects compare equal whatever the order
    // of their keys. The order itself is checked further down, on the value catalogo_en_json
    // returns.
    const Json filas = Json::parse(catalogo_en_json().dump());
    // This has to be an ASSERT: row 9 is read by index below, and with a shorter table that would
    // go past the end.
    ASSERT_EQ(filas.size(), 38u);
    std::set<std::string> ids;
    int palabra = 0, irreversibles = 0;
    for (const auto& f : filas) {
        ids.insert(f["id"].get<std::string>());
        EXPECT_FALSE(f["exigeJuegoCerrado"].get<bool>());
        EXPECT_GE(f["ejemplos"].size(), 2u);
        EXPECT_LE(f["ejemplos"].size(), 5u);
        EXPECT_NE(f["agente"], "turbo");
        // The comparison adds 0 or 1, so this counts the rows that ask for a typed word, as the
        // next line counts those that can't be undone.
        palabra += f["confirmacion"] == "palabra";
        irreversibles += !f["reversible"].get<bool>();
        EXPECT_TRUE(titulo_ingles(f["id"].get<std::string>()).has_value());
        // A range belongs to the numeric arguments and to no others. The row is const, and
        // operator[] on a const object needs the key to exist, so "rango" must be written out as
        // null for the rest rather than left out.
        for (const auto& a : f["argumentos"])
            EXPECT_EQ(a["rango"].is_null(), a["tipo"] != "numero") << f["id"] << " " << a["nombre"];
    }
    // The set drops repeated ids, so 38 entries from 38 rows means that no id occurs twice.
    EXPECT_EQ(ids.size(), 38u);
    EXPECT_EQ(palabra, 1);
    EXPECT_EQ(irreversibles, 1);
    // With both counts at 1, these two lookups settle which row it is: stopping the stream is the
    // single action that needs the word and also the single irreversible one.
    EXPECT_EQ(buscar("obs.detener_emision")->confirmacion, ConfirmacionAccion::palabra);
    EXPECT_FALSE(buscar("obs.detener_emision")->reversible);

    // Key order of a row and of an argument, as the front end reads them.
    std::vector<std::string> claves;
    // Kept in a variable because items() only refers to the object it walks. Called on a temporary
    // inside the loop header, it would outlive that object.
    const auto ordenado = catalogo_en_json();
    for (auto& [k, v] : ordenado[9].items()) claves.push_back(k);
    EXPECT_EQ(claves, (std::vector<std::string>{"id", "agente", "titulo", "descripcion", "ejemplos", "argumentos",
                                                "efecto", "confirmacion", "reversible", "comando",
                                                "exigeJuegoCerrado"}));
    const Json mover = filas[9];
    EXPECT_EQ(mover["id"], "obs.mover_fuente");
    EXPECT_EQ(mover["argumentos"][2], (Json{{"nombre", "x"}, {"tipo", "numero"}, {"requerido", true},
                                            {"descripcion", "Posición horizontal en píxeles, desde la izquierda del lienzo"},
                                            {"rango", {0.0, 7680.0}}, {"salvo", "posicion"}}));
    EXPECT_EQ(*titulo_ingles("obs.borrar_fuente"), "Delete a source from a scene");
    EXPECT_EQ(buscar("audio.ajustar_volumen")->agente, AgenteAccion::eco);
    // Lookup is case-sensitive, and an unknown id gives a null pointer, so a caller must test the
    // result before using it.
    EXPECT_EQ(buscar("OBS.cambiar_escena"), nullptr);
}

// The cases also fix which complaint wins. An unknown argument is named before a missing one
// ("zzz" without "escena") and before a bad value ("a" although escena is 3). Of two unknown names
// the first in map order is reported, hence "a" and not "b".
TEST(Catalogo, RechazosDeLosArgumentos) {
    struct Caso {
        const char* id;
        std::map<std::string, Json> args;
        const char* texto;
    };
    // Size decides between two refusals. 1e300 fits a double, so it is a number outside the range
    // and is described by its 301 digits. The text of 395 nines is beyond what a double can hold,
    // so it is refused as unusable, just like "inf". A null counts as a missing argument, with the
    // same text as leaving it out.
    const std::vector<Caso> casos = {
        {"obs.mover_fuente", {{"fuente", "Cam"}, {"x", -1}, {"y", 10}},
         "-1 está fuera de lo que admite x: tiene que estar entre 0 y 7680."},
        {"audio.ajustar_volumen", {{"fuente", "micro"}, {"db", 0.5}},
         "0.5 está fuera de lo que admite db: tiene que estar entre -60 y 0."},
        {"estudio.cuenta_atras", {{"escena", "Juego"}, {"minutos", 0.2}},
         "0.2 está fuera de lo que admite minutos: tiene que estar entre 0.25 y 180."},
        {"obs.ver_fuente", {{"fuente", "Cam"}, {"visible", "sí"}},
         "El valor de visible no me sirve («sí»). Dímelo de otra forma y lo hago."},
        {"obs.ver_fuente", {{"fuente", "Cam"}, {"visible", "True"}},
         "El valor de visible no me sirve («True»). Dímelo de otra forma y lo hago."},
        {"obs.cambiar_escena", {{"escena", 5}}, "El valor de escena no me sirve («5»). Dímelo de otra forma y lo hago."},
        {"obs.cambiar_bitrate", {{"kbps", Json::array({1, 2})}},
         "El valor de kbps no me sirve («[1,2]»). Dímelo de otra forma y lo hago."},
        {"obs.cambiar_bitrate", {{"kbps", "inf"}}, "El valor de kbps no me sirve («inf»). Dímelo de otra forma y lo hago."},
        // A value of hundreds of characters is echoed by its start.
        {"obs.cambiar_bitrate", {{"kbps", std::string(395, '9')}},
         "El valor de kbps no me sirve («999999999999999999999999…»). Dímelo de otra forma y lo hago."},
        {"obs.cambiar_salida", {{"ancho", 1e300}, {"alto", 720}, {"fps", 30}},
         "Un número de 301 cifras está fuera de lo que admite ancho: tiene que estar entre 320 y 4096."},
        {"estudio.cuenta_atras", {{"escena", "Juego"}, {"minutos", 1e-300}},
         "Un número casi 0 está fuera de lo que admite minutos: tiene que estar entre 0.25 y 180."},
        {"obs.cambiar_escena", {},
         "Me falta un dato para hacerlo: Nombre exacto de la escena de OBS, tal y como aparece en su panel."},
        {"obs.cambiar_escena", {{"escena", nullptr}},
         "Me falta un dato para hacerlo: Nombre exacto de la escena de OBS, tal y como aparece en su panel."},
        {"obs.cambiar_escena", {{"zzz", 1}},
         "No sé qué hacer con «zzz», así que prefiero no tocar nada. Vuelve a pedírmelo más simple."},
        {"obs.cambiar_escena", {{"b", 1}, {"a", 1}, {"escena", 3}},
         "No sé qué hacer con «a», así que prefiero no tocar nada. Vuelve a pedírmelo más simple."},
        {"OBS.cambiar_escena", {},
         "Eso no está en lo que sé hacer. Dime qué está roto y elijo de lo que tengo probado."},
    };
    for (const auto& c : casos) EXPECT_EQ(refusal(c.id, c.args), c.texto) << c.id;

    // Without an id there is no action to check, and the proposal's reason becomes the whole
    // message. This is why the helpers can pass a fixed "razón": their proposals have an id.
    auto sin = validar_argumentos(Propuesta{std::nullopt, "No sé qué quieres", {}});
    EXPECT_EQ(mostrar_error(std::get<ErrorCatalogo>(sin)), "No sé qué quieres");
}

TEST(Catalogo, ValoresAceptadosYConvertidos) {
    auto v = accepted("audio.ajustar_volumen", {{"fuente", "micro"}, {"db", "-6 "}});
    // The kind needs its own check because Json compares numbers by value: an integer -6 would
    // also equal -6.0. Text has become a float here, with its trailing space ignored.
    EXPECT_TRUE(v.argumentos.at("db").is_number_float());
    EXPECT_EQ(v.argumentos.at("db").get<double>(), -6.0);
    // Numbers given as text are read with a point whatever the locale.
    EXPECT_EQ(accepted("audio.ajustar_volumen", {{"fuente", "micro"}, {"db", "-6.5"}}).argumentos.at("db"), -6.5);
    // The lower limit itself is allowed: 0.25 passes as text and as a number, while 0.2 is refused
    // above.
    EXPECT_EQ(accepted("estudio.cuenta_atras", {{"escena", "Juego"}, {"minutos", "0.25"}}).argumentos.at("minutos"), 0.25);
    EXPECT_EQ(accepted("obs.cambiar_bitrate", {{"kbps", 8500}}).argumentos.at("kbps"), Json(8500.0));
    EXPECT_EQ(accepted("estudio.cuenta_atras", {{"escena", "Juego"}, {"minutos", 0.25}}).argumentos.at("minutos"), 0.25);
    // Spaces around the word are ignored but its case is not, since "True" is among the refusals.
    EXPECT_EQ(accepted("obs.ver_fuente", {{"fuente", "Cam"}, {"visible", " true "}}).argumentos.at("visible"), true);
    // For an optional argument null means not given, so the key disappears from the result. The
    // empty string on the next check is a value and stays.
    auto opc = accepted("obs.ver_fuente", {{"fuente", "Cam"}, {"visible", false}, {"escena", nullptr}});
    EXPECT_FALSE(opc.argumentos.contains("escena"));
    EXPECT_EQ(accepted("obs.ver_fuente", {{"fuente", "Cam"}, {"visible", false}, {"escena", ""}}).argumentos.at("escena"), "");
    EXPECT_TRUE(accepted("obs.restaurar", {}).argumentos.empty());
    EXPECT_EQ(accepted("obs.restaurar", {}).accion->id, "obs.restaurar");
}

}  // namespace unidad_obs_acciones_catalogo_test
