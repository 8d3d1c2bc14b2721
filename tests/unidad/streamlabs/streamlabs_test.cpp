// Streamlabs Desktop: the line protocol as tables, the pipe client against a
// fake server on the pipe's stand-in (ids, skipped lines, the reply deadline
// on a fake clock, a closed pipe), and every branch of the actions with the
// undo record each leaves.

#include <gtest/gtest.h>

#include "fakes/estudio/streamlabs_falso.hpp"
#include "json/escritor.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"
#include "streamlabs/acciones.hpp"
#include "streamlabs/cliente.hpp"
#include "streamlabs/protocolo.hpp"

namespace unidad_streamlabs_streamlabs_test {

namespace sl = streamlabs;
using Json = nlohmann::json;
using prueba::StreamlabsFalso;

namespace {

// The resource travels inside params, next to args, and its own quotes are escaped once more as
// JSON text, while "é" stays as plain UTF-8. The LF is part of the result because it ends the
// request on the pipe.
TEST(StreamlabsProtocolo, LineaDePeticion) {
    EXPECT_EQ(sl::linea_peticion(7, "Scene[\"é\"]", "addSource", {Json("x"), Json(1)}),
              "{\"id\":7,\"jsonrpc\":\"2.0\",\"method\":\"addSource\",\"params\":{\"args\":[\"x\",1],"
              "\"resource\":\"Scene[\\\"é\\\"]\"}}\n");
    // With no arguments "args" is still sent, as an empty list.
    EXPECT_EQ(sl::linea_peticion(1, "ScenesService", "getScenes", {}),
              "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"getScenes\",\"params\":{\"args\":[],\"resource\":\"ScenesService\"}}\n");
}

// Every line is read as if request 3 were in flight. When es is false the line belongs to
// something else, and the client must go on waiting; otherwise texto is the result as JSON or the
// error message.
TEST(StreamlabsProtocolo, QueLineaEsLaRespuesta) {
    struct Caso { std::string linea; bool es; std::string texto; };
    // An error message is cut at 200 characters, not bytes: 199 "a" and one "ñ" are kept (201
    // bytes) and the "b"s go. A cut at 200 bytes would split the "ñ".
    const std::string largo = std::string(199, 'a') + "ñ" + std::string(50, 'b');
    // The id must be the integer 3: 3.0, "3", -3 and 4 are all skipped. A reply without result
    // counts as null. The presence of "error" decides, even when it is null or a result stands
    // beside it. A null id answers the request only together with an error; with a result it is an
    // event and is skipped.
    const Caso casos[] = {
        {R"({"id":3,"result":{"a":1}})", true, R"({"a":1})"},
        {"  {\"id\":3}\r\n", true, "null"},
        {R"({"id":3.0,"result":1})", false, ""},
        {R"({"id":"3","result":1})", false, ""},
        {R"({"id":-3,"result":1})", false, ""},
        {R"({"id":4,"result":1})", false, ""},
        {R"({"jsonrpc":"2.0","method":"evento"})", false, ""},
        {"", false, ""},
        {"[3]", false, ""},
        {R"({"id":3,"error":null,"result":1})", true, "error: error de Streamlabs"},
        {R"({"id":3,"error":{"code":1}})", true, "error: error de Streamlabs"},
        {R"({"id":3,"error":{"message":"no"},"result":1})", true, "error: no"},
        {R"({"id":3,"error":{"message":")" + largo + R"("}})", true, "error: " + std::string(199, 'a') + "ñ"},
        // id null: the request in flight was refused (busy, or a line it could not read).
        {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"INTERNAL_JSON_RPC_ERROR API server is busy. Try again later"}})",
         true, "error: Streamlabs está ocupado"},
        {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"INVALID_REQUEST Make sure that the request is valid json"}})",
         true, "error: Streamlabs no entendió la petición"},
        {R"({"id":null,"result":{"_type":"EVENT","emitter":"PROMISE","resourceId":"u1","data":null,"isRejected":false},"jsonrpc":"2.0"})",
         false, ""},
    };
    for (const auto& c : casos) {
        auto r = sl::leer_linea(c.linea, 3);
        EXPECT_EQ(r.es_la_respuesta, c.es) << c.linea;
        // A skipped line has no result worth comparing.
        if (!c.es) continue;
        EXPECT_EQ(r.resultado.ok() ? r.resultado->dump() : "error: " + r.resultado.error(), c.texto) << c.linea;
    }
}

TEST(StreamlabsProtocolo, EscenasYListas) {
    // Entries without both id and name, or that are no object, are dropped one by one, so "c"
    // moves up to second place. Anything but an array gives no pairs.
    auto pares = sl::pares_escena(Json::parse(R"([{"id":"a","name":"A"},{"id":"b"},3,{"id":"c","name":"C"}])"));
    ASSERT_EQ(pares.size(), 2u);
    EXPECT_EQ(pares[1].first, "c");
    EXPECT_TRUE(sl::pares_escena(Json::object()).empty());
    // Blanks after the list are fine. One element that is not text, or any text after the closing
    // bracket, loses the whole list and not just the bad part.
    EXPECT_EQ(sl::lista_o_vacia(sl::lista_de_texto("[\"a\",\"b\"] \n")), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(sl::lista_o_vacia(sl::lista_de_texto("[\"a\",1]")).empty());
    EXPECT_TRUE(sl::lista_o_vacia(sl::lista_de_texto("[\"a\"] x")).empty());
    // Case and accents do not count, and part of a name is enough when it fits a single one:
    // "larga" finds "Charla larga". With two candidates nothing is picked, so that the wrong scene
    // is never chosen by order alone.
    const std::vector<std::string> nombres = {"Juego", "Charla larga", "Charla corta", "Pausa"};
    EXPECT_EQ(sl::resolver_nombre("juego", nombres), "Juego");
    EXPECT_EQ(sl::resolver_nombre("PAUSÁ", nombres), "Pausa");
    EXPECT_EQ(sl::resolver_nombre("larga", nombres), "Charla larga");
    EXPECT_EQ(sl::resolver_nombre("charla", nombres), std::nullopt);  // two candidates
    EXPECT_EQ(sl::resolver_nombre("!!", nombres), std::nullopt);
}

TEST(StreamlabsProtocolo, TablaDeAcciones) {
    EXPECT_TRUE(sl::accion_permitida("Scene[\"e1\"]", "addSource"));
    EXPECT_TRUE(sl::accion_permitida("ScenesService", "makeSceneActive"));
    EXPECT_TRUE(sl::accion_permitida("Scene[", "addSource"));  // equal resources match
    // A handle that opens the bracket must also close it.
    EXPECT_FALSE(sl::accion_permitida("Scene[x", "addSource"));
    EXPECT_FALSE(sl::accion_permitida("ScenesService", "removeScene"));
    EXPECT_FALSE(sl::accion_permitida("StreamingService", "toggleStreaming"));
    // Undoing has its own table: removeScene, refused just above as an action, is allowed here
    // because it takes back a createScene.
    EXPECT_TRUE(sl::deshacer_permitido("ScenesService", "removeScene"));
    EXPECT_TRUE(sl::deshacer_permitido("SceneItem[\"e1\",\"i1\"]", "remove"));
    EXPECT_FALSE(sl::deshacer_permitido("SourcesService", "createSource"));
    // The handle is built with JSON escaping, so an id cannot close it early.
    EXPECT_EQ(sl::recurso_escena("a\"]b\\"), "Scene[\"a\\\"]b\\\\\"]");
}

// Gives each test a temporary folder as APPDATA and a fake clock, so deadlines and pauses can be
// measured and moved by hand.
class StreamlabsPipa : public unidad::CarpetaTemporal {
protected:
    plataforma::RelojFalso reloj;
    // Declared after reloj, so it is destroyed before the clock it refers to even if TearDown is
    // not reached.
    std::optional<plataforma::RelojCambiado> cambio;
    // The base goes first because dir belongs to it. The clock is swapped last, and TearDown takes
    // it back first.
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        cambio.emplace(reloj);
    }
    void TearDown() override {
        cambio.reset();
        CarpetaTemporal::TearDown();
    }
    // One attempt only, so a test must build its StreamlabsFalso before calling this. Each
    // connection numbers its requests from 1.
    sl::ConexionStreamlabs abrir() {
        auto c = prueba::correr(sl::conectar(1));
        EXPECT_TRUE(c.ok()) << (c.ok() ? "" : c.error());
        return std::move(c).valor();
    }
    // Flattens an outcome to one string: the error, or the detail followed by " | " and the undo
    // record. A text without " | " therefore also checks that no undo record was left. The
    // record's keys come out in alphabetical order.
    static std::string texto(const lib::Resultado<sl::Hecho>& r) {
        if (!r) return "error: " + r.error();
        return r->detalle + (r->inverso ? " | " + json::compacto(*r->inverso) : "");
    }
};

TEST_F(StreamlabsPipa, CerradoTrasSeisIntentos) {
    // No StreamlabsFalso is built in this test, so there is nothing to connect to.
    auto r = prueba::correr(sl::conectar(6));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("Streamlabs Desktop no está abierto (")) << r.error();
    EXPECT_TRUE(r.error().ends_with(")"));
    // Six attempts have five pauses between them, 5 * 120 = 600 ms; there is none after the last.
    EXPECT_EQ(reloj.esperado(), std::chrono::milliseconds(5 * 120));
}

TEST_F(StreamlabsPipa, IdsRuidoYPlazo) {
    StreamlabsFalso f;
    f.humor = StreamlabsFalso::Humor::ConRuido;
    auto c = abrir();
    auto a = prueba::correr(sl::peticion(c, "ScenesService", "activeSceneId", {}));
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(*a, "e1");

    // Silence: the deadline runs out 5 s after the write, and the id is spent.
    f.humor = StreamlabsFalso::Humor::Silencio;
    // Empty until the coroutine finishes, which lets the test tell "still waiting" from a result
    // that is an error.
    std::optional<lib::Resultado<Json>> mudo;
    // The connection and the output go in as parameters and not as captures: the lambda is a
    // temporary that dies at the end of this statement, while the coroutine resumes later. The
    // locals it refers to must outlive it.
    auto t = [](sl::ConexionStreamlabs& c, std::optional<lib::Resultado<Json>>& out) -> QCoro::Task<void> {
        out.emplace(co_await sl::pedir(c, "ScenesService", "activeSceneId"));
    }(c, mudo);
    // The clock may move only once the request has arrived; otherwise the 5 s would not be counted
    // from a finished write.
    prueba::hasta([&] { return f.pedidos().size() == 2; });
    // A line that is not the reply must not renew the deadline: 4000 + 1000 ms still ends the
    // wait.
    f.mandar("{\"jsonrpc\":\"2.0\",\"method\":\"evento\"}\n");
    reloj.avanzar(std::chrono::milliseconds(4000));
    prueba::vaciar_eventos();
    EXPECT_FALSE(mudo.has_value());
    reloj.avanzar(std::chrono::milliseconds(1000));
    prueba::hasta([&] { return mudo.has_value(); });
    ASSERT_FALSE(mudo->ok());
    EXPECT_EQ(mudo->error(), sl::NO_CONTESTO);

    // A late reply to id 2 is skipped; the third request (id 3) gets its own,
    // 4 s after its write.
    std::optional<lib::Resultado<Json>> tercera;
    auto t3 = [](sl::ConexionStreamlabs& c, std::optional<lib::Resultado<Json>>& out) -> QCoro::Task<void> {
        out.emplace(co_await sl::pedir(c, "ScenesService", "activeSceneId"));
    }(c, tercera);
    prueba::hasta([&] { return f.pedidos().size() == 3; });
    // The request that timed out used up id 2, and the same connection goes on with 3. That is
    // what lets its late reply be told apart.
    EXPECT_EQ(f.pedidos()[2]["id"], 3);
    f.mandar("{\"id\":2,\"result\":\"tarde\"}\n");
    // By now 9 s have passed since the second request was written, but only 4 since the third:
    // each request has a deadline of its own.
    reloj.avanzar(std::chrono::milliseconds(4000));
    f.mandar("{\"id\":3,\"result\":\"a tiempo\"}\n");
    prueba::hasta([&] { return tercera.has_value(); });
    ASSERT_TRUE(tercera->ok()) << tercera->error();
    // The first star opens the optional, the second the result.
    EXPECT_EQ(**tercera, "a tiempo");
}

TEST_F(StreamlabsPipa, RespuestaSinIdCierreYBytesMalos) {
    StreamlabsFalso f;
    // An answer that carries no id cannot be matched to the request, so it is skipped and the call
    // ends only when its 5 s run out.
    f.humor = StreamlabsFalso::Humor::SinId;
    auto c = abrir();
    std::optional<lib::Resultado<Json>> r;
    auto t = [](sl::ConexionStreamlabs& c, std::optional<lib::Resultado<Json>>& out) -> QCoro::Task<void> {
        out.emplace(co_await sl::pedir(c, "StreamingService", "getModel"));
    }(c, r);
    prueba::hasta([&] { return f.pedidos().size() == 1; });
    prueba::vaciar_eventos();
    EXPECT_FALSE(r.has_value());
    reloj.avanzar(std::chrono::seconds(5));
    prueba::hasta([&] { return r.has_value(); });
    EXPECT_EQ(r->error(), sl::NO_CONTESTO);

    f.humor = StreamlabsFalso::Humor::Silencio;
    // A new connection starts again at id 1, hence the id in the line sent below, while the fake's
    // list of requests goes on growing across connections and reaches 2.
    auto c2 = abrir();
    std::optional<lib::Resultado<Json>> malos;
    auto t2 = [](sl::ConexionStreamlabs& c, std::optional<lib::Resultado<Json>>& out) -> QCoro::Task<void> {
        out.emplace(co_await sl::pedir(c, "StreamingService", "getModel"));
    }(c2, malos);
    prueba::hasta([&] { return f.pedidos().size() == 2; });
    // The byte 0xff cannot occur in UTF-8. Such a line fails the request at once: the clock is not
    // moved here, so this is not the deadline.
    f.mandar("{\"id\":1,\"result\":\"\xff\"}\n");
    prueba::hasta([&] { return malos.has_value(); });
    EXPECT_EQ(malos->error(), "stream did not contain valid UTF-8");

    f.humor = StreamlabsFalso::Humor::Cerrar;
    // A pipe closed while a reply is awaited has its own message, distinct from the one for
    // silence.
    auto c3 = abrir();
    auto cerrada = prueba::correr(sl::peticion(c3, "StreamingService", "getModel", {}));
    ASSERT_FALSE(cerrada.ok());
    EXPECT_EQ(cerrada.error(), sl::CERRO);
}

TEST_F(StreamlabsPipa, ResolverEscena) {
    StreamlabsFalso f;
    // The name shares nothing with the id "x9", so finding it below proves that ids are accepted
    // as well as names.
    f.escenas.push_back({"x9", "Sin nombre parecido", {}});
    auto c = abrir();
    // Outer blanks go first and then the quotes, which leaves Charla.
    EXPECT_EQ(*prueba::correr(sl::resolver_escena(c, "  \"Charla\" ")), "e2");
    EXPECT_EQ(*prueba::correr(sl::resolver_escena(c, "x9")), "x9");
    // Blanks inside the quotes are kept, and the message shows them: « Nada ».
    auto no = prueba::correr(sl::resolver_escena(c, "\" Nada \""));
    EXPECT_EQ(no.error(), "no hay ninguna escena « Nada » en Streamlabs");
}

TEST_F(StreamlabsPipa, EscenaAlAireConDeshacer) {
    StreamlabsFalso f;
    // "charla" becomes e2 before it is sent. The undo record holds e1, the scene that was on air
    // before.
    auto r = prueba::correr(sl::ejecutar("ScenesService", "makeSceneActive", Json::array({"charla"})));
    EXPECT_EQ(texto(r), R"(escena al aire, comprobado | {"args":["e1"],"metodo":"makeSceneActive","recurso":"ScenesService"})");
    EXPECT_EQ(f.al_aire, "e2");
    // The order matters: the current scene is read before the change, since afterwards it could no
    // longer be recorded for undoing, and read again at the end, which is what "comprobado" rests
    // on.
    EXPECT_EQ(f.metodos(), (std::vector<std::string>{"ScenesService.activeSceneId", "ScenesService.getScenes",
                                                     "ScenesService.makeSceneActive", "ScenesService.activeSceneId"}));

    // The scene on air is now e2 and e1 is asked for. The call itself goes through, but the second
    // reading does not show e1, so it is reported as an error.
    f.humor = StreamlabsFalso::Humor::NoCambiaEscena;
    auto no = prueba::correr(sl::ejecutar("ScenesService", "makeSceneActive", Json::array({"Juego"})));
    EXPECT_EQ(texto(no), "error: Streamlabs no cambió de escena");

    // An argument that is not text counts as an empty name, which matches no scene.
    auto vacia = prueba::correr(sl::ejecutar("ScenesService", "makeSceneActive", Json::array({3})));
    EXPECT_EQ(texto(vacia), "error: no hay ninguna escena «» en Streamlabs");
}

TEST_F(StreamlabsPipa, EscenaPorNombreEnElRecurso) {
    StreamlabsFalso f;
    // guion sets the fake's reply for a method. The undo record is built from this reply: its
    // sourceId, s7, is what removeSource will be given.
    f.guion["createAndAddSource"] = {{"result", {{"name", "Cámara"}, {"sourceId", "s7"}}}};
    auto r = prueba::correr(sl::ejecutar("Scene[\"Juego\"]", "createAndAddSource", Json::array({"Cámara", "dshow_input"})));
    EXPECT_EQ(texto(r), R"(fuente añadida: Cámara | {"args":["s7"],"metodo":"removeSource","recurso":"SourcesService"})");
    // The name in the handle was replaced by the scene's id before sending.
    EXPECT_EQ(f.pedidos().back()["params"]["resource"], "Scene[\"e1\"]");

    // Here the reply carries the handle of the new item, and undoing calls remove on that handle
    // with no arguments. The name in Scene[Charla] needs no quotes.
    f.guion["addSource"] = {{"result", {{"resourceId", "SceneItem[\"e1\",\"i9\"]"}}}};
    auto a = prueba::correr(sl::ejecutar("Scene[Charla]", "addSource", Json::array({"s7"})));
    EXPECT_EQ(texto(a), R"(fuente puesta en la escena | {"args":[],"metodo":"remove","recurso":"SceneItem[\"e1\",\"i9\"]"})");

    auto vacia = prueba::correr(sl::ejecutar("Scene[]", "addSource", Json::array()));
    EXPECT_EQ(texto(vacia), "error: no hay ninguna escena «» en Streamlabs");

    // A scene whose id holds a quote keeps it inside the handle.
    f.escenas.push_back({"raro\"]x", "Rara", {}});
    // A null result names no item, so the action counts as done but leaves no undo record.
    f.guion["addSource"] = {{"result", nullptr}};
    auto rara = prueba::correr(sl::ejecutar("Scene[Rara]", "addSource", Json::array()));
    EXPECT_EQ(texto(rara), "fuente puesta en la escena");
    EXPECT_EQ(f.pedidos().back()["params"]["resource"], "Scene[\"raro\\\"]x\"]");
}

TEST_F(StreamlabsPipa, CrearEscenaVisibilidadYAudio) {
    StreamlabsFalso f;
    // The undo record takes the id the reply gave to the new scene, e3.
    EXPECT_EQ(texto(prueba::correr(sl::ejecutar("ScenesService", "createScene", Json::array({"Nueva"})))),
              R"(escena creada: Nueva | {"args":["e3"],"metodo":"removeScene","recurso":"ScenesService"})");
    // An id that is not text cannot be used to undo, and with no name in the reply the detail
    // falls back to "hecho".
    f.guion["createScene"] = {{"result", {{"id", 5}}}};
    EXPECT_EQ(texto(prueba::correr(sl::ejecutar("ScenesService", "createScene", Json::array({"X"})))),
              "escena creada: hecho");

    // The item was visible, so hiding it records true as the value to put back.
    auto vis = prueba::correr(sl::ejecutar("SceneItem[\"e1\",\"i1\"]", "setVisibility", Json::array({false})));
    EXPECT_EQ(texto(vis), R"(hecho en Streamlabs | {"args":[true],"metodo":"setVisibility","recurso":"SceneItem[\"e1\",\"i1\"]"})");
    EXPECT_FALSE(f.escenas[0].items[0].second);
    // The handle lacks the item's part, so there is no item to look up for its earlier state; the
    // change is sent all the same.
    auto sin_partes = prueba::correr(sl::ejecutar("SceneItem[\"e1\"]", "setVisibility", Json::array({true})));
    // Its visibility before was not read: the undo record says so.
    EXPECT_EQ(texto(sin_partes),
              R"(hecho en Streamlabs | {"args":[],"desconocido":true,"metodo":"setVisibility","recurso":"SceneItem[\"e1\"]"})");

    // The value recorded is the one read before the change, not the opposite of the argument. For
    // the fader below, 0.5 is sent and 1.0 is recorded.
    auto mute = prueba::correr(sl::ejecutar("AudioSource[\"a1\"]", "setMuted", Json::array({false})));
    EXPECT_EQ(texto(mute), R"(hecho en Streamlabs | {"args":[true],"metodo":"setMuted","recurso":"AudioSource[\"a1\"]"})");
    auto defl = prueba::correr(sl::ejecutar("AudioSource[\"a1\"]", "setDeflection", Json::array({0.5})));
    EXPECT_EQ(texto(defl), R"(hecho en Streamlabs | {"args":[1.0],"metodo":"setDeflection","recurso":"AudioSource[\"a1\"]"})");
    // The source exists but reports no state. The change goes ahead and its undo record is marked
    // unknown, unlike a source that is not found at all, further down.
    f.fuentes_audio["a2"] = Json::object();
    auto sin_fader = prueba::correr(sl::ejecutar("AudioSource[a2]", "setMuted", Json::array({true})));
    // No mute state and no fader read: never "not muted" or "full volume".
    EXPECT_EQ(texto(sin_fader),
              R"(hecho en Streamlabs | {"args":[],"desconocido":true,"metodo":"setMuted","recurso":"AudioSource[a2]"})");
    auto sin_nivel = prueba::correr(sl::ejecutar("AudioSource[a2]", "setDeflection", Json::array({0.2})));
    EXPECT_EQ(texto(sin_nivel),
              R"(hecho en Streamlabs | {"args":[],"desconocido":true,"metodo":"setDeflection","recurso":"AudioSource[a2]"})");

    // The source cannot be read: nothing is changed.
    const auto antes = f.pedidos().size();
    auto falta = prueba::correr(sl::ejecutar("AudioSource[\"zz\"]", "setMuted", Json::array({true})));
    EXPECT_EQ(texto(falta), "error: no hay ninguna fuente de audio «zz» en Streamlabs");
    // The one extra request is the failed reading; setMuted was never sent.
    EXPECT_EQ(f.pedidos().size(), antes + 1);
}

TEST_F(StreamlabsPipa, InterruptoresYOtrosMetodos) {
    StreamlabsFalso f;
    // The method names the state wanted, not a switch to flip, so the current state is read first.
    // Recording leaves its opposite as the undo record; going live, below, leaves none.
    EXPECT_EQ(texto(prueba::correr(sl::ejecutar("StreamingService", "iniciarGrabacion", Json::array()))),
              R"(hecho en Streamlabs, comprobado | {"args":[],"metodo":"detenerGrabacion","recurso":"StreamingService"})");
    EXPECT_EQ(f.grabacion, "recording");
    EXPECT_EQ(texto(prueba::correr(sl::ejecutar("StreamingService", "iniciarEmision", Json::array()))),
              "hecho en Streamlabs, comprobado");
    const auto antes = f.pedidos().size();
    EXPECT_EQ(texto(prueba::correr(sl::ejecutar("StreamingService", "iniciarEmision", Json::array()))),
              "ya estaba así");
    EXPECT_EQ(f.pedidos().size(), antes + 1);  // only getModel
    // An empty recording status counts as stopped, so there is nothing to stop.
    f.grabacion = "";
    EXPECT_EQ(texto(prueba::correr(sl::ejecutar("StreamingService", "detenerGrabacion", Json::array()))),
              "ya estaba así");

    // A plain false from Streamlabs is a refusal.
    f.respuesta_generica = false;
    EXPECT_EQ(texto(prueba::correr(sl::ejecutar("StreamingService", "saveReplay", Json::array()))),
              "error: Streamlabs dijo que no");
    // Only the boolean false refuses; the number 0 is an ordinary result.
    f.respuesta_generica = 0;
    EXPECT_EQ(texto(prueba::correr(sl::ejecutar("StreamingService", "saveReplay", Json::array()))),
              "hecho en Streamlabs");
    f.respuesta_generica = true;
    // Starting the replay buffer has an opposite to record; saving a replay, above, has none.
    EXPECT_EQ(texto(prueba::correr(sl::ejecutar("StreamingService", "startReplayBuffer", Json::array()))),
              R"(hecho en Streamlabs | {"args":[],"metodo":"stopReplayBuffer","recurso":"StreamingService"})");
}

// toggleStreaming answers a promise at once; the outcome comes later as an
// event while the status passes through starting or ending. "Done" is said
// only once the status is where it was asked to go, within a bounded wait.
TEST_F(StreamlabsPipa, EmisionEsperaElDesenlace) {
    using P = StreamlabsFalso::Promesa;
    // antes is the status the fake starts from and despues the one it must end in, so each case
    // checks both what is said and what really happened.
    struct Caso {
        P promesa;
        std::string antes, metodo, texto, despues;
    };
    // The two half-way states differ: "starting" already counts as live when asked to begin, but
    // "ending" does not yet count as stopped, so that case waits and then reports the status it is
    // stuck in. When a confirmation is pending the wait runs out, the status stays, and the
    // message sends the streamer to the Streamlabs window.
    const Caso casos[] = {
        {P::Cumple, "offline", "iniciarEmision", "hecho en Streamlabs, comprobado", "live"},
        {P::Cumple, "live", "detenerEmision", "hecho en Streamlabs, comprobado", "offline"},
        {P::Rechaza, "offline", "iniciarEmision",
         "error: Streamlabs no pudo empezar: No se pudo conectar con el servidor de emisión", "offline"},
        {P::Cancela, "live", "detenerEmision", "error: Streamlabs no detuvo la emisión: se canceló su confirmación",
         "live"},
        {P::Confirmacion, "live", "detenerEmision",
         "error: Streamlabs pide confirmar que quieres detener la emisión: contesta en su ventana", "live"},
        {P::Confirmacion, "offline", "iniciarEmision",
         "error: Streamlabs no empezó a emitir a tiempo: mira si espera algo en su ventana de emisión", "offline"},
        // Stuck half-way (its status read in the streamer's words).
        {P::Confirmacion, "starting", "iniciarEmision", "ya estaba así", "starting"},
        {P::Confirmacion, "ending", "detenerEmision", "error: Streamlabs no terminó el cambio a tiempo (sigue terminando)",
         "ending"},
    };
    StreamlabsFalso f;
    f.lecturas_transicion = 3;
    for (const auto& c : casos) {
        f.promesa = c.promesa;
        f.emision = c.antes;
        // The fake clock adds up the waits of all cases, so each is measured as a difference.
        const auto esperado_antes = reloj.esperado();
        EXPECT_EQ(texto(prueba::correr(sl::ejecutar("StreamingService", c.metodo, Json::array()))), c.texto)
            << c.metodo << " desde " << c.antes;
        EXPECT_EQ(f.emision, c.despues) << c.metodo << " desde " << c.antes;
        // Bounded: the wait never goes past its limit and one pause.
        EXPECT_LE(reloj.esperado() - esperado_antes, sl::kPlazoInterruptor + sl::kPausaInterruptor);
    }
    // A rejection whose message is null or not a text is still a rejection.
    f.promesa = P::Rechaza;
    for (const Json& motivo : {Json(nullptr), Json(7), Json::object()}) {
        // Null, a number and an object all come out as "sin motivo", and none of them turns the
        // rejection into a success.
        f.motivo_rechazo = motivo;
        f.emision = "offline";
        EXPECT_EQ(texto(prueba::correr(sl::ejecutar("StreamingService", "iniciarEmision", Json::array()))),
                  "error: Streamlabs no pudo empezar: sin motivo")
            << motivo.dump();
    }
}

// While a collection loads or a source is dragged every request gets the busy
// error with id null: one more try after a pause, then a clear message.
TEST_F(StreamlabsPipa, OcupadoSeReintentaUnaVez) {
    StreamlabsFalso f;
    // The fake answers busy this many times and then works normally.
    f.ocupado = 1;
    auto r = prueba::correr(sl::ejecutar("ScenesService", "makeSceneActive", Json::array({"Charla"})));
    EXPECT_EQ(texto(r), "escena al aire, comprobado (Streamlabs estaba ocupado y lo intenté otra vez) | "
                        R"({"args":["e1"],"metodo":"makeSceneActive","recurso":"ScenesService"})");
    EXPECT_EQ(reloj.esperado(), sl::kPausaOcupado);
    // The usual four requests of a scene change plus the one that was repeated. The note about the
    // retry goes into the detail, and the undo record stays the same as without it.
    EXPECT_EQ(f.pedidos().size(), 5u);

    // Both the request and its only repeat are refused, so the total goes from 5 to 7 and one more
    // pause is added. There is no third try.
    f.ocupado = 2;
    auto c = abrir();
    auto sigue = prueba::correr(sl::pedir(c, "ScenesService", "activeSceneId"));
    ASSERT_FALSE(sigue.ok());
    EXPECT_EQ(sigue.error(), sl::SIGUE_OCUPADO);
    // The final message begins with the plain busy one, so a check on that prefix recognises both.
    EXPECT_TRUE(sigue.error().starts_with(sl::OCUPADO));
    EXPECT_EQ(f.pedidos().size(), 7u);
    EXPECT_EQ(reloj.esperado(), 2 * sl::kPausaOcupado);
}

TEST_F(StreamlabsPipa, ParFueraDeLaTablaNoAbreLaTuberia) {
    StreamlabsFalso f;
    // removeSource appears above in undo records, yet as an action of its own it is refused. The
    // fake is there and would have recorded any request.
    auto r = prueba::correr(sl::ejecutar("SourcesService", "removeSource", Json::array({"s1"})));
    EXPECT_EQ(texto(r), "error: " + std::string(sl::NO_PERMITIDA));
    EXPECT_TRUE(f.pedidos().empty());
}


// Streamlabs' sources are OBS's kinds with OBS's settings: a call that
// creates one or writes its settings passes the same table, whoever built
// it. Through the action a plan runs, and straight through the client (a
// writer that skipped every check before it): refused, and nothing reaches
// the pipe.
TEST_F(StreamlabsPipa, LaTablaDeAjustesAntesDeLaTuberia) {
    StreamlabsFalso f;
    f.guion["createAndAddSource"] = {{"result", {{"name", "Nueva"}, {"sourceId", "s9"}}}};
    // In an OBS profile service.json is where the stream key is kept.
    const std::string clave = "C:\\Users\\Ana\\AppData\\Roaming\\obs-studio\\basic\\profiles\\P\\service.json";
    // que labels the case in failure traces; motivo is the expected text after the common prefix
    // NO_LO_MANDO.
    struct Caso {
        const char* que;
        std::string recurso, metodo;
        Json args;
        std::string motivo;
    };
    // A kind of source that the table does not name is refused whole, and so is a missing kind.
    // The host "absolute" is recognised in any case and with a trailing dot: both spellings give
    // the same reason. Options for adding a source are refused even when the settings beside them
    // are empty.
    const Caso casos[] = {
        {"un texto que lee la clave", "Scene[\"Juego\"]", "createAndAddSource",
         Json::array({"Título", "text_gdiplus", {{"read_from_file", true}, {"file", clave}}}),
         "el ajuste «file» no lo toco en esa clase de fuente"},
        {"una página del disco", "Scene[\"Juego\"]", "createAndAddSource",
         Json::array({"Alertas", "browser_source", {{"url", "http://ABSOLUTE./" + clave}}}),
         "esa dirección abre archivos de tu disco a través de OBS, y podría salir en directo algo privado: sólo "
         "pongo páginas de internet"},
        {"una clase que la tabla no nombra", "Scene[\"Juego\"]", "createAndAddSource",
         Json::array({"Música", "vlc_source", {{"playlist", Json::array()}}}), "no toco esa clase de fuente"},
        {"sin clase", "Scene[\"Juego\"]", "createAndAddSource", Json::array({"Algo"}), "no toco esa clase de fuente"},
        {"crear una fuente suelta", "SourcesService", "createSource",
         Json::array({"Título", "text_gdiplus", {{"read_from_file", true}, {"file", clave}}}),
         "el ajuste «file» no lo toco en esa clase de fuente"},
        {"cambiar los ajustes de una fuente", "Source[\"s1\"]", "updateSettings",
         Json::array({{{"url", "http://absolute/" + clave}}}),
         "esa dirección abre archivos de tu disco a través de OBS, y podría salir en directo algo privado: sólo "
         "pongo páginas de internet"},
        {"un icono cuyas opciones leen una carpeta", "Scene[\"Juego\"]", "createAndAddSource",
         Json::array({"Icono", "image_source", Json::object(),
                      {{"sourceAddOptions",
                        {{"propertiesManager", "iconLibrary"},
                         {"propertiesManagerSettings", {{"folder", "C:\\Users\\Ana\\.ssh"}}}}}}}),
         "las opciones de una fuente nueva de Streamlabs pueden abrir carpetas y archivos, y no las mando"},
        {"una fuente puesta con opciones", "Scene[\"Juego\"]", "addSource",
         Json::array({"s1", {{"sourceAddOptions", {{"propertiesManager", "iconLibrary"}}}}}),
         "las opciones al poner una fuente en Streamlabs no las mando"},
        {"un archivo cualquiera como fuente", "Scene[\"e1\"]", "addFile", Json::array({clave}),
         "eso abre un archivo o cambia ajustes de una forma que no puedo revisar"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        const std::string esperado = std::string(sl::NO_LO_MANDO) + c.motivo;
        // ejecutar turns away a pair outside the action table with another message, so only
        // permitted pairs can show the settings reason through it. The rest are tried just through
        // the client.
        if (sl::accion_permitida(c.recurso, c.metodo)) {
            auto r = prueba::correr(sl::ejecutar(c.recurso, c.metodo, c.args));
            EXPECT_EQ(texto(r), "error: " + esperado);
            EXPECT_TRUE(f.pedidos().empty());
        }
        // Opening the connection sends no request of its own, so the list stays empty unless
        // peticion lets the call through. The fake is shared by the whole loop, and a request that
        // slipped out would keep failing the later cases too.
        auto conexion = abrir();
        auto r = prueba::correr(sl::peticion(conexion, c.recurso, c.metodo, {c.args.begin(), c.args.end()}));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), esperado);
        EXPECT_TRUE(f.pedidos().empty());
    }
    // Within the table it goes as written.
    const Json bien = Json::array({"Alertas", "browser_source", {{"url", "https://streamlabs.com/alert-box/v3/A"}}});
    auto r = prueba::correr(sl::ejecutar("Scene[\"Juego\"]", "createAndAddSource", bien));
    // "Nueva" and s9 come from the scripted reply, not from the name that was asked for,
    // "Alertas".
    EXPECT_EQ(texto(r), R"(fuente añadida: Nueva | {"args":["s9"],"metodo":"removeSource","recurso":"SourcesService"})");
    ASSERT_FALSE(f.pedidos().empty());
    EXPECT_EQ(f.pedidos().back()["params"]["args"], bien);
}

}  // namespace

}  // namespace unidad_streamlabs_streamlabs_test
