// The alerts engine, the test alert and the external widgets against the fake
// OBS: what reaches OBS, what the page hears, and how runs keep to their own
// slot.

#include <gtest/gtest.h>

#include <optional>

#include "fakes/obs_falso.hpp"
#include "lib/eventos.hpp"
#include "obs/alertas/capa.hpp"
#include "obs/estado.hpp"
#include "obs/mod/alertas.hpp"
#include "obs/mod/comandos.hpp"
#include "obs/mod/productores.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_mod_alertas_test {

namespace {

using Json = nlohmann::json;
using obs::alertas::Alerta;
using obs::alertas::TipoAlerta;
using prueba::ObsFalso;
using prueba::Respuesta;
using namespace std::chrono_literals;

// Holds what one alerts test needs: the two states the commands look up, and lists of what came
// out. The callbacks below capture `this`, so an Entorno has to stay where it was built for as
// long as they are installed.
struct Entorno {
    lib::Estados estados;
    std::shared_ptr<obs::EstadoObs> obs = std::make_shared<obs::EstadoObs>();
    std::shared_ptr<obs::mod::EstadoAlertas> alertas = std::make_shared<obs::mod::EstadoAlertas>();
    std::vector<Json> eventos;
    // The chat reader's sending end of each run, as the engine handed it over.
    std::vector<obs::alertas::EmisorAlertas> emisores;
    std::vector<std::string> canales;

    Entorno() {
        // Comes first because the coroutines and events that follow run on the application's loop.
        prueba::asegurar_aplicacion();
        estados.poner(obs);
        estados.poner(alertas);
        // Stands in for the chat reader, so no test joins a real channel. Keeping the sending end
        // in `emisores` also keeps the chat's side of the queue open until the test ends, and lets
        // the test offer alerts as if the chat had sent them.
        alertas->lanzar_chat = [this](std::string canal, obs::alertas::EmisorAlertas e) {
            canales.push_back(std::move(canal));
            emisores.push_back(std::move(e));
        };
        lib::fijar_receptor_eventos([this](std::string nombre, Json carga) {
            if (nombre == "david://alerta") eventos.push_back(std::move(carga));
        });
    }
    // The receiver writes into `eventos` through `this`, so it is taken out before the members go
    // away; an event arriving later would otherwise write into a dead list.
    ~Entorno() { lib::fijar_receptor_eventos({}); }

    // Writes the address as the last connection without opening anything. The engine opens its own
    // session from it, which is why sessions counted afterwards belong to the engine. The lambda
    // captures nothing and takes its values as parameters, because a coroutine keeps its
    // parameters in its own frame, while captures would stay in the temporary lambda.
    void recordar(const std::string& url) {
        prueba::correr([](std::shared_ptr<obs::EstadoObs> e, std::string u) -> QCoro::Task<void> {
            auto a = co_await e->ultima_conexion->tomar();
            *a = obs::UltimaConexion{u, std::nullopt};
        }(obs, url));
    }
    // Opens a real session to the fake and stores it as the main connection, which the test alert
    // and the external widgets use. The connection is awaited before `conexion` is taken, so the
    // slot is held just for the store.
    void conectar_principal(const std::string& url) {
        prueba::correr([](std::shared_ptr<obs::EstadoObs> e, std::string u) -> QCoro::Task<void> {
            auto conectando = obs::cliente::conectar(u, std::nullopt);
            auto c = co_await std::move(conectando);
            auto a = co_await e->conexion->tomar();
            a->emplace(std::move(c).valor());
        }(obs, url));
    }
    // Runs a command to its end and hands back its answer. The call carries a bare pointer to
    // `estados`, which is fine here because `correr` returns after the coroutine has finished.
    lib::Respuesta llamar(lib::CuerpoAsincrono cuerpo, Json args = Json::object()) {
        return prueba::correr(cuerpo(lib::Llamada{"", std::move(args), &estados}));
    }
    // Each comparison adds 0 or 1. `at` throws when an event has no "tipo", so a malformed event
    // breaks the test instead of going uncounted.
    std::size_t cuantos(const std::string& tipo) const {
        std::size_t n = 0;
        for (const auto& e : eventos) n += e.at("tipo") == tipo;
        return n;
    }
};

// Picks out the requests that carry an alert to the browser source, in the order OBS received
// them. It copies their data, so the list stays as it was even if more requests come in later.
std::vector<Json> vendor(const ObsFalso& f) {
    std::vector<Json> out;
    for (const auto& p : f.pedidos())
        if (p.tipo == "CallVendorRequest") out.push_back(*p.datos);
    return out;
}

}  // namespace

// Follows one run from start to stop: the start, a refused second start, one alert on its way
// through, and a stop asked for twice.
TEST(MotorAlertas, EncenderNormalizaElCanalYNoArrancaOtroMotor) {
    ObsFalso f;
    f.responder("CallVendorRequest", Json::object());
    Entorno e;
    e.recordar(f.url());
    // The spaces and the leading # go and the capitals are lowered, so " #MiCanal_1 " is answered,
    // and stored, as "micanal_1".
    auto r = e.llamar(&obs::mod::alertas_encender, {{"canal", " #MiCanal_1 "}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "micanal_1");
    EXPECT_EQ(*e.llamar(&obs::mod::alertas_estado), "micanal_1");
    // Starting while a run is on is no error: the answer is the channel already running, and
    // "otro_canal" is dropped. One launched reader and one session confirm that nothing was opened
    // for it.
    auto otra = e.llamar(&obs::mod::alertas_encender, {{"canal", "otro_canal"}});
    EXPECT_EQ(*otra, "micanal_1");
    EXPECT_EQ(e.canales, std::vector<std::string>{"micanal_1"});
    EXPECT_EQ(f.sesiones(), 1);
    // Its own session listens to no OBS event.
    bool identify_sin_eventos = false;
    // Op 1 is the Identify message of obs-websocket, and a subscription mask of 0 asks for no
    // events. The defaults of -1 keep a message without the field from passing as 0.
    for (const auto& m : f.recibidos())
        if (m.value("op", -1) == 1) identify_sin_eventos = m["d"].value("eventSubscriptions", -1) == 0;
    EXPECT_TRUE(identify_sin_eventos);

    // An alert from the chat reader reaches OBS and the page.
    ASSERT_TRUE(e.emisores.at(0).ofrecer(Alerta{TipoAlerta::Raid, "  Equipo\n1 ", "42 espectadores"}));
    // `ofrecer` just queues the alert; the engine's loop shows it later. The page's event says
    // whether it was shown, so once it is here the request to OBS has been made and answered.
    prueba::hasta([&] { return e.cuantos("alerta") == 1; });
    const auto pedidos = vendor(f);
    ASSERT_EQ(pedidos.size(), 1u);
    // The text for OBS is cleaned: the outer spaces and the line break are dropped, so "
    // Equipo\n1 " goes out as "Equipo1".
    EXPECT_EQ(pedidos[0], Json::parse(R"({"vendorName":"obs-browser","requestType":"emit_event","requestData":
        {"event_name":"david-alerta","event_data":{"tipo":"raid","quien":"Equipo1","detalle":"42 espectadores"}}})"));
    EXPECT_EQ(e.eventos.back()["mostrada"], true);
    EXPECT_EQ(e.eventos.back()["error"], nullptr);
    EXPECT_EQ(e.eventos.back()["alerta"]["quien"], "  Equipo\n1 ");  // the page gets it as it came

    // Stopping: null at once, the state empty before the loop's end, one apagado.
    EXPECT_EQ(*e.llamar(&obs::mod::alertas_apagar), nullptr);
    EXPECT_EQ(*e.llamar(&obs::mod::alertas_estado), nullptr);
    prueba::hasta([&] { return e.cuantos("apagado") == 1; });
    prueba::hasta([&] { return e.emisores.at(0).cerrada(); });
    // Once the run is over its queue takes nothing more, which is how a reader still holding this
    // end learns that it should finish.
    EXPECT_FALSE(e.emisores.at(0).ofrecer(Alerta{}));
    // A stop with nothing running also answers null. Pending events are then drained before
    // counting, so a second "apagado" on its way would show up here.
    EXPECT_EQ(*e.llamar(&obs::mod::alertas_apagar), nullptr);
    prueba::vaciar_eventos();
    EXPECT_EQ(e.cuantos("apagado"), 1u);
}

TEST(MotorAlertas, LosErroresDeEncenderNoGuardanNada) {
    Entorno e;
    const std::string canal_malo = "https://twitch.tv/ana";
    struct Caso {
        std::string canal;
        std::string error;
    };
    // The bad names get the name's error although no OBS is remembered either, so the name is
    // checked first. Lengths 2 and 26 fall just outside the range of 3 to 25; the name of 25
    // letters passes that check and so reaches the next error, the missing OBS.
    for (const auto& c : std::vector<Caso>{
             {canal_malo, "«https://twitch.tv/ana» no es un nombre de canal de Twitch: sólo letras, números y _, de 3 a 25."},
             {"ab", "«ab» no es un nombre de canal de Twitch: sólo letras, números y _, de 3 a 25."},
             {std::string(26, 'a'), "«" + std::string(26, 'a') +
                                        "» no es un nombre de canal de Twitch: sólo letras, números y _, de 3 a 25."},
             {std::string(25, 'a'), "Conéctame con OBS primero: toca la píldora de OBS arriba."},
         }) {
        auto r = e.llamar(&obs::mod::alertas_encender, {{"canal", c.canal}});
        ASSERT_FALSE(r.ok()) << c.canal;
        EXPECT_EQ(r.error(), c.error);
    }
    // OBS remembered but closed now: the opening's own text, and the slot empty.
    {
        // The fake lives for this block alone: its address stays remembered after the server is
        // gone.
        ObsFalso f;
        e.recordar(f.url());
    }
    auto r = e.llamar(&obs::mod::alertas_encender, {{"canal", "ana"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*e.llamar(&obs::mod::alertas_estado), nullptr);
    // No failed start got as far as launching a chat reader.
    EXPECT_TRUE(e.canales.empty());
}

TEST(MotorAlertas, SinObsBrowserCadaAlertaSaleNoMostradaConSuTexto) {
    ObsFalso f;
    // The refusal mentions the vendor, and that is what turns it into the SIN_OBS_BROWSER text;
    // CapaAlertas below checks the same change on its own.
    f.rechazar("CallVendorRequest", 604, "No vendor was found by that name.");
    Entorno e;
    e.recordar(f.url());
    ASSERT_TRUE(e.llamar(&obs::mod::alertas_encender, {{"canal", "ana"}}).ok());
    e.emisores.at(0).ofrecer(Alerta{TipoAlerta::Sub, "a", "Nivel 1"});
    // The second alert shows that a failed one doesn't end the loop: both come out as events, each
    // with its error.
    e.emisores.at(0).ofrecer(Alerta{TipoAlerta::Bits, "b", "5 bits"});
    prueba::hasta([&] { return e.cuantos("alerta") == 2; });
    for (const auto& ev : e.eventos) {
        EXPECT_EQ(ev["mostrada"], false);
        EXPECT_EQ(ev["error"], obs::alertas::SIN_OBS_BROWSER);
    }
    // Goes straight to the function on the state, without the command around it; the run still
    // ends with its "apagado".
    prueba::correr(obs::mod::apagar(e.alertas));
    prueba::hasta([&] { return e.cuantos("apagado") == 1; });
}

// An old run that ends after a new one started leaves the new one alone.
TEST(MotorAlertas, UnaCorridaViejaNoApagaLaNueva) {
    ObsFalso f;
    // The late answer holds the first loop inside its request for 300 ms, long enough for the stop
    // and the new start to happen while it is still busy.
    f.al_pedir("CallVendorRequest", [](prueba::SesionFalsa&, const prueba::Pedido&) {
        Respuesta r = Respuesta::ok(Json::object());
        r.demora = 300ms;
        return r;
    });
    Entorno e;
    e.recordar(f.url());
    ASSERT_TRUE(e.llamar(&obs::mod::alertas_encender, {{"canal", "uno"}}).ok());
    e.emisores.at(0).ofrecer(Alerta{TipoAlerta::Sub, "a", "b"});
    prueba::hasta([&] { return vendor(f).size() == 1; });  // the first loop is busy showing it
    prueba::correr(obs::mod::apagar(e.alertas));
    // This succeeds with the old loop unfinished because stopping empties the slot at once. If the
    // slot waited for the loop's end, the answer would be the old channel and no second run would
    // exist.
    ASSERT_TRUE(e.llamar(&obs::mod::alertas_encender, {{"canal", "dos"}}).ok());
    prueba::hasta([&] { return e.cuantos("apagado") == 1; });  // the first loop ended
    // The old loop has now done its closing work, and "dos" is still in the slot: a run clears the
    // slot only if it is its own.
    EXPECT_EQ(*e.llamar(&obs::mod::alertas_estado), "dos");
    ASSERT_EQ(e.emisores.size(), 2u);
    EXPECT_TRUE(e.emisores[0].cerrada());
    EXPECT_FALSE(e.emisores[1].cerrada());
    EXPECT_TRUE(e.emisores[1].ofrecer(Alerta{TipoAlerta::Raid, "c", "d"}));
    // Two in total: the first run's alert, which was still reported after its stop, and the one
    // just offered to the second run.
    prueba::hasta([&] { return e.cuantos("alerta") == 2; });
    prueba::correr(obs::mod::apagar(e.alertas));
    prueba::hasta([&] { return e.cuantos("apagado") == 2; });
}

// Checks the queue without an engine. Nothing takes from it during the 100 offers, so "0" to "63"
// get in and the other 36 are refused at once, without waiting for room.
TEST(MotorAlertas, LaColaGuarda64YTiraLasDemas) {
    prueba::asegurar_aplicacion();
    auto cola = obs::alertas::nueva_cola();
    int aceptadas = 0;
    for (int i = 0; i < 100; ++i) aceptadas += cola.chat.ofrecer(Alerta{TipoAlerta::Bits, std::to_string(i), ""});
    EXPECT_EQ(aceptadas, 64);
    EXPECT_EQ(cola.receptor.tomar()->quien, "0");  // in arrival order
    // Taking "0" left 63 waiting, so there is room for an offer from the followers' end.
    EXPECT_TRUE(cola.seguidores.ofrecer(Alerta{}));
    // Closing the receiving end shuts both sending ends, the chat's and the followers'.
    cola.receptor.cerrar();
    EXPECT_TRUE(cola.chat.cerrada());
    EXPECT_FALSE(cola.seguidores.ofrecer(Alerta{}));
}

// The test alert goes through the main connection and needs no running engine. Before that
// connection exists it fails with its own text.
TEST(AlertaDePrueba, EnseniaLaMuestraSinEventoYRechazaTiposDesconocidos) {
    ObsFalso f;
    f.responder("CallVendorRequest", Json::object());
    Entorno e;
    EXPECT_EQ(e.llamar(&obs::mod::alertas_probar, {{"tipo", "raid"}}).error(), "david no está conectado a OBS todavía");
    e.conectar_principal(f.url());
    // The sample's text follows LANG at the moment of each call: "42 viewers" here and "42
    // espectadores" after the switch. The variable belongs to the whole process, so it is left in
    // Spanish for the tests that follow.
    setenv("LANG", "en_US.UTF-8", 1);
    auto r = e.llamar(&obs::mod::alertas_probar, {{"tipo", "raid"}});
    setenv("LANG", "es_ES.UTF-8", 1);
    ASSERT_TRUE(r.ok());
    auto pedidos = vendor(f);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0]["requestData"]["event_data"]["detalle"], "42 viewers");
    ASSERT_TRUE(e.llamar(&obs::mod::alertas_probar, {{"tipo", "raid"}}).ok());
    EXPECT_EQ(vendor(f).back()["requestData"]["event_data"]["detalle"], "42 espectadores");
    // Type words are matched with their exact case. "Raid" is refused before anything is sent, so
    // the count of requests stays at 2.
    EXPECT_FALSE(e.llamar(&obs::mod::alertas_probar, {{"tipo", "Raid"}}).ok());
    EXPECT_EQ(vendor(f).size(), 2u);
    prueba::vaciar_eventos();
    EXPECT_TRUE(e.eventos.empty());
}

TEST(CapaAlertas, LimpiaYCortaLosTextos) {
    using obs::alertas::limpiar_texto;
    EXPECT_EQ(limpiar_texto(std::string(50, 'a'), 40), std::string(40, 'a'));
    EXPECT_EQ(limpiar_texto("  Ana María  ", 40), "Ana María");
    EXPECT_EQ(limpiar_texto("uno\tdos\ntres", 40), "unodostres");
    // The line break is removed before the cut: 41 characters become 40 and all fit. Cutting first
    // would lose the last "b".
    EXPECT_EQ(limpiar_texto(std::string(20, 'a') + "\n" + std::string(20, 'b'), 40),
              std::string(20, 'a') + std::string(20, 'b'));
    EXPECT_EQ(limpiar_texto("     ", 40), "");
    // The limit counts characters, not bytes: 40 "ñ" take 80 bytes in UTF-8 and come back whole.
    // Cutting by bytes would keep half of them.
    std::string enes;
    for (int i = 0; i < 40; ++i) enes += "ñ";
    EXPECT_EQ(limpiar_texto(enes, 40), enes);
    EXPECT_EQ(limpiar_texto(std::string(200, 'x'), 120).size(), 120u);

    using obs::ErrorObs;
    using obs::TipoErrorObs;
    // The word "vendor" is looked for in any mix of capitals, and only in errors of type
    // Rechazada. The same word in a connection error leaves its message alone, as the last check
    // shows.
    EXPECT_EQ(obs::alertas::error_de_mostrar({TipoErrorObs::Rechazada, "OBS rechazó (código 604): VeNdOr missing"}).mensaje,
              obs::alertas::SIN_OBS_BROWSER);
    EXPECT_EQ(obs::alertas::error_de_mostrar({TipoErrorObs::Rechazada, "otra cosa"}).mensaje, "otra cosa");
    EXPECT_EQ(obs::alertas::error_de_mostrar({TipoErrorObs::Conexion, "vendor roto"}).mensaje, "vendor roto");
}

TEST(AlertasExternas, AniadeElWidgetConUnNombreLibre) {
    ObsFalso f;
    f.responder("GetSceneList", {{"currentProgramSceneName", "Juego"}, {"scenes", Json::array({{{"sceneName", "Juego"}, {"sceneIndex", 0}}})}});
    // Both the plain name and the one with "(david)" are taken, so the new source has to go on to
    // "(david 2)".
    f.responder("GetInputList", {{"inputs", Json::array({{{"inputName", "Alertas de Streamlabs"}},
                                                          {{"inputName", "Alertas de Streamlabs (david)"}}})}});
    f.responder("CreateInput", {{"sceneItemId", 7}});
    // The list read back holds the new source under its name, with the id 7 that CreateInput gave
    // and switched on; this is what lets the receipt say "verificado".
    f.responder("GetSceneItemList",
                {{"sceneItems", Json::array({{{"sourceName", "Alertas de Streamlabs (david 2)"}, {"sceneItemId", 7},
                                              {"sceneItemEnabled", true}, {"inputKind", "browser_source"}}})}});
    Entorno e;
    e.conectar_principal(f.url());
    // The spaces around the address are trimmed and the host is recognised despite its capitals.
    // OBS still gets the host and the path exactly as written.
    const std::string url = " https://www.StreamLabs.com/alert-box/v3/CODIGO ";
    // A scene of blanks counts as none given, so the widget goes to the current program scene,
    // "Juego".
    auto r = e.llamar(&obs::mod::alertas_conectar_externa, {{"escena", "  "}, {"url", url}});
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_NE(r.escrita(), nullptr);
    // Compares the written text, so the order of the fields counts too. The address shows just the
    // host: the path holds the user's code, which goes to OBS but not into the answer.
    EXPECT_EQ(r.escrita()->dump(),
              R"J({"proveedor":"streamlabs","fuente":"Alertas de Streamlabs (david 2)","escena":"Juego","direccion":"www.StreamLabs.com/••••","verificado":true})J");
    const prueba::Pedido* crear = nullptr;
    for (const auto& p : f.pedidos())
        if (p.tipo == "CreateInput") crear = &p;
    ASSERT_NE(crear, nullptr);
    EXPECT_EQ((*crear->datos)["inputSettings"]["url"], "https://www.StreamLabs.com/alert-box/v3/CODIGO");
    EXPECT_EQ((*crear->datos)["inputKind"], "browser_source");
    EXPECT_EQ((*crear->datos)["sceneName"], "Juego");

    // A bad address creates nothing.
    auto malo = e.llamar(&obs::mod::alertas_conectar_externa, {{"url", "https://example.com/a/b"}});
    EXPECT_EQ(malo.error(), "Sólo se pueden conectar alertas de Streamlabs o StreamElements");
    int creados = 0;
    for (const auto& p : f.pedidos()) creados += p.tipo == "CreateInput";
    EXPECT_EQ(creados, 1);
}

// Without a stored Twitch session the follower listener never starts: its
// sending end goes at once, and the engine runs on the chat alone.
TEST(MotorAlertas, SinSesionDeTwitchNoHayOyenteDeSeguidores) {
    prueba::asegurar_aplicacion();
    // The queue ends when no sending end is left. The chat's is dropped on the next line, so the
    // followers' end alone decides whether the wait below finishes.
    auto cola = obs::alertas::nueva_cola();
    { auto chat = std::move(cola.chat); }
    obs::mod::lanzar_seguidores(std::move(cola.seguidores));
    // `parada` is kept and not used, so a finished wait has to come from the queue's end and not
    // from a stop.
    auto [parada, escucha] = obs::nueva_parada();
    auto siguiente = prueba::correr(cola.receptor.siguiente(escucha));
    EXPECT_TRUE(std::holds_alternative<obs::alertas::FinCola>(siguiente));
}

}  // namespace unidad_obs_mod_alertas_test
