// The action commands' frame on the fake OBS server: argument errors before
// any lock, no connection, refusals without a history line, and two commands
// at once never mixing their requests on the wire.

#include <gtest/gtest.h>

#include <fstream>

#include "lib/despacho.hpp"
#include "obs/acciones/comandos.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/acciones/restauracion.hpp"
#include "obs/audio/cadena.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "fakes/obs_falso.hpp"
#include "soporte/memoria_obs_falso.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_acciones_comandos_test {

using Json = nlohmann::json;
using prueba::ObsFalso;
using prueba::Respuesta;

namespace {

// Runs the action commands as a caller would: find the command in the table, read its arguments,
// run its handler, look at the answer. The fixture holds the table and the shared states. A test
// that needs OBS starts a fake server, scripts its replies and stores a client in the same state
// the handlers use. Data folders point into the test's temporary directory, so the history starts
// empty. Counting its lines before and after a command shows whether it recorded a receipt, and
// the server's list of requests shows what was really sent.
class ComandosAcciones : public unidad::CarpetaTemporal {
protected:
    lib::Tabla tabla;
    lib::Estados estados;
    std::shared_ptr<obs::EstadoObs> estado;

    // The base goes first because dir is used right after it. Both variables are set, so the data
    // folder falls inside the temporary directory whichever one the platform reads, and this
    // happens before any command can ask for that folder.
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        obs::acciones::registrar(tabla, estados);
        estado = estados.de<obs::EstadoObs>();
    }

    // Arguments that don't read end the call here, before the handler runs, so such an error can't
    // touch OBS or the history. A synchronous handler answers directly, while an asynchronous one
    // is run until its task finishes. comando must be a registered name, because the pointer is
    // used straight after the check.
    lib::Respuesta llamar(const std::string& comando, Json args) {
        const auto* c = tabla.buscar(comando);
        EXPECT_NE(c, nullptr) << comando;
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, args});
        if (!leidos.ok()) return lib::rechazo(leidos.error());
        if (!c->asincrono) return c->sincrono(lib::Llamada{comando, *leidos, &estados});
        return prueba::correr(c->asincrono(lib::Llamada{comando, *leidos, &estados}));
    }
    // An error has to be a JSON string: get<std::string> throws on any other kind, so each
    // comparison with a refusal also checks that the user gets plain text.
    static std::string texto(const lib::Respuesta& r) { return r.ok() ? r->dump() : r.error().get<std::string>(); }

    // Returns void because the ASSERT macros need it. A failure in here leaves this helper but not
    // the test that called it. The access to the connection is held only until the end of the
    // function, so it is free again when the first command asks for it.
    void conectar(ObsFalso& f) {
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        auto acceso = estado->conexion->intentar();
        ASSERT_TRUE(acceso.has_value());
        (**acceso).emplace(std::move(c).valor());
    }
    std::filesystem::path carpeta() {
        auto c = obs::respaldo::carpeta_respaldos();
        EXPECT_TRUE(c.ok()) << c.error();
        return c.ok() ? *c : std::filesystem::path();
    }
    // Reads the history again on each call, so it sees what the last command wrote. With nothing
    // recorded yet the count is 0.
    std::size_t lineas() { return obs::acciones::historial::leer(carpeta()).size(); }
};

// What the snapshot needs from the fake: two scenes, one item, the video.
void una_coleccion(ObsFalso& f, std::chrono::milliseconds demora = {}, std::string al_aire = "A") {
    // The delay and the scene name are captured by value: the handler runs when requests arrive,
    // long after this function and its parameters are gone.
    f.al_pedir("GetSceneList", [demora, al_aire](prueba::SesionFalsa&, const prueba::Pedido&) {
        Respuesta r = Respuesta::ok({{"currentProgramSceneName", al_aire},
                                     {"scenes", Json::array({{{"sceneName", "A"}, {"sceneIndex", 1}},
                                                             {{"sceneName", "B"}, {"sceneIndex", 0}}})}});
        r.demora = demora;
        return r;
    });
    // A later reply for the same request type replaces this one. Tests rely on that: they call
    // this function first and then put their own items or video settings on top.
    f.responder("GetSceneItemList", {{"sceneItems", Json::array()}});
    f.responder("GetVideoSettings", {{"baseWidth", 320}, {"baseHeight", 180}, {"outputWidth", 320},
                                     {"outputHeight", 180}, {"fpsNumerator", 10}, {"fpsDenominator", 1}});
    // The change is accepted, but the scene list goes on naming al_aire. A read-back therefore
    // never shows the new scene, and the tests look at the receipt's action and earlier scene, not
    // at whether it was verified.
    f.responder("SetCurrentProgramScene", Json::object());
}

}  // namespace

TEST_F(ComandosAcciones, ArgumentosAntesQueNada) {
    struct Caso {
        const char* comando;
        Json args;
        const char* clave;
    };
    // The commands are stricter than the catalogue's check of proposals, which turns text into
    // numbers and booleans. Here kbps must be a JSON integer, so both 8500.0 and "8500" are
    // refused, and "true" as text is no boolean. Each case has one bad argument, so the name
    // expected in the message is unambiguous.
    const std::vector<Caso> malos = {
        {"obs_cambiar_escena", Json::object(), "escena"},
        {"obs_cambiar_bitrate", {{"kbps", 8500.0}}, "kbps"},
        {"obs_cambiar_bitrate", {{"kbps", "8500"}}, "kbps"},
        {"obs_cambiar_bitrate", {{"kbps", 8500}, {"confirmado", "si"}}, "confirmado"},
        {"obs_cambiar_salida", {{"ancho", -1280}, {"alto", 720}, {"fps", 30}}, "ancho"},
        {"obs_ver_fuente", {{"fuente", "Cam"}, {"visible", "true"}}, "visible"},
    };
    for (const auto& c : malos) {
        const std::string t = texto(llamar(c.comando, c.args));
        EXPECT_NE(t.find(std::string("`") + c.clave + "`"), std::string::npos) << c.comando << ": " << t;
        EXPECT_NE(t.find(c.comando), std::string::npos) << t;
    }
    // Good arguments without OBS: the link's text, and no history.
    const std::string no = "david no está conectado a OBS todavía";
    EXPECT_EQ(texto(llamar("obs_cambiar_escena", {{"escena", "A"}})), no);
    EXPECT_EQ(texto(llamar("obs_cambiar_bitrate", {{"kbps", 8500}})), no);
    // A coordinate may be an integer or have decimals: 100 and 50.5 both get past the reading and
    // reach the connection check. The null confirmation in the next call gets that far too.
    EXPECT_EQ(texto(llamar("obs_mover_fuente", {{"fuente", "Cam"}, {"x", 100}, {"y", 50.5}})), no);
    EXPECT_EQ(texto(llamar("obs_borrar_escena", {{"escena", "A"}, {"confirmado", nullptr}})), no);
    EXPECT_EQ(texto(llamar("audio_listar", Json::object())), no);
    EXPECT_EQ(lineas(), 0u);
}

TEST_F(ComandosAcciones, UnReciboDejaUnaLineaYUnRechazoNinguna) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    conectar(f);
    auto r = llamar("obs_cambiar_escena", {{"escena", "B"}});
    ASSERT_TRUE(r.ok()) << texto(r);
    EXPECT_EQ(r->at("accion"), "obs.cambiar_escena");
    EXPECT_EQ(r->at("antes"), "A");
    EXPECT_EQ(lineas(), 1u);
    // The refusal is found by reading the scenes, so it can list the real ones. It leaves no
    // receipt, and the history stays at one line.
    EXPECT_EQ(texto(llamar("obs_cambiar_escena", {{"escena", "Z"}})),
              "En OBS no hay ninguna escena que se llame «Z». Las que hay: A, B");
    EXPECT_EQ(lineas(), 1u);
    EXPECT_EQ(obs::acciones::historial::ultimos(carpeta())["cuadro"]["accion"],
              "obs.cambiar_escena");
}

TEST_F(ComandosAcciones, DosAccionesALaVezNoSeMezclan) {
    ObsFalso f({.estricto = false});
    // Neither scene is on air, so neither change is refused as already done.
    una_coleccion(f, std::chrono::milliseconds(15), "C");
    conectar(f);
    // One action alone, to know how many requests it sends.
    ASSERT_TRUE(llamar("obs_cambiar_escena", {{"escena", "A"}}).ok());
    // The fake has seen nothing but this one action, so its total is the cost of an action. The
    // next variable holds the same number in another role: where the requests of the pair begin.
    const std::size_t por_accion = f.pedidos().size();
    const std::size_t antes = f.pedidos().size();

    const auto* c = tabla.buscar("obs_cambiar_escena");
    // The handlers are called directly because llamar waits for the end of each command. Both
    // tasks must exist before either is waited for, or the second could never get in between the
    // requests of the first.
    auto t1 = c->asincrono(lib::Llamada{"obs_cambiar_escena", {{"escena", "A"}}, &estados});
    auto t2 = c->asincrono(lib::Llamada{"obs_cambiar_escena", {{"escena", "B"}}, &estados});
    auto r1 = prueba::correr(std::move(t1));
    auto r2 = prueba::correr(std::move(t2));
    ASSERT_TRUE(r1.ok()) << texto(r1);
    ASSERT_TRUE(r2.ok()) << texto(r2);

    const auto& p = f.pedidos();
    // Fatal, because the positions worked out below are only valid when both actions sent exactly
    // as many requests as the first one did alone.
    ASSERT_EQ(p.size(), antes + 2 * por_accion);
    // Each action's requests stand together: its change is the second to
    // last of its own block.
    const auto cambio = [&](std::size_t bloque) { return p[antes + (bloque + 1) * por_accion - 2]; };
    EXPECT_EQ(cambio(0).tipo, "SetCurrentProgramScene");
    // The order matters as well as the grouping: the command started first gets the connection
    // first.
    EXPECT_EQ((*cambio(0).datos)["sceneName"], "A");
    EXPECT_EQ(cambio(1).tipo, "SetCurrentProgramScene");
    EXPECT_EQ((*cambio(1).datos)["sceneName"], "B");
    EXPECT_EQ(lineas(), 3u);
}

TEST_F(ComandosAcciones, RecomendarNoTocaNadaYAplicarDejaUnaLineaPorRecibo) {
    const Json bien = {{"plataforma", "twitch"}, {"subidaMbps", 10}, {"prioridad", "fluidez"}};
    Json sin_confirmar = bien;
    Json con_confirmar = bien;
    con_confirmar["confirmado"] = false;  // its value changes nothing
    struct Caso {
        const char* comando;
        Json args;
        const char* clave;
    };
    // The third case also shows that 10.5 is a valid upload speed, since the complaint is about
    // the priority and not the number. The last one is complete for a recommendation, but applying
    // it needs the confirmation to be present.
    const std::vector<Caso> malos = {
        {"obs_recomendar", {{"plataforma", "facebook"}, {"subidaMbps", 10}, {"prioridad", "fluidez"}}, "plataforma"},
        {"obs_recomendar", {{"plataforma", "kick"}, {"subidaMbps", "10"}, {"prioridad", "fluidez"}}, "subidaMbps"},
        {"obs_recomendar", {{"plataforma", "kick"}, {"subidaMbps", 10.5}, {"prioridad", "rapidez"}}, "prioridad"},
        {"obs_aplicar_recomendacion", sin_confirmar, "confirmado"},
    };
    for (const auto& c : malos) {
        const std::string t = texto(llamar(c.comando, c.args));
        EXPECT_NE(t.find(std::string("`") + c.clave + "`"), std::string::npos) << c.comando << ": " << t;
    }
    EXPECT_EQ(texto(llamar("obs_recomendar", bien)), "david no está conectado a OBS todavía");

    ObsFalso f({.estricto = false});
    una_coleccion(f);
    // The new size and frame rate pass the gate's memory reads.
    prueba::responder_memoria(f, {"GetVideoSettings"});
    // Replaces the small video of una_coleccion. The output is 1280x720 at 30, so the recommended
    // 1920 wide at 60 is a real change and not something already in place.
    f.responder("GetVideoSettings", {{"baseWidth", 1920}, {"baseHeight", 1080}, {"outputWidth", 1280},
                                     {"outputHeight", 720}, {"fpsNumerator", 30}, {"fpsDenominator", 1}});
    conectar(f);
    auto r = llamar("obs_recomendar", bien);
    ASSERT_TRUE(r.ok()) << texto(r);
    EXPECT_EQ(r->at("ancho"), 1920);
    EXPECT_EQ(r->at("kbps"), 6000);
    EXPECT_EQ(r->at("porque").size(), 4u);
    // Zero is a well-formed number, so it passes the reading of arguments. The recommendation
    // itself turns it down, with advice for the user instead of the name of an argument.
    EXPECT_EQ(texto(llamar("obs_recomendar", {{"plataforma", "twitch"}, {"subidaMbps", 0}, {"prioridad", "nitidez"}})),
              "Escribe tu velocidad de subida en Mbps (la da cualquier test de velocidad)");
    EXPECT_EQ(lineas(), 0u);

    // While recording the output size cannot change: nothing is sent, nothing recorded.
    f.responder("GetRecordStatus", {{"outputActive", true}});
    EXPECT_EQ(texto(llamar("obs_aplicar_recomendacion", con_confirmar)),
              "Estás grabando: OBS no deja cambiar la resolución ni los FPS con una salida activa. Se cambia al acabar");
    // Goes through all requests since the server started, so it covers the recommendation as well
    // as the refused attempt to apply it: neither sent a change.
    for (const auto& p : f.pedidos()) EXPECT_FALSE(p.tipo.starts_with("Set")) << p.tipo;
    EXPECT_EQ(lineas(), 0u);

    f.responder("GetRecordStatus", {{"outputActive", false}});
    f.responder("SetVideoSettings", Json::object());
    // A refused bitrate (OBS in advanced output mode) is a warning; the new size stands and is recorded.
    auto a = llamar("obs_aplicar_recomendacion", con_confirmar);
    ASSERT_TRUE(a.ok()) << texto(a);
    // Fatal, so that the first receipt exists when it is read below. The warnings get the same
    // treatment.
    ASSERT_EQ(a->at("recibos").size(), 1u) << a->dump();
    EXPECT_EQ(a->at("recibos")[0]["accion"], "obs.cambiar_salida");
    ASSERT_EQ(a->at("avisos").size(), 1u);
    EXPECT_TRUE(a->at("avisos")[0].get<std::string>().starts_with("Tu OBS está en modo de salida «Avanzado»"));
    EXPECT_EQ(lineas(), 1u);
    bool puso = false;
    // Each match overwrites the flag, so the last size sent is the one that counts. The frame rate
    // is looked at too, because size and rate travel in the same request.
    for (const auto& p : f.pedidos())
        if (p.tipo == "SetVideoSettings") puso = (*p.datos)["outputWidth"] == 1920 && (*p.datos)["fpsNumerator"] == 60;
    EXPECT_TRUE(puso);

    // Both changes: two receipts in order, the bitrate's one second later, two lines.
    f.responder("GetProfileParameter", {{"parameterValue", "Simple"}});
    // The fake answers by request type, so "Simple" comes back for whichever profile parameter is
    // read, the bitrate included. That is enough to get past the output mode check, and the test
    // doesn't ask whether the bitrate was verified.
    f.responder("SetProfileParameter", Json::object());
    // The size counts as a change once more because the fake's video reading is fixed: it still
    // says 1280x720 at 30 after the earlier order. That is why two receipts are expected and not
    // the bitrate's alone.
    auto b = llamar("obs_aplicar_recomendacion", con_confirmar);
    ASSERT_TRUE(b.ok()) << texto(b);
    ASSERT_EQ(b->at("recibos").size(), 2u) << b->dump();
    EXPECT_EQ(b->at("recibos")[1]["accion"], "obs.cambiar_bitrate");
    EXPECT_EQ(b->at("recibos")[1]["cuando"].get<std::uint64_t>(), b->at("recibos")[0]["cuando"].get<std::uint64_t>() + 1);
    EXPECT_TRUE(b->at("avisos").empty());
    // One line from the earlier run plus one for each of these two receipts.
    EXPECT_EQ(lineas(), 3u);
}

TEST_F(ComandosAcciones, ClipsPorSusComandos) {
    const std::string no = "david no está conectado a OBS todavía";
    EXPECT_EQ(texto(llamar("obs_guardar_clip", Json::object())), no);
    EXPECT_EQ(texto(llamar("obs_activar_clips", Json::object())), no);

    ObsFalso f({.estricto = false});
    f.responder("GetReplayBufferStatus", {{"outputActive", true}});
    // The first read, the one before the save, sees 0 and gives the old path, and later reads give
    // the new one. The difference between them is how the clip is recognised. The old file is
    // never created, as only its path is compared.
    int lecturas = 0;
    // OBS on this machine: the new clip is on the disk.
    const std::string nuevo = (dir / "nuevo.mkv").string();
    // The temporary stream closes at the end of this statement, so the file is complete and not
    // empty before the command runs. Verification needs both.
    std::ofstream(nuevo) << "clip";
    f.al_pedir("GetLastReplayBufferReplay", [&](prueba::SesionFalsa&, const prueba::Pedido&) {
        return Respuesta::ok({{"savedReplayPath", lecturas++ ? nuevo : (dir / "viejo.mkv").string()}});
    });
    f.responder("SaveReplayBuffer", Json::object());
    conectar(f);
    auto r = llamar("obs_guardar_clip", Json::object());
    ASSERT_TRUE(r.ok()) << texto(r);
    EXPECT_EQ(r->at("despues"), "guardado en " + nuevo);
    EXPECT_EQ(r->at("verificado"), true);
    EXPECT_EQ(r->at("respaldo"), "");
    EXPECT_EQ(lineas(), 1u);
    // The buffer is already on, so the order is refused and the history keeps its single line.
    EXPECT_EQ(texto(llamar("obs_activar_clips", Json::object())),
              "La repetición instantánea ya está encendida: cuando pase algo, dime «clipea eso»");
    EXPECT_EQ(lineas(), 1u);
}

TEST_F(ComandosAcciones, CadenaDelMicroPorSusComandos) {
    auto carpeta_audio = obs::audio::carpeta_audio();
    ASSERT_TRUE(carpeta_audio.ok()) << carpeta_audio.error();
    const auto audio = *carpeta_audio;
    // The profile is required and must be a known one, so both leaving it out and "fuerte" are
    // errors. The input may be left out, as the call after the loop shows, but when given it must
    // be text.
    for (const auto& [args, clave] : std::vector<std::pair<Json, const char*>>{
             {{{"entrada", "Mic"}}, "perfil"}, {{{"perfil", "fuerte"}}, "perfil"}, {{{"entrada", 3}, {"perfil", "radio"}}, "entrada"}}) {
        const std::string t = texto(llamar("audio_preparar_micro", args));
        EXPECT_NE(t.find(std::string("`") + clave + "`"), std::string::npos) << t;
    }
    EXPECT_EQ(texto(llamar("audio_preparar_micro", {{"perfil", "radio"}})), "david no está conectado a OBS todavía");

    // An OBS that keeps its filters and, like obs-websocket 5.1, cannot list the kinds.
    ObsFalso f({.estricto = false});
    // Taking a filter away is weighed on what OBS holds: its reads answered.
    prueba::responder_memoria(f, {"GetSourceFilterList"});
    // This list is the fake's whole memory of filters, and the handlers below share it by
    // reference. "Ganancia" stands for a filter the user already had: whatever is added or undone,
    // it must still be there at the end.
    std::vector<std::string> filtros = {"Ganancia"};
    f.al_pedir("GetSourceFilterList", [&](prueba::SesionFalsa&, const prueba::Pedido& p) {
        if (p.datos->at("sourceName") != "Mic") return Respuesta::rechazo(600, "No source was found");
        Json l = Json::array();
        for (const auto& n : filtros) l.push_back({{"filterName", n}});
        return Respuesta::ok({{"filters", l}});
    });
    // What the fake refuses: the n-th filter created from now on, and removing one name.
    std::optional<int> fallar_creacion;
    std::string no_quitar;
    // The condition first asks whether a countdown is set, then lowers it. From 3 it goes to 2 and
    // 1, letting two filters through, and reaches 0 on the third, which is refused. Further
    // creations take it below zero and pass.
    f.al_pedir("CreateSourceFilter", [&](prueba::SesionFalsa&, const prueba::Pedido& p) {
        if (fallar_creacion && --*fallar_creacion == 0) return Respuesta::rechazo(600, "sin memoria");
        filtros.push_back(p.datos->at("filterName"));
        return Respuesta::ok_sin_datos();
    });
    // The refusal comes before the erase, so a filter that can't be removed stays in the list, as
    // it would in OBS.
    f.al_pedir("RemoveSourceFilter", [&](prueba::SesionFalsa&, const prueba::Pedido& p) {
        if (p.datos->at("filterName") == no_quitar) return Respuesta::rechazo(600, "ocupado");
        std::erase(filtros, p.datos->at("filterName").get<std::string>());
        return Respuesta::ok_sin_datos();
    });
    conectar(f);

    auto puesta = llamar("audio_preparar_micro", {{"entrada", "Mic"}, {"perfil", "equilibrado"}});
    ASSERT_TRUE(puesta.ok()) << texto(puesta);
    EXPECT_EQ(puesta->at("filtrosCreados").size(), 4u);
    EXPECT_EQ(puesta->at("perfil"), "equilibrado");
    const std::string archivo = puesta->at("archivo");
    // The user's own filter plus the four that were created.
    EXPECT_EQ(filtros.size(), 5u);
    EXPECT_TRUE(std::filesystem::exists(audio / archivo));
    EXPECT_EQ(lineas(), 0u);  // the receipt file is the record
    auto lista = llamar("audio_cadenas", Json::object());
    ASSERT_TRUE(lista.ok());
    ASSERT_EQ(lista->size(), 1u);
    // The listing gives back the very object the command answered with, so a caller can take the
    // file name from either and use it to remove the chain.
    EXPECT_EQ((*lista)[0], *puesta);

    // A name that leads out of the folder is turned down as a name. The next one has an acceptable
    // form but no file behind it, so it gets as far as the reading and fails there with a
    // different text.
    EXPECT_EQ(texto(llamar("audio_quitar_cadena", {{"archivo", "../" + archivo}})), "Esa no es una cadena de david");
    EXPECT_TRUE(texto(llamar("audio_quitar_cadena", {{"archivo", "micro-1.json"}})).starts_with("No se pudo leer: "));
    auto quitada = llamar("audio_quitar_cadena", {{"archivo", archivo}});
    ASSERT_TRUE(quitada.ok()) << texto(quitada);
    EXPECT_EQ(*quitada, Json::array());
    EXPECT_EQ(filtros, std::vector<std::string>{"Ganancia"});
    // The receipt is renamed, not deleted. Under its new ending it stays on the disk but no longer
    // shows up among the chains, which the next line checks.
    EXPECT_TRUE(std::filesystem::exists(audio / (archivo + ".quitada")));
    EXPECT_EQ(llamar("audio_cadenas", Json::object())->size(), 0u);

    // The third filter refused, and the undo refused for the second: the
    // answer says what stayed on the input instead of claiming it was all removed.
    fallar_creacion = 3;
    no_quitar = "david · Puerta de ruido";
    EXPECT_EQ(texto(llamar("audio_preparar_micro", {{"entrada", "Mic"}, {"perfil", "radio"}})),
              "No se pudo preparar el micro: OBS rechazó la petición (código 600): sin memoria. Tampoco se pudo quitar "
              "todo lo que ya se había puesto; en «Mic» sigue: david · Puerta de ruido: OBS rechazó la petición "
              "(código 600): ocupado. Quítalo a mano en sus filtros de OBS");
    // Of the two filters created before the failure, the first was removed again and the second
    // refused to go. One refusal doesn't stop the undo from removing the other.
    EXPECT_EQ(filtros, (std::vector<std::string>{"Ganancia", "david · Puerta de ruido"}));
    EXPECT_EQ(llamar("audio_cadenas", Json::object())->size(), 0u);
    fallar_creacion.reset();
    no_quitar.clear();
    // The refused removal left a filter behind, so the fake is put back by hand. Otherwise the
    // next check would find it and blame the wrong command.
    filtros = {"Ganancia"};

    // No receipt can be written: the new filters go again and the answer says why.
    std::filesystem::remove_all(audio);
    // A plain file now sits where the folder should be, so nothing can be created or written
    // beneath that path.
    std::ofstream(audio) << "no es una carpeta";
    const std::string t = texto(llamar("audio_preparar_micro", {{"entrada", "Mic"}, {"perfil", "limpio"}}));
    EXPECT_TRUE(t.starts_with("No se pudo guardar con qué quitar los filtros (")) << t;
    EXPECT_EQ(filtros, std::vector<std::string>{"Ganancia"});
    // The receipt is written after the filters exist, so its failure has to be undone in OBS. The
    // last request being a removal shows that nothing was added after the undo.
    EXPECT_EQ(f.tipos_pedidos().back(), "RemoveSourceFilter");
}

// A change that depends on the read before it goes out only when that read
// succeeded: the read, the change and its read-back travel in one batch that
// OBS stops at the first failure. Each command runs once to count the reads
// its snapshot makes, then again with its own "before" read refused.
TEST_F(ComandosAcciones, UnaLecturaPreviaFallidaNoDejaSalirElCambio) {
    struct Caso {
        const char* comando;
        Json args;
        const char* lectura;
        Json leido;
        const char* cambio;
        const char* error;
    };
    // The cases keep only a pointer to this text, so it must be declared before them and live as
    // long as they do.
    const std::string rechazada = "OBS rechazó la petición (código 600): no se pudo leer";
    // The first three rows are used again by position when each fake is set up, so their order
    // matters. The last row fails on the same read as the third, but its command words the refusal
    // as a missing input instead of passing on what OBS said.
    const std::vector<Caso> casos = {
        {"obs_ver_fuente", {{"fuente", "Cam"}, {"visible", false}}, "GetSceneItemList",
         {{"sceneItems", Json::array({{{"sourceName", "Cam"}, {"sceneItemId", 7}, {"sceneItemIndex", 0},
                                       {"sceneItemEnabled", true}}})}},
         "SetSceneItemEnabled", rechazada.c_str()},
        {"obs_mover_fuente", {{"fuente", "Cam"}, {"x", 100}, {"y", 50}}, "GetSceneItemTransform",
         {{"sceneItemTransform", {{"positionX", 1.0}, {"positionY", 2.0}}}}, "SetSceneItemTransform",
         rechazada.c_str()},
        {"obs_ajustar_volumen", {{"fuente", "Mic"}, {"db", -6.5}}, "GetInputVolume",
         {{"inputVolumeDb", -3.0}, {"inputVolumeMul", 0.7}}, "SetInputVolume", rechazada.c_str()},
        {"audio_volumen", {{"entrada", "Mic"}, {"db", -6.5}}, "GetInputVolume",
         {{"inputVolumeDb", -3.0}, {"inputVolumeMul", 0.7}}, "SetInputVolume",
         "En OBS no hay ninguna entrada de audio que se llame «Mic»"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comando);
        // A new server for each case starts the request counts at zero, and connecting replaces
        // the previous client. The history folder is shared by all the cases, so its length is
        // compared with a value taken just before and not with a fixed number.
        ObsFalso f({.estricto = false});
        una_coleccion(f);
        // Each fake gets the replies of all the cases, whichever one is running. The counting
        // handler set next then replaces the reply for the read under test.
        f.responder("GetSceneItemList", casos[0].leido);
        f.responder("GetSceneItemTransform", casos[1].leido);
        f.responder("GetInputList", {{"inputs", Json::array({{{"inputName", "Mic"}, {"inputKind", "pulse_input_capture"}}})}});
        f.responder("GetInputVolume", casos[2].leido);
        f.responder("GetInputMute", {{"inputMuted", false}});
        // Reads are counted from 1, so a fallar_en of 0 matches none and the first run succeeds
        // throughout.
        int cuenta = 0, fallar_en = 0;
        f.al_pedir(c.lectura, [&](prueba::SesionFalsa&, const prueba::Pedido&) {
            return ++cuenta == fallar_en ? Respuesta::rechazo(600, "no se pudo leer") : Respuesta::ok(c.leido);
        });
        f.responder(c.cambio, Json::object());
        conectar(f);
        auto cambios = [&] {
            int n = 0;
            for (const auto& t : f.tipos_pedidos()) n += t == c.cambio;
            return n;
        };

        auto bien = llamar(c.comando, c.args);
        ASSERT_TRUE(bien.ok()) << texto(bien);
        ASSERT_EQ(cambios(), 1);
        // The action's own read and read-back are the last two of their kind.
        fallar_en = cuenta - 1;
        // The count restarts so that the second run numbers its reads like the first. If the first
        // run made three, the snapshot's was 1, the action's own 2 and the read-back 3, so number
        // 2 is refused: the snapshot still works and the failure falls right before the change.
        cuenta = 0;
        const std::size_t antes = lineas();

        EXPECT_EQ(texto(llamar(c.comando, c.args)), c.error);
        // Counts both runs together: the one change is that of the first, successful run.
        EXPECT_EQ(cambios(), 1) << "the change went out after its read failed";
        EXPECT_EQ(f.lotes().back()["d"]["haltOnFailure"], true);
        EXPECT_EQ(lineas(), antes);
    }
}

// A restore's receipt says what changed in OBS, not how many requests it
// took; a restore that found OBS as the snapshot had it says it changed
// nothing, not "79 aplicados"; only an uncompared restore gives counts.
TEST(ReciboRestauracion, LoQueCambioONadaSiYaEstabaAsi) {
    // Fills in the result by hand and changes it step by step, so no OBS is needed. The same
    // object serves for all the receipts, and each block depends on the values left by the one
    // before.
    obs::respaldo::ResultadoRestauracion r;
    r.pasos.resize(79);
    r.aplicados = 79;
    // Having a snapshot of the present means that a comparison was made. With no differences
    // listed, the receipt can then say that nothing changed, although 79 steps were applied.
    r.respaldoPrevio = "obs-9.json";
    const auto igual = obs::acciones::recibo_restauracion("Dejado como estaba", r, 5);
    EXPECT_EQ(igual.antes, "");
    EXPECT_EQ(igual.despues, "OBS ya estaba así: no he cambiado nada");
    EXPECT_TRUE(igual.verificado);

    r.diferencias = {"Volumen de «Música Lofi»: -20,0 dB → -8,0 dB"};
    const auto uno = obs::acciones::recibo_restauracion("x", r, 5);
    EXPECT_EQ(uno.antes, "");
    EXPECT_EQ(uno.despues, "Volumen de «Música Lofi»: -20,0 dB → -8,0 dB");
    EXPECT_TRUE(uno.verificado);
    // Three differences are named and the rest counted: five minus three leaves "2 cosas más".
    // With 78 applied and 1 failed the 79 steps still add up, and that one failure adds the note
    // in brackets and makes the receipt unverified.
    r.diferencias = {"a", "b", "c", "d", "e"};
    r.aplicados = 78;
    r.fallidos = 1;
    const auto varias = obs::acciones::recibo_restauracion("x", r, 5);
    EXPECT_EQ(varias.despues, "a; b; c y 2 cosas más (1 paso falló)");
    EXPECT_FALSE(varias.verificado);
    // The scene on air is never one of the «cosas más»: it is named first.
    r.diferencias = {"a", "b", "c", "d", "Escena al aire: «Entrevista» → «Directo Principal»"};
    // The scene was last of five and moves to the front. "a" and "b" fill the other two places,
    // which leaves "c" and "d" as the two that are only counted.
    EXPECT_EQ(obs::acciones::recibo_restauracion("x", r, 5).despues,
              "Escena al aire: «Entrevista» → «Directo Principal»; a; b y 2 cosas más (1 paso falló)");
    // Without the snapshot of the present nothing was compared: the counts.
    r.pasos.resize(1);
    // An empty list of differences isn't enough to reach the counts, since the first receipt had
    // one too. What decides is the missing name of the earlier snapshot. The single step also
    // checks the singular wording.
    r.diferencias.clear();
    r.respaldoPrevio.clear();
    r.fallidos = 0;
    r.aplicados = 1;
    const auto sin = obs::acciones::recibo_restauracion("x", r, 5);
    EXPECT_EQ(sin.antes, "1 paso por devolver");
    EXPECT_EQ(sin.despues, "1 aplicado, 0 fallaron");
}

}  // namespace unidad_obs_acciones_comandos_test
