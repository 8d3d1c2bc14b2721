// Running a confirmed action through david_ejecutar and undoing it through
// david_deshacer, on the fake OBS server: the catalogue check, the read-only
// refusal and the typed word answer before OBS is touched; a change leaves a
// receipt and one history line; its undo puts the snapshot back.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <limits>

#include "chat/comandos.hpp"
#include "chat/deshacer.hpp"
#include "chat/ejecutar.hpp"
#include "lib/base/archivos.hpp"
#include "lib/despacho.hpp"
#include "obs/acciones/comandos.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/alertas/capa.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "fakes/obs_falso.hpp"
#include "obs/acciones/salida.hpp"
#include "soporte/comandos_obs_falso.hpp"
#include "soporte/tarea.hpp"

namespace unidad_chat_ejecutar_test {

using Json = nlohmann::json;
using prueba::ObsFalso;
using prueba::Respuesta;

// The chat and the action share the rule: a word the chat lets through is
// never refused by the action afterwards (a trailing non-breaking space was).
TEST(EsTerminar, SoloLaPalabraSinImportarMayusculasNiEspacios) {
    for (const char* si : {"terminar", "TERMINAR", "Terminar", "tErMiNaR", " terminar\t", "terminar\u00a0",
                           "\u3000terminar"})
        EXPECT_TRUE(obs::acciones::es_palabra_detener(si)) << si;
    for (const char* no : {"", "terminar.", "términar", "terminarr", "termina", "ter minar", "terminar\u200b"})
        EXPECT_FALSE(obs::acciones::es_palabra_detener(no)) << no;
}

TEST(Entero, CortaLaFraccionYAcotaLosExtremos) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    const std::vector<std::pair<double, std::uint64_t>> casos = {
        {800.9, 800}, {0.0, 0}, {-5.0, 0}, {std::nan(""), 0}, {1e30, max}, {18446744073709551616.0, max}, {8500, 8500}};
    for (auto [x, esperado] : casos) EXPECT_EQ(chat::entero(x), esperado) << x;
}

namespace {

class Ejecutar : public prueba::ComandosObsFalso {
protected:
    void registrar() override { chat::registrar(tabla, estados); }

    Json ejecutar(const std::string& accion, Json argumentos = Json::object(),
                  std::optional<std::string> confirmacion = std::nullopt) {
        Json args = {{"accion", accion}, {"argumentos", std::move(argumentos)}};
        if (confirmacion) args["confirmacion"] = *confirmacion;
        return llamar("david_ejecutar", std::move(args));
    }

    std::filesystem::path carpeta() {
        auto c = obs::respaldo::carpeta_respaldos();
        EXPECT_TRUE(c.ok()) << c.error();
        return c.ok() ? *c : std::filesystem::path();
    }
    std::size_t lineas() { return obs::acciones::historial::leer(carpeta()).size(); }
};

// What a snapshot needs from the fake: two scenes with A on air, the video.
// The scene on air follows SetCurrentProgramScene, as in OBS.
void una_coleccion(ObsFalso& f, const std::string& al_aire = "A") {
    auto actual = std::make_shared<std::string>(al_aire);
    f.al_pedir("GetSceneList", [actual](prueba::SesionFalsa&, const prueba::Pedido&) {
        return prueba::Respuesta::ok({{"currentProgramSceneName", *actual},
                                      {"scenes", Json::array({{{"sceneName", "A"}, {"sceneIndex", 1}},
                                                              {{"sceneName", "B"}, {"sceneIndex", 0}}})}});
    });
    f.al_pedir("SetCurrentProgramScene", [actual](prueba::SesionFalsa&, const prueba::Pedido& p) {
        if (p.datos && p.datos->contains("sceneName")) *actual = (*p.datos)["sceneName"].get<std::string>();
        return prueba::Respuesta::ok(Json::object());
    });
    f.responder("GetSceneItemList", {{"sceneItems", Json::array()}});
    f.responder("GetVideoSettings", {{"baseWidth", 320}, {"baseHeight", 180}, {"outputWidth", 320},
                                     {"outputHeight", 180}, {"fpsNumerator", 10}, {"fpsDenominator", 1}});
    f.responder("GetStreamStatus", {{"outputActive", false}});
}

Json fallo(const std::string& motivo) { return {{"tipo", "fallo"}, {"motivo", motivo}}; }

}  // namespace

TEST_F(Ejecutar, LoQueNoPasaLasComprobacionesNoLlegaAObs) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    conectar(f);
    const std::size_t antes = f.pedidos().size();
    struct Caso {
        const char* accion;
        Json argumentos;
        std::string motivo;
    };
    const std::vector<Caso> casos = {
        {"obs.inventada", Json::object(),
         "Eso no está en lo que sé hacer. Dime qué está roto y elijo de lo que tengo probado."},
        {"obs.cambiar_bitrate", {{"kbps", 10}}, "10 está fuera de lo que admite el bitrate: tiene que estar entre 500 y 50000."},
        {"obs.cambiar_escena", Json::object(),
         "Me falta un dato para hacerlo: Nombre exacto de la escena de OBS, tal y como aparece en su panel."},
        {"obs.ver_fuente", {{"fuente", "Cam"}, {"visible", "quizá"}},
         "El valor de la visibilidad no me sirve («quizá»). Dímelo de otra forma y lo hago."},
        {"obs.cambiar_escena", {{"escena", "B"}, {"sala", "x"}},
         "No sé qué hacer con «sala», así que prefiero no tocar nada. Vuelve a pedírmelo más simple."},
        {"obs.listar_escenas", Json::object(), "«Ver las escenas» sólo mira: no es una acción que yo ejecute desde aquí."},
    };
    for (const auto& c : casos) EXPECT_EQ(ejecutar(c.accion, c.argumentos), fallo(c.motivo)) << c.accion;
    EXPECT_EQ(f.pedidos().size(), antes);
    EXPECT_EQ(lineas(), 0u);
}

TEST_F(Ejecutar, LaPalabraEscritaSeRecortaYSinElla_NoSeToca) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    conectar(f);
    const std::size_t antes = f.pedidos().size();
    const Json falta = {{"tipo", "faltaPalabra"},
                        {"palabra", "terminar"},
                        {"aviso", "«Terminar la emisión» no se deshace con ningún respaldo. Escribe «terminar» si estás "
                                  "seguro."}};
    EXPECT_EQ(ejecutar("obs.detener_emision"), falta);
    for (const char* mal : {"", "terminar.", "términar"})
        EXPECT_EQ(ejecutar("obs.detener_emision", Json::object(), std::string(mal)), falta) << mal;
    EXPECT_EQ(f.pedidos().size(), antes);
    // The word in capitals with spaces around goes on to the handler, which
    // finds no stream on air.
    EXPECT_EQ(ejecutar("obs.detener_emision", Json::object(), std::string("  TERMINAR ")),
              fallo("No hay ninguna emisión al aire"));
    EXPECT_EQ(lineas(), 0u);
}

TEST_F(Ejecutar, UnaConfirmacionVaciaTambienConfirma) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    conectar(f);
    // Without a confirmation the handler asks for one before removing the scene on air.
    EXPECT_EQ(ejecutar("obs.borrar_escena", {{"escena", "A"}})["motivo"],
              "«A» es la que está al aire: al borrarla, la pantalla se queda sin nada hasta que cambies de escena. Si "
              "aun así quieres hacerlo, confírmalo y david lo hace.");
    bool pedido = false;
    for (const auto& p : f.pedidos()) pedido |= p.tipo == "RemoveScene";
    EXPECT_FALSE(pedido);
    // With an empty one it goes ahead (this fake then refuses the removal).
    auto r = ejecutar("obs.borrar_escena", {{"escena", "A"}}, std::string());
    EXPECT_EQ(r["tipo"], "fallo");
    for (const auto& p : f.pedidos()) pedido |= p.tipo == "RemoveScene";
    EXPECT_TRUE(pedido) << r;
}

TEST_F(Ejecutar, SinObsLoDiceYRestaurarSinRespaldosTambien) {
    EXPECT_EQ(ejecutar("obs.cambiar_escena", {{"escena", "B"}}),
              fallo("Todavía no estoy conectado a OBS. Toca «sin OBS» arriba: ahí están los tres pasos para encender "
                    "su servidor WebSocket."));
    const std::string nada(chat::textos::NADA_QUE_DESHACER);
    EXPECT_EQ(ejecutar("obs.restaurar", {{"archivo", "   "}}), fallo(nada));
    EXPECT_EQ(ejecutar("obs.restaurar"), fallo(nada));
    EXPECT_EQ(lineas(), 0u);
}

TEST_F(Ejecutar, UnCambioDejaReciboYLineaYSuDeshacerVuelveAtras) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    conectar(f);
    auto r = ejecutar("obs.cambiar_escena", {{"escena", "B"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    const Json recibo = r["recibo"];
    EXPECT_EQ(recibo["accion"], "obs.cambiar_escena");
    EXPECT_EQ(recibo["antes"], "A");
    const std::string archivo = recibo["respaldo"];
    EXPECT_TRUE(std::filesystem::exists(carpeta() / archivo)) << archivo;
    EXPECT_EQ(lineas(), 1u);

    auto d = llamar("david_deshacer", {{"archivo", archivo}, {"titulo", "Cambiar la escena al aire"}});
    ASSERT_EQ(d["tipo"], "hecho") << d;
    std::vector<std::string> claves;
    for (auto it = d.begin(); it != d.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves.size(), 3u);
    EXPECT_EQ(d["recibo"]["accion"], "obs.restaurar");
    EXPECT_EQ(d["recibo"]["titulo"], "Deshecho: Cambiar la escena al aire");
    // The undo is undone through the snapshot of the present taken before it.
    const std::string previo = d["informe"]["respaldoPrevio"];
    EXPECT_NE(previo, archivo);
    EXPECT_TRUE(std::filesystem::exists(carpeta() / previo)) << previo;
    EXPECT_EQ(d["recibo"]["respaldo"], previo);
    EXPECT_EQ(d["recibo"]["reversible"], true);
    const auto& informe = d["informe"];
    // What changed, not the restore's steps.
    EXPECT_EQ(d["recibo"]["antes"], "");
    EXPECT_EQ(d["recibo"]["despues"], "Escena al aire: «B» → «A»");
    EXPECT_EQ(d["recibo"]["verificado"], informe["fallidos"] == 0);
    // The scene on air goes back to the one the snapshot recorded.
    bool vuelta = false;
    for (const auto& p : f.pedidos())
        vuelta |= p.tipo == "SetCurrentProgramScene" && p.datos && (*p.datos)["sceneName"] == "A";
    EXPECT_TRUE(vuelta);
    EXPECT_EQ(lineas(), 2u);
    EXPECT_EQ(obs::acciones::historial::leer(carpeta()).front().accion, "obs.restaurar");

    // «Deshaz lo último» now: the one change is undone already.
    EXPECT_EQ(ejecutar("obs.restaurar", {{"archivo", " "}}), fallo(std::string(chat::textos::NADA_QUE_DESHACER)));
    EXPECT_EQ(lineas(), 2u);

    // A new change is the last one: a blank name undoes it by the snapshot
    // taken before it (the newest snapshot came after it), and says so.
    auto otra = ejecutar("obs.cambiar_escena", {{"escena", "B"}});
    ASSERT_EQ(otra["tipo"], "hecho") << otra;
    // OBS now shows B: the undo has something to put back.
    una_coleccion(f, "B");
    const auto a_escena_a = [&] {
        int n = 0;
        for (const auto& p : f.pedidos())
            n += p.tipo == "SetCurrentProgramScene" && p.datos && (*p.datos)["sceneName"] == "A";
        return n;
    };
    const int antes = a_escena_a();
    auto b = ejecutar("obs.restaurar", {{"archivo", " "}});
    ASSERT_EQ(b["tipo"], "hecho") << b;
    EXPECT_EQ(b["recibo"]["titulo"], "Deshecho: " + otra["recibo"]["titulo"].get<std::string>());
    EXPECT_GT(a_escena_a(), antes);
    EXPECT_EQ(lineas(), 4u);
}

// Undoing a change that others followed puts all of OBS back: the answer
// lists those and nothing changes until the streamer confirms.
TEST_F(Ejecutar, DeshacerUnCambioAntiguoAvisaDeLosPosterioresYEsperaElClic) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    conectar(f);
    auto primero = ejecutar("obs.cambiar_escena", {{"escena", "B"}});
    ASSERT_EQ(primero["tipo"], "hecho") << primero;
    auto segundo = ejecutar("obs.cambiar_escena", {{"escena", "A"}});
    ASSERT_EQ(segundo["tipo"], "hecho") << segundo;
    const std::string archivo = primero["recibo"]["respaldo"];
    const auto cambios = [&] {
        int n = 0;
        for (const auto& p : f.pedidos()) n += p.tipo.starts_with("Set");
        return n;
    };
    const int antes = cambios();

    auto d = llamar("david_deshacer", {{"archivo", archivo}, {"titulo", "Escena al aire"}});
    ASSERT_EQ(d["tipo"], "confirmar") << d;
    EXPECT_EQ(d["posteriores"].size(), 1u);
    EXPECT_EQ(d["posteriores"][0]["titulo"], segundo["recibo"]["titulo"]);
    EXPECT_EQ(cambios(), antes);
    EXPECT_EQ(lineas(), 2u);
    // The newest change has nothing after it: no question.
    EXPECT_EQ(llamar("david_deshacer", {{"archivo", segundo["recibo"]["respaldo"]}, {"confirmado", false}})["tipo"],
              "hecho");

    auto hecho = llamar("david_deshacer", {{"archivo", archivo}, {"confirmado", true}});
    ASSERT_EQ(hecho["tipo"], "hecho") << hecho;
    EXPECT_GT(cambios(), antes);
}

// «vuelve a la principal» with the principal already on air: said so, no
// receipt pretending a change, no history line, nothing sent to OBS.
namespace {

// The chat's action and the front end's own clip command, side by side.
class ClipYEscena : public Ejecutar {
protected:
    void registrar() override {
        chat::registrar(tabla, estados);
        obs::acciones::registrar(tabla, estados);
    }
    // The call started, not awaited: it runs while the test goes on.
    QCoro::Task<lib::Respuesta> empezar(const std::string& comando, Json args) {
        const auto* c = tabla.buscar(comando);
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, std::move(args)});
        return c->asincrono(lib::Llamada{comando, *leidos, &estados});
    }
};

}  // namespace

// A scene change asked from the chat while a clip, from the chat or from its
// own button, waits for OBS's word that it saved: the scene is on air with
// its receipt before OBS says it saved, and the clip ends after, with its
// file. Judged by order: a clip that held the link to OBS for its whole wait
// would keep the scene change waiting until it gave up.
TEST_F(ClipYEscena, UnCambioDeEscenaNoEsperaAlClip) {
    const std::filesystem::path archivo = dir / "Replay nuevo.mkv";
    ASSERT_TRUE(lib::escribir_archivo_atomico(archivo, "clip").ok());
    const std::vector<std::pair<std::string, Json>> clips = {
        {"david_ejecutar", {{"accion", "obs.guardar_clip"}, {"argumentos", Json::object()}}},
        {"obs_guardar_clip", Json::object()},
    };
    for (const auto& [comando, args] : clips) {
        SCOPED_TRACE(comando);
        ObsFalso f({.estricto = false});
        una_coleccion(f);
        f.responder("GetReplayBufferStatus", {{"outputActive", true}});
        f.responder("GetLastReplayBufferReplay", {{"savedReplayPath", "/clips/anterior.mkv"}});
        bool guardando = false;
        f.al_pedir("SaveReplayBuffer", [&](prueba::SesionFalsa&, const prueba::Pedido&) {
            guardando = true;
            return Respuesta::ok_sin_datos();
        });
        conectar(f);
        std::vector<std::string> orden;
        std::optional<lib::Respuesta> clip;
        auto tarea = [](QCoro::Task<lib::Respuesta> t, std::optional<lib::Respuesta>* r,
                        std::vector<std::string>* o) -> QCoro::Task<void> {
            *r = co_await std::move(t);
            o->push_back("clip");
        }(empezar(comando, args), &clip, &orden);
        prueba::hasta([&] { return guardando; });
        ASSERT_TRUE(guardando);

        const Json escena = ejecutar("obs.cambiar_escena", {{"escena", "B"}});
        orden.push_back("escena");
        EXPECT_EQ(escena.value("tipo", ""), "hecho") << escena;
        f.sesion()->evento("ReplayBufferSaved", {{"savedReplayPath", archivo.string()}});
        prueba::correr(std::move(tarea));
        EXPECT_EQ(orden, (std::vector<std::string>{"escena", "clip"}));
        ASSERT_TRUE(clip && clip->ok()) << (clip ? clip->error() : "");
        EXPECT_NE((**clip).dump().find("guardado en " + archivo.string()), std::string::npos) << **clip;
    }
}

TEST_F(Ejecutar, LaEscenaQueYaEstaAlAireNoDaReciboNiDeshacer) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    conectar(f);
    EXPECT_EQ(ejecutar("obs.cambiar_escena", {{"escena", "A"}}), fallo("«A» ya estaba al aire: no he cambiado nada."));
    for (const auto& p : f.pedidos()) EXPECT_NE(p.tipo, "SetCurrentProgramScene");
    EXPECT_EQ(lineas(), 0u);
}

TEST_F(Ejecutar, UnHistorialQueNoSePuedeEscribirNoCambiaLaRespuesta) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    conectar(f);
    const auto respaldos = carpeta();
    std::filesystem::create_directories(respaldos / "historial.jsonl");
    std::filesystem::permissions(respaldos, std::filesystem::perms::owner_all);
    auto r = ejecutar("obs.cambiar_escena", {{"escena", "B"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    EXPECT_EQ(r["recibo"]["accion"], "obs.cambiar_escena");
    EXPECT_FALSE(r["recibo"]["respaldo"].get<std::string>().empty());
}

// An undo is told to later undos by its history line: one that could not be
// written is said on the undo's receipt, the undo itself done.
TEST_F(Ejecutar, UnDeshacerQueNoQuedaEnElHistorialLoDiceEnSuRecibo) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    conectar(f);
    auto r = ejecutar("obs.cambiar_escena", {{"escena", "B"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    const auto historial = obs::acciones::historial::archivo(carpeta());
    std::filesystem::remove(historial);
    std::filesystem::create_directories(historial);
    auto d = llamar("david_deshacer", {{"archivo", r["recibo"]["respaldo"]}, {"titulo", "Escena al aire"}});
    ASSERT_EQ(d["tipo"], "hecho") << d;
    EXPECT_EQ(d["recibo"]["despues"], "Escena al aire: «B» → «A»" + std::string(chat::textos::SIN_HISTORIAL));
    EXPECT_EQ(d["recibo"]["verificado"], true) << "what OBS read back still holds";
}

TEST_F(Ejecutar, LaAlertaDePruebaDejaSuReciboYNuncaSaleEnDirecto) {
    ObsFalso f({.estricto = false});
    bool en_directo = false;
    f.al_pedir("GetStreamStatus", [&](prueba::SesionFalsa&, const prueba::Pedido&) {
        return prueba::Respuesta::ok({{"outputActive", en_directo}});
    });
    f.responder("CallVendorRequest", Json::object());
    conectar(f);
    auto r = ejecutar("estudio.probar_alerta", {{"tipo", "donacion"}, {"idioma", "en"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    EXPECT_EQ(r["recibo"]["titulo"], "Alerta de prueba");
    EXPECT_EQ(r["recibo"]["antes"], "—");
    EXPECT_EQ(r["recibo"]["despues"], "donacion enviada a la capa de alertas");
    auto vendor = [&] {
        std::vector<Json> v;
        for (const auto& p : f.pedidos())
            if (p.tipo == "CallVendorRequest") v.push_back((*p.datos)["requestData"]["event_data"]);
        return v;
    };
    ASSERT_EQ(vendor().size(), 1u);
    EXPECT_EQ(vendor()[0]["quien"], "anonymous");

    // An unknown kind shows the follower's sample.
    r = ejecutar("estudio.probar_alerta", {{"tipo", "huracán"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    EXPECT_EQ(vendor().back()["tipo"], "seguidor");

    en_directo = true;
    EXPECT_EQ(ejecutar("estudio.probar_alerta", {{"tipo", "raid"}}),
              fallo("En directo no lanzo alertas de prueba: las vería todo el público. Pruébala cuando acabes de "
                    "emitir."));
    EXPECT_EQ(vendor().size(), 2u);

    en_directo = false;
    f.rechazar("CallVendorRequest", 604, "No vendor was found by that name.");
    EXPECT_EQ(ejecutar("estudio.probar_alerta", {{"tipo", "raid"}}), fallo(std::string(obs::alertas::SIN_OBS_BROWSER)));
}

}  // namespace unidad_chat_ejecutar_test
