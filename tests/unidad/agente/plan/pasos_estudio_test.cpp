// Plan steps on the studio devices and Streamlabs Desktop: the device or call
// checked, each change read as its step will read it, the card texts, risks
// and flags, the typed word of cutting the stream, and which undo pairs each
// step may leave behind.

#include <gtest/gtest.h>

#include "agente/aparatos/aparatos.hpp"
#include "agente/plan/cotejo.hpp"
#include "agente/plan/pasos_estudio.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_agente_plan_pasos_estudio_test {

using namespace agente::plan;
using Json = nlohmann::json;
using agente::Riesgo;

namespace {

// Builds the step as the model would hand it over, before any check: accion holds the device name
// and argumentos its settings. With que left empty the compiler has to write the card text itself,
// which is what most rows want to see; a row that passes que gets its own words back.
PasoCrudo crudo(std::string tipo, std::string accion, Json argumentos = Json::object(), std::string que = "") {
    PasoCrudo p;
    p.tipo = std::move(tipo);
    p.accion = std::move(accion);
    p.argumentos = std::move(argumentos);
    p.que = std::move(que);
    return p;
}

// The call travels in datos as recurso, metodo and args. A braced list such as {"Cam",
// "dshow_input"} becomes a JSON array, since its elements are not themselves pairs, while an inner
// {{"text", "hola"}} becomes an object: that is how positional arguments and a settings object can
// share one call.
PasoCrudo sl(std::string recurso, std::string metodo, Json args = Json::array()) {
    PasoCrudo p;
    p.tipo = "streamlabs";
    p.datos = {{"recurso", std::move(recurso)}, {"metodo", std::move(metodo)}, {"args", std::move(args)}};
    return p;
}

// Gives each test its own folder and a light already configured in it, so the compilers find their
// settings there and not in those of the machine running the tests.
class PasosEstudio : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        // The base goes first because the next lines use dir, both as the value of APPDATA and as
        // the place where the settings file is written.
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", dir.string());
        luz("192.168.1.50");
    }
    // Rewrites the whole settings file, so a test can change the light halfway through. With
    // nullopt the key "luz" is left out altogether, which is a light never configured and not one
    // with an empty address.
    void luz(std::optional<std::string> direccion) {
        Json j = {{"encendido", false}, {"token", ""}};
        if (direccion) j["luz"] = *direccion;
        escribir(dir / "david" / "streamdeck.json", j.dump());
    }
    // The card text, or the refusal.
    static std::string tarjeta(const lib::Resultado<Paso>& r) { return r ? r->que : r.error(); }
    // Compiles the step as number 2, which is where the "paso 2:" of the refusals comes from.
    // Trabajo is new on each call, so nothing one row leaves behind reaches the next, and the
    // empty Contexto shows that these steps need no scenes, profiles or OBS connection.
    lib::Resultado<Paso> aparato(const PasoCrudo& p) {
        Trabajo t;
        return compilar_aparato(p, 2, t, Contexto{});
    }
    // Same number and fresh Trabajo as for the devices. The typed word is a flag on Trabajo, not
    // on the step returned, so it has to be copied out here before t goes away; it is copied for
    // refused steps too.
    lib::Resultado<Paso> streamlabs(const PasoCrudo& p, bool* palabra = nullptr) {
        Trabajo t;
        auto r = compilar_streamlabs(p, 2, t, Contexto{});
        if (palabra) *palabra = t.palabra;
        return r;
    }
};

// Goes from raw arguments to card text for the three devices, then looks at the action and flags
// of chosen rows.
TEST_F(PasosEstudio, Aparatos) {
    const std::string s = "S1";
    struct Caso {
        PasoCrudo paso;
        std::string esperado;
    };
    // Rows 1, 10 and 14 are used again by position below, so a row inserted above them shifts
    // those checks. For the light, an encendida that is not a boolean and a null brillo count as
    // not given, leaving only "2900 K", while a brillo written as the text "50" is refused.
    // Voicemeeter indices start at 0 and the card counts from 1: indice 2 is "salida 3". Decibels
    // show one decimal after a comma, so 3.25 reads "3,2".
    const Caso casos[] = {
        {crudo("aparato", "luz", {{"encendida", false}}), "Luz: apagar"},
        {crudo("aparato", "luz", {{"encendida", true}, {"brillo", 42.7}, {"kelvin", 4500}}),
         "Luz: encender, brillo al 43 %, 4500 K"},
        {crudo("aparato", "luz", {{"encendida", "sí"}, {"brillo", nullptr}, {"kelvin", 2900}}), "Luz: 2900 K"},
        {crudo("aparato", "luz", {{"brillo", 150}}), "paso 2: brillo: de 0 a 100"},
        {crudo("aparato", "luz", {{"brillo", "50"}}), "paso 2: brillo: un número de 0 a 100"},
        {crudo("aparato", "luz", {{"kelvin", 8000}}), "paso 2: kelvin: de 2900 a 7000"},
        {crudo("aparato", "luz", {{"kelvin", true}}), "paso 2: kelvin: un número"},
        {crudo("aparato", "luz", Json::object()), "paso 2: di qué cambiar de la luz: encendida, brillo o kelvin"},
        {crudo("aparato", "luz", R"({"brillo":20})"), "Luz: brillo al 20 %"},  // arguments written as a text
        {crudo("aparato", "luz", {{"brillo", 20}}, "Bajar la luz"), "Bajar la luz"},
        {crudo("aparato", "goxlr", {{"que", "volumen"}, {"serie", s}, {"canal", "Mic"}, {"porcentaje", 70}}),
         "GoXLR: Mic al 70 %"},
        {crudo("aparato", "goxlr", {{"que", "silencio"}, {"serie", s}, {"fader", "A"}, {"estado", "MutedToAll"}}),
         "GoXLR: fader A → MutedToAll"},
        {crudo("aparato", "goxlr", {{"que", "perfil"}, {"serie", s}, {"nombre", "Charla"}}), "GoXLR: perfil «Charla»"},
        {crudo("aparato", "goxlr", {{"que", "volumen"}, {"serie", s}}),
         "paso 2: ese cambio de GoXLR no tiene la forma que espero"},
        {crudo("aparato", "voicemeeter", {{"que", "gananciaEntrada"}, {"indice", 0}, {"db", -6}}),
         "Voicemeeter: entrada 1 a -6,0 dB"},
        {crudo("aparato", "voicemeeter", {{"que", "gananciaSalida"}, {"indice", 2}, {"db", 3.25}}),
         "Voicemeeter: salida 3 a 3,2 dB"},
        {crudo("aparato", "voicemeeter", {{"que", "silencioEntrada"}, {"indice", 1}, {"silenciada", true}}),
         "Voicemeeter: silenciar la entrada 2"},
        {crudo("aparato", "voicemeeter", {{"que", "silencioSalida"}, {"indice", 0}, {"silenciada", false}}),
         "Voicemeeter: activar la salida 1"},
        {crudo("aparato", "voicemeeter", {{"que", "ruta"}, {"indice", 0}, {"ruta", "A1"}, {"activa", true}}),
         "Voicemeeter: entrada 1 → A1"},
        {crudo("aparato", "voicemeeter", {{"que", "ruta"}, {"indice", 0}, {"ruta", "B1"}, {"activa", false}}),
         "Voicemeeter: entrada 1 deja de ir a B1"},
        {crudo("aparato", "voicemeeter", {{"que", "otra"}}), "paso 2: ese cambio de Voicemeeter no tiene la forma que espero"},
        {crudo("aparato", "Luz", {{"encendida", true}}), "paso 2: No sé manejar «Luz». Aparatos: luz, goxlr, voicemeeter"},
    };
    // tarjeta folds card and refusal into one string, so a step accepted when it should be
    // refused, or the reverse, fails the same comparison as a wrong word.
    for (const auto& c : casos) EXPECT_EQ(tarjeta(aparato(c.paso)), c.esperado) << c.paso.accion << " " << c.paso.argumentos;

    auto r = aparato(casos[1].paso);
    ASSERT_TRUE(r.ok());
    // Rounding is for the card only: it reads 43 %, but the action keeps 42.7 and the other
    // arguments as they were written.
    const Accion esperada{accion::Aparato{"luz", {{"encendida", true}, {"brillo", 42.7}, {"kelvin", 4500}}}};
    EXPECT_EQ(r->accion, esperada);
    EXPECT_EQ(r->agente, "cuadro");
    EXPECT_EQ(r->riesgo, Riesgo::cambia);
    EXPECT_TRUE(r->reversible);
    EXPECT_FALSE(r->admin);
    // The light belongs to "cuadro"; the two sound devices, GoXLR in row 10 and Voicemeeter in row
    // 14, belong to "eco".
    EXPECT_EQ(aparato(casos[10].paso)->agente, "eco");
    EXPECT_EQ(aparato(casos[14].paso)->agente, "eco");
}

// Only the settings file changes between these calls, so the address must be read again at each
// compilation: a value kept from the first would break the later checks.
TEST_F(PasosEstudio, LuzSinConfigurarOFueraDeLaRed) {
    // Refused before its arguments are looked at.
    luz(std::nullopt);
    // A brillo of 500 would be refused for its range as well. Getting the message about the light
    // instead proves which check runs first.
    EXPECT_EQ(tarjeta(aparato(crudo("aparato", "luz", {{"brillo", 500}}))),
              "paso 2: " + std::string(agente::aparatos::SIN_LUZ));
    // A public address is refused, and the refusal quotes it back so the streamer can see which
    // setting to correct.
    luz("8.8.8.8");
    EXPECT_EQ(tarjeta(aparato(crudo("aparato", "luz", {{"brillo", 50}}))),
              "paso 2: 8.8.8.8 no es una dirección de tu red local: una luz Elgato tiene una como 192.168.x.x");
    // The address need not be numeric: a .local name, the kind resolved inside the local network,
    // is accepted as it stands.
    luz("estudio-luz.local");
    EXPECT_EQ(tarjeta(aparato(crudo("aparato", "luz", {{"brillo", 50}}))), "Luz: brillo al 50 %");
}

// Checks, for each call, the card or refusal together with the risk, the undo flag and the typed
// word, since a right text with a wrong risk would still mislead the streamer.
TEST_F(PasosEstudio, Streamlabs) {
    struct Caso {
        PasoCrudo paso;
        std::string esperado;
        // The defaults describe the ordinary change, one that can be undone, so a row spells out
        // risk and reversible only when it departs from that: stopping a recording, saving a clip,
        // and starting or cutting the stream.
        Riesgo riesgo = Riesgo::cambia;
        bool reversible = true;
    };
    // A second way of writing the same call, without datos: the resource comes from accion, up to
    // the dot, and the method from peticion.
    PasoCrudo guardar;
    guardar.tipo = "streamlabs";
    guardar.accion = "StreamingService.saveReplay";
    guardar.peticion = "saveReplay";
    // With peticion empty the refusal names «StreamingService.», so the method written after the
    // dot in accion does not stand in for it.
    PasoCrudo sin_metodo = guardar;
    sin_metodo.peticion.clear();
    // Here accion has no dot and is the resource whole, and the call's arguments come from
    // argumentos in place of datos["args"].
    PasoCrudo en_argumentos = guardar;
    en_argumentos.accion = "ScenesService";
    en_argumentos.peticion = "makeSceneActive";
    en_argumentos.argumentos = Json::array({"Charla"});
    // Removals get their own refusal, whatever the service, while an unknown method, or a resource
    // with an unclosed bracket such as "Scene[", is called a change not on offer. setVisibility
    // without arguments counts as showing, and only a real true silences. setDeflection takes a
    // fraction: 0.35 is shown as 35 %, 1.2 is out of range, and the text "0.5" is not a number.
    const Caso casos[] = {
        {sl("ScenesService", "makeSceneActive", {"Juego"}), R"(Streamlabs: poner al aire "Juego")"},
        {en_argumentos, R"(Streamlabs: poner al aire "Charla")"},
        {sl("ScenesService", "createScene", {"Nueva"}), R"(Streamlabs: crear la escena "Nueva")"},
        {sl("Scene[e1]", "createAndAddSource", {"Cam", "dshow_input"}), R"(Streamlabs: añadir la fuente "Cam" (dispositivo de captura de vídeo))"},
        // A kind without words of its own is not called one OBS lacks.
        {sl("Scene[e1]", "createAndAddSource", {"T", "text_ft2_source_v2", {{"text", "hola"}}}),
         R"(Streamlabs: añadir la fuente "T" (el texto: «hola»))"},
        {sl("Scene[e1]", "addSource", {"s1"}), "Streamlabs: poner una fuente que ya existe"},
        {sl("Scene[e1]", "removeSource", {"s1"}), "paso 2: en Streamlabs no borro nada: no tengo con qué devolverlo"},
        {sl("ScenesService", "removeScene", {"e1"}), "paso 2: en Streamlabs no borro nada: no tengo con qué devolverlo"},
        {sl("SourcesService", "deleteAll"), "paso 2: en Streamlabs no borro nada: no tengo con qué devolverlo"},
        {sl("Scene[", "addSource"), "paso 2: «Scene[.addSource» no es un cambio de Streamlabs que yo haga"},
        {sl("SceneItem[e1,i1]", "setVisibility", {false}), "Streamlabs: ocultar un elemento"},
        {sl("SceneItem[e1,i1]", "setVisibility", {true}), "Streamlabs: mostrar un elemento"},
        {sl("SceneItem[e1,i1]", "setVisibility"), "Streamlabs: mostrar un elemento"},
        {sl("AudioSource[a1]", "setMuted", {true}), "Streamlabs: silenciar"},
        {sl("AudioSource[a1]", "setMuted", {"true"}), "Streamlabs: quitar el silencio"},
        {sl("AudioSource[a1]", "setDeflection", {0.35}), "Streamlabs: volumen al 35 %"},
        {sl("AudioSource[a1]", "setDeflection", {1.2}), "paso 2: setDeflection: de 0 a 1"},
        {sl("AudioSource[a1]", "setDeflection", {"0.5"}), "paso 2: setDeflection: un número de 0 a 1"},
        {sl("StreamingService", "iniciarGrabacion"), "Streamlabs: empezar a grabar"},
        {sl("StreamingService", "detenerGrabacion"), "Streamlabs: parar la grabación", Riesgo::cambia, false},
        {sl("StreamingService", "startReplayBuffer"), "Streamlabs: encender la repetición"},
        {sl("StreamingService", "stopReplayBuffer"), "Streamlabs: apagar la repetición"},
        {guardar, "Streamlabs: guardar un clip", Riesgo::cambia, false},
        {sin_metodo, "paso 2: «StreamingService.» no es un cambio de Streamlabs que yo haga"},
        {sl("StreamingService", "iniciarEmision"), "Streamlabs: salir en vivo", Riesgo::emite, false},
        {sl("StreamingService", "detenerEmision"), "Streamlabs: cortar el directo", Riesgo::corta, false},
        {sl("StreamingService", "toggleStreaming"), "paso 2: «StreamingService.toggleStreaming» no es un cambio de Streamlabs que yo haga"},
    };
    for (const auto& c : casos) {
        bool palabra = false;
        auto r = streamlabs(c.paso, &palabra);
        EXPECT_EQ(tarjeta(r), c.esperado) << c.paso.datos;
        // A refusal carries no step, so there are no flags to read; going on would dereference an
        // empty result.
        if (!r) continue;
        EXPECT_EQ(r->riesgo, c.riesgo) << c.esperado;
        EXPECT_EQ(r->reversible, c.reversible) << c.esperado;
        EXPECT_EQ(r->agente, "cuadro");
        // Only cutting the stream asks for the typed word.
        EXPECT_EQ(palabra, c.riesgo == Riesgo::corta) << c.esperado;
    }
    // The bracketed identifier stays inside the resource and the arguments keep their array form,
    // although the card mentions neither e1 nor s1.
    auto r = streamlabs(sl("Scene[e1]", "addSource", {"s1"}));
    ASSERT_TRUE(r.ok());
    const Accion esperada{accion::Streamlabs{"Scene[e1]", "addSource", Json::array({"s1"})}};
    EXPECT_EQ(r->accion, esperada);
}

// An undo pair is accepted only when it could be the way back of the very step that left it.
// Otherwise a diary entry could carry some unrelated change, such as cutting the stream, in the
// guise of an undo.
TEST(PasosEstudioDeshacer, CadaPasoSoloSuVuelta) {
    auto paso = [](Accion a) {
        Paso p;
        p.accion = std::move(a);
        return p;
    };
    const Paso luz = paso({accion::Aparato{"luz", {{"brillo", 10}}}});
    // The channel must match but the level may differ: Mic at 9 can go back to Mic at 50, while a
    // pair for Music, or one that changes profile, is refused.
    const Paso gox = paso({accion::Aparato{"goxlr", {{"que", "volumen"}, {"serie", "S1"}, {"canal", "Mic"}, {"porcentaje", 9}}}});
    // Its way back has a name of its own, "voicemeeter_deshacer"; a pair under plain "voicemeeter"
    // is refused.
    const Paso vm = paso({accion::Aparato{"voicemeeter", {{"que", "gananciaEntrada"}, {"indice", 0}, {"db", -6}}}});
    const Paso mute = paso({accion::Streamlabs{"AudioSource[a1]", "setMuted", Json::array({true})}});
    // Its inverse is removeScene, which a plan may not ask for as a step: removal is accepted here
    // only as the way back of a creation.
    const Paso escena = paso({accion::Streamlabs{"ScenesService", "createScene", Json::array({"X"})}});
    const Paso obs = paso({accion::Obs{"SetCurrentProgramScene", {{"sceneName", "A"}}}});
    // The arguments stay empty on purpose of the comparison: the rows that pass show that resource
    // and method decide, so a1 and a2 are told apart by the resource text.
    auto sl_par = [](const char* r, const char* m) { return ParInverso{"streamlabs", {{"recurso", r}, {"metodo", m}, {"args", Json::array()}}}; };
    struct Caso {
        // A pointer, so that the last row can stand for an entry with no step behind it, which
        // accepts no pair.
        const Paso* paso;
        ParInverso par;
        bool vale;
    };
    const Caso casos[] = {
        {&luz, {"luz", {{"brillo", 40}}}, true},
        {&luz, {"goxlr", {{"que", "perfil"}, {"serie", "S1"}, {"nombre", "X"}}}, false},
        {&gox, {"goxlr", {{"que", "volumen"}, {"serie", "S1"}, {"canal", "Mic"}, {"porcentaje", 50}}}, true},
        {&gox, {"goxlr", {{"que", "volumen"}, {"serie", "S1"}, {"canal", "Music"}, {"porcentaje", 0}}}, false},
        {&gox, {"goxlr", {{"que", "perfil"}, {"serie", "S1"}, {"nombre", "X"}}}, false},
        {&vm, {"voicemeeter_deshacer", Json::object()}, true},
        {&vm, {"voicemeeter", Json::object()}, false},
        {&mute, sl_par("AudioSource[a1]", "setMuted"), true},
        {&mute, sl_par("AudioSource[a2]", "setMuted"), false},
        {&mute, sl_par("StreamingService", "detenerEmision"), false},
        {&escena, sl_par("ScenesService", "removeScene"), true},
        {&escena, sl_par("SourcesService", "removeSource"), false},
        {&escena, {"luz", Json::object()}, false},
        {&obs, {"luz", Json::object()}, false},
        {nullptr, {"luz", Json::object()}, false},
    };
    for (const auto& c : casos) {
        // The function returns something when it objects and an empty optional when the pair is
        // acceptable, hence the negation.
        EXPECT_EQ(!inverso_aparato_posible(c.paso, c.par).has_value(), c.vale) << c.par.first << " " << c.par.second;
    }
}

// The risk of undoing is the highest among the entries still to be taken back, and removing a
// created scene raises it to borra.
TEST(PasosEstudioDeshacer, QuitarLoCreadoEnStreamlabsPideLaPalabra) {
    Paso crear;
    crear.accion.que = accion::Streamlabs{"ScenesService", "createScene", Json::array({"X"})};
    Paso mostrar;
    mostrar.accion.que = accion::Streamlabs{"SceneItem[e1,i1]", "setVisibility", Json::array({true})};
    auto entrada = [](const char* recurso, const char* metodo, bool ok = true) {
        Entrada e;
        e.ok = ok;
        e.inversoAparato = ParInverso{"streamlabs", {{"recurso", recurso}, {"metodo", metodo}, {"args", Json::array({"e3"})}}};
        return e;
    };
    // Entries line up with steps by position: entry 0 undoes mostrar and entry 1, the removeScene,
    // undoes crear.
    Diario d{Plan{"1", "t", {mostrar, crear}, std::nullopt, 1}, std::nullopt,
             {entrada("SceneItem[e1,i1]", "setVisibility"), entrada("ScenesService", "removeScene")}, 2};
    EXPECT_EQ(riesgo_de_deshacer(d), Riesgo::borra);
    // The set holds positions to leave out. Without entry 1 only the visibility change remains, so
    // the risk falls to cambia.
    EXPECT_EQ(riesgo_de_deshacer(d, {1}), Riesgo::cambia);  // already taken back
    // A step that did not succeed left nothing to undo, so its pair no longer counts even though
    // it is still in the diary.
    d.entradas[1].ok = false;
    EXPECT_EQ(riesgo_de_deshacer(d), Riesgo::cambia);
}

}  // namespace

}  // namespace unidad_agente_plan_pasos_estudio_test
