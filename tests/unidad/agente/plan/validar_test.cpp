// The validation of a proposed plan: its size, how each step's kind is
// decided, undo and catalogue steps with their refusal texts, the card
// texts, the plan's id, title, word and time. Hostile input from the model
// gets a refusal text, never a crash.

#include <gtest/gtest.h>

#include "agente/plan/validar.hpp"

namespace unidad_agente_plan_validar_test {

using namespace agente::plan;
using agente::Inverso;
using agente::Riesgo;
using obs::acciones::historial::EntradaHistorial;
using Json = nlohmann::json;

namespace {

// A history line with the fields the undo steps look at. An empty `respaldo` stands for a change
// with no copy from before it, even when `reversible` is true.
EntradaHistorial entrada(std::string accion, std::string titulo, std::string respaldo, bool reversible = true) {
    EntradaHistorial e;
    e.accion = std::move(accion);
    e.titulo = std::move(titulo);
    e.respaldo = std::move(respaldo);
    e.reversible = reversible;
    e.agente = "cuadro";
    return e;
}

// A context in which a scene step is valid and time and chance are fixed, so the plan's id can be
// worked out by hand. Tests that need OBS away, another random number or a missing checker alter
// their own copy.
Contexto contexto(std::vector<EntradaHistorial> historial = {}) {
    Contexto c;
    c.escenas = {"Juego", "Charla"};
    c.entradas = {"Mic"};
    c.obs_conectado = true;
    // The list is captured by copy because the context is returned and outlives this function's
    // argument.
    c.historial = [historial] { return historial; };
    c.ahora = [] { return std::uint64_t{1700000000}; };
    c.azar = [] { return std::uint32_t{7}; };
    // A stand-in for the kinds whose checks live apart: it marks what it got.
    c.pc = [](const PasoCrudo& p, std::size_t, Trabajo&, const Contexto&) -> lib::Resultado<Paso> {
        return Paso{p.que, Accion{accion::Pc{p.accion, p.argumentos}}, Riesgo::cambia, "turbo", false, false};
    };
    // No checker is set for aparato or streamlabs, which is what the refusal of the aparato step
    // further down relies on.
    c.obs = [](const PasoCrudo& p, std::size_t, Trabajo&, const Contexto&) -> lib::Resultado<Paso> {
        return Paso{p.que, Accion{accion::Obs{p.peticion, p.datos}}, Riesgo::cambia, "cuadro", false, true};
    };
    return c;
}

// Argument order follows how often a test needs each field, not the record's own order;
// `argumentos` is null unless given, as when the model leaves it out.
PasoCrudo crudo(std::string tipo, std::string accion, Json argumentos = nullptr, std::string que = "",
                std::string peticion = "") {
    PasoCrudo p;
    p.tipo = std::move(tipo);
    p.accion = std::move(accion);
    p.argumentos = std::move(argumentos);
    p.que = std::move(que);
    p.peticion = std::move(peticion);
    return p;
}

// The valid step used where a test is about something else. It passes because "Juego" is one of
// the scenes in contexto().
PasoCrudo escena(std::string nombre = "Juego") {
    return crudo("david", "obs.cambiar_escena", Json{{"escena", std::move(nombre)}});
}

// An accepted plan gives the marker "(valió)" instead of a refusal, so a failed comparison says
// plainly that the plan went through.
std::string error_de(const std::vector<PasoCrudo>& pasos, const Contexto& c = contexto()) {
    auto r = validar_plan("t", pasos, c);
    return r ? std::string("(valió)") : r.error();
}

}  // namespace

TEST(ValidarPlan, Tamano) {
    EXPECT_EQ(error_de({}), "el plan no tiene pasos");
    // The limit is inclusive: 25 steps pass and 26 do not. The steps are identical, so repeating a
    // step is no reason for refusal.
    EXPECT_TRUE(validar_plan("t", std::vector<PasoCrudo>(25, escena()), contexto()).ok());
    EXPECT_EQ(error_de(std::vector<PasoCrudo>(26, escena())), "demasiados pasos: como mucho 25; agrupa o haz menos");
    // A huge list is refused by its size, not looked at step by step.
    EXPECT_EQ(error_de(std::vector<PasoCrudo>(100000, crudo("nada", "x"))),
              "demasiados pasos: como mucho 25; agrupa o haz menos");
}

TEST(ValidarPlan, ElTipoDeCadaPaso) {
    struct Caso {
        const char* nombre;
        PasoCrudo paso;
        std::string tipo;
    };
    // The undo cases need something in the history that can be undone, or they would be refused
    // before their kind could be seen.
    const std::vector<EntradaHistorial> historial = {entrada("obs.cambiar_escena", "Cambiar la escena", "obs-9.json")};
    // The rows fix the precedence. An undo action wins even over a stated obs or pc. Next comes
    // the stated kind, so pc stays pc with a catalogue id. Without one, a request makes the step
    // obs even when `accion` holds a catalogue id; then a catalogue id makes it david, and any
    // other action is left to pc.
    const Caso casos[] = {
        {"obs con accion deshacer", crudo("obs", "deshacer", nullptr, "", "SetInputMute"), "deshacer"},
        {"pc con david.deshacer", crudo("pc", "david.deshacer"), "deshacer"},
        {"deshacer_ultimo sin tipo", crudo("", "deshacer_ultimo"), "deshacer"},
        {"sin tipo con petición", crudo("", "obs.cambiar_escena", nullptr, "", "SetInputMute"), "obs"},
        {"sin tipo con id del catálogo", crudo("", "obs.cambiar_escena", Json{{"escena", "Juego"}}), "david"},
        {"sin tipo con otra acción", crudo("", "modo_juego"), "pc"},
        {"tipo pc", crudo("pc", "obs.cambiar_escena"), "pc"},
    };
    for (const auto& c : casos) {
        auto r = validar_plan("t", {c.paso}, contexto(historial));
        ASSERT_TRUE(r.ok()) << c.nombre << ": " << r.error();
        EXPECT_EQ(r->pasos[0].accion.tipo(), c.tipo) << c.nombre;
    }
    // Kinds are matched with their exact case, and the number in the text is the position of the
    // faulty step counted from 1, not that of the first step.
    EXPECT_EQ(error_de({escena(), crudo("OBS", "x")}),
              "paso 2: tipo «OBS» desconocido; usa obs, david, pc, aparato o streamlabs");
    // The model's word goes back clean and bounded.
    EXPECT_EQ(error_de({crudo("a\nb\x01", "x")}),
              "paso 1: tipo «ab» desconocido; usa obs, david, pc, aparato o streamlabs");
    // The unknown word is quoted back in the refusal, so without a cut 100000 letters would return
    // in full.
    EXPECT_LT(error_de({crudo(std::string(100000, 'z'), "x")}).size(), 300u);
    // A kind whose checks are not given is refused, never let through.
    Contexto sin = contexto();
    // An empty std::function compares equal to null, and calling it would throw, so the missing
    // checker has to be noticed before the call.
    sin.obs = nullptr;
    EXPECT_EQ(error_de({crudo("obs", "", nullptr, "", "SetInputMute")}, sin),
              "paso 1: todavía no sé planear pasos de tipo «obs»");
    EXPECT_EQ(error_de({crudo("aparato", "luz")}), "paso 1: todavía no sé planear pasos de tipo «aparato»");
}

TEST(ValidarPlan, PasosDeDeshacer) {
    const std::vector<EntradaHistorial> historial = {
        entrada("obs.restaurar", "Dejarlo como estaba", "obs-3.json"),
        entrada("obs.cambiar_bitrate", "Bitrate de la emisión", "obs-2.json"),
        entrada("obs.cambiar_escena", "Cambiar la escena", "obs-1.json"),
        entrada("obs.detener_emision", "Terminar", "obs-0.json", false),
    };
    // Without a file the step takes the latest change that can be undone. The list is newest
    // first: the restore at its head is passed over and obs-2.json is chosen. The model's own text
    // is dropped in favour of the history's title, so the card shows what will really be undone.
    auto r = validar_plan("t", {crudo("", "deshacer", nullptr, "mi propio texto")}, contexto(historial));
    ASSERT_TRUE(r.ok()) << r.error();
    const Paso& p = r->pasos[0];
    EXPECT_EQ(p.que, "Dejar como estaba: «Bitrate de la emisión»");
    EXPECT_EQ(p.accion, (Accion{accion::Deshacer{"obs-2.json", "Bitrate de la emisión"}}));
    EXPECT_EQ(p.riesgo, Riesgo::cambia);
    EXPECT_EQ(p.agente, "david");
    EXPECT_FALSE(p.admin);
    EXPECT_FALSE(p.reversible);

    // With a file, given as an object or as the text of one.
    for (const Json& args : {Json{{"archivo", "obs-1.json"}}, Json(R"({"archivo":"obs-1.json"})")}) {
        // Both forms of the arguments lead to the named line, obs-1.json, and not to the newer
        // obs-2.json that would be taken by default.
        auto con = validar_plan("t", {crudo("", "deshacer", args)}, contexto(historial));
        ASSERT_TRUE(con.ok()) << con.error();
        EXPECT_EQ(con->pasos[0].que, "Dejar como estaba: «Cambiar la escena»");
    }
    // obs-3.json is in the history, but it belongs to a restore, and naming it outright does not
    // make it a candidate.
    EXPECT_EQ(error_de({crudo("", "deshacer", Json{{"archivo", "obs-3.json"}})}, contexto(historial)),
              "paso 1: no hay nada que david haya cambiado y se pueda devolver con ese archivo");
    EXPECT_EQ(error_de({escena(), crudo("", "deshacer")}, contexto()),
              "paso 2: no hay nada que david haya cambiado y se pueda devolver");
    // After skipping the restore, the latest change has an empty `respaldo`, so there is no copy
    // to go back to. The refusal names that change and does not claim that the history is empty.
    EXPECT_EQ(error_de({crudo("", "deshacer")}, contexto({entrada("obs.restaurar", "R", "obs-3.json"),
                                                           entrada("audio.silenciar_fuente", "Silenciar", "")})),
              "paso 1: lo último que cambió david, «Silenciar», no se devuelve con «déjalo como estaba» (no hay "
              "copia de antes). Díselo al usuario tal cual y, si se puede, propón el paso contrario");
}

TEST(ValidarPlan, DeshacerUnPlanLlevaElRiesgoMasAltoDeLoQueMandara) {
    // The attack: a one-step plan "restore this journal" behind a card with
    // risk "cambia" and no word, for a journal whose undo removes a source.
    auto paso_obs = [](std::string peticion, Json datos) {
        return Paso{peticion, Accion{accion::Obs{peticion, std::move(datos)}}, Riesgo::cambia, "cuadro", false, true};
    };
    // A journal as left by a one-step plan that ran: the step, its result marked ok and the undo
    // recorded for it. The undo step's risk has to be worked out from these.
    auto con = [](Paso paso, Inverso inv) {
        Entrada e;
        e.que = paso.que;
        e.ok = true;
        e.detalle = "hecho en OBS";
        e.inversoObs = std::move(inv);
        return Diario{Plan{"9", "Fuente", {std::move(paso)}, std::nullopt, 1}, std::nullopt, {std::move(e)}, 2};
    };
    // Undoing the creation of a source removes it, so this harmless-looking step becomes one of
    // risk borra.
    const Diario crea = con(paso_obs("CreateInput", {{"inputName", "Texto"}, {"inputKind", "color_source_v3"}}),
                            Inverso{Inverso::Tipo::peticiones, {{"RemoveInput", {{"inputName", "Texto"}}}}});
    // A planted undo that cuts the stream sends nothing, so it weighs nothing.
    const Diario plantado = con(paso_obs("SetCurrentProgramScene", {{"sceneName", "Juego"}}),
                                Inverso{Inverso::Tipo::peticiones, {{"StopStream", Json::object()}}});
    // The undo of a mute is another mute request with the opposite value, which is no riskier than
    // the step itself.
    const Diario silencia = con(paso_obs("SetInputMute", {{"inputName", "Mic"}, {"inputMuted", true}}),
                                Inverso{Inverso::Tipo::peticiones,
                                        {{"SetInputMute", {{"inputName", "Mic"}, {"inputMuted", false}}}}});
    struct Caso {
        const char* nombre;
        Diario diario;
        Riesgo riesgo;
    };
    for (const auto& c : {Caso{"crea: borra", crea, Riesgo::borra}, Caso{"plantado", plantado, Riesgo::cambia},
                          Caso{"silencia", silencia, Riesgo::cambia}}) {
        SCOPED_TRACE(c.nombre);
        // The history line points at the journal through its `respaldo`; the reader set just below
        // answers to that name and fails for others.
        Contexto ctx = contexto({entrada("david.plan", "Fuente", "plan-9.json")});
        ctx.diario = [d = c.diario](const std::string& n) -> lib::Resultado<Diario> {
            if (n == "plan-9.json") return d;
            return lib::falla(std::string("no"));
        };
        auto r = validar_plan("t", {crudo("", "deshacer")}, ctx);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->pasos[0].riesgo, c.riesgo);
        // The word the user must type follows from the computed risk: present for the journal that
        // deletes, absent for the other two.
        EXPECT_EQ(r->palabra.has_value(), c.riesgo == Riesgo::borra);
    }
}

TEST(ValidarPlan, PasosDelCatalogo) {
    // The arguments come as a text holding an object, with its keys out of order; they are parsed
    // and appear in name order in the written plan.
    auto r = validar_plan("t", {crudo("david", "obs.ver_fuente", R"({"visible":true,"fuente":"Cam","escena":"Juego"})", "  Ocultar\nla cámara ")},
                          contexto());
    ASSERT_TRUE(r.ok()) << r.error();
    const Paso& p = r->pasos[0];
    // A line break is removed, not turned into a space, so "Ocultar\nla" closes up into one word.
    // The outer spaces go too.
    EXPECT_EQ(p.que, "Ocultarla cámara");
    EXPECT_EQ(plan_compacto(*r).find(R"({"tipo":"david","accion":"obs.ver_fuente","argumentos":{"escena":"Juego","fuente":"Cam","visible":true}})") != std::string::npos, true)
        << plan_compacto(*r);
    EXPECT_EQ(p.agente, "cuadro");
    EXPECT_TRUE(p.reversible);
    EXPECT_FALSE(r->palabra);

    auto corta = validar_plan("t", {crudo("david", "obs.detener_emision")}, contexto());
    ASSERT_TRUE(corta.ok()) << corta.error();
    // The risk comes from the catalogue row, not from the model, and it brings with it the
    // confirmation word checked below.
    EXPECT_EQ(corta->pasos[0].riesgo, Riesgo::corta);
    EXPECT_EQ(corta->pasos[0].que, "Terminar la emisión");  // the row's title when the model gave none
    EXPECT_EQ(corta->palabra, "terminar");
    EXPECT_FALSE(corta->pasos[0].reversible);

    struct Caso {
        const char* accion;
        Riesgo riesgo;
    };
    // Starting the stream has a risk of its own, while starting a recording is an ordinary change.
    for (const Caso& c : {Caso{"obs.iniciar_emision", Riesgo::emite}, Caso{"obs.iniciar_grabacion", Riesgo::cambia}}) {
        auto x = validar_plan("t", {crudo("david", c.accion)}, contexto());
        ASSERT_TRUE(x.ok()) << x.error();
        EXPECT_EQ(x->pasos[0].riesgo, c.riesgo) << c.accion;
    }

    // Catalogue rows that just look are no steps of a plan. Taking a snapshot counts among them,
    // as does the program search.
    EXPECT_EQ(error_de({crudo("david", "obs.listar_escenas")}), "paso 1: «obs.listar_escenas» sólo mira; úsalo con mirar_david");
    EXPECT_EQ(error_de({crudo("david", "obs.respaldar")}), "paso 1: «obs.respaldar» sólo mira; úsalo con mirar_david");
    EXPECT_EQ(error_de({crudo("david", "sistema.buscar_programa", Json{{"programa", "obs"}})}),
              "paso 1: «sistema.buscar_programa» sólo mira; úsalo con mirar_david");
    EXPECT_EQ(error_de({crudo("david", "no.existe")}),
              "paso 1: Eso no está en lo que sé hacer. Dime qué está roto y elijo de lo que tengo probado.");
    // Only the start of the text is pinned: a number where a scene name belongs is refused under
    // the step's number, in the catalogue's words.
    EXPECT_TRUE(error_de({crudo("david", "obs.cambiar_escena", Json{{"escena", 5}})}).starts_with("paso 1: El valor de la escena no me sirve"));
    Contexto sin_obs = contexto();
    sin_obs.obs_conectado = false;
    // This refusal has no "paso 1:" in front, since the missing connection concerns the plan and
    // not one of its steps.
    EXPECT_EQ(error_de({escena()}, sin_obs), "OBS no está conectado: no puedo planear cambios en OBS");
}

TEST(ValidarPlan, ElPlanMontado) {
    auto r = validar_plan("  ", {escena()}, contexto());
    ASSERT_TRUE(r.ok()) << r.error();
    // A title of blanks is empty once cleaned, so the default title takes its place.
    EXPECT_EQ(r->titulo, "Lo que haría");
    // The random part is shifted 20 bits and mixed with the time by XOR: 7 << 20 is 7340032, and
    // with 1700000000 that gives 1696854272. The id is that number as decimal text.
    EXPECT_EQ(r->id, std::to_string((std::uint64_t{7} << 20) ^ 1700000000));
    EXPECT_EQ(r->creado, 1700000000u);
    // Two plans in the same second differ by their random part.
    Contexto otro = contexto();
    otro.azar = [] { return std::uint32_t{8}; };
    // With 8 as the random part the id is 1708388608, for the same second.
    EXPECT_NE(validar_plan("t", {escena()}, otro)->id, r->id);
}

TEST(ValidarPlan, LimpiarTexto) {
    const std::string mil_a(200, 'a');
    // 70 letters, a space at byte 70, then more: cut at that space.
    const std::string con_espacio = std::string(70, 'b') + " " + std::string(100, 'c');
    // The only space stands at byte 60: too early, cut at 120 characters.
    const std::string espacio_pronto = std::string(60, 'd') + " " + std::string(100, 'e');
    struct Caso {
        std::string texto;
        std::string salida;
    };
    // Control characters vanish, including DEL and the two-byte U+0085. The literal with them is
    // split because b and c are hex digits and would be swallowed by the escape before them.
    // Exactly 120 characters stay whole; a longer text is cut and gets an ellipsis, and
    // punctuation left hanging at the cut is trimmed first.
    const Caso casos[] = {
        {"", "respaldo"},
        {" \t\n ", "respaldo"},
        {"\x01\x02", "respaldo"},
        {"  hola  ", "hola"},
        {"línea\r\nsiguiente", "líneasiguiente"},
        {"a\x7f" "b\xc2\x85" "c", "abc"},
        {std::string(120, 'x'), std::string(120, 'x')},
        {mil_a, std::string(120, 'a') + "…"},
        {con_espacio, std::string(70, 'b') + "…"},
        {espacio_pronto, std::string(60, 'd') + " " + std::string(59, 'e') + "…"},
        {std::string(70, 'f') + ",;: " + std::string(100, 'g'), std::string(70, 'f') + "…"},
    };
    // The second argument is the fallback, returned when nothing is left after cleaning.
    for (const auto& c : casos) EXPECT_EQ(limpiar_texto(c.texto, "respaldo"), c.salida) << c.texto;
    // 120 characters, not bytes.
    std::string enes;
    for (int i = 0; i < 130; ++i) enes += "ñ";
    const std::string r = limpiar_texto(enes, "");
    // Each ñ takes two bytes and the ellipsis three, so the expected size is 243 bytes. A cut
    // counted in bytes would stop at 60 letters.
    EXPECT_EQ(r.size(), 120 * 2 + std::string("…").size());
    // A title of 200 characters is cut the same way.
    auto plan = validar_plan(std::string(200, 't'), {escena()}, contexto());
    EXPECT_EQ(plan->titulo, std::string(120, 't') + "…");
}

TEST(ValidarPlan, DatosDeTexto) {
    struct Caso {
        Json entrada;
        Json salida;
    };
    // What is not an object, or a text holding exactly one, becomes an empty object and not an
    // error. That covers a list inside a text, rubbish after a valid object and 300 brackets that
    // are never closed.
    const Caso casos[] = {
        {Json{{"a", 1}}, Json{{"a", 1}}},
        {Json(R"({"b":2,"a":[1]})"), Json::parse(R"({"a":[1],"b":2})")},
        {Json("[1,2]"), Json::object()},
        {Json("no es json"), Json::object()},
        {Json("{\"a\":1} x"), Json::object()},
        {Json("\"texto\""), Json::object()},
        {Json(std::string(300, '[')), Json::object()},
        {nullptr, Json::object()},
        {3, Json::object()},
        {true, Json::object()},
        {Json::array(), Json::object()},
    };
    for (const auto& c : casos) EXPECT_EQ(datos_de_texto(c.entrada), c.salida) << c.entrada.dump();
}

TEST(ValidarPlan, EntradaHostilNuncaRompe) {
    // Every field of the wrong type, unknown kinds, deep values: a text back.
    Json profundo = Json::array();
    // Wraps the list in itself 100 times, giving a value that code walking it by recursion has to
    // go down level by level.
    for (int i = 0; i < 100; ++i) profundo = Json::array({profundo});
    const std::vector<PasoCrudo> pasos = {
        crudo("david", "obs.cambiar_escena", profundo),
        crudo("david", "obs.cambiar_escena", Json(std::string(100000, '{'))),
        crudo("david", std::string(1 << 16, 'x')),
        crudo("", "", Json::array({1, 2, 3})),
    };
    for (const auto& p : pasos) {
        auto r = validar_plan("t", {p}, contexto());
        // A step may be accepted or refused here; the test asks that the call returns and that a
        // refusal names its step. Printing is cut at 200 bytes because the inputs are huge.
        if (!r) {
            EXPECT_TRUE(r.error().starts_with("paso 1: ")) << r.error().substr(0, 200);
        }
    }
}

}  // namespace unidad_agente_plan_validar_test
