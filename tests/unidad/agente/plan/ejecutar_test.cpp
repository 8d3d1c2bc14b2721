// Running a plan: one OBS step with its item, guard, undo and waits (on the
// in-memory OBS), and the run's stages that need no real OBS: the pending
// plan taken out while it runs, the refusals that leave it pending, the
// journal that cannot be written, the events and the history line.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "agente/plan/diario.hpp"
#include "agente/mod/ejecutar_plan.hpp"
#include "agente/plan/ejecutar.hpp"
#include "agente/plan/interrumpidos.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "fakes/obs_falso.hpp"
#include "lib/base/corte.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/falso_con_memoria.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_agente_plan_ejecutar_test {

using namespace agente::plan;
using agente::Inverso;
using Json = nlohmann::json;

namespace {

prueba::ObsEnMemoria obs_de_prueba() {
    prueba::ObsEnMemoria o;
    o.escenas = {{"Charla", {{5, "Mic"}}}, {"Juego", {{7, "Cámara"}}}};
    o.entradas = {{"Mic", "pulse_input_capture"}, {"Cámara", "v4l2_input"}};
    o.entradas.push_back({"Fondo", "image_source", {{"file", "/home/ana/a.png"}}});
    o.al_aire = "Juego";
    return o;
}

Entrada paso(prueba::ObsEnMemoria& o, std::string peticion, Json datos) {
    return prueba::correr(paso_obs_en(o, std::move(peticion), std::move(datos)));
}

TEST(PasoObsEn, ElElementoSeResuelveYLaLecturaVaConElCambio) {
    auto o = obs_de_prueba();
    Entrada e = paso(o, "SetSceneItemEnabled", {{"sceneName", "Juego"}, {"sourceName", "Cámara"}, {"sceneItemEnabled", false}});
    ASSERT_TRUE(e.ok) << e.detalle;
    EXPECT_EQ(e.detalle, "hecho en OBS");
    EXPECT_EQ(o.tipos(), (std::vector<std::string>{"GetSceneItemId", "GetSceneItemEnabled", "SetSceneItemEnabled"}));
    EXPECT_EQ(o.lotes, 1) << "the read and the change go out together";
    EXPECT_EQ(*e.inversoObs, (Inverso{Inverso::Tipo::peticiones,
                                      {{"SetSceneItemEnabled", {{"sceneItemEnabled", true}, {"sceneItemId", 7}, {"sceneName", "Juego"}}}}}));
    EXPECT_EQ(*o.recibidos[2].datos, (Json{{"sceneItemEnabled", false}, {"sceneItemId", 7}, {"sceneName", "Juego"}}));

    auto otro = obs_de_prueba();
    Entrada no = paso(otro, "SetSceneItemEnabled", {{"sceneName", "Charla"}, {"sourceName", "Cámara"}, {"sceneItemEnabled", false}});
    EXPECT_FALSE(no.ok);
    EXPECT_EQ(no.detalle, "no encuentro «Cámara» dentro de «Charla»");
    EXPECT_EQ(otro.cuantos("SetSceneItemEnabled"), 0);
}

TEST(PasoObsEn, LaEscenaAlAireNoSeBorraEnDirecto) {
    auto o = obs_de_prueba();
    o.emitiendo = true;
    Entrada e = paso(o, "RemoveScene", {{"sceneName", "Juego"}});
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.detalle, "No borro la escena que está al aire en pleno directo: cambia antes a otra.");
    EXPECT_EQ(o.cuantos("RemoveScene"), 0);
    Entrada otra = paso(o, "RemoveScene", {{"sceneName", "Charla"}});
    ASSERT_TRUE(otra.ok) << otra.detalle;
    EXPECT_EQ(otra.inversoObs->tipo, Inverso::Tipo::completo);
    // The step ends once OBS says its list of scenes changed, so the next
    // step's look never meets OBS's window removing it, and once OBS no
    // longer knows the scene.
    ASSERT_FALSE(o.esperas_de.empty());
    std::size_t quitada = 0;
    for (std::size_t i = 0; i < o.recibidos.size(); ++i)
        if (o.recibidos[i].tipo == "RemoveScene") quitada = i;
    EXPECT_EQ(o.esperas_de.back(), std::make_pair(std::string("SceneListChanged"), quitada + 1));
    EXPECT_EQ(o.recibidos.back().tipo, "GetSourceActive");
    EXPECT_EQ(otra.detalle, "hecho en OBS");
}

TEST(PasoObsEn, ElementoNuevoSeQuitaConSuIdYUnRechazoNoDejaInverso) {
    auto o = obs_de_prueba();
    Entrada e = paso(o, "CreateSceneItem", {{"sceneName", "Charla"}, {"sourceName", "Fondo"}});
    ASSERT_TRUE(e.ok) << e.detalle;
    EXPECT_EQ(*e.inversoObs, (Inverso{Inverso::Tipo::peticiones,
                                      {{"RemoveSceneItem", {{"sceneItemId", 100}, {"sceneName", "Charla"}}}}}));

    o.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "SetInputMute") return "no";
        return std::nullopt;
    };
    Entrada no = paso(o, "SetInputMute", {{"inputName", "Mic"}, {"inputMuted", true}});
    EXPECT_FALSE(no.ok);
    EXPECT_TRUE(no.detalle.starts_with("OBS no lo aceptó: ")) << no.detalle;
    EXPECT_FALSE(no.inversoObs.has_value());
}

// A step that did not happen says why: OBS gone is not OBS refusing, and a
// number OBS would take wrongly (from an edited journal or undo data) never
// goes out.
TEST(PasoObsEn, LoQueNoSeHizoDiceLaVerdad) {
    auto cortada = obs_de_prueba();
    cortada.cortar_en_lote = 1;
    Entrada e = paso(cortada, "SetInputMute", {{"inputName", "Mic"}, {"inputMuted", true}});
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.detalle, "OBS se cerró o cortó la conexión, y no sé si llegó a hacerlo (OBS cerró la conexión)");

    auto o = obs_de_prueba();
    Entrada hostil = paso(o, "SetVideoSettings", {{"fpsNumerator", 4294967296ull}, {"fpsDenominator", 1}});
    EXPECT_FALSE(hostil.ok);
    EXPECT_TRUE(hostil.detalle.starts_with("no lo mando: el numerador de los fotogramas")) << hostil.detalle;
    EXPECT_TRUE(o.recibidos.empty());
}

TEST(PasoObsEn, EscenaQueNoApareceCuestaTreintaIntentos) {
    auto o = obs_de_prueba();
    o.escenas_tardan = 1000;
    Entrada e = paso(o, "CreateScene", {{"sceneName", "Nueva"}});
    ASSERT_TRUE(e.ok) << e.detalle;
    EXPECT_EQ(o.cuantos("GetSceneList"), 30);
    EXPECT_EQ(o.pausas, 30);
}

// OBS 29 keeps a removed source while a scene off the air still holds its
// item (it drops items only from the scenes it draws). The removal takes
// those items too, so the step ends with OBS no longer showing the source
// anywhere, as one on the air alone ends.
TEST(PasoObsEn, UnaFuenteQuitadaNoQuedaEnUnaEscenaFueraDelAire) {
    auto o = obs_de_prueba();
    o.retiene_fuera_del_aire = true;
    o.escenas[0].items.push_back({9, "Fondo"});  // «Charla», off the air
    o.escenas[1].items.push_back({10, "Fondo"});  // «Juego», on the air
    Entrada e = paso(o, "RemoveInput", {{"inputName", "Fondo"}});
    ASSERT_TRUE(e.ok) << e.detalle;
    EXPECT_EQ(e.detalle, "hecho en OBS");
    EXPECT_EQ(o.entrada("Fondo"), nullptr);
    for (const auto& escena : o.escenas)
        for (const auto& item : escena.items) EXPECT_NE(item.fuente, "Fondo") << escena.nombre;
    // Nothing of the streamer's went with it.
    EXPECT_EQ(o.escenas[0].items.size(), 1u);
    EXPECT_EQ(o.escenas[1].items.size(), 1u);
    EXPECT_EQ(o.pausas, 0) << "OBS let it go at once, without a wait";
}

TEST(PasoObsEn, AjustesRevisadosConElTipoDeVerdad) {
    auto o = obs_de_prueba();
    // "text" is on a text source's list, not on an image's: refused once OBS
    // says what Fondo is, and nothing is written.
    Entrada e = paso(o, "SetInputSettings", {{"inputName", "Fondo"}, {"inputSettings", {{"text", "hola"}}}});
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.detalle.starts_with("no lo mando: ")) << e.detalle;
    EXPECT_EQ(o.cuantos("SetInputSettings"), 0);
    Entrada bien = paso(o, "SetInputSettings", {{"inputName", "Fondo"}, {"inputSettings", {{"file", "/home/ana/b.png"}}}});
    ASSERT_TRUE(bien.ok) << bien.detalle;
    EXPECT_EQ(bien.inversoObs->peticiones.at(0).second["inputSettings"], (Json{{"file", "/home/ana/a.png"}}));
}

TEST(PasoObsEn, UnFiltroQueNoSePodriaVolverAPonerNoSeQuita) {
    auto o = obs_de_prueba();
    o.entradas[0].filtros = {{"Ganancia", "gain_filter", {{"db", 3.0}}, true},
                             {"Reverb", "vst_filter", {{"plugin_path", "/usr/lib/vst/reverb.so"}}, true},
                             {"Raro", "gain_filter", {{"db", 3.0}, {"chunk_data", "x"}}, true}};
    for (const char* nombre : {"Reverb", "Raro"}) {
        Entrada e = paso(o, "RemoveSourceFilter", {{"sourceName", "Mic"}, {"filterName", nombre}});
        EXPECT_FALSE(e.ok) << nombre;
        EXPECT_TRUE(e.detalle.starts_with("no lo mando: si lo quito no lo puedo volver a poner (")) << e.detalle;
    }
    EXPECT_EQ(o.cuantos("RemoveSourceFilter"), 0);
    Entrada bien = paso(o, "RemoveSourceFilter", {{"sourceName", "Mic"}, {"filterName", "Ganancia"}});
    ASSERT_TRUE(bien.ok) << bien.detalle;
    ASSERT_EQ(bien.inversoObs->peticiones.size(), 3u);
    EXPECT_EQ(bien.inversoObs->peticiones[0].first, "CreateSourceFilter");
    EXPECT_EQ(o.entradas[0].filtros.size(), 2u);
}

TEST(PasoObsEn, UnCambioQueNoSePodriaDevolverNoSeHace) {
    auto o = obs_de_prueba();
    // The streamer's own image on a network share: the plan may not write
    // that path back, so it does not take it away either.
    o.entradas[2].ajustes = {{"file", "\\\\nas\\fotos\\a.png"}};
    Entrada e = paso(o, "SetInputSettings", {{"inputName", "Fondo"}, {"inputSettings", {{"file", "/home/ana/b.png"}}}});
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.detalle.starts_with("no lo mando: si lo cambio no lo puedo dejar como estaba (esa ruta no vale"))
        << e.detalle;
    EXPECT_EQ(o.cuantos("SetInputSettings"), 0);
}

TEST(Palabra, SinMayusculasYSinBlancosAlrededor) {
    EXPECT_TRUE(palabra_coincide(" directo\u00a0", "DIRECTO"));
    EXPECT_FALSE(palabra_coincide("", "DIRECTO"));
    EXPECT_FALSE(palabra_coincide("árbol", "ÁRBOL"));
    EXPECT_TRUE(palabra_coincide("ÁRBOL", "ÁRBOL"));
}

TEST(ReiniciarObs, NoMientrasGrabaYSinConexionReiniciaIgual) {
    prueba::asegurar_aplicacion();
    prueba::ObsFalso f;
    f.responder("GetStreamStatus", {{"outputActive", false}});
    f.responder("GetRecordStatus", {{"outputActive", true}});
    auto estado = std::make_shared<obs::EstadoObs>();
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok());
    (**estado->conexion->intentar()).emplace(std::move(c).valor());
    int reinicios = 0;
    Entorno e;
    e.reiniciar_obs = [&reinicios]() -> lib::Resultado<std::string> {
        ++reinicios;
        return lib::falla(std::string("OBS no está abierto"));
    };
    Entrada grabando = prueba::correr(guardia_reiniciar_obs(estado, e));
    EXPECT_FALSE(grabando.ok);
    EXPECT_EQ(grabando.detalle, "Estás grabando: si reinicio OBS se corta la grabación. Párala antes.");
    EXPECT_EQ(reinicios, 0);
    EXPECT_TRUE((**estado->conexion->intentar()).has_value()) << "the connection stays as it was";

    // Not connected: no checks, the restart runs, and its failure is the step's.
    auto sin = std::make_shared<obs::EstadoObs>();
    Entrada fallo = prueba::correr(guardia_reiniciar_obs(sin, e));
    EXPECT_FALSE(fallo.ok);
    EXPECT_EQ(fallo.detalle, "OBS no está abierto");
    EXPECT_EQ(reinicios, 1);
}

// Where this PC cannot restart OBS the streamer does it: the step says so,
// keeps the connection until OBS closes it, then finds OBS again at the
// address that last worked and the plan goes on. The fake clock runs the
// one-second rounds at once; OBS coming back is the second fake.
class ReinicioAMano : public ::testing::Test {
protected:
    prueba::ObsFalso antes, despues;
    std::shared_ptr<obs::EstadoObs> estado = std::make_shared<obs::EstadoObs>();
    std::shared_ptr<plataforma::RelojFalso> reloj = std::make_shared<plataforma::RelojFalso>();
    std::vector<std::string> dicho;

    void SetUp() override {
        prueba::asegurar_aplicacion();
        for (auto* f : {&antes, &despues}) {
            f->responder("GetStreamStatus", {{"outputActive", false}});
            f->responder("GetRecordStatus", {{"outputActive", false}});
        }
        auto c = prueba::correr(obs::cliente::conectar(antes.url(), std::nullopt));
        ASSERT_TRUE(c.ok());
        (**estado->conexion->intentar()).emplace(std::move(c).valor());
        (**estado->ultima_conexion->intentar()).emplace(obs::UltimaConexion{despues.url(), std::nullopt});
        estado->reloj = reloj;
    }
    Entorno entorno() {
        Entorno e;
        e.reinicio_a_mano = [] { return true; };
        e.reiniciar_obs = []() -> lib::Resultado<std::string> {
            ADD_FAILURE() << "nothing to run on this PC";
            return lib::falla(std::string("no"));
        };
        return e;
    }
    bool conectado_a_despues() {
        auto hueco = estado->conexion->intentar();
        return hueco && (*hueco)->has_value() && !(**hueco)->cerrada() && despues.sesiones() == 1;
    }
};

TEST_F(ReinicioAMano, ElStreamerLoCierraYLoAbreYElPasoLoEncuentraSolo) {
    const auto inicio = reloj->monotono();
    Entrada e = prueba::correr(guardia_reiniciar_obs(estado, entorno(), [&](std::string t) {
        dicho.push_back(std::move(t));
        // Told before anything else: OBS is still there, nothing tried yet.
        EXPECT_EQ(despues.sesiones(), 0);
        antes.sesion()->cerrar(1001);
    }));
    ASSERT_TRUE(e.ok) << e.detalle;
    EXPECT_EQ(e.detalle, "OBS cerrado y abierto de nuevo; conectado de nuevo");
    EXPECT_EQ(dicho, (std::vector<std::string>{
                         "No sé reiniciar OBS en este equipo: ciérralo y ábrelo tú. Te espero y sigo en cuanto vuelva."}));
    EXPECT_TRUE(conectado_a_despues());
    EXPECT_LT(reloj->monotono() - inicio, std::chrono::minutes(5));
}

TEST_F(ReinicioAMano, SiNoLoCierraNoSeReconectaYDiceQueQuedaSinHacer) {
    Entrada e = prueba::correr(guardia_reiniciar_obs(estado, entorno(), [&](std::string t) { dicho.push_back(std::move(t)); }));
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.detalle,
              "No vi OBS cerrarse y volver en 5 minutos. Ciérralo y ábrelo, conéctalo en la pestaña OBS y pídemelo "
              "otra vez: lo que queda del plan está sin hacer.");
    EXPECT_EQ(despues.sesiones(), 0) << "an OBS still open is not connected to again";
    auto hueco = estado->conexion->intentar();
    ASSERT_TRUE(hueco && (*hueco)->has_value());
    EXPECT_FALSE((**hueco)->cerrada()) << "the connection from before stays";
}

TEST_F(ReinicioAMano, LaConexionQueLaPaginaEncontroAntesSeQueda) {
    auto c = prueba::correr(obs::cliente::conectar(despues.url(), std::nullopt));
    ASSERT_TRUE(c.ok());
    std::optional<obs::ClienteObs> de_la_pagina(std::move(c).valor());
    Entrada e = prueba::correr(guardia_reiniciar_obs(estado, entorno(), [&](std::string) {
        // The page's own retry lands first: a live connection of its own.
        auto hueco = estado->conexion->intentar();
        **hueco = std::move(*de_la_pagina);
    }));
    ASSERT_TRUE(e.ok) << e.detalle;
    EXPECT_EQ(despues.sesiones(), 1) << "the step opens none of its own";
    EXPECT_TRUE(conectado_a_despues());
}

// ---- the run ---------------------------------------------------------------

class EjecutarPlan : public unidad::CarpetaTemporal {
protected:
    std::shared_ptr<obs::EstadoObs> estado = std::make_shared<obs::EstadoObs>();
    std::shared_ptr<agente::EstadoAgente> agente = std::make_shared<agente::EstadoAgente>();
    std::vector<AvisoPaso> avisos;
    std::vector<bool> marcas;  // at each event, whether a run's mark stood beside its journal
    std::filesystem::path carpeta;

    bool hay_marca() const {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec))
            if (it->path().filename().string().ends_with(".en-curso")) return true;
        return false;
    }

    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        carpeta = dir / "respaldos";
    }

    Entorno entorno() {
        Entorno e;
        e.ahora = [] { return std::uint64_t{1700000000}; };
        e.carpeta = [this]() -> lib::Resultado<std::filesystem::path> { return carpeta; };
        e.avisar = [this](const AvisoPaso& a) {
            avisos.push_back(a);
            marcas.push_back(hay_marca());
        };
        return e;
    }

    static Paso paso_de(Accion a, std::string que) {
        Paso p;
        p.que = std::move(que);
        p.accion = std::move(a);
        p.agente = "cuadro";
        p.reversible = true;
        return p;
    }

    Plan pendiente(std::string id, std::vector<Paso> pasos, std::optional<std::string> palabra = std::nullopt) {
        Plan p{id, "Probar", std::move(pasos), std::move(palabra), 1};
        agente->planes[id] = p;
        return p;
    }

    lib::Resultado<ResultadoPlan> correr(std::string id, std::optional<std::string> palabra = std::nullopt) {
        return prueba::correr(::agente::mod::ejecutar_plan(estado, agente, std::move(id), std::move(palabra), entorno()));
    }
};

QCoro::Task<void> guardar_en(QCoro::Task<lib::Resultado<ResultadoPlan>> t,
                             std::optional<lib::Resultado<ResultadoPlan>>* destino) {
    destino->emplace(co_await std::move(t));
}

Accion obs_accion(std::string p, Json d) { return Accion{accion::Obs{std::move(p), std::move(d)}}; }
Accion deshacer_accion(std::string archivo) { return Accion{accion::Deshacer{std::move(archivo), "Antes"}}; }

TEST_F(EjecutarPlan, UnIdQueNoEstaFalla) {
    auto r = correr("nada");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Ese plan ya no está: pídemelo otra vez.");
}

TEST_F(EjecutarPlan, LasNegativasDejanElPlanPendienteYNoTocanNada) {
    pendiente("p1", {paso_de(obs_accion("StopStream", Json::object()), "Cortar")}, "DIRECTO");
    auto sin_palabra = correr("p1");
    ASSERT_TRUE(sin_palabra.ok());
    EXPECT_EQ(*sin_palabra->motivo, "Esto corta tu directo y no se deshace. Escribe «DIRECTO» si estás seguro.");
    EXPECT_EQ(sin_palabra->total, 1u);
    EXPECT_TRUE(agente->planes.contains("p1"));

    // The right word, but OBS is not connected.
    auto sin_obs = correr("p1", " directo ");
    ASSERT_TRUE(sin_obs.ok());
    EXPECT_EQ(*sin_obs->motivo, "Todavía no estoy conectado a OBS.");
    EXPECT_TRUE(agente->planes.contains("p1"));

    // A step that undoes a plan whose undo removes what it created.
    Paso quita = paso_de(deshacer_accion("plan-9.json"), "Dejar como estaba");
    quita.riesgo = agente::Riesgo::borra;
    pendiente("p0", {quita}, "terminar");
    auto sin = correr("p0");
    ASSERT_TRUE(sin.ok());
    EXPECT_EQ(*sin->motivo, "Esto quita de OBS lo que se había creado, y no tiene vuelta. Escribe «terminar» si estás seguro.");

    // Another profile, then going live: a plan kept without its word still
    // asks for it, and says why.
    pendiente("p3", {paso_de(obs_accion("SetCurrentProfile", {{"profileName", "Torneo"}}), "Modo"),
                     paso_de(obs_accion("StartStream", Json::object()), "Emitir")});
    auto perfil = correr("p3");
    ASSERT_TRUE(perfil.ok());
    EXPECT_EQ(*perfil->motivo,
              "Esto cambia OBS a otro perfil o colección y luego emite o graba con lo que ese perfil tenga (su "
              "servidor y su carpeta de grabaciones). Escribe «terminar» si estás seguro.");
    EXPECT_TRUE(agente->planes.contains("p3"));

    pendiente("p2", {paso_de(Accion{accion::Aparato{"luz", Json::object()}}, "Encender la luz"),
                     paso_de(obs_accion("SetInputMute", {{"inputName", "Mic"}}), "Silenciar")});
    // A device step before an OBS one: the snapshot comes first, so nothing
    // reaches the light while OBS is not connected.
    auto pc = correr("p2");
    ASSERT_TRUE(pc.ok());
    EXPECT_EQ(*pc->motivo, "Todavía no estoy conectado a OBS.");
    EXPECT_TRUE(agente->planes.contains("p2"));
    EXPECT_TRUE(avisos.empty());
    EXPECT_FALSE(std::filesystem::exists(carpeta));
    EXPECT_EQ(resultado_ejecucion(*pc).substr(0, 42), "{\"hechos\":0,\"total\":2,\"entradas\":[],\"desha");
}

// A plan that restarts OBS is refused before its first step while OBS
// streams or records: the profile steps ahead of the restart stay unsent.
TEST_F(EjecutarPlan, UnReinicioQueSeNegariaSeNiegaAntesDelPrimerPaso) {
    prueba::ObsFalso f;
    f.responder("GetStreamStatus", {{"outputActive", true}});
    f.responder("GetRecordStatus", {{"outputActive", false}});
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok());
    (**estado->conexion->intentar()).emplace(std::move(c).valor());
    Paso reinicio = paso_de(Accion{accion::Pc{"reiniciar_obs", Json::object()}}, "Reiniciar OBS");
    pendiente("p9", {paso_de(obs_accion("SetProfileParameter", {{"parameterCategory", "SimpleOutput"},
                                                               {"parameterName", "RecRB"},
                                                               {"parameterValue", "true"}}),
                             "Habilitar"),
                     reinicio});
    auto r = correr("p9");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->motivo, "Estás emitiendo: no reinicio OBS en pleno directo. Para el directo antes.");
    EXPECT_TRUE(r->entradas.empty());
    EXPECT_TRUE(avisos.empty());
    EXPECT_EQ(f.tipos_pedidos(), (std::vector<std::string>{"GetStreamStatus", "GetRecordStatus"}));
    EXPECT_TRUE(agente->planes.contains("p9")) << "it can run once the stream is over";
}

TEST_F(EjecutarPlan, UnPlanEnMarchaNoEmpiezaOtraVez) {
    pendiente("p1", {paso_de(obs_accion("SetInputMute", {{"inputName", "Mic"}}), "Silenciar")});
    // The connection lock held elsewhere keeps the first run waiting at its snapshot.
    auto cerrojo = estado->conexion->intentar();
    ASSERT_TRUE(cerrojo.has_value());
    std::optional<lib::Resultado<ResultadoPlan>> primera;
    auto tarea = guardar_en(::agente::mod::ejecutar_plan(estado, agente, "p1", std::nullopt, entorno()), &primera);
    prueba::vaciar_eventos();
    EXPECT_FALSE(primera.has_value());
    auto segunda = correr("p1");
    ASSERT_FALSE(segunda.ok());
    EXPECT_EQ(segunda.error(), "Ese plan ya no está: pídemelo otra vez.");
    cerrojo.reset();
    prueba::hasta([&] { return primera.has_value(); });
    ASSERT_TRUE(primera->ok());
    EXPECT_EQ(*(*primera)->motivo, "Todavía no estoy conectado a OBS.");
    EXPECT_TRUE(agente->planes.contains("p1")) << "a refused run gives the plan back";
}

TEST_F(EjecutarPlan, DiarioHistorialYEventosAunqueFallenLosPasos) {
    Plan plan = pendiente("p3", {paso_de(deshacer_accion("obs-1.json"), "Volver"),
                                 paso_de(deshacer_accion("obs-2.json"), "Volver otra vez")});
    agente->pendiente_chat = plan;
    auto r = correr("p3");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->hechos, 0u);
    ASSERT_EQ(r->entradas.size(), 1u) << "a failed step that is not a PC step stops the run";
    EXPECT_EQ(r->entradas[0].que, "Volver");
    EXPECT_FALSE(r->deshacer.has_value());
    EXPECT_FALSE(r->aviso.has_value());
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_EQ(avisos[0].estado, "haciendo");
    EXPECT_EQ(avisos[1].estado, "fallo");
    EXPECT_EQ(avisos[1].detalle, r->entradas[0].detalle);
    // A program killed at the step's event would leave the mark that gives
    // the plan its line after the restart; the line written, it goes.
    EXPECT_EQ(marcas, (std::vector<bool>{false, true}));
    EXPECT_FALSE(hay_marca());
    EXPECT_FALSE(agente->planes.contains("p3"));
    EXPECT_FALSE(agente->pendiente_chat.has_value()) << "the chat channel stops waiting for it";

    auto diario = abrir_diario(carpeta, "plan-p3.json");
    ASSERT_TRUE(diario.ok()) << diario.error();
    EXPECT_FALSE(diario->respaldo.has_value());
    EXPECT_EQ(diario->entradas, r->entradas);
    auto h = obs::acciones::historial::leer(carpeta);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h[0].accion, "david.plan");
    EXPECT_EQ(h[0].antes, "2 pasos propuestos");
    EXPECT_EQ(h[0].despues, "0 de 2 hechos");
    EXPECT_FALSE(h[0].verificado);
    EXPECT_EQ(h[0].respaldo, "");
}

TEST_F(EjecutarPlan, PasosDeWindowsEnElPoolSiguenTrasUnFalloSiSoloQuedanDeWindows) {
    auto pc = [](std::string accion, bool activar) {
        return Accion{accion::Pc{std::move(accion), {{"activar", activar}}}};
    };
    Entorno e = entorno();
    std::vector<std::string> hechas;
    std::atomic<bool> en_otro_hilo{true};
    const auto hilo = std::this_thread::get_id();
    // What the journal on disk holds as each step acts: every step before it
    // with its result, and this one in flight.
    std::vector<std::string> al_actuar;
    e.pc = [&](std::string_view nombre, const Json& argumentos) -> lib::Resultado<::agente::pc::ResultadoPc> {
        en_otro_hilo = en_otro_hilo && std::this_thread::get_id() != hilo;
        hechas.push_back(std::string(nombre) + (argumentos.value("activar", false) ? "+" : "-"));
        auto d = abrir_diario(carpeta, "plan-w1.json");
        al_actuar.push_back(!d.ok() ? d.error()
                                    : std::to_string(d->entradas.size()) + " en vuelo " +
                                          (d->enVuelo ? std::to_string(d->enVuelo->paso) : std::string("ninguno")));
        if (nombre == "notificaciones") throw std::runtime_error("roto");
        if (nombre == "grabacion_xbox") return lib::falla(std::string("Windows no dejó"));
        ::agente::pc::ResultadoPc r{std::string(nombre) + " hecho", std::nullopt, nombre == "gpu_programacion"};
        if (nombre == "modo_juego") r.inverso = ::agente::pc::InversoPc{"registro", {{"valores", Json::array()}}};
        return r;
    };
    pendiente("w1", {paso_de(pc("modo_juego", true), "Modo juego"), paso_de(pc("notificaciones", false), "Avisos"),
                     paso_de(pc("grabacion_xbox", false), "Xbox"), paso_de(pc("gpu_programacion", true), "GPU")});
    auto r = prueba::correr(::agente::mod::ejecutar_plan(estado, agente, "w1", std::nullopt, e));
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->motivo.has_value()) << "no OBS step: no snapshot, no connection needed";
    EXPECT_EQ(hechas, (std::vector<std::string>{"modo_juego+", "notificaciones-", "grabacion_xbox-", "gpu_programacion+"}));
    EXPECT_TRUE(en_otro_hilo);
    EXPECT_EQ(al_actuar, (std::vector<std::string>{"0 en vuelo 0", "1 en vuelo 1", "2 en vuelo 2", "3 en vuelo 3"}));
    ASSERT_EQ(r->entradas.size(), 4u);
    EXPECT_EQ(r->hechos, 2u);
    EXPECT_EQ(r->entradas[0].inversoPc, (ParInverso{"registro", {{"valores", Json::array()}}}));
    EXPECT_EQ(r->entradas[1].detalle,
              "algo falló dentro de david a mitad de este paso: puede que el cambio se haya hecho, míralo antes de repetirlo");
    EXPECT_EQ(r->entradas[2].detalle, "Windows no dejó");
    EXPECT_EQ(r->entradas[3].detalle, "gpu_programacion hecho");
    EXPECT_TRUE(r->reiniciar);
    EXPECT_EQ(r->deshacer, "plan-w1.json");

    // A failed Windows step with a step of another kind after it stops there.
    hechas.clear();
    pendiente("w2", {paso_de(pc("grabacion_xbox", false), "Xbox"), paso_de(deshacer_accion("obs-1.json"), "Volver"),
                     paso_de(pc("modo_juego", true), "Modo juego")});
    auto parado = prueba::correr(::agente::mod::ejecutar_plan(estado, agente, "w2", std::nullopt, e));
    ASSERT_TRUE(parado.ok());
    EXPECT_EQ(parado->entradas.size(), 1u);
    EXPECT_EQ(hechas, std::vector<std::string>{"grabacion_xbox-"});
    EXPECT_FALSE(parado->reiniciar);
    EXPECT_FALSE(parado->deshacer.has_value());
}

// A step is noted in the journal before it starts: a journal that cannot be
// written at all sends nothing.
TEST_F(EjecutarPlan, UnDiarioQueNoSeEscribeNoDejaEmpezar) {
    pendiente("p4", {paso_de(deshacer_accion("obs-1.json"), "Volver")});
    std::filesystem::create_directories(dir);
    carpeta = dir / "no-es-carpeta";
    std::ofstream(carpeta) << "x";
    auto r = correr("p4");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->entradas.size(), 1u);
    EXPECT_EQ(r->entradas[0].detalle, textos::SIN_ANOTAR);
    EXPECT_EQ(r->hechos, 0u);
    EXPECT_FALSE(r->aviso.has_value());
    EXPECT_FALSE(r->deshacer.has_value());
}

// The journal stops being written half way (the disk full between two
// steps): the next step is not sent, the run keeps the undo of the journal
// on disk, which holds every step that went out, and the mark stays until a
// look at the history writes the line the run could not.
TEST_F(EjecutarPlan, UnDiarioQueDejaDeEscribirseGuardaElDeshacerDelUltimoBueno) {
    Entorno e = entorno();
    const auto apartada = dir / "apartada";
    std::vector<std::string> hechas;
    e.pc = [&](std::string_view nombre, const Json&) -> lib::Resultado<::agente::pc::ResultadoPc> {
        hechas.push_back(std::string(nombre));
        // The folder goes away while the second step runs.
        if (nombre == "notificaciones") {
            std::filesystem::rename(carpeta, apartada);
            std::ofstream(carpeta) << "x";
        }
        ::agente::pc::ResultadoPc r{std::string(nombre) + " hecho", std::nullopt, false};
        r.inverso = ::agente::pc::InversoPc{"registro", {{"valores", Json::array()}}};
        return r;
    };
    auto pc = [](std::string accion) { return Accion{accion::Pc{std::move(accion), {{"activar", true}}}}; };
    pendiente("d1", {paso_de(pc("modo_juego"), "Modo juego"), paso_de(pc("notificaciones"), "Avisos"),
                     paso_de(pc("gpu_programacion"), "GPU")});
    auto r = prueba::correr(::agente::mod::ejecutar_plan(estado, agente, "d1", std::nullopt, e));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(hechas, (std::vector<std::string>{"modo_juego", "notificaciones"}));
    ASSERT_EQ(r->entradas.size(), 3u);
    EXPECT_EQ(r->entradas[2].detalle, textos::SIN_ANOTAR);
    EXPECT_EQ(r->deshacer, "plan-d1.json");
    EXPECT_EQ(r->aviso, std::string(textos::DIARIO_ATRASADO));

    std::filesystem::remove(carpeta);
    std::filesystem::rename(apartada, carpeta);
    auto diario = abrir_diario(carpeta, "plan-d1.json");
    ASSERT_TRUE(diario.ok()) << diario.error();
    ASSERT_EQ(diario->entradas.size(), 1u);
    ASSERT_TRUE(diario->enVuelo.has_value());
    EXPECT_EQ(diario->enVuelo->paso, 1u);
    EXPECT_TRUE(std::filesystem::exists(marca_en_curso(carpeta, "plan-d1.json")));
    anotar_interrumpidos(carpeta);
    const auto lineas = obs::acciones::historial::leer(carpeta);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].titulo, "Plan interrumpido: Probar");
    EXPECT_EQ(lineas[0].respaldo, "plan-d1.json");
    EXPECT_FALSE(std::filesystem::exists(marca_en_curso(carpeta, "plan-d1.json")));
}

// When a step's result reaches the journal. An OBS step whose note held its
// undo, done, with a step after it: its result goes with the next step's
// note, and until then the journal shows it on its way (one write less per
// step). Any other result is on its way to disk before the step's closing
// event: a failure, the last step, a step noted without its undo. Order, not
// time: at the closing event the test waits for what the journal must hold,
// which the pool writes without the event loop; a write not yet started by
// then never comes and the watchdog fails the test.
TEST_F(EjecutarPlan, ElResultadoDeUnPasoEsperaALaSiguienteNotaSoloSiLaNotaLoDevuelve) {
    prueba::ObsEnMemoria o;
    o.escenas = {{"Escena", {{1, "Mic"}}}};
    o.entradas = {{"Mic", "pulse_input_capture"}};
    o.al_aire = "Escena";
    o.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "SetInputVolume") return "no";
        return std::nullopt;
    };
    prueba::ObsFalso f;
    prueba::servir_desde_memoria(f, o);
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok()) << c.error().mensaje;
    (**estado->conexion->intentar()).emplace(std::move(c).valor());

    // What the journal holds: entries (with «!» for a failed one), and the
    // step on its way.
    auto en_disco = [this](const std::string& id) {
        auto d = abrir_diario(carpeta, "plan-" + id + ".json");
        if (!d.ok()) return std::string("sin diario");
        std::string t;
        for (const auto& e : d->entradas) t += e.ok ? "+" : "!";
        if (d->enVuelo) t += " en vuelo " + std::to_string(d->enVuelo->paso);
        return t;
    };
    auto llega = [&](const std::string& id, const std::string& esperado) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (en_disco(id) != esperado && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return en_disco(id);
    };
    struct Caso {
        const char* id;
        std::vector<Paso> pasos;
        std::vector<std::string> al_cerrar;  // the journal at each closing event
        unsigned long escrituras;
    };
    const Json silenciar = {{"inputName", "Mic"}, {"inputMuted", true}};
    const Json volumen = {{"inputName", "Mic"}, {"inputVolumeMul", 0.5}};
    auto pc = [](std::string accion) { return Accion{accion::Pc{std::move(accion), {{"activar", true}}}}; };
    const std::vector<Caso> casos = {
        // The first result waits for the second note; the last is written.
        {"dos", {paso_de(obs_accion("SetInputMute", silenciar), "Silenciar"),
                 paso_de(obs_accion("SetInputMute", {{"inputName", "Mic"}, {"inputMuted", false}}), "Oír")},
         {" en vuelo 0", "++"}, 3},
        // A failure may end the run: written at once.
        {"falla", {paso_de(obs_accion("SetInputVolume", volumen), "Volumen"),
                   paso_de(obs_accion("SetInputMute", silenciar), "Silenciar")},
         {"!"}, 2},
        // Noted without its undo (a Windows step): written at once.
        {"pc", {paso_de(pc("modo_juego"), "Modo juego"), paso_de(pc("notificaciones"), "Avisos")}, {"+", "++"}, 4},
    };
    Entorno e = entorno();
    e.pc = [](std::string_view nombre, const Json&) -> lib::Resultado<::agente::pc::ResultadoPc> {
        ::agente::pc::ResultadoPc r{std::string(nombre) + " hecho", std::nullopt, false};
        r.inverso = ::agente::pc::InversoPc{"registro", {{"valores", Json::array()}}};
        return r;
    };
    for (const auto& caso : casos) {
        std::vector<std::string> vistos;
        e.avisar = [&](const AvisoPaso& a) {
            if (a.estado == "haciendo") return;
            const std::size_t n = vistos.size();
            vistos.push_back(n < caso.al_cerrar.size() ? llega(caso.id, caso.al_cerrar[n]) : en_disco(caso.id));
        };
        pendiente(caso.id, caso.pasos);
        const unsigned long antes = lib::pasadas_por("diario-escrito");
        auto r = prueba::correr(::agente::mod::ejecutar_plan(estado, agente, caso.id, std::nullopt, e));
        ASSERT_TRUE(r.ok()) << caso.id;
        EXPECT_EQ(vistos, caso.al_cerrar) << caso.id;
        EXPECT_EQ(lib::pasadas_por("diario-escrito") - antes, caso.escrituras) << caso.id;
    }
}

// A history line that cannot be written leaves the mark, saying the plan
// ended: the next look writes the plan's whole line, not an interrupted one.
TEST_F(EjecutarPlan, UnaLineaQueNoSeEscribeDejaLaMarcaHastaQueSeEscriba) {
    Entorno e = entorno();
    e.pc = [](std::string_view nombre, const Json&) -> lib::Resultado<::agente::pc::ResultadoPc> {
        ::agente::pc::ResultadoPc r{std::string(nombre) + " hecho", std::nullopt, false};
        r.inverso = ::agente::pc::InversoPc{"registro", {{"valores", Json::array()}}};
        return r;
    };
    std::filesystem::create_directories(carpeta / "historial.jsonl");
    pendiente("h1", {paso_de(Accion{accion::Pc{"modo_juego", {{"activar", true}}}}, "Modo juego")});
    auto r = prueba::correr(::agente::mod::ejecutar_plan(estado, agente, "h1", std::nullopt, e));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->hechos, 1u);
    EXPECT_TRUE(std::filesystem::exists(marca_en_curso(carpeta, "plan-h1.json")));
    std::filesystem::remove(carpeta / "historial.jsonl");
    anotar_interrumpidos(carpeta);
    const auto lineas = obs::acciones::historial::leer(carpeta);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].titulo, "Probar");
    EXPECT_EQ(lineas[0].despues, "1 de 1 hecho");
    EXPECT_FALSE(std::filesystem::exists(marca_en_curso(carpeta, "plan-h1.json")));
}

}  // namespace

}  // namespace unidad_agente_plan_ejecutar_test

// A plan the program never saw to its end: the mark its run leaves beside
// its journal becomes one history line with its undo, once, and never for a
// plan still running, one whose line or undo is already there, or one that
// left nothing to take back.
namespace unidad_agente_plan_interrumpidos_test {

using namespace agente::plan;
using agente::Inverso;
using Json = nlohmann::json;
namespace historial = obs::acciones::historial;

namespace {

class Interrumpidos : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
    }

    static Paso paso(std::string que) {
        Paso p;
        p.que = que;
        p.accion.que = accion::Obs{"SetInputVolume", Json{{"inputName", que}, {"inputVolumeMul", 0.5}}};
        p.agente = "audio";
        p.reversible = true;
        return p;
    }
    static Entrada hecha(std::string que, bool ok = true) {
        Entrada e;
        e.que = std::move(que);
        e.ok = ok;
        e.detalle = ok ? "hecho en OBS" : "OBS no lo aceptó";
        if (ok) e.inversoObs = Inverso{Inverso::Tipo::peticiones, {{"SetInputVolume", {{"inputName", e.que}}}}};
        return e;
    }

    // A run of three steps killed after `entradas`, its mark left behind.
    std::string cortado(std::string id, std::vector<Entrada> entradas,
                        std::optional<std::string> respaldo = "obs-1700000000.json") {
        Diario d{Plan{std::move(id), "Bajar la música", {paso("Música"), paso("Juego"), paso("Voz")}, std::nullopt, 1},
                 std::move(respaldo), std::move(entradas), 1700000007};
        auto n = guardar_diario(dir, d);
        EXPECT_TRUE(n.ok()) << (n.ok() ? "" : n.error());
        if (!n.ok()) return "";
        std::ofstream(marca_en_curso(dir, *n));
        return *n;
    }

    std::vector<historial::EntradaHistorial> lineas_de(const std::string& archivo) {
        std::vector<historial::EntradaHistorial> r;
        for (auto& e : historial::leer(dir))
            if (e.respaldo == archivo) r.push_back(e);
        return r;
    }
};

}  // namespace

TEST_F(Interrumpidos, UnaLineaConSuDeshacerYSoloUna) {
    const auto archivo = cortado("corte", {hecha("Música"), hecha("Juego")});
    anotar_interrumpidos(dir);
    auto lineas = lineas_de(archivo);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].accion, "david.plan");
    EXPECT_EQ(lineas[0].titulo, "Plan interrumpido: Bajar la música");
    EXPECT_EQ(lineas[0].antes, "3 pasos propuestos");
    EXPECT_EQ(lineas[0].despues, "2 de 3 hechos; david se cerró antes de terminar");
    EXPECT_FALSE(lineas[0].verificado);
    EXPECT_TRUE(lineas[0].reversible);
    EXPECT_EQ(lineas[0].cuando, 1700000007u);
    EXPECT_FALSE(std::filesystem::exists(marca_en_curso(dir, archivo)));

    // Looked at again, and with the mark back as a kill between the line
    // and the mark's removal leaves it: still one line.
    anotar_interrumpidos(dir);
    std::ofstream(marca_en_curso(dir, archivo));
    anotar_interrumpidos(dir);
    EXPECT_EQ(lineas_de(archivo).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(marca_en_curso(dir, archivo)));
}

TEST_F(Interrumpidos, NiEnMarchaNiYaNombradoNiSinNadaQueDeshacer) {
    // Its plan still runs in this process: no line, and the mark stays.
    const auto corriendo = cortado("vivo", {hecha("Música")});
    {
        PlanEnMarcha en_marcha("vivo");
        anotar_interrumpidos(dir);
        EXPECT_TRUE(lineas_de(corriendo).empty());
        EXPECT_TRUE(std::filesystem::exists(marca_en_curso(dir, corriendo)));
    }
    // Undone from its name before anyone looked: the undo's line names it.
    const auto deshecho = cortado("deshecho", {hecha("Música")});
    ASSERT_TRUE(historial::anotar(dir, obs::acciones::recibo("obs.restaurar", "Deshecho: Bajar la música",
                                                             "1 paso por devolver", "1 aplicado, 0 fallaron", true,
                                                             deshecho, false, 1700000009))
                    .ok());
    // Nothing done, or nothing that could go back.
    const auto nada = cortado("nada", {hecha("Música", false)});
    const auto sin_vuelta = cortado("sin-vuelta", {[] {
                                        Entrada e = hecha("Música");
                                        e.inversoObs.reset();
                                        return e;
                                    }()},
                                    std::nullopt);
    anotar_interrumpidos(dir);
    EXPECT_EQ(lineas_de(deshecho).size(), 1u);
    for (const auto& a : {nada, sin_vuelta}) {
        EXPECT_TRUE(lineas_de(a).empty()) << a;
        EXPECT_FALSE(std::filesystem::exists(marca_en_curso(dir, a))) << a;
    }
    EXPECT_EQ(historial::leer(dir).size(), 2u) << "the running plan's line comes once it is no longer running";
}

// A plan whose steps were refused before anything went out (at the step's
// own checks or at the last gate before the wire) says so on its line and
// offers no undo; one OBS itself refused keeps the plain count.
TEST_F(Interrumpidos, UnPlanQueNoMandoNadaLoDiceYNoTieneDeshacer) {
    struct Caso {
        const char* detalle;
        const char* despues;
    };
    for (const Caso& c : {Caso{"no lo mando a OBS: tendría 5 filtros de imagen",
                               "0 de 3 hechos; no mandé nada a OBS: tendría 5 filtros de imagen"},
                          Caso{"no lo mando: no pude anotarlo en el diario del plan, y sin eso no se podría deshacer",
                               "0 de 3 hechos; no mandé nada a OBS: no pude anotarlo en el diario del plan, y sin eso "
                               "no se podría deshacer"},
                          Caso{"OBS no lo aceptó: No source was found", "0 de 3 hechos"}}) {
        SCOPED_TRACE(c.detalle);
        Entrada e = hecha("Música", false);
        e.detalle = c.detalle;
        Diario d{Plan{"p", "Bajar la música", {paso("Música"), paso("Juego"), paso("Voz")}, std::nullopt, 1},
                 "obs-1700000000.json", {e}, 1700000007};
        const auto r = recibo_de_plan(d, "", false, 1700000007);
        EXPECT_EQ(r.despues, c.despues);
        EXPECT_EQ(r.antes, "3 pasos propuestos");
        EXPECT_FALSE(r.verificado);
        EXPECT_EQ(r.respaldo, "");
        EXPECT_FALSE(r.reversible);
    }
}

// A restore killed after it began changing OBS left its mark beside the
// snapshot of the present it wrote first: the mark becomes the restore's own
// line, once, whose undo is that snapshot; a mark whose name is not one of
// the program's snapshots is left alone.
TEST_F(Interrumpidos, UnaRestauracionCortadaTieneSuLineaYSuDeshacer) {
    const std::string previo = "obs-1700000100.json";
    std::ofstream(dir / (previo + ".restaurando")) << R"({"cuando":1700000000,"desde":1700000101})";
    std::ofstream(dir / "otra-cosa.json.restaurando") << "{}";
    anotar_interrumpidos(dir);
    auto lineas = lineas_de(previo);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].accion, "obs.restaurar");
    EXPECT_EQ(lineas[0].titulo, "Restauración interrumpida: " + obs::respaldo::titulo_restauracion(1700000000));
    EXPECT_EQ(lineas[0].despues, RESTAURACION_A_MEDIAS);
    EXPECT_FALSE(lineas[0].verificado);
    EXPECT_TRUE(lineas[0].reversible);
    EXPECT_EQ(lineas[0].cuando, 1700000101u);
    EXPECT_FALSE(std::filesystem::exists(dir / (previo + ".restaurando")));
    EXPECT_TRUE(std::filesystem::exists(dir / "otra-cosa.json.restaurando"));

    // Its line already written (a kill between the line and the mark's
    // removal): still one line.
    std::ofstream(dir / (previo + ".restaurando")) << "{}";
    anotar_interrumpidos(dir);
    EXPECT_EQ(lineas_de(previo).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / (previo + ".restaurando")));
}

// A journal the program did not write (or that was changed after) gets no
// line, and its mark does not stay for every later start.
TEST_F(Interrumpidos, UnDiarioAjenoNoDaLineaYSuMarcaSeVa) {
    const auto archivo = cortado("ajeno", {hecha("Música")});
    const auto bytes = leer(dir / archivo);
    escribir(dir / archivo, bytes.substr(0, bytes.find(",\n  \"firma\"")) + "\n}");
    anotar_interrumpidos(dir);
    EXPECT_TRUE(lineas_de(archivo).empty());
    EXPECT_FALSE(std::filesystem::exists(marca_en_curso(dir, archivo)));
    EXPECT_TRUE(std::filesystem::exists(dir / archivo));
}

}  // namespace unidad_agente_plan_interrumpidos_test
