// What the bot answers to one text of the linked chat, without OBS: the word
// classes, the numbered install list, the yes and no words, and the agent's
// chat flow with a turn that proposes plans (some of which only the app may
// run).

#include "obs/mod/telegram_chat.hpp"

#include <gtest/gtest.h>

#include "agente/conversar_chat.hpp"
#include "agente/plan/estado.hpp"
#include "chat/decidir.hpp"
#include "decisor/bitacora.hpp"
#include "obs/estado.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/tarea.hpp"

namespace unidad_telegram_conversacion_test {

namespace {

using obs::mod::Clase;

// A message gets its class from the whole text, after spaces, case and accents are evened out: "
// SÍ " is a yes, while "sí, hazlo" has words left over and is an ordinary request.
TEST(TelegramConversacion, ClasesDeTexto) {
    struct Caso {
        const char* texto;
        Clase clase;
    };
    // A number may carry a plus sign and leading zeros, but no minus sign, final dot or further
    // words. 18446744073709551616 is 2^64, one more than std::uint64_t holds, so it must become a
    // request and not wrap round to 0.
    for (const Caso& c : {Caso{"/start", Clase::Ayuda}, Caso{" Ayuda ", Clase::Ayuda}, Caso{" SÍ ", Clase::Si},
                          Caso{"sí, hazlo", Clase::Pedido}, Caso{"Déjalo", Clase::No}, Caso{"+2", Clase::Numero},
                          Caso{"02", Clase::Numero}, Caso{"-1", Clase::Pedido}, Caso{"2.", Clase::Pedido},
                          Caso{"2 por favor", Clase::Pedido}, Caso{"18446744073709551616", Clase::Pedido},
                          Caso{"vale", Clase::Pedido}})
        EXPECT_EQ(obs::mod::clase_de(c.texto), c.clase) << c.texto;
    // The parsed value comes out through the optional second argument: "+02" gives 2.
    std::uint64_t n = 0;
    EXPECT_EQ(obs::mod::clase_de("+02", &n), Clase::Numero);
    EXPECT_EQ(n, 2u);
}

// GoogleTest builds a new fixture for each test, so no conversation leaks into the next one.
// Within a test the shared states outlive every call, which lets one message answer what an
// earlier one left pending.
class ConversacionTelegram : public ::testing::Test {
protected:
    std::shared_ptr<obs::EstadoObs> obs = std::make_shared<obs::EstadoObs>();
    std::shared_ptr<agente::EstadoAgente> agente = std::make_shared<agente::EstadoAgente>();
    std::shared_ptr<obs::mod::Pendiente> pendiente = std::make_shared<obs::mod::Pendiente>();
    obs::mod::EntornoTelegram entorno;
    // Ids in the order the install double was asked for them, failed attempts included.
    std::vector<std::string> instalados;

    void SetUp() override {
        prueba::asegurar_aplicacion();
        // An empty provider means there is no assistant, so requests take the rules path.
        // ChatAgente replaces this function to reach the agent.
        entorno.ia = [] { return std::optional<agente::proveedor::Proveedor>(); };
        // Stands in for winget. The id is recorded before the failure is decided, so a test can
        // tell a failed install from one that was never tried.
        entorno.instalar = [this](std::string id, std::uint64_t cuando) -> lib::Resultado<obs::acciones::Recibo> {
            instalados.push_back(id);
            if (id == "Malo.Id") return lib::falla("winget dijo que no");
            obs::acciones::Recibo r;
            r.despues = "instalado";
            r.cuando = cuando;
            return r;
        };
    }
    // Runs the coroutine to its end before returning, so a test can check the reply and the shared
    // state right after the call.
    std::string decir(std::string texto) {
        return prueba::correr(obs::mod::atender_telegram(obs, agente, pendiente, std::move(texto), entorno));
    }
    // Leaves a numbered list pending without a search, replacing whatever was pending. Row 2
    // always gets the id that the install double refuses: with n = 3 the ids are Id.1, Malo.Id and
    // Id.3.
    void lista(std::size_t n) {
        obs::mod::Lista l;
        for (std::size_t i = 1; i <= n; ++i)
            l.filas.push_back({"Programa " + std::to_string(i), i == 2 ? "Malo.Id" : "Id." + std::to_string(i), "1.0", "winget"});
        pendiente->valor = l;
    }
};

// Without the assistant, a request is decided by the rules, and one they
// cannot serve goes to the unserved-request log: a password typed in two
// messages of the chat is hidden in both lines.
TEST_F(ConversacionTelegram, UnSecretoEnDosMensajesNoQuedaEnLosPedidos) {
    // The test reads the log folder that the "telegram" origin itself uses. The log may already
    // hold lines, so the count taken beforehand marks where this test's own lines start.
    const auto carpeta = chat::anotador_del_sistema("telegram").carpeta;
    ASSERT_TRUE(carpeta.has_value());
    const std::size_t antes = decisor::leer_pedidos(*carpeta).size();
    (void)decir("la primera mitad de mi clave es gato azul c");
    (void)decir("y la otra mitad: on sombrero");
    const auto pedidos = decisor::leer_pedidos(*carpeta);
    // This has to be an ASSERT: with fewer lines, the indexing below would run past the end of the
    // vector.
    ASSERT_EQ(pedidos.size(), antes + 2);
    EXPECT_EQ(pedidos[antes].mensaje.find("gato"), std::string::npos) << pedidos[antes].mensaje;
    // Nothing in the second message says it holds a secret; that is known only from the message
    // before it. Its two secret words are each replaced, and the harmless start stays readable.
    EXPECT_EQ(pedidos[antes + 1].mensaje, "y la otra mitad: [oculto] [oculto]");
}

// A list is good for one reply only, whether that reply picks a row, misses the range or is not a
// number. That is why the test opens a new list before each case.
TEST_F(ConversacionTelegram, NumerosDeUnaListaYPalabrasSinNadaPendiente) {
    EXPECT_EQ(decir("3"), "No tengo ninguna lista abierta: dime qué quieres instalar.");
    lista(8);
    EXPECT_EQ(decir("9"), "Ese número no está en la lista (1 a 8).");
    // 7 would have been a valid row of the eight, but the wrong 9 already closed the list.
    EXPECT_EQ(decir("7"), "No tengo ninguna lista abierta: dime qué quieres instalar.");
    lista(8);
    // Rows are counted from 1, so "+7" picks the seventh row, Id.7. The word after the dash is the
    // state that the receipt reports.
    EXPECT_EQ(decir("+7"), "✅ Programa 7 — instalado");
    EXPECT_EQ(instalados, std::vector<std::string>{"Id.7"});
    lista(3);
    EXPECT_EQ(decir("2"), "No se pudo instalar Programa 2: winget dijo que no");
    lista(3);
    // A yes cannot choose a row, so nothing is installed, yet it still uses up the list, as the
    // "1" that follows shows.
    EXPECT_EQ(decir("sí"), "No tengo nada pendiente de confirmar.");
    EXPECT_EQ(decir("1"), "No tengo ninguna lista abierta: dime qué quieres instalar.");
    pendiente->valor = obs::mod::Confirmar{"obs.cambiar_escena", "Escena al aire", {{"escena", "Juego"}}};
    // Asking for help must not discard a question that is still waiting for its answer.
    EXPECT_EQ(decir("/start").rfind("Soy david. Pregúntame", 0), 0u);
    EXPECT_TRUE(std::holds_alternative<obs::mod::Confirmar>(pendiente->valor));
    EXPECT_EQ(decir("no"), "Vale, no hago nada.");
    EXPECT_EQ(decir("no"), "Vale, no hago nada.");
    // The two attempts are Id.7 and the refused Malo.Id. The number out of range, the numbers sent
    // without a list and the yes never reached the installer.
    EXPECT_TRUE(instalados.size() == 2);
}

// A start of a recording proposed from Telegram says which profile it goes
// out with; OBS not read, it says that instead of naming none.
TEST_F(ConversacionTelegram, GrabarDiceConQuePerfil) {
    // The OBS state is newly built and nothing fills it in, so the profile is unknown when the
    // proposal is worded.
    const std::string r = decir("empieza a grabar");
    EXPECT_NE(r.find("No pude leer qué perfil tiene OBS puesto: graba con el que tenga, en su carpeta."),
              std::string::npos)
        << r;
    (void)decir("no");
}

TEST(TelegramConversacion, PlegadoDeLasRespuestas) {
    struct Caso {
        const char* texto;
        const char* plegado;
        bool si, no;
    };
    // Folding removes case, accents, punctuation and a leading "que", so "que si" becomes "si". A
    // yes or no must then match the whole folded text: "si hazlo" is neither, and so is "vale".
    for (const Caso& c : {Caso{"¡Sí!", "si", true, false}, Caso{"OK.", "ok", true, false},
                          Caso{"Ahora no.", "ahora no", false, true}, Caso{"Déjalo", "dejalo", false, true},
                          Caso{"vale", "vale", false, false}, Caso{"sí, hazlo", "si hazlo", false, false},
                          Caso{"que si", "si", true, false}}) {
        // The text is folded first because both word checks are given the folded form.
        const std::string p = agente::plegar_respuesta(c.texto);
        EXPECT_EQ(p, c.plegado) << c.texto;
        EXPECT_EQ(agente::es_si(p), c.si) << c.texto;
        EXPECT_EQ(agente::es_no(p), c.no) << c.texto;
    }
}

agente::plan::Paso paso_pc(std::string accion, bool admin = false) {
    agente::plan::Paso p;
    // The label must be built before the next line moves the action name away; in the other order
    // it would read a moved-from string.
    p.que = "Paso " + accion;
    p.accion.que = agente::plan::accion::Pc{std::move(accion), nlohmann::json::object()};
    p.agente = "pc";
    p.admin = admin;
    return p;
}

// An administrator step, an installing action and a required word each rule out the chat on their
// own. The steps are reset between cases so that only one reason applies at a time; in the second
// case one administrator step is enough to refuse a plan whose other step is allowed.
TEST(TelegramConversacion, SoloSeConfirmaPorChatLoQueNoPideLaApp) {
    agente::plan::Plan p{"p", "t", {paso_pc("modo_juego")}, std::nullopt, 1};
    EXPECT_TRUE(agente::confirmable_por_chat(p));
    p.pasos.push_back(paso_pc("gpu_programacion", true));
    EXPECT_FALSE(agente::confirmable_por_chat(p));
    p.pasos = {paso_pc("instalar_programa")};
    EXPECT_FALSE(agente::confirmable_por_chat(p));
    p.pasos = {paso_pc("modo_juego")};
    p.palabra = "terminar";
    EXPECT_FALSE(agente::confirmable_por_chat(p));
}

// The agent's chat flow with a turn that answers the plan it is given.
class ChatAgente : public ConversacionTelegram {
protected:
    // Static because turno is a static function and cannot reach the fixture. It therefore keeps
    // its value from one test to the next, so a test must set it before the first message.
    static inline std::optional<agente::plan::Plan> siguiente;
    // Ignores its input: whatever the message says, the reply is the same text with the plan held
    // in siguiente.
    static QCoro::Task<lib::Resultado<agente::ResultadoTurno>> turno(agente::EntradaTurno) {
        agente::ResultadoTurno r;
        r.texto = "Mira:";
        r.plan = siguiente;
        co_return r;
    }
    std::vector<std::string> hechos;
    // The base setup has to run first, since it installs an empty provider that would otherwise
    // overwrite the one set here and send messages back to the rules path.
    void SetUp() override {
        ConversacionTelegram::SetUp();
        entorno.ia = [] { return std::optional<agente::proveedor::Proveedor>(agente::proveedor::Proveedor{}); };
        entorno.agente.turno = &ChatAgente::turno;
        entorno.agente.plan.pc = [this](std::string_view accion, const nlohmann::json&) -> lib::Resultado<agente::pc::ResultadoPc> {
            hechos.emplace_back(accion);
            return agente::pc::ResultadoPc{"hecho", std::nullopt, false};
        };
        // Running a plan from the chat must send no step notices, so a single call fails the test.
        entorno.agente.plan.avisar = [](const agente::plan::AvisoPaso&) { ADD_FAILURE() << "evento de plan en el chat"; };
    }
};

TEST_F(ChatAgente, UnPlanSeConfirmaConSiYSaleDeLosPendientes) {
    siguiente = agente::plan::Plan{"plan-1", "Modo juego", {paso_pc("modo_juego")}, std::nullopt, 1};
    // The turn double only returns the plan, so the test registers it among the pending plans
    // itself.
    agente->planes["plan-1"] = *siguiente;
    const std::string propuesta = decir("activa el modo juego");
    // The reply joins the turn's text, the numbered step labels and the question.
    EXPECT_EQ(propuesta, "Mira:\n\n1. Paso modo_juego\n\n¿Lo hago? Responde «sí».");
    const std::string r = decir("¡Sí!");
    EXPECT_EQ(r.rfind("Hecho (1 de 1).", 0), 0u) << r;
    EXPECT_EQ(hechos, std::vector<std::string>{"modo_juego"});
    EXPECT_FALSE(agente->planes.count("plan-1"));
    // The last history entry keeps both the answer given and the outcome, under the plan's title.
    EXPECT_EQ(agente->historial_chat.back().texto.rfind("(Qué pasó: dijo «sí» al plan «Modo juego». Hecho (1 de 1).", 0), 0u);

    // «no» drops the plan from the chat and from the pending ones.
    agente->planes["plan-1"] = *siguiente;
    (void)decir("otra vez");
    EXPECT_EQ(decir("nel"), "Vale, no toco nada.");
    EXPECT_FALSE(agente->planes.count("plan-1"));
    // Still the one action from the confirmed plan: the refusal ran nothing.
    EXPECT_EQ(hechos.size(), 1u);
}

TEST_F(ChatAgente, LoQueNecesitaAdministradorInstalarOLaPalabraSeQuedaEnLaApp) {
    // Each plan has exactly one reason to stay in the app: an administrator step, an install, or a
    // required word.
    for (auto plan : {agente::plan::Plan{"a", "Admin", {paso_pc("gpu_programacion", true)}, std::nullopt, 1},
                      agente::plan::Plan{"b", "Instala", {paso_pc("instalar_programa")}, std::nullopt, 1},
                      agente::plan::Plan{"c", "Corta", {paso_pc("modo_juego")}, std::string("terminar"), 1}}) {
        siguiente = plan;
        const std::string r = decir("hazme eso");
        EXPECT_EQ(r.find("¿Lo hago?"), std::string::npos) << r;
        EXPECT_NE(r.find("sólo lo confirmo desde la app."), std::string::npos) << r;
        // With nothing left pending in the chat, a later yes has no plan to run.
        EXPECT_FALSE(agente->pendiente_chat) << plan.titulo;
    }
    // Even a quick fix whose plan would need the app is not run from the chat.
    agente->pendiente_chat =
        agente::PendienteChat{agente::ArregloPendiente{"frames", plataforma::ahora_unix() + agente::VIDA_ARREGLO_S}};
    // A pending fix holds only a name and an expiry, set here in the future. Its plan is built
    // when the yes arrives, so whether the chat may run it can only be checked at that point.
    entorno.agente.arreglo = [](std::shared_ptr<obs::EstadoObs>, std::string) -> QCoro::Task<lib::Resultado<agente::plan::Plan>> {
        co_return agente::plan::Plan{"q", "Arreglo", {paso_pc("gpu_programacion", true)}, std::nullopt, 1};
    };
    EXPECT_EQ(decir("sí"), agente::textos_chat::SOLO_APP_ADMIN);
    EXPECT_TRUE(hechos.empty());
    EXPECT_EQ(decir("/ayuda"), agente::textos_chat::AYUDA);
}

}  // namespace

}  // namespace unidad_telegram_conversacion_test
