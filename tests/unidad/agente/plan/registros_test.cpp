// The plan records: their one JSON form (keys in order, null for no word,
// objects in name order), what the reader takes and what it refuses, and JSON
// equality as plans need it.

#include <gtest/gtest.h>

#include "agente/plan/paso_crudo.hpp"
#include "agente/plan/registros.hpp"

namespace unidad_agente_plan_registros_test {

using namespace agente::plan;
using agente::Riesgo;
using Json = nlohmann::json;

namespace {

// One step for each kind of action the records can hold, so a single round trip covers them all.
// The strings with accents and guillemets also check that text beyond ASCII is written as it is.
Plan plan_de_todos() {
    Plan p;
    p.id = "42";
    p.titulo = "Arreglar «el micro»";
    p.creado = 1700000000;
    // Captures the plan by reference and appends to it, so the order of the calls below is the
    // order of the steps in the JSON. The admin flag is fixed at false.
    auto paso = [&](Accion a, Riesgo r, std::string agente, bool reversible) {
        p.pasos.push_back(Paso{"hacer algo", std::move(a), r, std::move(agente), false, reversible});
    };
    // inputName is given before inputMuted on purpose: the writer's output must have them in name
    // order whatever the order they came in.
    paso({accion::Obs{"SetInputMute", Json::parse(R"({"inputName":"Mic","inputMuted":false})")}}, Riesgo::cambia, "cuadro", true);
    paso({accion::David{"obs.ver_fuente", Json::parse(R"({"fuente":"Cam","escena":"Juego"})")}}, Riesgo::cambia, "cuadro", true);
    // Null arguments are kept as null for a pc step, and must not turn into an empty object on the
    // way out or back.
    paso({accion::Pc{"modo_juego", nullptr}}, Riesgo::cambia, "turbo", false);
    paso({accion::Deshacer{"obs-1.json", "Cambiar la escena"}}, Riesgo::cambia, "david", false);
    // The decimal matters: 1.0 has to be written as 1.0 and read back as a floating number, since
    // valores_iguales tells it apart from the integer 1.
    paso({accion::Aparato{"luz", Json::parse(R"({"brillo":1.0})")}}, Riesgo::cambia, "base", true);
    paso({accion::Streamlabs{"StreamingService", "detenerEmision", Json::array()}}, Riesgo::corta, "cuadro", false);
    p.palabra = "terminar";
    return p;
}

// Wraps one step's JSON in a plan that is otherwise valid. The extra text is pasted between titulo
// and pasos, so it must bring its own trailing comma, as in "titulo":"otra", for a repeated key.
std::string plan_con_paso(const std::string& paso, const std::string& extra_plan = "") {
    return R"({"id":"1","titulo":"t",)" + extra_plan + R"("pasos":[)" + paso + R"(],"palabra":null,"creado":5})";
}

// The pieces are raw JSON, not values: a risk passed as text must carry its own quotes. That is
// what lets a case put an object, a number or a misspelt word where a valid risk would go.
std::string paso_con(const std::string& accion, const std::string& riesgo = R"("cambia")",
                     const std::string& flags = R"("admin":false,"reversible":true)") {
    return R"({"que":"q","accion":)" + accion + R"(,"riesgo":)" + riesgo + R"(,"agente":"cuadro",)" + flags + "}";
}

}  // namespace

TEST(PlanRegistros, SeEscribeConSusClavesEnOrdenYLeeIgual) {
    const Plan p = plan_de_todos();
    const std::string texto = plan_compacto(p);
    // Pins the order of the plan's first keys and of a step's, not just their presence; together
    // with the ends_with check further down it fixes the layout at both ends of the text.
    EXPECT_TRUE(texto.starts_with(
        R"({"id":"42","titulo":"Arreglar «el micro»","pasos":[{"que":"hacer algo","accion":{"tipo":"obs",)"))
        << texto;
    EXPECT_NE(texto.find(R"({"tipo":"obs","peticion":"SetInputMute","datos":{"inputMuted":false,"inputName":"Mic"}})"),
              std::string::npos);
    // Arguments that came with fuente before escena are written escena first.
    EXPECT_NE(texto.find(R"({"tipo":"david","accion":"obs.ver_fuente","argumentos":{"escena":"Juego","fuente":"Cam"}})"),
              std::string::npos);
    EXPECT_NE(texto.find(R"({"tipo":"pc","accion":"modo_juego","argumentos":null})"), std::string::npos);
    EXPECT_NE(texto.find(R"({"tipo":"aparato","aparato":"luz","cambio":{"brillo":1.0}})"), std::string::npos);
    EXPECT_NE(texto.find(R"({"tipo":"streamlabs","recurso":"StreamingService","metodo":"detenerEmision","args":[]},"riesgo":"corta","agente":"cuadro","admin":false,"reversible":false})"),
              std::string::npos);
    EXPECT_TRUE(texto.ends_with(R"(,"riesgo":"corta","agente":"cuadro","admin":false,"reversible":false}],"palabra":"terminar","creado":1700000000})"));

    auto leido = leer_plan(texto);
    ASSERT_TRUE(leido.ok()) << leido.error();
    // Equality of the records and equality of the text are both needed: the first shows that
    // nothing was lost in reading, the second that writing is stable, so a plan read and written
    // again keeps the same bytes.
    EXPECT_EQ(*leido, p);
    EXPECT_EQ(plan_compacto(*leido), texto);
}

TEST(PlanRegistros, SinPalabraSeEscribeNullYSeLeeAusenteONull) {
    // With no word the key is still written, as null, and keeps its place before creado.
    Plan p = plan_de_todos();
    p.palabra.reset();
    EXPECT_NE(plan_compacto(p).find(R"("palabra":null,"creado")"), std::string::npos);
    // The reader is looser than the writer: a plan without the key and a plan with null both give
    // an empty optional. An empty list of steps is also readable here, although validar_plan
    // refuses to make such a plan.
    for (const std::string texto : {R"({"id":"1","titulo":"t","pasos":[],"creado":0})",
                                    R"({"id":"1","titulo":"t","pasos":[],"palabra":null,"creado":0})"}) {
        auto r = leer_plan(texto);
        ASSERT_TRUE(r.ok()) << texto << ": " << r.error();
        EXPECT_FALSE(r->palabra);
        EXPECT_TRUE(r->pasos.empty());
    }
}

TEST(PlanRegistros, LecturasQueValen) {
    struct Caso {
        const char* nombre;
        std::string texto;
    };
    // The kind may come after the fields that depend on it, so the reader cannot count on seeing
    // tipo first. A risk may be a plain word or an object with that word as its one key and null
    // as its value. Unknown members are passed over both in the plan and in the action.
    const Caso casos[] = {
        {"tipo al final", plan_con_paso(paso_con(R"({"accion":"obs.cambiar_escena","argumentos":{},"tipo":"david"})"))},
        {"pc con argumentos null", plan_con_paso(paso_con(R"({"tipo":"pc","accion":"x","argumentos":null})"))},
        {"riesgo como mapa", plan_con_paso(paso_con(R"({"tipo":"pc","accion":"x","argumentos":1})", R"({"corta":null})"))},
        {"clave de más", plan_con_paso(paso_con(R"({"tipo":"obs","peticion":"StartRecord","datos":{},"nota":"x"})"),
                                       R"("otro":[1,{"a":2}],)")},
    };
    for (const auto& c : casos) {
        auto r = leer_plan(c.texto);
        ASSERT_TRUE(r.ok()) << c.nombre << ": " << r.error();
        ASSERT_EQ(r->pasos.size(), 1u) << c.nombre;
    }
    // The tables are indexed by position here and below, so a row inserted before the third one
    // would shift what these checks look at.
    auto r = leer_plan(casos[2].texto);
    EXPECT_EQ(r->pasos[0].riesgo, Riesgo::corta);
    // The extra member is dropped: written again, it is gone.
    auto con_nota = leer_plan(casos[3].texto);
    EXPECT_EQ(plan_compacto(*con_nota).find("nota"), std::string::npos);
    EXPECT_EQ(plan_compacto(*con_nota).find("otro"), std::string::npos);
}

TEST(PlanRegistros, LecturasQueNoValen) {
    // A valid action for the cases whose fault lies elsewhere, so that each of those texts has one
    // thing wrong with it.
    const std::string david = R"({"tipo":"david","accion":"obs.cambiar_escena","argumentos":{}})";
    struct Caso {
        const char* nombre;
        std::string texto;
    };
    // The counterpart of the accepted cases: null arguments pass for pc but not for david, which
    // also refuses a list. Repeated keys are refused, where a plain JSON parse would quietly keep
    // one of them. 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer can
    // hold.
    const Caso casos[] = {
        {"tipo en mayúscula", plan_con_paso(paso_con(R"({"tipo":"Obs","peticion":"x","datos":{}})"))},
        {"tipo desconocido", plan_con_paso(paso_con(R"({"tipo":"cambiar","peticion":"x","datos":{}})"))},
        {"sin tipo", plan_con_paso(paso_con(R"({"peticion":"x","datos":{}})"))},
        {"tipo numérico", plan_con_paso(paso_con(R"({"tipo":3,"peticion":"x","datos":{}})"))},
        {"falta un campo del tipo", plan_con_paso(paso_con(R"({"tipo":"obs","peticion":"x"})"))},
        {"riesgo en mayúsculas", plan_con_paso(paso_con(david, R"("CORTA")"))},
        {"riesgo mapa con valor", plan_con_paso(paso_con(david, R"({"corta":1})"))},
        {"admin como texto", plan_con_paso(paso_con(david, R"("cambia")", R"("admin":"true","reversible":true)"))},
        {"sin reversible", plan_con_paso(paso_con(david, R"("cambia")", R"("admin":false)"))},
        {"argumentos null en david", plan_con_paso(paso_con(R"({"tipo":"david","accion":"a","argumentos":null})"))},
        {"argumentos lista en david", plan_con_paso(paso_con(R"({"tipo":"david","accion":"a","argumentos":[]})"))},
        {"que numérico", plan_con_paso(R"({"que":3,"accion":)" + david + R"(,"riesgo":"cambia","agente":"a","admin":false,"reversible":true})")},
        {"título repetido", plan_con_paso(paso_con(david), R"("titulo":"otra",)")},
        {"tipo repetido", plan_con_paso(paso_con(R"({"tipo":"pc","tipo":"pc","accion":"x","argumentos":1})"))},
        {"creado negativo", R"({"id":"1","titulo":"t","pasos":[],"creado":-1})"},
        {"creado con decimales", R"({"id":"1","titulo":"t","pasos":[],"creado":1.5})"},
        {"creado fuera de 64 bits", R"({"id":"1","titulo":"t","pasos":[],"creado":18446744073709551616})"},
        {"pasos no es lista", R"({"id":"1","titulo":"t","pasos":{},"creado":1})"},
        {"palabra numérica", R"({"id":"1","titulo":"t","pasos":[],"palabra":7,"creado":1})"},
        {"JSON roto", R"({"id":"1","titulo":"t","pasos":[)"},
        {"algo tras el plan", R"({"id":"1","titulo":"t","pasos":[],"creado":1} {})"},
    };
    for (const auto& c : casos) {
        auto r = leer_plan(c.texto);
        // Just the refusal is checked, not its wording, so the error texts of the reader can
        // change without touching this table.
        EXPECT_FALSE(r.ok()) << c.nombre;
    }
}

TEST(PlanRegistros, ValoresIguales) {
    struct Caso {
        const char* a;
        const char* b;
        bool iguales;
    };
    // Stricter than the JSON library's own ==, which converts between number types: there 1 equals
    // 1.0, and -1 equals 18446744073709551615 because the unsigned value is cast to signed. Key
    // order in objects does not count; order in lists does.
    const Caso casos[] = {
        {"1", "1.0", false},
        {"1", "1", true},
        {"-1", "18446744073709551615", false},
        {"2.5", "2.5", true},
        {R"({"a":1,"b":[true,null]})", R"({"b":[true,null],"a":1})", true},
        {R"({"a":1})", R"({"a":1.0})", false},
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {"[1,2]", "[2,1]", false},
        {R"("á")", R"("a")", false},
        {"null", "false", false},
        {"[]", "{}", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(valores_iguales(Json::parse(c.a), Json::parse(c.b)), c.iguales) << c.a << " vs " << c.b;
    }
    // Unsigned and signed integers of the same value are the same integer.
    EXPECT_TRUE(valores_iguales(Json(std::uint64_t{5}), Json(std::int64_t{5})));
}

TEST(PasoCrudo, LosDosLectoresDanLoMismo) {
    const std::string texto =
        R"([{"que":"Quitar el silencio","peticion":"SetInputMute","datos":{"inputName":"Mic","inputMuted":false},"motivo":"x"},
            {"tipo":"pc","accion":"modo_juego","argumentos":[1,"a"]}])";
    // Blank space after the list is allowed in a text; a second value after it is not, as the case
    // with two lists in the next test shows.
    auto de_texto = leer_paso_texto(texto + "\n  \n");
    auto de_valor = leer_paso_valor(Json::parse(texto));
    ASSERT_TRUE(de_texto.ok()) << de_texto.error();
    ASSERT_TRUE(de_valor.ok()) << de_valor.error();
    // Both readers must agree on the whole list, so a rule added to one of them has to be added to
    // the other.
    EXPECT_EQ(*de_texto, *de_valor);
    ASSERT_EQ(de_texto->size(), 2u);
    const PasoCrudo& a = (*de_texto)[0];
    EXPECT_EQ(a.que, "Quitar el silencio");
    // Fields the model left out are not errors at this stage: texts come back empty and JSON
    // values null. It is left to the validation to decide whether the step can do without them.
    // The unknown member motivo is ignored.
    EXPECT_EQ(a.tipo, "");
    EXPECT_EQ(a.accion, "");
    EXPECT_TRUE(a.argumentos.is_null());
    EXPECT_EQ(a.datos, Json::parse(R"({"inputName":"Mic","inputMuted":false})"));
    // A list is no usable set of arguments for an action, yet it is kept as it came; the raw step
    // records what was sent without judging it.
    EXPECT_EQ((*de_texto)[1].argumentos, Json::parse(R"([1,"a"])"));
}

TEST(PasoCrudo, LaPropuestaDelModelo) {
    struct Caso {
        const char* nombre;
        std::string entrada;
        std::size_t pasos;
        std::string titulo;
    };
    // A fault in one step empties the whole list: [{},1] gives 0 steps, not 1, so half a proposal
    // never goes on as if it were complete. The title is read apart from that: a numeric one
    // becomes empty and its step survives, and a proposal without steps keeps its title.
    const Caso casos[] = {
        {"lista", R"({"titulo":"T","pasos":[{"accion":"a"},{"accion":"b"}]})", 2, "T"},
        {"texto", R"({"titulo":"T","pasos":"[{\"accion\":\"a\"},{\"accion\":\"b\"}]"})", 2, "T"},
        {"datos como texto", R"({"pasos":[{"datos":"{\"a\":1}"}]})", 1, ""},
        {"título no es texto", R"({"titulo":5,"pasos":[{}]})", 1, ""},
        {"que numérico", R"({"pasos":[{"que":3}]})", 0, ""},
        {"tipo repetido en texto", R"({"pasos":"[{\"tipo\":\"pc\",\"tipo\":\"obs\"}]"})", 0, ""},
        {"dos listas en texto", R"({"pasos":"[] []"})", 0, ""},
        {"elemento no objeto", R"({"pasos":[{},1]})", 0, ""},
        {"pasos objeto", R"({"pasos":{"a":1}})", 0, ""},
        {"pasos número", R"({"pasos":3})", 0, ""},
        {"pasos null", R"({"pasos":null})", 0, ""},
        {"sin pasos", R"({"titulo":"T"})", 0, "T"},
        {"entrada no objeto", R"([1])", 0, ""},
        {"muy anidado en texto", R"({"pasos":")" + std::string(200, '[') + R"("})", 0, ""},
    };
    for (const auto& c : casos) {
        // There is no error to check: leer_propuesta returns a proposal whatever the input, and an
        // unusable list shows as one with no steps.
        const Propuesta p = leer_propuesta(Json::parse(c.entrada));
        EXPECT_EQ(p.pasos.size(), c.pasos) << c.nombre;
        EXPECT_EQ(p.titulo, c.titulo) << c.nombre;
    }
    // In a value the last of a repeated member is all there is.
    const Propuesta repetido = leer_propuesta(Json::parse(R"({"pasos":[{"tipo":"pc","tipo":"obs"}]})"));
    // The repeated key was refused when it came inside a text, but here the JSON parser has
    // already merged the two, so the reader sees one member and cannot know of the other.
    ASSERT_EQ(repetido.pasos.size(), 1u);
    EXPECT_EQ(repetido.pasos[0].tipo, "obs");
    // A text in datos stays a text for the validation to read.
    EXPECT_EQ(leer_propuesta(Json::parse(casos[2].entrada)).pasos[0].datos, Json("{\"a\":1}"));
}

}  // namespace unidad_agente_plan_registros_test
