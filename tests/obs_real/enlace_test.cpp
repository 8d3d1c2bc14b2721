// The OBS link against the real OBS of the harness: every link command, the
// password cases, a closed port while OBS runs, scenes and inputs made through
// the test client, and health figures from a live stream to the loopback
// ingest. Time limits and odd behaviour are the fake's business (unit tests).

#include <gtest/gtest.h>


#include <unistd.h>

#include "fakes/obs_falso.hpp"
#include "obs/comandos.hpp"
#include "obs/estado.hpp"
#include "obs/peticion.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/puerto_muerto.hpp"
#include "soporte/tarea.hpp"

namespace obs_real_enlace_test {

namespace {

using nlohmann::json;
using obs::TipoErrorObs;
namespace cmd = obs::comandos;
namespace proto = obs::protocolo;
using namespace std::chrono_literals;

// Gives each test its own command state with no connection in it, so a link opened in one test is
// not seen by the next. The OBS behind it is shared, which is why scenes and inputs get unique
// names.
struct Enlace {
    prueba::ObsReal real = prueba::obs_real();
    lib::Estados estados;
    Enlace() {
        prueba::asegurar_aplicacion();
        estados.poner(std::make_shared<obs::EstadoObs>());
    }
    // Runs a command's coroutine to its end with a 60 s limit. The call holds a pointer to
    // estados, which stays valid because correr returns before this object goes away.
    lib::Respuesta llamar(lib::CuerpoAsincrono cuerpo, json args = json::object()) {
        return prueba::correr(cuerpo(lib::Llamada{"", std::move(args), &estados}), 60s);
    }
    lib::Respuesta conectar() { return llamar(&cmd::obs_conectar, {{"url", real.url}, {"contrasena", real.contrasena}}); }
};

// Adds the process id, for example "david A 4242", so that leftovers from another run do not
// collide. The same base gives the same name twice within one process, so callers use a different
// base for each object.
std::string nombre_unico(const std::string& base) { return base + " " + std::to_string(::getpid()); }

TEST(EnlaceReal, ConectarEstadoVersionYDesconectar) {
    Enlace e;
    auto r = e.conectar();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->at("conectado"), true);
    EXPECT_EQ(r->at("versionObs"), "5.1.0");
    EXPECT_TRUE(r->at("programa").get<std::string>().starts_with("29.")) << *r;
    EXPECT_EQ(r->at("url"), e.real.url);

    // The whole object is compared, so an extra key fails too. "programa" is empty here although
    // the connect answer carried the 29.x version, and the address is a literal that the harness
    // must match.
    EXPECT_EQ(*e.llamar(&cmd::obs_estado),
              (json{{"conectado", true}, {"versionObs", "5.1.0"}, {"programa", ""}, {"url", "ws://127.0.0.1:4455"}}));
    auto v = e.llamar(&cmd::obs_version);
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->at("obsWebSocketVersion"), "5.1.0");
    EXPECT_EQ(v->at("rpcVersion"), 1);
    EXPECT_TRUE(v->contains("availableRequests")) << "OBS's answer goes out whole";

    // Success without data is a JSON null. The next command then fails with a plain string, not
    // with the tipo and mensaje object that a failed connection gives.
    EXPECT_EQ(*e.llamar(&cmd::obs_desconectar), json(nullptr));
    EXPECT_EQ(e.llamar(&cmd::obs_version).error(), json("david no está conectado a OBS todavía"));
}

TEST(EnlaceReal, ContrasenasQueNoValen) {
    Enlace e;
    // Through the command the error arrives as JSON; 4009 is the code with which obs-websocket
    // closes a connection when authentication fails.
    auto mala = e.llamar(&cmd::obs_conectar, {{"url", e.real.url}, {"contrasena", "no-es-la-clave"}});
    ASSERT_FALSE(mala);
    EXPECT_EQ(mala.error(), (json{{"tipo", "clave"}, {"mensaje", obs::textos::clave_no_coincide("OBS cerró la conexión (código 4009)")}}));

    // This goes to the client directly, so the error is an ErrorObs value. nullopt means that no
    // password was given at all, which has its own text, apart from the one for a wrong password.
    auto sin = prueba::correr(obs::cliente::conectar(e.real.url, std::nullopt), 60s);
    ASSERT_FALSE(sin);
    EXPECT_EQ(sin.error(), (obs::ErrorObs{TipoErrorObs::Clave, std::string(obs::textos::SIN_CLAVE)}));

    // OBS keeps nobody out after a refusal.
    auto bien = e.conectar();
    // The same address accepts the right password straight after two refusals.
    ASSERT_TRUE(bien) << bien.error();
    EXPECT_TRUE(e.llamar(&cmd::obs_version));
}

TEST(EnlaceReal, OtroPuertoConObsAbiertoSeDiceComoDireccionEquivocada) {
    prueba::asegurar_aplicacion();
    const prueba::PuertoMuerto muerto;
    const std::string url = muerto.url();
    // The harness's OBS is running (named "obs" in /proc), and the program
    // has just been connected to it on another port: it tells a wrong
    // address and where its OBS answers, not OBS's safe mode.
    Enlace e;
    // This connection has to come first: the message expected below names the address where OBS
    // last answered.
    auto bien = e.conectar();
    ASSERT_TRUE(bien) << bien.error();
    // No password is passed; nobody answers on that port, so the attempt fails before one could
    // matter.
    auto r = e.llamar(&cmd::obs_conectar, {{"url", url}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().at("tipo"), "no_escucha");
    const std::string mensaje = r.error().at("mensaje").get<std::string>();
    EXPECT_TRUE(mensaje.starts_with("OBS está abierto, pero en " + url + " no contesta nadie")) << mensaje;
    EXPECT_NE(mensaje.find("OBS contesta en " + e.real.url + ": prueba con esa dirección."), std::string::npos)
        << mensaje;
    EXPECT_EQ(mensaje.find("modo seguro"), std::string::npos) << mensaje;
}

// Works on the client and protocol layer without the commands, so errors are ErrorObs values and
// the connection belongs to the test.
TEST(EnlaceReal, PeticionesRechazosYLotes) {
    auto real = prueba::obs_real();
    prueba::asegurar_aplicacion();
    auto c = prueba::correr(obs::cliente::conectar(real.url, real.contrasena), 60s);
    ASSERT_TRUE(c) << c.error().mensaje;
    auto v = prueba::correr(proto::peticion(*c, "GetVersion"));
    ASSERT_TRUE(v) << v.error().mensaje;
    // Connecting does not count as a request: the counter is 1 after the first one.
    EXPECT_EQ(c->contador, 1u);

    const std::string nadie = nombre_unico("No existe");
    // A unique name ensures that the scene is missing; 600 is the obs-websocket status for a
    // resource that was not found.
    auto no = prueba::correr(proto::peticion(*c, "GetSceneItemList", json{{"sceneName", nadie}}));
    ASSERT_FALSE(no);
    EXPECT_EQ(no.error().tipo, TipoErrorObs::Rechazada);
    EXPECT_TRUE(no.error().mensaje.starts_with("OBS rechazó la petición (código 600): ")) << no.error().mensaje;

    auto sin_datos = prueba::correr(proto::peticion(*c, "GetSceneItemList"));
    ASSERT_FALSE(sin_datos);
    // The prefix stops at "30" on purpose, so any code from 300 to 309 passes: obs-websocket has
    // separate codes there for a missing field and for missing request data.
    EXPECT_TRUE(sin_datos.error().mensaje.starts_with("OBS rechazó la petición (código 30")) << sin_datos.error().mensaje;

    // The batch succeeds as a whole while its entries succeed or fail one by one. The answers keep
    // the order of the requests, and the refusal in the second place does not stop the third.
    auto lote = prueba::correr(proto::lote(*c, {{"GetVersion", std::nullopt},
                                                {"GetSceneItemList", json{{"sceneName", nadie}}},
                                                {"GetSceneList", std::nullopt}}));
    ASSERT_TRUE(lote) << lote.error().mensaje;
    ASSERT_EQ(lote->size(), 3u);
    EXPECT_TRUE((*lote)[0]);
    EXPECT_EQ((*lote)[0]->at("rpcVersion"), 1);
    ASSERT_FALSE((*lote)[1]);
    EXPECT_TRUE((*lote)[1].error().mensaje.starts_with("OBS rechazó la petición (código 600): "));
    ASSERT_TRUE((*lote)[2]);
    EXPECT_TRUE((*lote)[2]->at("scenes").is_array());
    // The connection is moved into cerrar, so c must not be used after this line.
    obs::cliente::cerrar(std::move(*c));
}

// Two connections to the same OBS: directo prepares the scenes and e reads them through the
// commands under test.
TEST(EnlaceReal, EscenasYFuentesCreadasPorElArnes) {
    Enlace e;
    prueba::ObsDirecto directo;
    ASSERT_TRUE(directo.conectar(e.real).ok());
    const std::string a = nombre_unico("david A"), b = nombre_unico("david B"), color = nombre_unico("david color");
    ASSERT_TRUE(directo.crear_escena(a).ok());
    ASSERT_TRUE(directo.crear_escena(b).ok());
    auto id = directo.crear_color(a, color);
    ASSERT_TRUE(id.ok()) << id.error();
    // Hiding the item makes the expected "visible": false a value read from OBS, since a new item
    // starts out visible.
    ASSERT_TRUE(directo.pedir("SetSceneItemEnabled", {{"sceneName", a}, {"sceneItemId", *id}, {"sceneItemEnabled", false}}).ok());
    ASSERT_TRUE(e.conectar());

    auto escenas = e.llamar(&cmd::obs_listar_escenas);
    ASSERT_TRUE(escenas) << escenas.error();
    const std::string al_aire = escenas->at("actual");
    EXPECT_EQ(al_aire, directo.exigir("GetCurrentProgramScene").value("currentProgramSceneName", ""));
    std::vector<std::string> nombres;
    // Starting from the largest value lets the first scene pass. After that an index may not
    // exceed the one before it: 2, 1, 0 passes and 0, 1 fails.
    std::int64_t anterior = std::numeric_limits<std::int64_t>::max();
    for (const auto& x : escenas->at("escenas")) {
        nombres.push_back(x.at("nombre"));
        // Checks both directions: the scene on air is marked, and the others are not.
        EXPECT_EQ(x.at("actual"), x.at("nombre") == al_aire);
        EXPECT_LE(x.at("indice").get<std::int64_t>(), anterior) << "highest index first";
        anterior = x.at("indice");
    }
    EXPECT_NE(std::find(nombres.begin(), nombres.end(), a), nombres.end());
    EXPECT_NE(std::find(nombres.begin(), nombres.end(), b), nombres.end());

    auto fuentes = e.llamar(&cmd::obs_listar_fuentes, {{"escena", a}});
    ASSERT_TRUE(fuentes) << fuentes.error();
    // An exact match: one item, with the id that its creation returned and the versioned kind name
    // that OBS reports.
    EXPECT_EQ(*fuentes, (json::array({{{"nombre", color}, {"id", *id}, {"visible", false}, {"tipo", "color_source_v3"}}})));
    // An empty scene is an empty list and not an error; a scene that OBS lacks is refused, as the
    // next call shows.
    EXPECT_EQ(*e.llamar(&cmd::obs_listar_fuentes, {{"escena", b}}), json::array());
    auto nada = e.llamar(&cmd::obs_listar_fuentes, {{"escena", nombre_unico("Tampoco")}});
    ASSERT_FALSE(nada);
    EXPECT_TRUE(nada.error().get<std::string>().starts_with("OBS rechazó la petición (código 600): "));
}

TEST(EnlaceReal, ChequeoPrevio) {
    Enlace e;
    prueba::ObsDirecto directo;
    ASSERT_TRUE(directo.conectar(e.real).ok());
    // Left without sources so that the check has something to warn about under "Escenas", where it
    // must quote this name.
    const std::string vacia = nombre_unico("david vacia");
    ASSERT_TRUE(directo.crear_escena(vacia).ok());
    ASSERT_TRUE(e.conectar());

    auto r = e.llamar(&cmd::obs_chequeo_previo);
    ASSERT_TRUE(r) << r.error();
    std::map<std::string, json> puntos;
    // Indexed by title so that the assertions do not depend on the order of the points.
    for (const auto& p : r->at("puntos")) puntos[p.at("titulo")] = p;
    // Fatal on purpose: indexing the map with an absent title would insert a null entry, and at()
    // on that would throw.
    ASSERT_TRUE(puntos.count("Micro") && puntos.count("Escena de inicio") && puntos.count("Escenas") && puntos.count("Clips"));
    // The harness's OBS has no capture input: no microphone, so not ready.
    EXPECT_EQ(puntos["Micro"].at("nivel"), "mal");
    EXPECT_EQ(r->at("listo"), false);
    EXPECT_EQ(puntos["Escenas"].at("nivel"), "aviso");
    EXPECT_NE(puntos["Escenas"].at("detalle").get<std::string>().find("«" + vacia + "»"), std::string::npos);
    // Its replay buffer is configured; the check reads a real answer either way.
    EXPECT_NE(puntos["Clips"].at("detalle"), "No pude saber si la repetición instantánea está encendida.");
    // This point belongs to a running stream; SaludYDiagnosticoEmitiendo expects it first in the
    // list.
    EXPECT_EQ(puntos.count("Ya estás en directo"), 0u);
}

TEST(EnlaceReal, SaludYDiagnosticoEmitiendo) {
    Enlace e;
    ASSERT_TRUE(e.conectar());
    // Not live: OBS keeps the last stream's counters after it stops, so the
    // no-stream summary shows only while nothing was streamed since start-up.
    auto antes = e.llamar(&cmd::obs_salud);
    ASSERT_TRUE(antes) << antes.error();
    EXPECT_EQ(antes->at("emitiendo"), false);
    // Zero output frames means that nothing has been streamed since OBS started, so the summary
    // can be checked. With leftover counters this part is skipped.
    if (antes->at("totalSalida") == 0) {
        auto parado = e.llamar(&cmd::obs_diagnosticar);
        ASSERT_TRUE(parado) << parado.error();
        EXPECT_TRUE(parado->at("resumen").get<std::string>().starts_with("No hay ninguna emisión en marcha"));
    }

    prueba::ObsDirecto directo;
    ASSERT_TRUE(directo.conectar(e.real).ok());
    // Sends to the harness's own ingest; the destination must be set before the stream is started.
    ASSERT_TRUE(directo.emitir_a(e.real.rtmp, nombre_unico("salud")).ok());
    auto empieza = directo.empezar_emision();
    ASSERT_TRUE(empieza.ok()) << empieza.error();
    // Starting returns before frames flow, so this polls until at least 10 have gone out, for up
    // to 60 s. A missing counter is read as 0 and keeps it waiting.
    auto con_fotogramas = directo.esperar("GetStreamStatus", nullptr,
                                          [](const json& s) { return s.value("outputTotalFrames", 0) >= 10; }, 60s);
    ASSERT_TRUE(con_fotogramas.ok()) << con_fotogramas.error();

    auto s = e.llamar(&cmd::obs_salud);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->at("emitiendo"), true);
    // The wait above already saw 10 frames, and the count only grows while the stream runs.
    EXPECT_GE(s->at("totalSalida").get<std::uint64_t>(), 10u);
    EXPECT_GT(s->at("fps").get<double>(), 0.0);
    EXPECT_GT(s->at("memoriaMb").get<double>(), 0.0);
    EXPECT_GT(s->at("totalRender").get<std::uint64_t>(), 0u);

    auto d = e.llamar(&cmd::obs_diagnosticar);
    ASSERT_TRUE(d) << d.error();
    // Fatal, because the row at index 2 is read next; the first element of a row is its label.
    ASSERT_GE(d->at("medido").size(), 4u);
    EXPECT_EQ(d->at("medido")[2][0], "Fotogramas perdidos al emitir");
    EXPECT_FALSE(d->at("resumen").get<std::string>().starts_with("No hay ninguna emisión en marcha"));

    auto c = e.llamar(&cmd::obs_chequeo_previo);
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->at("puntos")[0].at("titulo"), "Ya estás en directo");
    // OBS is shared with the other tests, and ChequeoPrevio, for one, expects it not to be live.
    ASSERT_TRUE(directo.parar_emision().ok());
}

}  // namespace

}  // namespace obs_real_enlace_test
