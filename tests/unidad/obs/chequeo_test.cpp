// The pre-stream check: the points made from a measurement (pure), and the
// measurement's requests against the fake OBS.

#include <gtest/gtest.h>

#include "fakes/obs_falso.hpp"
#include "obs/chequeo.hpp"
#include "obs/peticion.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_chequeo_test {

namespace {

using nlohmann::json;
using obs::Medicion;
using obs::Nivel;
using obs::PuntoChequeo;
using prueba::ObsFalso;
using prueba::Respuesta;
using obs::chequeo::informe;

// Ready to go: a microphone on, a scene with items, clips on, no lost frames.
Medicion lista() {
    // The fields not set here, such as the empty scenes and the missing streaming service, keep
    // their defaults, so informe adds no "Escenas" or "Emisión" point for them. Each test starts
    // from this copy and changes only what it is about.
    Medicion m;
    m.micro = "Mic/Aux";
    m.micro_silenciado = false;
    m.escena_actual = "Empezamos pronto";
    m.repeticion = true;
    m.render_perdido = 0.0;
    return m;
}

// Keeps title and level in report order and drops the detail, so the order test does not break
// when a sentence is reworded.
std::vector<std::pair<std::string, Nivel>> niveles(const obs::Chequeo& c) {
    std::vector<std::pair<std::string, Nivel>> v;
    for (const auto& p : c.puntos) v.emplace_back(p.titulo, p.nivel);
    return v;
}

// Gives the first point with that title, or null when the report has none. The pointer leads into
// the report's own list, so the report has to outlive it; calling this on a temporary would leave
// it dangling.
const PuntoChequeo* punto(const obs::Chequeo& c, const std::string& titulo) {
    for (const auto& p : c.puntos)
        if (p.titulo == titulo) return &p;
    return nullptr;
}

// Each case changes the ready measurement in one way and looks at a single point, found by its
// title, and at the verdict for the whole report.
TEST(Chequeo, PuntosYNiveles) {
    struct Caso {
        const char* nombre;
        std::function<void(Medicion&)> cambiar;
        std::string titulo;
        Nivel nivel;
        std::string detalle;
        bool listo;
    };
    // A point at mal turns listo off, while an aviso leaves it on. The scene names show that the
    // game word is found in any case and inside a longer name, also next to letters outside ASCII.
    // An empty scene is mal only when it is the one on air. The frame loss changes level at 1 %: 9
    // of 1000 gives 0.9 and is fine, 10 of 1000 gives 1.0 and warns.
    const std::vector<Caso> casos = {
        {"micro bien", [](Medicion&) {}, "Micro", Nivel::bien, "«Mic/Aux» no está silenciado.", true},
        {"sin micro", [](Medicion& m) { m.micro.reset(); m.micro_silenciado.reset(); }, "Micro", Nivel::mal,
         "No encuentro ningún micro en OBS. Sin él, el directo sale mudo.", false},
        {"micro silenciado", [](Medicion& m) { m.micro_silenciado = true; }, "Micro", Nivel::mal,
         "«Mic/Aux» está silenciado en OBS. Quítale el silencio antes de empezar.", false},
        {"silencio desconocido", [](Medicion& m) { m.micro_silenciado.reset(); }, "Micro", Nivel::aviso,
         "Encontré «Mic/Aux» pero OBS no me dijo si está silenciado.", true},
        {"escena de juego", [](Medicion& m) { m.escena_actual = "Juego"; }, "Escena de inicio", Nivel::aviso,
         "Saldrías directamente con «Juego». ¿Querías empezar con otra?", true},
        {"GAMEPLAY", [](Medicion& m) { m.escena_actual = "GAMEPLAY"; }, "Escena de inicio", Nivel::aviso,
         "Saldrías directamente con «GAMEPLAY». ¿Querías empezar con otra?", true},
        {"Mi partida", [](Medicion& m) { m.escena_actual = "Mi partida"; }, "Escena de inicio", Nivel::aviso,
         "Saldrías directamente con «Mi partida». ¿Querías empezar con otra?", true},
        {"mayúsculas no ASCII", [](Medicion& m) { m.escena_actual = "ÚLTIMO JUEGO"; }, "Escena de inicio", Nivel::aviso,
         "Saldrías directamente con «ÚLTIMO JUEGO». ¿Querías empezar con otra?", true},
        {"Empezamos pronto", [](Medicion&) {}, "Escena de inicio", Nivel::bien, "Saldrás con «Empezamos pronto» al aire.", true},
        {"sin escena al aire", [](Medicion& m) { m.escena_actual.clear(); }, "Escena de inicio", Nivel::bien, "Saldrás con «» al aire.", true},
        {"escena al aire vacia", [](Medicion& m) { m.escenas_vacias = {"A", "Empezamos pronto"}; }, "Escenas", Nivel::mal,
         "La escena al aire, «Empezamos pronto», está vacía: saldrías en negro.", false},
        {"otras vacias", [](Medicion& m) { m.escenas_vacias = {"A", "B"}; }, "Escenas", Nivel::aviso,
         "Vacías: «A», «B». Si cambias a una, se verá en negro.", true},
        {"clips apagados", [](Medicion& m) { m.repeticion = false; }, "Clips", Nivel::aviso,
         "La repetición está apagada: si pasa algo bueno, no lo podrás clipear. Dime «activa los clips».", true},
        {"clips desconocidos", [](Medicion& m) { m.repeticion.reset(); }, "Clips", Nivel::aviso,
         "No pude saber si la repetición instantánea está encendida.", true},
        {"clips encendidos", [](Medicion&) {}, "Clips", Nivel::bien, "La repetición instantánea está encendida.", true},
        {"render 0.9", [](Medicion& m) { m.render_perdido = 9.0 / 1000 * 100; }, "Rendimiento", Nivel::bien,
         "OBS dibuja todos los fotogramas sin apuros.", true},
        {"render 1.0", [](Medicion& m) { m.render_perdido = 10.0 / 1000 * 100; }, "Rendimiento", Nivel::aviso,
         "Tu PC ya no llega a dibujar el 1.0 % de los fotogramas antes de empezar. Con el juego abierto irá a peor.", true},
        {"render 3", [](Medicion& m) { m.render_perdido = 3; }, "Rendimiento", Nivel::aviso,
         "Tu PC ya no llega a dibujar el 3.0 % de los fotogramas antes de empezar. Con el juego abierto irá a peor.", true},
        {"en directo", [](Medicion& m) { m.en_directo = true; }, "Ya estás en directo", Nivel::aviso,
         "El chequeo es para antes de empezar; aun así, esto es lo que veo ahora.", true},
        // A profile with nowhere to stream to is not ready, whatever else is.
        {"sin servicio de emisión", [](Medicion& m) { m.falta_emision = "El perfil «Vacío» de OBS no tiene …"; },
         "Emisión", Nivel::mal, "El perfil «Vacío» de OBS no tiene …", false},
    };
    for (const auto& c : casos) {
        // A fresh copy for each case, so one change does not reach the next.
        Medicion m = lista();
        c.cambiar(m);
        auto ch = informe(m);
        const PuntoChequeo* p = punto(ch, c.titulo);
        // A fatal check, because the pointer is used right below. It also ends the loop, so the
        // cases after a missing point are not run.
        ASSERT_NE(p, nullptr) << c.nombre;
        EXPECT_EQ(p->nivel, c.nivel) << c.nombre;
        EXPECT_EQ(p->detalle, c.detalle) << c.nombre;
        EXPECT_EQ(ch.listo, c.listo) << c.nombre;
    }
}

// Checks which points appear at all, their order, and the JSON written from them.
TEST(Chequeo, QuePuntosHayYEnQueOrden) {
    Medicion m = lista();
    // A frame loss that could not be measured gives no "Rendimiento" point, rather than a good or
    // a bad one.
    m.render_perdido.reset();
    EXPECT_EQ(niveles(informe(m)), (std::vector<std::pair<std::string, Nivel>>{
                                       {"Micro", Nivel::bien}, {"Escena de inicio", Nivel::bien}, {"Clips", Nivel::bien}}));
    m = lista();
    // The three changes together bring out each optional point of this list. "X" is empty but
    // "Juego" is on air, so "Escenas" stays at aviso.
    m.en_directo = true;
    m.escenas_vacias = {"X"};
    m.escena_actual = "Juego";
    auto c = informe(m);
    // Being live already comes first, before the microphone; the other points keep their usual
    // order around the added "Escenas".
    EXPECT_EQ(niveles(c), (std::vector<std::pair<std::string, Nivel>>{{"Ya estás en directo", Nivel::aviso},
                                                                      {"Micro", Nivel::bien},
                                                                      {"Escena de inicio", Nivel::aviso},
                                                                      {"Escenas", Nivel::aviso},
                                                                      {"Clips", Nivel::bien},
                                                                      {"Rendimiento", Nivel::bien}}));
    EXPECT_TRUE(c.listo) << "avisos do not block";
    Medicion sin_micro = lista();
    // Only the name is removed, and the mute flag stays at false. The report still says that there
    // is no microphone, so the name decides and the leftover flag is not looked at.
    sin_micro.micro.reset();
    sin_micro.render_perdido.reset();
    // The keys have to come out in this order. A plain nlohmann::json sorts them and would put
    // "detalle" before "titulo", so the writer has to keep the order in which they were added.
    EXPECT_EQ(obs::chequeo::escribir_chequeo(informe(sin_micro)).dump(),
              R"({"listo":false,"puntos":[)"
              R"({"titulo":"Micro","nivel":"mal","detalle":"No encuentro ningún micro en OBS. Sin él, el directo sale mudo."},)"
              R"({"titulo":"Escena de inicio","nivel":"bien","detalle":"Saldrás con «Empezamos pronto» al aire."},)"
              R"({"titulo":"Clips","nivel":"bien","detalle":"La repetición instantánea está encendida."}]})");
}

// A scripted OBS for the measurement: scenes A (on air, items) and B (empty).
struct ObsParaMedir {
    // The constructor scripts an OBS where all is well. A test can script a request again before
    // calling medir, and its answer then takes the place of the one given here.
    ObsFalso f;
    ObsParaMedir() {
        // B comes first in the list but A has the higher index, so asking for A first shows that
        // the scenes are taken by index and not by their place in the answer.
        f.responder("GetSceneList", {{"currentProgramSceneName", "A"},
                                     {"scenes", json::array({{{"sceneName", "B"}, {"sceneIndex", 0}}, {{"sceneName", "A"}, {"sceneIndex", 1}}})}});
        f.responder("GetStreamStatus", {{"outputActive", false}});
        // The desktop output comes first, so taking the first input of the list would give the
        // wrong one. The kind has to decide.
        f.responder("GetInputList", {{"inputs", json::array({{{"inputName", "Escritorio"}, {"inputKind", "pulse_output_capture"}},
                                                             {{"inputName", "Mic"}, {"inputKind", "pulse_input_capture"}}})}});
        f.responder("GetInputMute", {{"inputMuted", false}});
        f.responder("GetReplayBufferStatus", {{"outputActive", true}});
        // The answer depends on the scene asked for: A has one item and any other scene has none,
        // which leaves B as the empty one.
        f.al_pedir("GetSceneItemList", [](auto&, const prueba::Pedido& p) {
            if (p.datos->at("sceneName") == "A") return Respuesta::ok({{"sceneItems", json::array({{{"sourceName", "Cam"}, {"sceneItemId", 1}}})}});
            return Respuesta::ok({{"sceneItems", json::array()}});
        });
        // 5 skipped of 1000 gives 0.5 %. One number is an integer and the other a float, so both
        // kinds have to be read.
        f.responder("GetStats", {{"renderSkippedFrames", 5}, {"renderTotalFrames", 1000.0}});
        f.responder("GetProfileList", {{"currentProfileName", "Vacío"}, {"profiles", json::array({"Vacío"})}});
        // Server and key are both filled in, so the measurement finds nothing missing for
        // streaming.
        f.responder("GetStreamServiceSettings",
                    {{"streamServiceType", "rtmp_common"}, {"streamServiceSettings", {{"server", "auto"}, {"key", "x1"}}}});
    }
    // Opens a new connection on each call. correr waits for the measurement to finish, so the
    // client outlives the work that uses it.
    obs::ResultadoObs<Medicion> medir() {
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        EXPECT_TRUE(c);
        return prueba::correr(obs::chequeo::medir(*c));
    }
};

TEST(Chequeo, MedirPideEnOrdenYReuneLaMedicion) {
    ObsParaMedir o;
    auto m = o.medir();
    ASSERT_TRUE(m);
    // The mute question needs the microphone's name and so follows the input list. There is one
    // GetSceneItemList for each of the two scenes.
    EXPECT_EQ(o.f.tipos_pedidos(),
              (std::vector<std::string>{"GetSceneList", "GetStreamStatus", "GetInputList", "GetInputMute",
                                        "GetReplayBufferStatus", "GetSceneItemList", "GetSceneItemList", "GetStats",
                                        "GetProfileList", "GetStreamServiceSettings"}));
    EXPECT_FALSE(m->falta_emision) << "a server and a key";
    // Positions count from 0 in the list above: 3 is the mute question, and 5 is the first of the
    // two scene item lists.
    EXPECT_EQ(o.f.pedidos()[3].datos, (json{{"inputName", "Mic"}}));
    EXPECT_EQ(o.f.pedidos()[5].datos, (json{{"sceneName", "A"}})) << "highest index first";
    EXPECT_EQ(m->micro, "Mic");
    EXPECT_EQ(m->micro_silenciado, false);
    EXPECT_EQ(m->escena_actual, "A");
    // Only B had no items. A is on air and has one, so it must not appear here.
    EXPECT_EQ(m->escenas_vacias, std::vector<std::string>{"B"});
    EXPECT_EQ(m->repeticion, true);
    EXPECT_EQ(m->render_perdido, 0.5);
    EXPECT_FALSE(m->en_directo);
}

// Each of these failures leaves its own part of the measurement unknown or at a default, and the
// measurement as a whole still succeeds.
TEST(Chequeo, FallosQueSeAbsorben) {
    struct Caso {
        const char* nombre;
        std::function<void(ObsFalso&)> preparar;
        std::function<void(const Medicion&)> comprobar;
        std::vector<std::string> sin_pedir;
    };
    // What a failure turns into depends on the request. A refused stream status counts as not
    // live. Code 604 for the replay buffer means it is off, but any other code leaves it unknown.
    // A refused item list must not make a scene look empty. A total of 0 frames gives no
    // percentage, since there is nothing to divide by. The input whose name is a number is passed
    // over although its kind is a microphone's.
    const std::vector<Caso> casos = {
        {"sin micro no pregunta el silencio",
         [](ObsFalso& f) { f.responder("GetInputList", {{"inputs", json::array({{{"inputName", 1}, {"inputKind", "wasapi_input_capture"}}})}}); },
         [](const Medicion& m) { EXPECT_FALSE(m.micro); EXPECT_FALSE(m.micro_silenciado); },
         {"GetInputMute"}},
        {"silencio rechazado", [](ObsFalso& f) { f.rechazar("GetInputMute", 600, "x"); },
         [](const Medicion& m) { EXPECT_EQ(m.micro, "Mic"); EXPECT_FALSE(m.micro_silenciado); }, {}},
        {"emision rechazada es no en directo", [](ObsFalso& f) { f.rechazar("GetStreamStatus", 500, "x"); },
         [](const Medicion& m) { EXPECT_FALSE(m.en_directo); }, {}},
        {"repeticion no disponible es apagada",
         [](ObsFalso& f) { f.rechazar("GetReplayBufferStatus", 604, "Replay buffer is not available."); },
         [](const Medicion& m) { EXPECT_EQ(m.repeticion, false); }, {}},
        {"repeticion con otro fallo queda abierta", [](ObsFalso& f) { f.rechazar("GetReplayBufferStatus", 500, "x"); },
         [](const Medicion& m) { EXPECT_FALSE(m.repeticion); }, {}},
        {"lista de fuentes rechazada no cuenta como vacia", [](ObsFalso& f) { f.rechazar("GetSceneItemList", 600, "x"); },
         [](const Medicion& m) { EXPECT_TRUE(m.escenas_vacias.empty()); }, {}},
        {"estadisticas sin total", [](ObsFalso& f) { f.responder("GetStats", {{"renderSkippedFrames", 5}, {"renderTotalFrames", 0}}); },
         [](const Medicion& m) { EXPECT_FALSE(m.render_perdido); }, {}},
        {"estadisticas rechazadas", [](ObsFalso& f) { f.rechazar("GetStats", 500, "x"); },
         [](const Medicion& m) { EXPECT_FALSE(m.render_perdido); }, {}},
    };
    for (const auto& c : casos) {
        // A new fake for each case, so neither scripted answers nor recorded requests carry over.
        ObsParaMedir o;
        // Has to run before medir, which sends its requests at once.
        c.preparar(o.f);
        auto m = o.medir();
        ASSERT_TRUE(m) << c.nombre;
        // The checks inside comprobar do not know which case they belong to; the trace adds its
        // name to their failures.
        SCOPED_TRACE(c.nombre);
        c.comprobar(*m);
        // Requests that make no sense after the failure must not be sent: without a microphone
        // there is no name to ask the mute state for.
        for (const auto& t : c.sin_pedir) {
            const auto tipos = o.f.tipos_pedidos();
            EXPECT_EQ(std::count(tipos.begin(), tipos.end(), t), 0) << t;
        }
    }
}

// «Antes de empezar» reads whether the profile can stream: without a server
// and a key it says so, with the profile's name and where OBS sets them.
TEST(Chequeo, UnPerfilSinServidorNiClaveNoEstaListo) {
    ObsParaMedir o;
    // The service is named, but there is no server field and the key is empty. An empty key has to
    // count as missing, or the text below would speak only of the server.
    o.f.responder("GetStreamServiceSettings",
                  {{"streamServiceType", "rtmp_common"}, {"streamServiceSettings", {{"service", "Twitch"}, {"key", ""}}}});
    auto m = o.medir();
    ASSERT_TRUE(m);
    // Goes the whole way, from the answers of OBS through the measurement to the report, where the
    // table above sets the field by hand.
    const auto c = informe(*m);
    EXPECT_FALSE(c.listo);
    const PuntoChequeo* p = punto(c, "Emisión");
    ASSERT_NE(p, nullptr);
    // The profile's name comes from the answer to GetProfileList, so the text joins two separate
    // requests.
    EXPECT_EQ(p->detalle, "El perfil «Vacío» de OBS no tiene ni servidor ni clave de emisión, así que OBS no puede "
                          "emitir. Ponlos en OBS, en Ajustes → Emisión (el «Servidor» y la «Clave de retransmisión»), o "
                          "elige en OBS el perfil con el que emites, y vuelve a pedírmelo.");
    // Refused or already live: nothing said, nothing blocked.
    ObsParaMedir r;
    // A refusal says nothing about what the profile lacks, so the field stays empty and does not
    // count as a missing server.
    r.f.rechazar("GetStreamServiceSettings", 600, "x");
    auto sin = r.medir();
    ASSERT_TRUE(sin);
    EXPECT_FALSE(sin->falta_emision);
}

// The scene list is asked for first, and its failure ends the measurement. The caller gets OBS's
// refusal as it came, and no other request goes out.
TEST(Chequeo, SinListaDeEscenasNoHayChequeo) {
    ObsParaMedir o;
    o.f.rechazar("GetSceneList", 500, "boom");
    auto m = o.medir();
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().mensaje, "OBS rechazó la petición (código 500): boom");
    EXPECT_EQ(o.f.tipos_pedidos(), std::vector<std::string>{"GetSceneList"});
}

}  // namespace

}  // namespace unidad_obs_chequeo_test
