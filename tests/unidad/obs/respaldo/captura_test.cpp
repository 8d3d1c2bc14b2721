// The capture: what it reads from OBS into each field, the lenient reading of
// odd answers, which failures fail it, and how it batches its requests.

#include <gtest/gtest.h>

#include "obs/respaldo/completo.hpp"
#include "obs/respaldo/captura.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_respaldo_captura_test {

using namespace obs::respaldo;
using obs::Canal;
using obs::Contestado;
using obs::Pedido;
using obs::pedido;
using prueba::ObsEnMemoria;
using prueba::correr;
using Json = nlohmann::json;

// The baseline the failure tests below depart from: nothing is refused, so every value here is one
// OBS gave. It checks the simple part (scenes, video, profile), then the full part, then the cost
// in requests and batches.
TEST(RespaldoCaptura, LeeTodoEnTresLotes) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    auto r = correr(capturar(obs, 1740746414));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    const Instantanea& i = *r;
    EXPECT_EQ(i.version, 1u);
    EXPECT_EQ(i.cuando, 1740746414u);
    EXPECT_EQ(i.versionObs, "5.1.0");
    EXPECT_EQ(i.escenaActual, "Juego");
    ASSERT_EQ(i.escenas.size(), 2u);
    EXPECT_EQ(i.escenas[0].nombre, "Charla");  // highest sceneIndex first
    // Items highest id first, with their positions.
    ASSERT_EQ(i.escenas[1].fuentes.size(), 3u);
    // The same item is last in the full part: there the list runs bottom layer first, so "Micro",
    // hidden here at index 0, is the hidden element at index 2 below.
    EXPECT_EQ(i.escenas[1].fuentes[0], (FuenteGuardada{3, "Micro", false, std::array<double, 2>{0.0, 0.0}}));
    EXPECT_EQ(i.escenas[1].fuentes[1].posicion, (std::array<double, 2>{100.5, 50.0}));
    EXPECT_EQ(i.video, (Video{1920, 1080, 1280, 720, 30, 1}));
    // Filled only because the sample's output mode is exactly "Simple"; the next test changes the
    // mode and this list comes back empty.
    EXPECT_EQ(i.perfil, (std::vector<ParametroPerfil>{{"SimpleOutput", "VBitrate", "2500"}}));
    EXPECT_EQ(i.cobertura, cobertura_fija());

    ASSERT_TRUE(i.completo);
    const Completo& c = *i.completo;
    ASSERT_EQ(c.escenas.size(), 2u);
    const auto& juego = c.escenas[1];
    ASSERT_EQ(juego.elementos.size(), 3u);
    EXPECT_EQ(juego.elementos[0].fuente, "Fondo");  // layer order, bottom first
    EXPECT_TRUE(juego.elementos[0].bloqueado);
    EXPECT_EQ(juego.elementos[1].transformacion["rotation"], 15.0);
    EXPECT_FALSE(juego.elementos[2].visible);
    ASSERT_EQ(c.entradas.size(), 3u);
    EXPECT_FALSE(c.entradas[0].audio);  // a colour has no audio
    EXPECT_EQ(c.entradas[1].filtros.size(), 2u);
    EXPECT_FALSE(c.entradas[1].filtros[1].activado);
    const auto& micro = c.entradas[2];
    ASSERT_TRUE(micro.audio);
    EXPECT_EQ(micro.audio->volumenDb, -6.5);
    EXPECT_EQ(micro.audio->balance, 0.5);
    EXPECT_EQ(micro.audio->desfaseMs, 0);
    EXPECT_EQ(micro.audio->monitor, "OBS_MONITORING_TYPE_NONE");
    EXPECT_EQ(micro.audio->pistas, (Json{{"1", true}, {"2", false}}));

    // S = 2 scenes, I = 5 items, N = 3 inputs, simple mode: 5 + 2S + 3I + 8N + 1.
    EXPECT_EQ(obs.recibidos.size(), 5u + 2 * 2 + 3 * 5 + 8 * 3 + 1);
    // 5 + 4 + 15 + 24 + 1 = 49 requests travel in three batches. An extra round trip fails here
    // even when the number of requests stays the same.
    EXPECT_EQ(obs.lotes, 3);
}

// The mode is matched exactly, capitals included, so "simple" counts as not simple, just like
// "Advanced".
TEST(RespaldoCaptura, ModoAvanzadoOMinusculasNoGuardaBitrate) {
    for (const char* modo : {"Advanced", "simple"}) {
        ObsEnMemoria obs;
        prueba::coleccion_basica(obs);
        obs.perfil["Output/Mode"] = modo;
        auto r = correr(capturar(obs, 1));
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r->perfil.empty()) << modo;
        // The coverage list stays at its fixed length even when no profile value was saved.
        EXPECT_EQ(r->cobertura.size(), 6u);
        // The one request is the read of the mode itself.
        EXPECT_EQ(obs.cuantos("GetProfileParameter"), 1) << modo;  // the bitrate is not asked for
    }
}

// Without the scene list, the items of a scene or the video settings of the simple part there is
// no snapshot. The same scene requests refused later, in the full part, only leave something out,
// as the tests further down show.
TEST(RespaldoCaptura, FallosQueHacenFallarLaCaptura) {
    for (const char* tipo : {"GetSceneList", "GetSceneItemList", "GetVideoSettings"}) {
        ObsEnMemoria obs;
        prueba::coleccion_basica(obs);
        // Declared inside the loop so that each type gets its own single refusal.
        bool primero = true;
        obs.rechazar = [&](const Pedido& p) -> std::optional<std::string> {
            // Only the first request of that type: the simple part's.
            if (p.tipo == tipo && std::exchange(primero, false)) return "no";
            return std::nullopt;
        };
        auto r = correr(capturar(obs, 1));
        ASSERT_FALSE(r.ok()) << tipo;
        EXPECT_EQ(r.error().tipo, obs::TipoErrorObs::Rechazada);
        // The text given by the hook ends up inside the message, so the reason OBS gave reaches
        // the caller.
        EXPECT_EQ(r.error().mensaje, "OBS rechazó la petición (código 600): no") << tipo;
    }
}

// A batch that did not come back whole fails the capture with the link's
// text, whichever batch it was: its requests are not a row of refusals to
// read as defaults.
TEST(RespaldoCaptura, UnLoteCortadoFallaLaCaptura) {
    // These are all the batches of a capture, as counted in the first test. If a capture ever
    // needs a fourth, add it here too.
    for (int lote : {1, 2, 3}) {
        ObsEnMemoria obs;
        prueba::coleccion_basica(obs);
        obs.cortar_en_lote = lote;
        auto r = correr(capturar(obs, 1));
        ASSERT_FALSE(r.ok()) << lote;
        EXPECT_EQ(r.error(), (obs::ErrorObs{obs::TipoErrorObs::Conexion, "OBS cerró la conexión"})) << lote;
    }
}

// Each refusal here costs one value or one entry while the capture still succeeds. Several are
// combined in one run to show that they don't spread to their neighbours.
TEST(RespaldoCaptura, FallosQueSoloDejanFueraUnValor) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    int listas = 0;
    obs.rechazar = [&](const Pedido& p) -> std::optional<std::string> {
        // A request may carry no data, hence the empty object. Since d is const, indexing it with
        // an absent key is undefined in nlohmann::json, so each condition below checks the request
        // type before it looks up a key.
        const Json d = p.datos.value_or(Json::object());
        // The full part's scene list read of "Charla" (the second read of it).
        if (p.tipo == "GetSceneItemList" && d["sceneName"] == "Charla" && ++listas == 2) return "no";
        if (p.tipo == "GetSceneItemTransform" && d["sceneName"] == "Juego" && d["sceneItemId"] == 2) return "no";
        if (p.tipo == "GetSceneItemLocked") return "no";
        if (p.tipo == "GetInputSettings" && d["inputName"] == "Fondo") return "no";
        if (p.tipo == "GetInputMute" || p.tipo == "GetSourceFilterList") return "no";
        return std::nullopt;
    };
    auto r = correr(capturar(obs, 1));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    const auto& juego = r->escenas[1];
    // Items go highest id first (3, 2, 1), so index 1 is id 2, the one whose transform was
    // refused. It keeps its place and only loses the position.
    EXPECT_FALSE(juego.fuentes[1].posicion);  // its transform read failed
    const Completo& c = *r->completo;
    EXPECT_TRUE(c.escenas[0].elementos.empty());  // "Charla" still listed
    // All three elements remain, including the one without its transform.
    EXPECT_EQ(c.escenas[1].elementos.size(), 3u);
    // This is "Fondo", locked in the first test: a refused lock read counts as unlocked.
    EXPECT_FALSE(c.escenas[1].elementos[0].bloqueado);
    ASSERT_EQ(c.entradas.size(), 2u);  // "Fondo" left out; its items stay
    // With "Fondo" gone the others move up one place, so "Logo" is now 0 and the microphone 1.
    EXPECT_EQ(c.entradas[0].nombre, "Logo");
    EXPECT_TRUE(c.entradas[0].filtros.empty());
    // A refused mute reads as not muted and does not drop the rest of the audio, since the volume
    // was answered.
    EXPECT_FALSE(c.entradas[1].audio->silenciada);
    EXPECT_EQ(c.entradas[1].audio->volumenDb, -6.5);
}

// The volume read decides whether an input has audio at all. Keeping the other answers would give
// a saved input with audio values but a volume nobody read.
TEST(RespaldoCaptura, SinVolumenNoSeUsaNadaDelAudio) {
    // OBS refuses the volume but would answer the rest: the rest is ignored.
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    obs.rechazar = [](const Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "GetInputVolume") return "sin audio";
        return std::nullopt;
    };
    auto r = correr(capturar(obs, 1));
    ASSERT_TRUE(r.ok());
    for (const auto& e : r->completo->entradas) EXPECT_FALSE(e.audio) << e.nombre;
    // Filters don't depend on the audio, so the microphone keeps its one filter.
    EXPECT_EQ(r->completo->entradas[2].filtros.size(), 1u);
}

TEST(RespaldoCaptura, SinListaDeEscenasEnLaParteCompletaQuedaSinCompleto) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    int n = 0;
    obs.rechazar = [&](const Pedido& p) -> std::optional<std::string> {
        // The first scene list belongs to the simple part and must succeed, or the whole capture
        // would fail. The counter moves only on this type because the comparison comes first.
        if (p.tipo == "GetSceneList" && ++n == 2) return "no";
        return std::nullopt;
    };
    auto r = correr(capturar(obs, 1));
    ASSERT_TRUE(r.ok());
    // The full part is absent as a whole rather than present and empty, which is what an empty
    // collection gives in the last test.
    EXPECT_FALSE(r->completo);
    EXPECT_EQ(r->escenas.size(), 2u);
    EXPECT_EQ(r->perfil.size(), 1u);
}

// Answers of odd shapes, straight into the readers.
class Rara final : public Canal {
public:
    // Keyed by request type alone: the data of the request is ignored, so every scene gets the
    // same items and every item the same transform.
    std::map<std::string, Json> respuestas;
    std::string version_obs() const override { return ""; }
    // Gives one answer per request, in the order of the requests.
    QCoro::Task<obs::ResultadoObs<std::vector<Contestado>>> lote(std::vector<Pedido> pedidos) override {
        std::vector<Contestado> r;
        for (auto& p : pedidos) r.push_back(responder(p));
        co_return r;
    }
    QCoro::Task<obs::ResultadoObs<std::vector<Contestado>>> lote_hasta_fallo(std::vector<Pedido> pedidos) override {
        co_return co_await lote(std::move(pedidos));  // nothing here fails
    }
    QCoro::Task<Contestado> una(Pedido p) override { co_return responder(p); }
    QCoro::Task<void> pausa(std::chrono::milliseconds) override { co_return; }

private:
    // A type with no entry is answered with null data, not refused. That reaches the defaults of
    // the readers without going through the failure paths tested above.
    Contestado responder(const Pedido& p) {
        auto it = respuestas.find(p.tipo);
        return it == respuestas.end() ? Contestado(Json(nullptr)) : Contestado(it->second);
    }
};

TEST(RespaldoCaptura, RespuestasRarasDanValoresPorDefecto) {
    Rara obs;
    obs.respuestas["GetSceneList"] = Json::parse(R"({"scenes": [{"sceneName": "A", "sceneIndex": 0},
        {"sceneIndex": 5}, {"sceneName": "B", "sceneIndex": 2}, {"sceneName": "C"}, {"sceneName": "D", "sceneIndex": 2}]})");
    obs.respuestas["GetSceneItemList"] = Json::parse(R"({"sceneItems": [
        {"sourceName": "x", "sceneItemId": 3, "sceneItemIndex": 2},
        {"sourceName": "sin id", "sceneItemIndex": 0},
        {"sourceName": "y", "sceneItemId": 7, "sceneItemEnabled": "no"},
        {"sourceName": "z", "sceneItemId": 5.0, "sceneItemIndex": 0},
        {"sceneItemId": 9}]})");
    obs.respuestas["GetSceneItemTransform"] = Json::parse(R"({"positionX": 4, "positionY": 2.5})");
    obs.respuestas["GetVideoSettings"] = Json::parse(R"({"baseWidth": 1920.0, "baseHeight": -1, "outputWidth": 1280})");
    obs.respuestas["GetInputList"] = Json::parse(R"({"inputs": [{"inputName": "sin tipo"}]})");
    auto r = correr(capturar(obs, 1));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->escenaActual, "");
    std::vector<std::string> nombres;
    for (const auto& e : r->escenas) nombres.push_back(e.nombre);
    // Highest index first: B and D tie at 2 and keep the order they came in, A has 0, and C,
    // without an index, goes last. The entry with index 5 has no name and is dropped.
    EXPECT_EQ(nombres, (std::vector<std::string>{"B", "D", "A", "C"}));
    const auto& f = r->escenas[0].fuentes;
    // Of five items only the nameless one is dropped; a missing id does not remove an item from
    // the simple part.
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].nombre, "y");
    // "no" is a string, not a boolean, so the default of visible applies.
    EXPECT_TRUE(f[0].visible);
    EXPECT_EQ(f[1].id, 3);
    // Both "sin id" and "z" get -1, because 5.0 is not an integer to the reader. As the ids sort
    // downwards (7, 3, -1, -1) they end up last.
    EXPECT_EQ(f[2].id, -1);
    EXPECT_EQ(f[3].id, -1);
    // No "sceneItemTransform": the whole answer is the transform.
    EXPECT_EQ(f[0].posicion, (std::array<double, 2>{4.0, 2.5}));
    // Only 1280 is a non-negative integer. 1920.0 is a floating-point number, -1 is negative and
    // the rest are missing, so each of them becomes 0.
    EXPECT_EQ(r->video, (Video{0, 0, 1280, 0, 0, 0}));
    // The mode was answered with null, which is not "Simple".
    EXPECT_TRUE(r->perfil.empty());
    // Full part: elements with an integer id only, ordered 0, 2, then none.
    ASSERT_TRUE(r->completo);
    const auto& el = r->completo->escenas[0].elementos;
    // The full part is stricter than the simple one: "sin id" and "z" are left out here instead of
    // being kept with -1.
    ASSERT_EQ(el.size(), 2u);
    EXPECT_EQ(el[0].fuente, "x");
    EXPECT_EQ(el[1].fuente, "y");
    EXPECT_TRUE(el[1].visible);
    EXPECT_EQ(el[0].transformacion, Json::object());  // no "sceneItemTransform" key
    // An input without its kind is left out.
    EXPECT_TRUE(r->completo->entradas.empty());
}

// A missing index means opposite things in the two lists: an element without one goes last, a
// filter without one goes first.
TEST(RespaldoCaptura, OrdenDeElementosYFiltros) {
    Rara obs;
    obs.respuestas["GetSceneList"] = Json::parse(R"({"scenes": [{"sceneName": "A"}]})");
    obs.respuestas["GetSceneItemList"] = Json::parse(R"({"sceneItems": [
        {"sourceName": "dos", "sceneItemId": 1, "sceneItemIndex": 2},
        {"sourceName": "ninguno", "sceneItemId": 2},
        {"sourceName": "cero", "sceneItemId": 3, "sceneItemIndex": 0}]})");
    obs.respuestas["GetInputList"] = Json::parse(R"({"inputs": [{"inputName": "e", "inputKind": "k"}]})");
    obs.respuestas["GetInputSettings"] = Json::parse(R"({"inputSettings": {"b": 1, "a": 2}})");
    obs.respuestas["GetSourceFilterList"] = Json::parse(R"({"filters": [
        {"filterName": "A", "filterKind": "k"},
        {"filterName": "B", "filterKind": "k", "filterIndex": 1},
        {"filterName": "C", "filterKind": "k", "filterIndex": 0, "filterEnabled": false},
        {"filterName": "sin tipo"}]})");
    auto r = correr(capturar(obs, 1));
    ASSERT_TRUE(r.ok());
    std::vector<std::string> el, fi;
    for (const auto& e : r->completo->escenas[0].elementos) el.push_back(e.fuente);
    for (const auto& f : r->completo->entradas[0].filtros) fi.push_back(f.nombre);
    EXPECT_EQ(el, (std::vector<std::string>{"cero", "dos", "ninguno"}));
    // A has no index and still precedes C (0) and B (1). The entry without a kind is dropped.
    EXPECT_EQ(fi, (std::vector<std::string>{"A", "C", "B"}));
    // A filter that doesn't say whether it is enabled counts as enabled.
    EXPECT_TRUE(r->completo->entradas[0].filtros[0].activado);
    EXPECT_FALSE(r->completo->entradas[0].filtros[1].activado);
    // Volume answered without data: audio with the defaults.
    ASSERT_TRUE(r->completo->entradas[0].audio);
    EXPECT_EQ(r->completo->entradas[0].audio->volumenDb, 0.0);
    EXPECT_FALSE(r->completo->entradas[0].audio->pistas);
}

// Having no scenes is a valid state, not a failure.
TEST(RespaldoCaptura, ColeccionVaciaSigueConVideoYParteCompleta) {
    ObsEnMemoria obs;
    auto r = correr(capturar(obs, 1));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->escenas.empty());
    // The sample collection is not loaded here, so this width comes from the in-memory OBS's own
    // defaults.
    EXPECT_EQ(r->video.anchoBase, 1920u);
    ASSERT_TRUE(r->completo);
    EXPECT_TRUE(r->completo->escenas.empty());
}

}  // namespace unidad_obs_respaldo_captura_test
