// The OBS steps of a plan as the validation compiles them: the transform
// gathered, the request classes, the data checks, names matched against
// OBS's, the rules of single requests and the step's flags.

#include <gtest/gtest.h>

#include <map>

#include "agente/plan/pasos_obs.hpp"
#include "obs/rangos.hpp"

namespace unidad_agente_plan_pasos_obs_test {

using namespace agente::plan;
using agente::Riesgo;
using Json = nlohmann::json;

namespace {

// The world the validated plans are judged against: two scenes unless the test passes its own
// list, two sources, and OBS connected. No filters or source kinds are filled in here, so a test
// that depends on them adds them to its own copy.
Contexto contexto(std::vector<std::string> escenas = {"Juego", "Charla"}) {
    Contexto c;
    c.escenas = std::move(escenas);
    c.entradas = {"Mic", "Cámara"};
    c.obs_conectado = true;
    // An empty history, a fixed clock and a fixed random number keep a validation from depending
    // on the moment or on earlier runs.
    c.historial = [] { return std::vector<obs::acciones::historial::EntradaHistorial>{}; };
    c.ahora = [] { return std::uint64_t{1700000000}; };
    c.azar = [] { return std::uint32_t{7}; };
    // The OBS compiler reaches validar_plan through the context, so these tests run it by
    // validating whole plans, which is why the errors carry the step number.
    c.obs = &compilar_obs;
    return c;
}

// Builds the step the way it stands before validation, with type "obs". The description stays
// empty unless a test looks at the text of the card.
PasoCrudo obs_paso(std::string peticion, Json datos, std::string que = "") {
    PasoCrudo p;
    p.tipo = "obs";
    p.peticion = std::move(peticion);
    p.datos = std::move(datos);
    p.que = std::move(que);
    return p;
}

// The default context is built anew for each call, so a scene created by one plan is unknown to
// the next one.
lib::Resultado<Plan> validar(std::vector<PasoCrudo> pasos, const Contexto& c = contexto()) {
    return validar_plan("Plan", pasos, c);
}

// EXPECT_FALSE lets the function go on, so an accepted plan must not reach error(): it yields an
// empty string instead, and the caller's comparison with the expected text fails as well.
std::string error_de(std::vector<PasoCrudo> pasos, const Contexto& c = contexto()) {
    auto r = validar(std::move(pasos), c);
    EXPECT_FALSE(r.ok());
    return r.ok() ? std::string() : r.error();
}

// Returns a reference into the plan, which has to outlive it. std::get throws if the step compiled
// to another kind of action.
const accion::Obs& obs_de(const Paso& p) { return std::get<accion::Obs>(p.accion.que); }

TEST(PasoObs, LaTransformacionSeJuntaEnSceneItemTransform) {
    // The whole object is compared, not single fields, so a measure left behind at the top level,
    // or a leftover "transform" key, would also fail the test.
    const Json esperado = {{"sceneName", "Juego"}, {"sourceName", "Cámara"},
                           {"sceneItemTransform", {{"positionX", 100}, {"scaleX", 0.5}}}};
    // Loose measures beside the names are moved inside sceneItemTransform, while sceneName and
    // sourceName stay where they are.
    auto arriba = validar({obs_paso("SetSceneItemTransform", {{"sceneName", "Juego"}, {"sourceName", "Cámara"},
                                                                {"positionX", 100}, {"scaleX", 0.5}})});
    ASSERT_TRUE(arriba.ok()) << arriba.error();
    EXPECT_EQ(obs_de(arriba->pasos[0]).datos, esperado);
    // The same measures nested under "transform" must compile to exactly the same data as the
    // loose ones.
    auto dentro = validar({obs_paso("SetSceneItemTransform", {{"sceneName", "Juego"}, {"sourceName", "Cámara"},
                                                                {"transform", {{"positionX", 100}, {"scaleX", 0.5}}}})});
    ASSERT_TRUE(dentro.ok()) << dentro.error();
    EXPECT_EQ(obs_de(dentro->pasos[0]).datos, esperado);
    // With names but no measure there is nothing to gather, and the step is refused rather than
    // sent with an empty transform.
    EXPECT_EQ(error_de({obs_paso("SetSceneItemTransform", {{"sceneName", "Juego"}, {"sourceName", "Cámara"}})}),
              "paso 1: SetSceneItemTransform necesita sceneItemTransform con las medidas (positionX, scaleX, "
              "boundsWidth…)");
}

TEST(PasoObs, ClasesDePeticion) {
    EXPECT_EQ(error_de({obs_paso("GetSceneList", Json::object())}),
              "paso 1: «GetSceneList» sólo mira; eso hazlo con mirar_obs, no en el plan");
    // The stream key is closed to reading as well as writing. This Get request gets the message
    // about the key, not the one that sends other reads to mirar_obs.
    EXPECT_EQ(error_de({obs_paso("GetStreamServiceSettings", Json::object())}),
              "paso 1: «GetStreamServiceSettings» no se puede: la clave de emisión no la leo ni la toco");
    EXPECT_EQ(error_de({obs_paso("SetStreamServiceSettings", Json::object())}),
              "paso 1: «SetStreamServiceSettings» no se puede: la clave de emisión no la leo ni la toco");
    // One letter too many makes the request unknown; it is not matched to the nearest name.
    EXPECT_EQ(error_de({obs_paso("SetInputMutee", Json::object())}),
              "paso 1: «SetInputMutee» no es una petición de obs-websocket 5 que yo use");
    // Spaces around the request name are dropped, and the step keeps the trimmed name, since that
    // is what will be sent.
    auto blancos = validar({obs_paso(" SetInputMute ", {{"inputName", "Mic"}, {"inputMuted", true}})});
    ASSERT_TRUE(blancos.ok()) << blancos.error();
    EXPECT_EQ(obs_de(blancos->pasos[0]).peticion, "SetInputMute");
}

TEST(PasoObs, NombresContraLosDeObs) {
    // Scene names match without regard to case, and the step is rewritten with OBS's own spelling:
    // "juego" goes in and "Juego" comes out.
    auto r = validar({obs_paso("SetCurrentProgramScene", {{"sceneName", "juego"}})});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(obs_de(r->pasos[0]).datos["sceneName"], "Juego");
    // The refusal lists the scenes of the context in their order there, so whoever wrote the plan
    // can choose a real one.
    EXPECT_EQ(error_de({obs_paso("SetCurrentProgramScene", {{"sceneName", "Nada"}})}),
              "paso 1: no hay ninguna escena «Nada». Las que hay: «Juego», «Charla»");
    // A scene made by step 1 is known to step 2.
    auto nueva = validar({obs_paso("CreateScene", {{"sceneName", "Nueva"}}),
                          obs_paso("CreateSceneItem", {{"sceneName", "Nueva"}, {"sourceName", "Mic"}})});
    EXPECT_TRUE(nueva.ok()) << nueva.error();
    // Creation turns the name check round: here a name that already exists is the error.
    EXPECT_EQ(error_de({obs_paso("CreateScene", {{"sceneName", "Juego"}})}),
              "paso 1: ya existe una escena «Juego»; usa otro nombre o trabaja sobre esa");
    // The data has no sceneName either, yet the error expected is the one about the taken name.
    EXPECT_EQ(error_de({obs_paso("CreateInput", {{"inputName", "Mic"}, {"inputKind", "color_source_v3"}})}),
              "paso 1: ya existe una fuente «Mic»; para ponerla en otra escena usa CreateSceneItem");
}

TEST(PasoObs, ReglasDePeticionesSueltas) {
    // An empty inputKind counts as a missing one.
    EXPECT_EQ(error_de({obs_paso("CreateInput", {{"inputName", "Nueva"}, {"inputKind", ""}})}),
              "paso 1: CreateInput necesita inputKind");
    // The context has a single scene here. With the default two, removing "Charla" is accepted, as
    // the table further down shows.
    EXPECT_EQ(error_de({obs_paso("RemoveScene", {{"sceneName", "Juego"}})}, contexto({"Juego"})),
              "paso 1: no se borra la única escena");
    // A scene alone does not say which item to switch, so the step needs a source name or an item
    // id.
    EXPECT_EQ(error_de({obs_paso("SetSceneItemEnabled", {{"sceneName", "Juego"}, {"sceneItemEnabled", true}})}),
              "paso 1: «SetSceneItemEnabled» necesita sceneName y sourceName (o sceneItemId)");
    // The numeric id is enough by itself, even with no scene named.
    EXPECT_TRUE(validar({obs_paso("SetSceneItemEnabled", {{"sceneItemId", 3}, {"sceneItemEnabled", true}})}).ok());

    // What validation must derive from a request: the risk, whether it can be undone, and the
    // agent that carries it. The last field is about the plan as a whole: whether it asks for a
    // word before running.
    struct Caso {
        const char* peticion;
        Json datos;
        Riesgo riesgo;
        bool reversible;
        const char* agente;
        bool palabra;
    };
    // The flags do not follow from one another. RemoveScene deletes, yet it is reversible and asks
    // for no word; StopStream is the one row that asks for it; StartStream cannot be undone and
    // still does not. The volume step goes to "eco" and the other rows to "cuadro".
    const Caso casos[] = {
        {"RemoveScene", {{"sceneName", "Charla"}}, Riesgo::borra, true, "cuadro", false},
        {"StopStream", Json::object(), Riesgo::corta, false, "cuadro", true},
        {"StartStream", Json::object(), Riesgo::emite, false, "cuadro", false},
        {"StopRecord", Json::object(), Riesgo::cambia, false, "cuadro", false},
        {"SetInputVolume", {{"inputName", "Mic"}, {"inputVolumeDb", -6}}, Riesgo::cambia, true, "eco", false},
        {"SetCurrentProgramScene", {{"sceneName", "Charla"}}, Riesgo::cambia, true, "cuadro", false},
        // Changes whose undo puts nothing back are not offered as reversible.
        {"SaveReplayBuffer", Json::object(), Riesgo::cambia, false, "cuadro", false},
        {"PressInputPropertiesButton", {{"inputName", "Cámara"}, {"propertyName", "activate"}}, Riesgo::cambia, false,
         "cuadro", false},
    };
    for (const auto& c : casos) {
        // Names the request in a failure, because the checks below are the same for all rows.
        SCOPED_TRACE(c.peticion);
        auto r = validar({obs_paso(c.peticion, c.datos)});
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->pasos[0].riesgo, c.riesgo);
        EXPECT_EQ(r->pasos[0].reversible, c.reversible);
        EXPECT_EQ(r->pasos[0].agente, c.agente);
        EXPECT_EQ(r->palabra.has_value(), c.palabra);
    }
}

// A number OBS would take wrongly refuses the plan before its card exists,
// whatever the step's own words promise; the transform is judged once gathered.
TEST(PasoObs, NumerosFueraDeRangoRechazanElPlan) {
    // Reads the steps from JSON text, so these numbers pass through the real parser instead of
    // being built in C++. If the text cannot be read, the test is marked as failed and an empty
    // plan is returned.
    auto leer = [](const char* texto) {
        auto pasos = leer_paso_texto(texto);
        EXPECT_TRUE(pasos.ok());
        return pasos.ok() ? *pasos : std::vector<PasoCrudo>{};
    };
    // 4294967296 is 2^32, one more than the largest value a 32-bit unsigned field can hold, so the
    // range has to be checked before the number is narrowed.
    EXPECT_EQ(error_de(leer(R"([{"que": "Poner 60 FPS", "peticion": "SetVideoSettings",
                                 "datos": {"fpsNumerator": 4294967296, "fpsDenominator": 1}}])")),
              "paso 1: el numerador de los fotogramas por segundo vale 4294967296 y tiene que ser un "
              "número entero entre 1 y 4294967295");
    // Step 1 is valid, so the error must name step 2. positionX comes loose and is still judged,
    // and 1e12 is written out in full in the message, without an exponent.
    EXPECT_EQ(error_de({obs_paso("SetCurrentProgramScene", {{"sceneName", "Charla"}}),
                        obs_paso("SetSceneItemTransform",
                                 {{"sceneName", "Juego"}, {"sourceName", "Cámara"}, {"positionX", 1e12}})}),
              "paso 2: la posición horizontal vale 1000000000000 y tiene que estar entre -32768 y 32768");
    // Numbers inside a filter's or source's settings: the plans that ended
    // OBS (a GPU delay of 10^12 ms; a crop of 2^31 pixels before a scale)
    // and values OBS kept as nonsense.
    struct Caso {
        // A row may hold several steps. The error is the complete text, step number included.
        std::vector<PasoCrudo> pasos;
        const char* error;
    };
    // The bound depends on what is known of the filter. delay_ms stops at 500 when the step says
    // gpu_delay, but at 20000 when only a filter name is given and the context does not know its
    // kind. In the row with two filters, the crop is refused at step 1 although cx alone,
    // 2147483647 against a limit of 8192, is reported and not cy.
    const Caso casos[] = {
        {{obs_paso("CreateSourceFilter", {{"sourceName", "Cámara"}, {"filterName", "Retraso"}, {"filterKind", "gpu_delay"},
                                          {"filterSettings", {{"delay_ms", 1e12}}}})},
         "paso 1: el retraso en milisegundos vale 1000000000000 y tiene que ser un número entero entre 0 y 500"},
        {{obs_paso("SetSourceFilterSettings",
                   {{"sourceName", "Cámara"}, {"filterName", "Retraso"}, {"filterSettings", {{"delay_ms", 1e12}}}})},
         "paso 1: el retraso en milisegundos vale 1000000000000 y tiene que ser un número entero entre 0 y 20000"},
        {{obs_paso("CreateSourceFilter", {{"sourceName", "Cámara"}, {"filterName", "Recorte"}, {"filterKind", "crop_filter"},
                                          {"filterSettings", {{"relative", false}, {"cx", 2147483647}, {"cy", 2147483647}}}}),
          obs_paso("CreateSourceFilter", {{"sourceName", "Cámara"}, {"filterName", "Escala"}, {"filterKind", "scale_filter"},
                                          {"filterSettings", {{"resolution", "640x360"}}}})},
         "paso 1: el ancho del recorte vale 2147483647 y tiene que ser un número entero entre 0 y 8192"},
        {{obs_paso("CreateInput", {{"sceneName", "Juego"}, {"inputName", "Color"}, {"inputKind", "color_source_v3"},
                                   {"inputSettings", {{"width", 1e12}, {"height", 100}}}})},
         "paso 1: el ancho de la fuente de color vale 1000000000000 y tiene que ser un número entero entre 1 y 8192"},
        {{obs_paso("SetSourceFilterSettings",
                   {{"sourceName", "Mic"}, {"filterName", "Puerta"}, {"filterSettings", {{"release_time", -5}}}})},
         "paso 1: la liberación de la puerta de ruido en milisegundos vale -5 y tiene que ser un número entero entre 0 y "
         "10000"},
        {{obs_paso("SetProfileParameter",
                   {{"parameterCategory", "Audio"}, {"parameterName", "SampleRate"}, {"parameterValue", "44101"}})},
         "paso 1: la frecuencia de muestreo vale «44101» y tiene que ser una de estas: 44100, 48000"},
        {{obs_paso("SetVideoSettings", {{"baseWidth", 7680}, {"baseHeight", 4320}})},
         "paso 1: el ancho del lienzo vale 7680 y tiene que ser un número entero entre 8 y 4096"},
    };
    for (const auto& c : casos) EXPECT_EQ(error_de(c.pasos), c.error);
    // The counterpart of the first case: the same request and wording with 60 in place of 2^32 is
    // accepted, so it is the number that decides.
    EXPECT_TRUE(validar(leer(R"([{"que": "Poner 60 FPS", "peticion": "SetVideoSettings",
                                  "datos": {"fpsNumerator": 60, "fpsDenominator": 1}}])")).ok());
}

// The card of a settings step says what it will send, in the streamer's
// words, beside the model's own: the kind in words and each value, colours
// as #RRGGBB, never a kind's id.
TEST(PasoObs, LaTarjetaDiceLosAjustesQueMandara) {
    // The step as written, with the model's description, and the description the validated step
    // must end up with.
    struct Caso {
        PasoCrudo paso;
        const char* que;
    };
    // Takes the step by value and sets its description, so a row can show the model's words next
    // to the expected text.
    auto con_que = [](PasoCrudo p, const char* que) {
        p.que = que;
        return p;
    };
    // Settings are added in brackets after the model's words. The colour 4278190335 is 0xFF0000FF:
    // the lowest byte is red, then green, then blue, with opacity on top, which gives #FF0000. The
    // filter index counts from 0 and the card from 1, so index 0 reads "puesto 1". In the last row
    // the settings are empty, nothing is added, and the text stays as it was.
    const Caso casos[] = {
        {con_que(obs_paso("CreateSourceFilter", {{"sourceName", "Cámara"}, {"filterName", "Retraso"},
                                                 {"filterKind", "gpu_delay"}, {"filterSettings", {{"delay_ms", 300}}}}),
                 "Retrasar la cámara un poco"),
         "Retrasar la cámara un poco (retraso de la imagen; el retraso en milisegundos: 300)"},
        {con_que(obs_paso("SetSourceFilterSettings", {{"sourceName", "Mic"}, {"filterName", "Ganancia"},
                                                      {"filterSettings", {{"db", -6.5}}}}),
                 "Bajar el micro"),
         "Bajar el micro (la ganancia en dB: -6.5)"},
        {con_que(obs_paso("CreateInput", {{"sceneName", "Juego"}, {"inputName", "Fondo rojo"},
                                          {"inputKind", "color_source_v3"},
                                          {"inputSettings", {{"color", 4278190335u}, {"width", 320}}}}),
                 "Poner un fondo rojo"),
         "Poner un fondo rojo (fuente de color; el color: #FF0000; el ancho de la fuente de color: 320)"},
        {con_que(obs_paso("SetInputSettings", {{"inputName", "Cámara"}, {"inputSettings", {{"text", "hola"}}}}),
                 "Cambiar el texto"),
         "Cambiar el texto (el texto: «hola»)"},
        // Steps without settings: what changes, not the model's one word.
        {con_que(obs_paso("SetSourceFilterIndex", {{"sourceName", "Cámara"}, {"filterName", "Nitidez"}, {"filterIndex", 0}}),
                 "Orden"),
         "Orden de los filtros de «Cámara»: «Nitidez» pasa al puesto 1 (los de arriba se aplican antes)"},
        {con_que(obs_paso("SetInputAudioMonitorType", {{"inputName", "Mic"}, {"monitorType", "OBS_MONITORING_TYPE_MONITOR_ONLY"}}),
                 "Escuchar"),
         "Escuchar «Mic» sólo en tus auriculares: el directo y la grabación dejan de oírlo"},
        {con_que(obs_paso("SetInputAudioMonitorType",
                          {{"inputName", "Mic"}, {"monitorType", "OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT"}}),
                 "Escuchar"),
         "Escuchar «Mic» en tus auriculares, y que el directo lo siga oyendo"},
        {con_que(obs_paso("CreateSourceFilter", {{"sourceName", "Cámara"}, {"filterName", "Raro"},
                                                 {"filterKind", "luma_key_filter_v2"}, {"filterSettings", Json::object()}}),
                 "Poner un filtro"),
         "Poner un filtro"},
    };
    for (const auto& c : casos) {
        // Each row is validated as a plan of one step, so no row can influence another.
        auto r = validar({c.paso});
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->pasos[0].que, c.que);
    }
}

TEST(PasoObs, NoSeQuitaUnFiltroQueNoSePodriaVolverAPoner) {
    Contexto c = contexto();
    // Filters are kept by source, then by filter name, with the kind as the value. The kind
    // decides whether a removed filter could be created again.
    c.filtros = {{"Mic", {{"Reverb", "vst_filter"}, {"Ganancia", "gain_filter"}, {"HDR", "hdr_tonemap_filter"}}}};
    // The plan says "mic" and the filters are stored under "Mic": the source name has to be
    // matched before its filters are looked up, or the vst_filter would go unnoticed.
    EXPECT_EQ(error_de({obs_paso("RemoveSourceFilter", {{"sourceName", "mic"}, {"filterName", "Reverb"}})}, c),
              "paso 1: no quito «Reverb»: si lo quito no lo puedo volver a poner (ese filtro carga un complemento de "
              "fuera: no lo pongo)");
    // Same refusal, other reason: this kind is one the program does not handle, whereas the
    // previous one loads an outside plug-in.
    EXPECT_EQ(error_de({obs_paso("RemoveSourceFilter", {{"sourceName", "Mic"}, {"filterName", "HDR"}})}, c),
              "paso 1: no quito «HDR»: si lo quito no lo puedo volver a poner (no toco esa clase de filtro)");
    // A gain filter can be put back, so the step is accepted, but it still counts as a deletion.
    auto bien = validar({obs_paso("RemoveSourceFilter", {{"sourceName", "Mic"}, {"filterName", "Ganancia"}})}, c);
    ASSERT_TRUE(bien.ok()) << bien.error();
    EXPECT_EQ(bien->pasos[0].riesgo, Riesgo::borra);
    // A filter the turn did not see is judged when the step runs.
    EXPECT_TRUE(validar({obs_paso("RemoveSourceFilter", {{"sourceName", "Cámara"}, {"filterName", "X"}})}, c).ok());
}

// revisar_datos is called directly here: nullopt means the data may pass, and otherwise it holds
// the reason. No plan is involved, so the messages have no step number in front.
TEST(RevisarDatos, TachadosTamanoYAjustes) {
    EXPECT_EQ(*revisar_datos("SetInputSettings", Json::array()), "`datos` tiene que ser un objeto JSON");
    // Null stands for no data and passes this check, unlike an array, which is data of the wrong
    // shape.
    EXPECT_EQ(revisar_datos("SetInputSettings", nullptr), std::nullopt);
    const std::string tachado =
        "llevas un valor tachado: lo que ves tachado no se puede reescribir; deja ese campo fuera";
    // The mark sits in an array inside an object, so the search has to go down through both.
    // Writing it back would replace the real value with the mark.
    EXPECT_EQ(*revisar_datos("SetInputSettings", {{"a", {{"b", {"x", "[oculto]"}}}}}), tachado);
    // {"a":"…"} is 8 bytes around the text.
    EXPECT_EQ(revisar_datos("SetSceneName", {{"a", std::string(24000 - 8, 'x')}}), std::nullopt);
    // One byte over. The limit applies to the serialized JSON, wrapping included, and 24000 itself
    // is still accepted.
    EXPECT_EQ(*revisar_datos("SetSceneName", {{"a", std::string(24001 - 8, 'x')}}), "los datos son demasiado grandes");

    // OBS would accept this setting without the camera turning on, so the refusal names the button
    // that does it.
    EXPECT_EQ(*revisar_datos("SetInputSettings", {{"inputSettings", {{"active", true}}}}),
              "«active: true» no enciende la cámara aunque OBS lo acepte: se enciende con PressInputPropertiesButton "
              "«activate» (mira antes que esté apagada)");
    // An ordinary absolute path passes; the lines that follow change one thing at a time, such as
    // a network share or a ".." piece.
    EXPECT_EQ(revisar_datos("SetInputSettings", {{"inputSettings", {{"local_file", "/home/ana/v.mp4"}}}}), std::nullopt);
    EXPECT_TRUE(revisar_datos("SetInputSettings", {{"inputSettings", {{"local_file", "//host/v.mp4"}}}}));
    EXPECT_TRUE(revisar_datos("SetInputSettings", {{"inputSettings", {{"file", "/a/../b.png"}}}}));
    // A browser source may not be used to open a local file through its address.
    EXPECT_TRUE(revisar_datos("CreateInput", {{"inputKind", "browser_source"}, {"inputSettings", {{"url", "file:///x"}}}}));
    // The kind is enough for a refusal, even when its settings are empty.
    EXPECT_TRUE(revisar_datos("CreateSourceFilter", {{"filterKind", "vst_filter"}, {"filterSettings", Json::object()}}));
    // Once the C++ escapes are resolved, the path begins with \\?\, the Windows device form, and
    // it is refused in filter settings too.
    EXPECT_TRUE(revisar_datos("SetSourceFilterSettings", {{"filterSettings", {{"image_path", "\\\\?\\C:\\m.png"}}}}));
    // Transition settings go through the path check as well, not just those of sources and
    // filters.
    EXPECT_TRUE(revisar_datos("SetCurrentSceneTransitionSettings", {{"transitionSettings", {{"path", "//host/s.webm"}}}}));
    // What got through before: a "." piece before a system folder, a share
    // in the stinger's track matte, an unknown kind without settings.
    EXPECT_TRUE(revisar_datos("CreateInput", {{"inputKind", "image_source"}, {"inputSettings", {{"file", "/./dev/video0"}}}}));
    EXPECT_TRUE(revisar_datos("SetInputSettings", {{"inputSettings", {{"local_file", "/./proc/self/environ"}}}}));
    EXPECT_TRUE(revisar_datos("SetCurrentSceneTransitionSettings",
                              {{"transitionSettings", {{"track_matte_path", "\\\\host\\share\\mate.webm"}}}}));
    EXPECT_TRUE(revisar_datos("CreateInput", {{"inputKind", "fuente_inventada"}}));
    EXPECT_TRUE(revisar_datos("CreateSourceFilter", {{"filterKind", "filtro_inventado"}}));

    // No value is given, and the data passes: an absent value is not an error in this check.
    EXPECT_EQ(revisar_datos("SetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}}),
              std::nullopt);
    // Category and name are judged as a pair. RecFormat2 is allowed under SimpleOutput, but not
    // under Output.
    auto perfil = revisar_datos("SetProfileParameter", {{"parameterCategory", "Output"}, {"parameterName", "RecFormat2"}});
    ASSERT_TRUE(perfil);
    // Only the beginning is compared, because the list of allowed parameters goes on after it.
    EXPECT_TRUE(perfil->starts_with("ese parámetro de perfil no lo toco; los que sí: SimpleOutput/VBitrate"));
    EXPECT_EQ(revisar_datos("PressInputPropertiesButton", {{"propertyName", "refreshnocache"}}), std::nullopt);
    // Button names must match exactly, unlike scene names: "activate" is accepted in a plan above,
    // and the capital letter is enough to refuse it.
    EXPECT_TRUE(revisar_datos("PressInputPropertiesButton", {{"propertyName", "Activate"}}));
}

TEST(PeticionGuardada, SeClasificaYRevisaOtraVez) {
    // A stored request is checked by itself, without a plan or a context. This one passes both the
    // class and the data.
    EXPECT_EQ(revisar_peticion_guardada("SetInputMute", {{"inputName", "Mic"}, {"inputMuted", false}}), std::nullopt);
    EXPECT_TRUE(revisar_peticion_guardada("SetStreamServiceSettings", Json::object()));
    // Reads are refused here too: a stored request has to be one that changes something.
    EXPECT_TRUE(revisar_peticion_guardada("GetInputSettings", Json::object()));
    EXPECT_TRUE(revisar_peticion_guardada("Inventada", Json::object()));
    // The request class is allowed, so this refusal has to come from the check on the data.
    EXPECT_TRUE(revisar_peticion_guardada("SetInputSettings", {{"inputSettings", {{"file", "//host/a.png"}}}}));
}

}  // namespace

}  // namespace unidad_agente_plan_pasos_obs_test

namespace unidad_agente_plan_pasos_obs_test {

namespace {

// The card says what the click will send, in the words of the kind OBS gave
// the source: a camera's resolution is the camera's, and a delay the kind
// refuses never reaches a card.
TEST(PasoObs, LaTarjetaHablaDelTipoQueDiceObs) {
    // The steps below carry no kind of their own, so what the context says about the source and
    // its filter is the only place to get it from.
    Contexto c = contexto();
    c.tipos_entradas["Cámara"] = "dshow_input";
    // With the kind known, the limit becomes 500 and a delay of 20000 is refused. Without it the
    // limit is 20000, as in the earlier range test, and the same value would fit.
    c.filtros["Cámara"]["Retraso"] = "gpu_delay";
    auto plan = validar({obs_paso("SetInputSettings", {{"inputName", "Cámara"}, {"inputSettings", {{"resolution", "1280x720"}}}},
                                  "Resolución")},
                        c);
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(plan->pasos[0].que, "Resolución (la resolución de la cámara: «1280x720»)");
    EXPECT_EQ(error_de({obs_paso("SetSourceFilterSettings",
                                 {{"sourceName", "Cámara"}, {"filterName", "Retraso"}, {"filterSettings", {{"delay_ms", 20000}}}})},
                       c),
              "paso 1: el retraso en milisegundos vale 20000 y tiene que ser un número entero entre 0 y 500");
}

// Every profile parameter a plan may write is held to what OBS offers for
// it: a value of its own and nothing made up.
TEST(PasoObs, CadaParametroDePerfilConLoQueOfreceObs) {
    // One acceptable value for each parameter, keyed as category/name. Profile values travel as
    // text, so numbers and booleans are strings here as well.
    const std::map<std::string, std::string> bueno = {
        {"SimpleOutput/VBitrate", "6000"},    {"SimpleOutput/ABitrate", "160"},
        {"SimpleOutput/StreamEncoder", "x264"}, {"SimpleOutput/RecEncoder", "nvenc"},
        {"SimpleOutput/RecQuality", "Stream"}, {"SimpleOutput/RecFormat2", "mkv"},
        {"SimpleOutput/Preset", "veryfast"},  {"SimpleOutput/NVENCPreset2", "p5"},
        {"SimpleOutput/RecRB", "true"},       {"SimpleOutput/RecRBTime", "20"},
        {"Output/Mode", "Simple"},            {"Audio/SampleRate", "48000"},
        {"Audio/ChannelSetup", "Stereo"},     {"Video/FPSCommon", "30"},
    };
    // The loop follows the program's own table of parameters, so a parameter added there is tested
    // without touching the loop, provided it gets a row in the map above.
    for (const auto& p : obs::rangos::parametros_perfil()) {
        const std::string clave = std::string(p.categoria) + "/" + std::string(p.nombre);
        SCOPED_TRACE(clave);
        auto datos = [&](const std::string& v) {
            return Json{{"parameterCategory", p.categoria}, {"parameterName", p.nombre}, {"parameterValue", v}};
        };
        // A parameter with no sample value stops the test here with its name in the trace, before
        // at() could throw.
        ASSERT_TRUE(bueno.count(clave));
        EXPECT_EQ(revisar_datos("SetProfileParameter", datos(bueno.at(clave))), std::nullopt);
        // The same made-up text must be refused for numbers, booleans and fixed lists alike, so no
        // parameter in the table accepts free text.
        EXPECT_TRUE(revisar_datos("SetProfileParameter", datos("../../x; rm -rf")));
    }
}

}  // namespace

}  // namespace unidad_agente_plan_pasos_obs_test
