// The scene-building commands and the chat's undo of a montage over the fake
// OBS server, which answers from an in-memory OBS: the whole road from the
// front end's call to OBS and the record file, and back.

#include <gtest/gtest.h>

#include <filesystem>

#include "chat/deshacer.hpp"
#include "fakes/obs_falso.hpp"
#include "lib/base/archivos.hpp"
#include "lib/despacho.hpp"
#include "lib/eventos.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/montaje/comandos.hpp"
#include "obs/montaje/registro.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_montaje_comandos_test {

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

const Json DATOS = {{"nombre", "Luna"}};

// The commands talk to `falso` over a connection, `falso` hands the request types listed in SetUp
// to `servir`, and `servir` runs them on `memoria`. A test can therefore check one mount from two
// sides: the requests as they travelled, in `falso`, and the scenes and inputs they left behind,
// in `memoria`. SetUp does not connect, so a test that has not called `conectar` yet gets the
// answers given without OBS.
class ComandosMontaje : public unidad::CarpetaTemporal {
protected:
    lib::Tabla tabla;
    lib::Estados estados;
    std::shared_ptr<obs::EstadoObs> estado;
    prueba::ObsEnMemoria memoria;
    prueba::ObsFalso falso;

    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        // Both variables point at the temporary directory, so the paths the tests build from `dir`
        // hold whichever of the two the data folder is taken from.
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        estados.instalar<obs::EstadoObs>();
        obs::montaje::registrar(tabla);
        // The commands reach this state through `estados` and chat::deshacer receives this
        // pointer, so the connection stored by `conectar` serves both.
        estado = estados.de<obs::EstadoObs>();
        prueba::coleccion_basica(memoria);
        // No video capture kind is added, which is why the first test finds the camera among the
        // omitted sources.
        memoria.tipos_de_entrada.insert(memoria.tipos_de_entrada.end(), {"browser_source", "game_capture"});
        // Every request the commands send is answered by the in-memory OBS.
        for (const char* tipo : {"GetSceneList", "GetInputList", "GetInputKindList", "GetVideoSettings", "CreateScene",
                                 "CreateInput", "CreateSceneItem", "SetSceneItemTransform", "GetSceneItemList",
                                 "GetStreamStatus", "RemoveScene", "RemoveInput", "RemoveSceneItem", "GetSourceActive"})
            falso.al_pedir(tipo, [this](prueba::SesionFalsa&, const auto& p) { return servir(p); });
    }
    void TearDown() override {
        // A receiver may hold references to a test's locals, as the one that fills `avances` does.
        // Clearing it keeps a later event from calling into a test that has ended.
        lib::fijar_receptor_eventos(nullptr);
        CarpetaTemporal::TearDown();
    }

    // A refusal has to leave here as a code and a comment, because the client builds the full
    // sentence again on its side. The chat test sees the result of that round trip: "OBS rechazó
    // la petición (código 500): ocupada".
    template <class P>
    prueba::Respuesta servir(const P& p) {
        auto r = prueba::correr(memoria.una(obs::Pedido{p.tipo, p.datos}));
        // A request with nothing to tell gives null in memory; on the wire it becomes an empty
        // object.
        if (r.ok()) return prueba::Respuesta::ok(r->is_null() ? Json::object() : *r);
        // "OBS rechazó la petición (código N): comentario" back into code and comment.
        const std::string& m = r.error().mensaje;
        // The ó takes two bytes in UTF-8, so eight bytes past the match is the space before the
        // number, which std::stoull skips. "(código 500): ocupada" gives " 500", read as 500, and
        // the text after the three bytes of "): " is "ocupada". The message must hold both marks.
        const auto abre = m.find("(código ") + 8, cierra = m.find("): ");
        return prueba::Respuesta::rechazo(std::stoull(m.substr(abre, cierra - abre)), m.substr(cierra + 3));
    }

    // Takes the steps of a front end call: find the command, read its arguments against its
    // declaration, run it. Arguments that do not fit come back as a refusal, so tests compare them
    // like any other error.
    lib::Respuesta llamar(const std::string& comando, Json args) {
        const auto* c = tabla.buscar(comando);
        EXPECT_NE(c, nullptr) << comando;
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, args});
        if (!leidos.ok()) return lib::rechazo(leidos.error());
        // A command has an asynchronous body or a synchronous one; an empty `asincrono` means the
        // second.
        if (!c->asincrono) return c->sincrono(lib::Llamada{comando, *leidos, &estados});
        return prueba::correr(c->asincrono(lib::Llamada{comando, *leidos, &estados}));
    }
    static std::string texto(const lib::Respuesta& r) { return r.ok() ? r->dump() : r.error().get<std::string>(); }

    // Puts a live client into the shared state. `intentar` gives access only if it can be had at
    // once, so nothing else may be holding the connection. A failed ASSERT leaves this helper but
    // not the test that called it.
    void conectar() {
        auto c = prueba::correr(obs::cliente::conectar(falso.url(), std::nullopt));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        auto acceso = estado->conexion->intentar();
        ASSERT_TRUE(acceso.has_value());
        (**acceso).emplace(std::move(c).valor());
    }
    fs::path montajes() { return dir / "david" / "montajes"; }
    // Names in collection order, so comparing two of these lists also checks that the order came
    // back.
    std::vector<std::string> escenas() {
        std::vector<std::string> n;
        for (const auto& e : memoria.escenas) n.push_back(e.nombre);
        return n;
    }
};

}  // namespace

TEST_F(ComandosMontaje, MontarListarYDeshacer) {
    EXPECT_EQ(texto(llamar("estudio_montajes", Json::object())), "[]");
    // Without OBS the pages are written all the same.
    EXPECT_EQ(texto(llamar("estudio_montar", {{"tema", "lima"}, {"datos", DATOS}})),
              "david no está conectado a OBS todavía");
    // The command was refused for lack of a connection, yet the page is there: the pages are
    // written before the connection is needed.
    EXPECT_TRUE(fs::exists(dir / "david" / "disenos" / "lima" / "empezamos.html"));
    // The theme is looked up by its exact identifier, "lima"; "Lima" is the title shown to people
    // and finds nothing.
    EXPECT_TRUE(texto(llamar("estudio_montar", {{"tema", "Lima"}, {"datos", DATOS}})).starts_with("No hay ningún tema «"));

    conectar();
    const auto antes = escenas();
    std::vector<Json> avances;
    // The receiver gets events of any kind, so it keeps just the progress ones.
    lib::fijar_receptor_eventos([&](std::string evento, Json carga) {
        if (evento == obs::montaje::EVENTO_AVANCE) avances.push_back(carga);
    });
    auto r = llamar("estudio_montar", {{"tema", "lima"}, {"datos", DATOS}});
    ASSERT_TRUE(r.ok()) << texto(r);
    const Json montaje = *r;
    EXPECT_EQ(montaje["kit"], "directo");
    // The collection already has a scene called "Juego", so the new one takes a suffix and the
    // streamer's stays as it was.
    EXPECT_EQ(montaje["escenasCreadas"][1], "Juego (david)");
    EXPECT_EQ(montaje["omitidas"], Json::array({"david · Cámara (este OBS no tiene dispositivo de captura de vídeo)"}));
    EXPECT_EQ(montaje["verificado"], true);
    const std::string archivo = montaje["archivo"];
    EXPECT_TRUE(fs::exists(montajes() / archivo));
    ASSERT_EQ(avances.size(), 5u);
    EXPECT_EQ(avances[4], (Json{{"escena", "Gracias por ver"}, {"hechas", 5}, {"total", 5}}));
    const auto* pagina = memoria.entrada("david · Empezamos pronto");
    ASSERT_NE(pagina, nullptr);
    EXPECT_EQ(fs::path(pagina->ajustes["local_file"].get<std::string>()),
              dir / "david" / "disenos" / "lima" / "empezamos.html");

    // What went over the wire: the reads in one batch, each scene's creations
    // with the transforms of the scene before, the read-back with the last
    // transforms; every page a local browser source with its settings.
    const std::vector<std::string> tipos = falso.tipos_pedidos();
    // Unfolds pairs into a flat list: {"CreateInput", 2} becomes two "CreateInput" entries in a
    // row.
    auto serie = [](std::initializer_list<std::pair<const char*, int>> partes) {
        std::vector<std::string> v;
        for (const auto& [t, n] : partes) v.insert(v.end(), n, t);
        return v;
    };
    // Transforms trail their scene by one batch because they need the item ids that the creations
    // return. Their number is that of the items placed: the second scene makes 3 inputs and reuses
    // 1 through CreateSceneItem, hence 4 transforms. In total, 8 inputs and 3 reused items give
    // 11.
    EXPECT_EQ(tipos, serie({{"GetSceneList", 1}, {"GetInputList", 1}, {"GetInputKindList", 1}, {"GetInputList", 1},
                            {"GetVideoSettings", 1},
                            {"CreateScene", 1}, {"CreateInput", 2},
                            {"SetSceneItemTransform", 2}, {"CreateScene", 1}, {"CreateInput", 3}, {"CreateSceneItem", 1},
                            {"SetSceneItemTransform", 4}, {"CreateScene", 1}, {"CreateInput", 1}, {"CreateSceneItem", 1},
                            {"SetSceneItemTransform", 2}, {"CreateScene", 1}, {"CreateInput", 1}, {"CreateSceneItem", 1},
                            {"SetSceneItemTransform", 2}, {"CreateScene", 1}, {"CreateInput", 1},
                            {"SetSceneItemTransform", 1}, {"GetSceneItemList", 5}}));
    for (const auto& p : falso.pedidos()) EXPECT_TRUE(p.en_lote) << p.tipo;
    int paginas = 0;
    for (const auto& p : falso.pedidos()) {
        if (p.tipo != "CreateInput" || (*p.datos)["inputKind"] != "browser_source") continue;
        ++paginas;
        const Json& a = (*p.datos)["inputSettings"];
        EXPECT_EQ(a["is_local_file"], true);
        EXPECT_TRUE(fs::exists(a["local_file"].get<std::string>())) << a.dump();
        EXPECT_EQ(a["shutdown"], false);
    }
    // Of the 8 inputs created, the game capture is the one that is not a page, which leaves 7.
    EXPECT_EQ(paginas, 7);

    // What the tab says before mounting: what each scene lacks on this OBS, in words.
    auto previsto = llamar("estudio_montaje_previsto", Json::object());
    ASSERT_TRUE(previsto.ok()) << texto(previsto);
    ASSERT_EQ(previsto->size(), 5u);
    // The forecast uses the plan's name, "Juego", not the suffixed one picked when mounting. The
    // scene lacks its camera but is not empty, since its other sources can still be created.
    EXPECT_EQ((*previsto)[1], (Json{{"escena", "Juego"}, {"faltan", {"dispositivo de captura de vídeo"}}, {"vacia", false}}));
    EXPECT_EQ((*previsto)[4], (Json{{"escena", "Gracias por ver"}, {"faltan", Json::array()}, {"vacia", false}}));

    // Listed with every other change, as the chat's set-up is.
    const auto historial = obs::acciones::historial::leer(dir / "david" / "respaldos");
    // One line although `estudio_montar` was called three times: the two refused calls left
    // nothing in the history.
    ASSERT_EQ(historial.size(), 1u);
    EXPECT_EQ(historial[0].accion, "estudio.montar_directo");
    EXPECT_EQ(historial[0].titulo, "Directo montado con «Lima»");
    // The record's file name ties the history line to the mount it can undo.
    EXPECT_EQ(historial[0].respaldo, archivo);

    auto lista = llamar("estudio_montajes", Json::object());
    ASSERT_TRUE(lista.ok());
    ASSERT_EQ(lista->size(), 1u);
    // The list reads the record back from disk, so equality here means that the file keeps the
    // whole answer.
    EXPECT_EQ((*lista)[0], montaje);

    // Names are checked first, whatever the state of OBS.
    for (const char* mal : {"montaje-a\\b.json", "montaje 1.json", "montaje-ñ.json", "montaje-1.json.deshecho"})
        EXPECT_EQ(texto(llamar("estudio_deshacer_montaje", {{"archivo", mal}})), "Ese no es un montaje de david") << mal;
    // This name passes the check, so the refusal comes from reading a file that is not there.
    // Those above fail earlier: a backslash, a space, a letter outside ASCII, and an ending other
    // than ".json".
    EXPECT_TRUE(texto(llamar("estudio_deshacer_montaje", {{"archivo", "montaje-1.json"}}))
                    .starts_with("No se pudo leer el montaje: "));

    auto quitado = llamar("estudio_deshacer_montaje", {{"archivo", archivo}});
    ASSERT_TRUE(quitado.ok()) << texto(quitado);
    EXPECT_EQ((*quitado)["fallidas"], Json::array());
    // Five scenes and eight inputs. The three reused items are not counted apart, as they go with
    // their scenes.
    EXPECT_EQ((*quitado)["quitadas"].size(), 5u + 8u);
    ASSERT_NE(quitado.escrita(), nullptr);
    // nlohmann::json sorts its keys, which would put "fallidas" first; the written form keeps the
    // order chosen by the command.
    EXPECT_EQ(quitado.escrita()->begin().key(), "quitadas");
    EXPECT_EQ(escenas(), antes);
    // The renamed record no longer counts as a mount: the list is empty and a second undo finds
    // nothing to read under the old name.
    EXPECT_TRUE(fs::exists(montajes() / (archivo + ".deshecho")));
    EXPECT_EQ(texto(llamar("estudio_montajes", Json::object())), "[]");
    EXPECT_TRUE(texto(llamar("estudio_deshacer_montaje", {{"archivo", archivo}})).starts_with("No se pudo leer el montaje: "));
}

TEST_F(ComandosMontaje, UnDobleClicMontaUnaSolaVez) {
    conectar();
    const auto antes = escenas().size();
    const auto* c = tabla.buscar("estudio_montar");
    ASSERT_NE(c, nullptr);
    auto args = lib::leer_argumentos(*c, lib::Peticion{"estudio_montar", {{"tema", "lima"}, {"datos", DATOS}}});
    ASSERT_TRUE(args.ok());
    // Both calls are in before the first one is done writing its pages.
    auto primera = c->asincrono(lib::Llamada{"estudio_montar", *args, &estados});
    // The first call has not been passed to `correr` yet, but it already holds the turn. If the
    // turn were taken on running, the second call would win, since it is run first.
    auto segunda = c->asincrono(lib::Llamada{"estudio_montar", *args, &estados});
    auto r2 = prueba::correr(std::move(segunda));
    auto r1 = prueba::correr(std::move(primera));
    ASSERT_TRUE(r1.ok()) << texto(r1);
    EXPECT_EQ(texto(r2), "Ya estoy montando el directo: espera a que termine");
    EXPECT_EQ(escenas().size(), antes + 5);
    // Once it is done, the next one goes in.
    EXPECT_TRUE(llamar("estudio_montar", {{"tema", "lima"}, {"datos", DATOS}}).ok());
    // The turn is given back at the end, and the new mount adds five more scenes under free names.
    EXPECT_EQ(escenas().size(), antes + 10);
}

TEST_F(ComandosMontaje, UnRegistroQueDavidNoEscribio) {
    conectar();
    obs::montaje::Montaje m = obs::montaje::montaje_nuevo(3, "directo");
    // The record claims a scene whose name carries no sign of having been made by a mount, as a
    // file edited or copied by hand could.
    m.escenasCreadas = {"Juego"};  // the streamer's own scene
    m.archivo = "montaje-3.json";
    ASSERT_TRUE(lib::crear_carpetas(montajes()).ok());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command reads it.
    std::ofstream(montajes() / "montaje-3.json") << obs::montaje::json_bonito_montaje(m);
    auto r = llamar("estudio_deshacer_montaje", {{"archivo", "montaje-3.json"}});
    ASSERT_TRUE(r.ok()) << texto(r);
    // The doubt is a successful answer with its own type, not an error, so the front end can ask
    // for confirmation.
    EXPECT_EQ((*r)["tipo"], "confirmarAjeno");
    EXPECT_NE(memoria.escena("Juego"), nullptr);
    // Even with a connection open, no request went out: the record alone was enough to stop and
    // ask.
    EXPECT_EQ(falso.tipos_pedidos(), std::vector<std::string>{});
}

TEST_F(ComandosMontaje, ElChatDeshaceElMontajePorSuRecibo) {
    // There is neither a connection nor a record here, and the missing record is what gets
    // reported.
    auto sin_obs = prueba::correr(chat::deshacer("montaje-1.json", std::nullopt, estado));
    ASSERT_FALSE(sin_obs.ok());
    EXPECT_EQ(sin_obs.error(), chat::textos::SIN_ESE_MONTAJE);

    conectar();
    auto r = llamar("estudio_montar", {{"tema", "lima"}, {"datos", DATOS}});
    ASSERT_TRUE(r.ok()) << texto(r);
    const std::string archivo = (*r)["archivo"];
    const auto escenas_montadas = (*r)["escenasCreadas"].get<std::vector<std::string>>();

    // One input refused once: the undo says so and keeps the record.
    memoria.codigo_rechazo = 500;
    // Refuses this one removal for as long as it is set; the other removals go through.
    memoria.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "RemoveInput" && p.datos->value("inputName", "") == "david · Banner") return "ocupada";
        return std::nullopt;
    };
    auto una = prueba::correr(chat::deshacer(archivo, std::nullopt, estado));
    ASSERT_TRUE(una.ok()) << una.error();
    EXPECT_EQ(una->informe.fallidos, 1u);
    // Twelve of the thirteen things are removed: one refusal does not stop the rest.
    EXPECT_EQ(una->informe.aplicados, 12u);
    // The banner was not the last source created, yet its step comes last: failures are listed
    // after the removals.
    EXPECT_EQ(una->informe.pasos.back().que, "Quitar david · Banner: OBS rechazó la petición (código 500): ocupada");
    EXPECT_FALSE(una->informe.pasos.back().ok);
    EXPECT_FALSE(una->recibo.verificado);
    EXPECT_EQ(una->recibo.despues, "12 quitadas, 1 falló");
    // The record keeps its name after a partial undo, which is what makes the second try possible.
    EXPECT_TRUE(fs::exists(montajes() / archivo));

    // Again: what is gone counts as removed, and the record is marked.
    memoria.rechazar = nullptr;
    auto otra = prueba::correr(chat::deshacer(archivo, std::string("Montar el directo"), estado));
    ASSERT_TRUE(otra.ok()) << otra.error();
    // Twelve things were already gone and one was still there; all thirteen count as removed.
    EXPECT_EQ(otra->informe.fallidos, 0u);
    EXPECT_EQ(otra->informe.pasos[0].que, "Quitar " + escenas_montadas[0]);
    EXPECT_EQ(otra->recibo.titulo, "Deshecho: Montar el directo");
    EXPECT_EQ(otra->recibo.antes, "13 cosas puestas por david");
    EXPECT_EQ(otra->recibo.respaldo, archivo);
    EXPECT_TRUE(otra->recibo.verificado);
    // An undo cannot be undone in turn, so its receipt offers no way back.
    EXPECT_FALSE(otra->recibo.reversible);
    EXPECT_EQ(memoria.entrada("david · Banner"), nullptr);
    EXPECT_TRUE(fs::exists(montajes() / (archivo + ".deshecho")));
    // The mount's own line, then one per undo.
    auto historial = obs::acciones::historial::leer(*obs::respaldo::carpeta_respaldos());
    // The partial undo has its line too. The newest comes first, so the mount is at the back.
    ASSERT_EQ(historial.size(), 3u);
    EXPECT_EQ(historial.front().titulo, "Deshecho: Montar el directo");
    EXPECT_EQ(historial.back().accion, "estudio.montar_directo");

    auto tercera = prueba::correr(chat::deshacer(archivo, std::nullopt, estado));
    ASSERT_FALSE(tercera.ok());
    EXPECT_EQ(tercera.error(), chat::textos::SIN_ESE_MONTAJE);
}

}  // namespace unidad_obs_montaje_comandos_test
