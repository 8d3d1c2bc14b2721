// Quick fixes against the fake OBS: the step each kind builds from what OBS
// says (levels, the floor, the output mode, the bitrate), the refusals, and
// the run as a one-step plan with its snapshot, events, journal and undo;
// two fixes within one second keep two journals.

#include <gtest/gtest.h>

#include "agente/arreglo.hpp"
#include "agente/mod/arreglo_rapido.hpp"
#include "agente/mod/comandos.hpp"
#include "lib/despacho.hpp"
#include "agente/plan/deshacer.hpp"
#include "agente/plan/diario.hpp"
#include "fakes/obs_falso.hpp"
#include "soporte/memoria_obs_falso.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad_agente_arreglo_test {

namespace {

using Json = nlohmann::json;
using prueba::ObsFalso;
using prueba::Respuesta;
using namespace agente;

// The clock is frozen because the tests spell its digits out: a plan built now gets the id
// toque-1700000000 and its journal the name plan-toque-1700000000.json, so a new value here means
// changing those expectations too.
constexpr std::uint64_t AHORA = 1700000000;

// Fixture whose fake OBS answers from the members below. The handlers capture this and read
// perfil, volumen and silenciado when a request comes in, so a test changes what OBS says by
// assigning a member between two calls. Writes are uneven: SetProfileParameter is stored, while
// SetInputVolume and SetInputMute just succeed.
class Arreglos : public unidad::CarpetaTemporal {
protected:
    ObsFalso f{ObsFalso::Opciones{.estricto = false}};
    std::shared_ptr<obs::EstadoObs> estado = std::make_shared<obs::EstadoObs>();
    // Keys are category/name. Values are Json rather than text so that a test can make OBS answer
    // null for a parameter it does have.
    std::map<std::string, Json> perfil = {{"Output/Mode", "Simple"}, {"SimpleOutput/VBitrate", "2500"}};
    // The level lies off the one-decimal grid, which keeps two values apart: titles and the new
    // level come from -10.0, while undoing has to send back exactly -10.04.
    Json volumen = {{"inputVolumeDb", -10.04}, {"inputVolumeMul", 0.31}};
    bool silenciado = false;
    // Filled by the avisar callback of entorno(). It stays empty when a fix is refused before its
    // plan starts.
    std::vector<plan::AvisoPaso> avisos;
    std::filesystem::path carpeta;

    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        // Both variables point at the temporary folder, for Windows and for Linux, and must be set
        // before carpeta_respaldos() is asked for its path below.
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        // The catalogue action of a frames fix writes its snapshot there too.
        auto c = obs::respaldo::carpeta_respaldos();
        ASSERT_TRUE(c.ok()) << c.error();
        carpeta = *c;
        // The camera comes first and the microphone second, so a fix that simply took the first
        // input would address the wrong one.
        f.responder("GetInputList", {{"inputs", Json::array({{{"inputName", "Cámara"}, {"inputKind", "v4l2_input"}},
                                                             {{"inputName", "Mic"}, {"inputKind", "pulse_input_capture"}}})}});
        f.al_pedir("GetInputVolume", [this](prueba::SesionFalsa&, const prueba::Pedido&) { return Respuesta::ok(volumen); });
        f.al_pedir("GetInputMute", [this](prueba::SesionFalsa&, const prueba::Pedido&) {
            return Respuesta::ok({{"inputMuted", silenciado}});
        });
        // A key that is absent and a key holding null give the same answer, and the default is
        // null as well. A bitrate assumed in that case therefore comes from the agent's code, not
        // from OBS.
        f.al_pedir("GetProfileParameter", [this](prueba::SesionFalsa&, const prueba::Pedido& p) {
            const std::string clave = p.datos->at("parameterCategory").get<std::string>() + "/" +
                                      p.datos->at("parameterName").get<std::string>();
            auto it = perfil.find(clave);
            return Respuesta::ok({{"parameterValue", it == perfil.end() ? Json(nullptr) : it->second},
                                  {"defaultParameterValue", nullptr}});
        });
        // The write lands in the same map the reads use, so a test can check the new bitrate in
        // perfil and a later read sees it.
        f.al_pedir("SetProfileParameter", [this](prueba::SesionFalsa&, const prueba::Pedido& p) {
            perfil[p.datos->at("parameterCategory").get<std::string>() + "/" + p.datos->at("parameterName").get<std::string>()] =
                p.datos->at("parameterValue");
            return Respuesta::ok(Json::object());
        });
        // Success without touching volumen: after a fix the fake still reports the old level, so a
        // second fix starts from the same reading as the first.
        f.responder("SetInputVolume", Json::object());
        f.responder("SetInputMute", Json::object());
        // What a snapshot reads.
        f.responder("GetSceneList", {{"currentProgramSceneName", "Juego"},
                                     {"scenes", Json::array({{{"sceneName", "Juego"}, {"sceneIndex", 0}}})}});
        f.responder("GetSceneItemList", {{"sceneItems", Json::array()}});
        f.responder("GetVideoSettings", {{"baseWidth", 1920}, {"baseHeight", 1080}, {"outputWidth", 1280},
                                         {"outputHeight", 720}, {"fpsNumerator", 30}, {"fpsDenominator", 1}});
        f.responder("GetStreamStatus", {{"outputActive", false}});
        // What the gate reads before a bitrate that the replay buffer would keep.
        prueba::responder_memoria(f, {"GetInputList", "GetProfileParameter", "GetSceneList", "GetVideoSettings"});
    }

    // Kept out of SetUp so that tests can also see the refusal without a connection. It places the
    // client in the shared estado, so it has to run before armar or arreglar can get past the
    // connection check.
    void conectar() {
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        (**estado->conexion->intentar()).emplace(std::move(c).valor());
    }

    // Builds the plan without running it. The fixed clock supplies both the id and the creation
    // time.
    lib::Resultado<plan::Plan> armar(std::string tipo) {
        return prueba::correr(armar_arreglo(estado, std::move(tipo), [] { return AHORA; }));
    }

    // What a running plan needs from outside: the frozen clock, the temporary folder and a sink
    // for its notices. The lambdas hold this, so the result must not outlive the fixture.
    plan::Entorno entorno() {
        plan::Entorno e;
        e.ahora = [] { return AHORA; };
        e.carpeta = [this]() -> lib::Resultado<std::filesystem::path> { return carpeta; };
        e.avisar = [this](const plan::AvisoPaso& a) { avisos.push_back(a); };
        return e;
    }

    // Builds and runs the fix in one go, so a refusal from the builder and a result from the run
    // come back through the same value.
    lib::Resultado<plan::ResultadoPlan> arreglar(std::string tipo) {
        return prueba::correr(mod::arreglo_rapido(estado, std::move(tipo), entorno()));
    }

    // Counts what really reached the fake, by request type. Each comparison adds 0 or 1.
    int enviados(const std::string& tipo) const {
        int n = 0;
        for (const auto& p : f.pedidos()) n += p.tipo == tipo;
        return n;
    }
};

// The connection is checked before the kind, so a wrong kind gets the connection text until
// conectar() has run. Kinds are case-sensitive: Frames is refused where frames is known, and
// without a single request to OBS.
TEST_F(Arreglos, SinObsOUnTipoQueNoConoce) {
    EXPECT_EQ(armar("frames").error(), "Todavía no estoy conectado a OBS.");
    EXPECT_EQ(armar("Frames").error(), "Todavía no estoy conectado a OBS.") << "OBS is looked at first";
    conectar();
    EXPECT_EQ(armar("Frames").error(), "No sé arreglar «Frames» de un toque.");
    EXPECT_TRUE(f.pedidos().empty());
}

TEST_F(Arreglos, MicroQueSaturaBajaTresDecibelios) {
    conectar();
    struct Caso { Json db; const char* que; double puesto; };
    const Caso casos[] = {
        {-10.04, "Bajar el micro 3 dB (de -10,0 a -13,0 dB)", -13.0},
        {-58.5, "Bajar el micro 1,5 dB (de -58,5 a -60,0 dB)", -60.0},
        {-57.04, "Bajar el micro 3 dB (de -57,0 a -60,0 dB)", -60.0},
        {0, "Bajar el micro 3 dB (de 0,0 a -3,0 dB)", -3.0},
        {2.96, "Bajar el micro 3 dB (de 3,0 a 0,0 dB)", 0.0},
    };
    for (const auto& c : casos) {
        volumen = {{"inputVolumeDb", c.db}, {"inputVolumeMul", 1.0}};
        auto p = armar("micro_satura");
        ASSERT_TRUE(p.ok()) << p.error();
        EXPECT_EQ(p->id, "toque-1700000000");
        EXPECT_EQ(p->creado, AHORA);
        EXPECT_FALSE(p->palabra.has_value());
        EXPECT_EQ(p->titulo, c.que);
        ASSERT_EQ(p->pasos.size(), 1u);
        const auto& paso = p->pasos[0];
        EXPECT_EQ(paso.que, c.que);
        EXPECT_EQ(paso.agente, "eco");
        EXPECT_EQ(paso.riesgo, Riesgo::cambia);
        EXPECT_TRUE(paso.reversible);
        // std::get throws if the step holds another kind of action, so this line also pins that a
        // microphone fix is a plain OBS request.
        const auto& o = std::get<plan::accion::Obs>(paso.accion.que);
        EXPECT_EQ(o.peticion, "SetInputVolume");
        EXPECT_EQ(o.datos, (Json{{"inputName", "Mic"}, {"inputVolumeDb", c.puesto}}));
        // The comparison above would accept an integer, since nlohmann's Json compares numbers by
        // value across types. This checks that a float is sent, even for the case whose reading is
        // the integer 0.
        EXPECT_TRUE(o.datos["inputVolumeDb"].is_number_float());
    }
    // The last request carries just the input's name and no level, so building a plan ends in a
    // read and not in a change.
    EXPECT_EQ(f.pedidos().back().datos, (Json{{"inputName", "Mic"}}));

    // At the floor or below it, lowering would raise it: nothing to do.
    for (auto [db, dicho] : {std::pair{-59.96, "-60,0 dB"}, {-60.0, "-60,0 dB"}, {-72.5, "-72,5 dB"}}) {
        // -59.96 is still above the floor, but it rounds to -60,0 and counts as being there.
        // Lowering -72.5 with the -60 limit would raise it by 12.5 dB.
        volumen = {{"inputVolumeDb", db}, {"inputVolumeMul", 0.001}};
        auto p = armar("micro_satura");
        ASSERT_FALSE(p.ok()) << db;
        EXPECT_NE(p.error().find(std::string("«Mic» ya está a ") + dicho), std::string::npos) << p.error();
    }
}

// A reading that is null, absent or text must not turn into 0: lowering 0 by 3 would put a
// microphone that sits at the minimum up at -3 dB.
TEST_F(Arreglos, MicroSinVolumenLegibleNoSeTocaNiSeSubeAMenosTres) {
    conectar();
    // OBS answers null for a fader at minus infinity.
    for (Json v : {Json{{"inputVolumeDb", nullptr}, {"inputVolumeMul", 0.0}}, Json{{"inputVolumeMul", 0.0}},
                   Json{{"inputVolumeDb", "-10"}}}) {
        volumen = v;
        auto p = armar("micro_satura");
        ASSERT_FALSE(p.ok()) << v;
        EXPECT_EQ(p.error(), "No sé a qué volumen está «Mic» en OBS (no lo dice, o está al mínimo): no lo toco.");
    }
    // volumen still holds the text reading from the last round, so the whole run is refused too
    // and must leave no trace in OBS, in the notices or on disk.
    auto r = arreglar("micro_satura");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(enviados("SetInputVolume"), 0);
    EXPECT_TRUE(avisos.empty());
    EXPECT_FALSE(std::filesystem::exists(carpeta)) << "no snapshot, journal or history line";
}

TEST_F(Arreglos, MicroMudoSoloSiOBSLoTieneSilenciado) {
    conectar();
    auto no = armar("micro_mudo");
    ASSERT_FALSE(no.ok());
    EXPECT_EQ(no.error(), "«Mic» no está silenciado en OBS: el silencio viene de antes (el cable, el micro en Windows o el "
                          "propio aparato).");
    // The handler looks at this flag on every request, so the next armar sees a muted microphone
    // without a new connection.
    silenciado = true;
    auto p = armar("micro_mudo");
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->titulo, "Quitar el silencio de «Mic»");
    const auto& o = std::get<plan::accion::Obs>(p->pasos[0].accion.que);
    EXPECT_EQ(o.peticion, "SetInputMute");
    EXPECT_EQ(o.datos, (Json{{"inputMuted", false}, {"inputName", "Mic"}}));

    // No microphone among the inputs: the watcher's own text.
    f.responder("GetInputList", {{"inputs", Json::array()}});
    auto sin = armar("micro_mudo");
    ASSERT_FALSE(sin.ok());
    EXPECT_TRUE(sin.error().starts_with("No encuentro ningún micro en OBS.")) << sin.error();
}

// The expected figures fit a fifth off, taken to a multiple of 250 and kept at 1500 or more: 6000
// gives 4800 and then 4750, and 1800 gives 1440 and then 1500. Null, empty text and a number with
// a leading space are not read as a bitrate, and 2500 is assumed.
TEST_F(Arreglos, FramesBajaElBitrateYNuncaLoSube) {
    conectar();
    struct Caso { Json actual; std::optional<const char*> que; double nuevo; };
    const Caso casos[] = {
        {"6000", "Bajar el bitrate de 6000 a 4750 kbps para que no se pierdan frames", 4750.0},
        {"2500", "Bajar el bitrate de 2500 a 2000 kbps para que no se pierdan frames", 2000.0},
        {"1800", "Bajar el bitrate de 1800 a 1500 kbps para que no se pierdan frames", 1500.0},
        {nullptr, "Bajar el bitrate de 2500 a 2000 kbps para que no se pierdan frames", 2000.0},
        {"", "Bajar el bitrate de 2500 a 2000 kbps para que no se pierdan frames", 2000.0},
        {" 6000", "Bajar el bitrate de 2500 a 2000 kbps para que no se pierdan frames", 2000.0},
        {"1500", std::nullopt, 0},
        {"1000", std::nullopt, 0},
    };
    for (const auto& c : casos) {
        perfil["SimpleOutput/VBitrate"] = c.actual;
        auto p = armar("frames");
        // No title means a refusal is expected. Both such cases hold text, which the get below
        // needs, since it throws on null.
        if (!c.que) {
            ASSERT_FALSE(p.ok()) << c.actual;
            EXPECT_EQ(p.error(), "Tu bitrate ya está en " + c.actual.get<std::string>() +
                                     " kbps, y de 1500 kbps no lo bajo: no toqué nada. Si se siguen perdiendo frames, "
                                     "mira tu conexión o baja la resolución de salida.");
            continue;
        }
        ASSERT_TRUE(p.ok()) << c.actual << ": " << p.error();
        EXPECT_EQ(p->titulo, *c.que);
        EXPECT_EQ(p->pasos[0].agente, "turbo");
        // Unlike the microphone fixes, this one is an action from the agent's catalogue and not a
        // raw OBS request, which is why it later keeps a snapshot of its own.
        const auto& d = std::get<plan::accion::David>(p->pasos[0].accion.que);
        EXPECT_EQ(d.accion, "obs.cambiar_bitrate");
        EXPECT_EQ(d.argumentos, (Json{{"kbps", c.nuevo}}));
        EXPECT_TRUE(d.argumentos["kbps"].is_number_float());
    }

    perfil["Output/Mode"] = "Advanced";
    EXPECT_EQ(armar("frames").error(),
              "Tu OBS está en modo de salida Avanzado: el bitrate se baja en Ajustes → Salida → Emisión.");
    perfil["Output/Mode"] = nullptr;
    // The loop left 1000 here, which would be refused for its own reason and hide what the null
    // mode does.
    perfil["SimpleOutput/VBitrate"] = "3000";
    ASSERT_TRUE(armar("frames").ok()) << "no readable mode counts as Simple";
    // All the plans above were built and none was run, so the profile must not have been written.
    EXPECT_EQ(enviados("SetProfileParameter"), 0);
}

// Follows one fix from the run to its undoing: the result, the notices, the journal with its
// snapshot, the history line, the request OBS got, and the old level sent back.
TEST_F(Arreglos, UnArregloCorreComoUnPlanYSeDeshace) {
    conectar();
    auto r = arreglar("micro_satura");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(r->motivo.has_value()) << *r->motivo;
    EXPECT_EQ(r->total, 1u);
    EXPECT_EQ(r->hechos, 1u);
    ASSERT_EQ(r->entradas.size(), 1u);
    EXPECT_EQ(r->entradas[0].que, "Bajar el micro 3 dB (de -10,0 a -13,0 dB)");
    ASSERT_TRUE(r->deshacer.has_value());
    EXPECT_EQ(*r->deshacer, "plan-toque-1700000000.json");
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_EQ(avisos[0].plan, "toque-1700000000");
    EXPECT_EQ(avisos[1].estado, "hecho");

    auto diario = plan::abrir_diario(carpeta, *r->deshacer);
    ASSERT_TRUE(diario.ok()) << diario.error();
    ASSERT_TRUE(diario->respaldo.has_value()) << "an OBS step takes a snapshot first";
    EXPECT_TRUE(std::filesystem::exists(carpeta / *diario->respaldo));
    auto h = obs::acciones::historial::leer(carpeta);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h[0].accion, "david.plan");
    EXPECT_EQ(h[0].titulo, "Bajar el micro 3 dB (de -10,0 a -13,0 dB)");
    EXPECT_TRUE(h[0].reversible);

    // Looks at the request OBS received, since the title alone does not prove which level was
    // sent.
    const auto cambio = std::find_if(f.pedidos().begin(), f.pedidos().end(),
                                     [](const prueba::Pedido& p) { return p.tipo == "SetInputVolume"; });
    ASSERT_NE(cambio, f.pedidos().end());
    EXPECT_EQ(cambio->datos->at("inputVolumeDb"), -13.0);

    // A second fix in the same second keeps its own journal beside the first.
    auto otra = arreglar("micro_satura");
    ASSERT_TRUE(otra.ok());
    ASSERT_TRUE(otra->deshacer.has_value());
    // The frozen clock gives both plans the same id, so the name is already taken and the second
    // journal gets the suffix -2 instead of overwriting the first.
    EXPECT_EQ(*otra->deshacer, "plan-toque-1700000000-2.json");
    EXPECT_TRUE(plan::abrir_diario(carpeta, "plan-toque-1700000000.json").ok());
    EXPECT_TRUE(plan::abrir_diario(carpeta, "plan-toque-1700000000-2.json").ok());

    // Undone like any plan: the level read before the change goes back.
    auto vuelta = prueba::correr(plan::deshacer_plan(estado, *otra->deshacer, std::nullopt,
                                                      [this]() -> lib::Resultado<std::filesystem::path> { return carpeta; }));
    ASSERT_TRUE(vuelta.ok()) << vuelta.error();
    EXPECT_EQ(vuelta->fallidos, 0u);
    EXPECT_EQ(f.pedidos().back().tipo, "SetInputVolume");
    // The exact reading goes back. Adding the 3 dB to -13.0 again would give -10.0, not -10.04.
    EXPECT_EQ(f.pedidos().back().datos->at("inputVolumeDb"), -10.04);
}

TEST_F(Arreglos, FramesSinSnapshotDelPlanYConElReciboDeLaAccion) {
    conectar();
    perfil["SimpleOutput/VBitrate"] = "6000";
    auto r = arreglar("frames");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->entradas.size(), 1u);
    EXPECT_TRUE(r->entradas[0].ok) << r->entradas[0].detalle;
    // The plan carries the number 4750.0, but the profile has to receive it as text without
    // decimals.
    EXPECT_EQ(perfil["SimpleOutput/VBitrate"], "4750");
    ASSERT_TRUE(r->deshacer.has_value());
    auto diario = plan::abrir_diario(carpeta, *r->deshacer);
    ASSERT_TRUE(diario.ok()) << diario.error();
    EXPECT_FALSE(diario->respaldo.has_value()) << "the catalogue action keeps its own snapshot";
    ASSERT_TRUE(diario->entradas[0].respaldoDavid.has_value());
    EXPECT_TRUE(std::filesystem::exists(carpeta / *diario->entradas[0].respaldoDavid));

    // Already at the floor: refused before anything is written.
    perfil["SimpleOutput/VBitrate"] = "1500";
    // The first run created this folder, so it has to go before the refusal for the check at the
    // end to show that nothing was written.
    std::filesystem::remove_all(carpeta);
    auto no = arreglar("frames");
    ASSERT_FALSE(no.ok());
    EXPECT_TRUE(no.error().starts_with("Tu bitrate ya está en 1500 kbps")) << no.error();
    EXPECT_FALSE(std::filesystem::exists(carpeta));
}

// Goes through the command table as the front end would, with an estados of its own. The fixture's
// estado, armar and entorno() play no part, but the fake OBS and the temporary data folder still
// do.
TEST_F(Arreglos, ElComandoContestaElResultadoOElTextoDelConstructor) {
    lib::Tabla tabla;
    lib::Estados estados;
    agente::mod::registrar(tabla, estados);
    const auto* c = tabla.buscar("david_arreglo_rapido");
    ASSERT_NE(c, nullptr);
    // Arguments pass through the command's own reader before the handler runs, so the names and
    // types used here must match its declaration.
    auto llamar = [&](Json args) {
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{"david_arreglo_rapido", args});
        EXPECT_TRUE(leidos.ok());
        return prueba::correr(c->asincrono(lib::Llamada{"david_arreglo_rapido", *leidos, &estados}));
    };
    auto sin = llamar({{"tipo", "frames"}});
    ASSERT_FALSE(sin.ok());
    EXPECT_EQ(sin.error(), Json("Todavía no estoy conectado a OBS."));

    // conectar() would fill the fixture's estado, which this command does not use. The connection
    // has to go into the one registered in estados.
    auto conexion = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(conexion.ok());
    (**estados.de<obs::EstadoObs>()->conexion->intentar()).emplace(std::move(conexion).valor());
    silenciado = true;
    auto r = llamar({{"tipo", "micro_mudo"}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->at("hechos"), 1);
    EXPECT_EQ(r->at("total"), 1);
    // No clock is passed in here, so just the fixed start of the journal name can be checked.
    EXPECT_TRUE(r->at("deshacer").get<std::string>().starts_with("plan-toque-")) << *r;
    EXPECT_EQ(r->at("entradas")[0]["que"], "Quitar el silencio de «Mic»");
}

}  // namespace

}  // namespace unidad_agente_arreglo_test
