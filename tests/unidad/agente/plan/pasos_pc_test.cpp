// Plan steps on the PC: the table lookup, each action's argument checks and
// card text, the flags copied from the table, and which undo records a step
// may leave behind.

#include <gtest/gtest.h>

#include "agente/plan/pasos_pc.hpp"

namespace unidad_agente_plan_pasos_pc_test {

using namespace agente::plan;
using Json = nlohmann::json;

namespace {

// Builds a raw step as the model would send it. With `que` left empty the card text has to come
// from the action itself, which is how most rows below read it; a filled `que` replaces that text.
PasoCrudo pc(std::string accion, Json argumentos = Json::object(), std::string que = "") {
    PasoCrudo p;
    p.tipo = "pc";
    p.accion = std::move(accion);
    p.argumentos = std::move(argumentos);
    p.que = std::move(que);
    return p;
}

// Calls compilar_pc directly, without validar_plan around it. The step number is fixed at 3, which
// is why the refusals expected below begin with "paso 3:". The context carries just the winget
// ids, so an action that needed more from it would have to get it here.
lib::Resultado<Paso> compilar(const PasoCrudo& p, std::vector<std::string> ids = {}) {
    Contexto c;
    c.ids_winget = std::move(ids);
    Trabajo t;
    return compilar_pc(p, 3, t, c);
}

TEST(PasosPc, CadaAccionConSusArgumentosYSuTarjeta) {
    struct Caso {
        const char* nombre;
        PasoCrudo paso;
        std::string que;  // empty: refused with `error`
        std::string error;
    };
    // Arguments are taken strictly: the text "true" does not pass for a boolean, and "Sonido" is
    // not matched to a page by ignoring case. A percentage of 42.7 is rounded to 43 on the card,
    // but 100.5 is refused instead of being clamped to 100. The two actions given null arguments
    // accept them.
    const Caso casos[] = {
        {"plan de energía", pc("energia", {{"plan", "maximo"}}), "Plan de energía: Máximo rendimiento", ""},
        {"plan desconocido", pc("energia", {{"plan", "turbo"}}), "",
         "paso 3: `plan` tiene que ser alto_rendimiento, equilibrado, ahorro o maximo"},
        {"activar como texto", pc("modo_juego", {{"activar", "true"}}), "", "paso 3: falta `activar` (true o false)"},
        {"modo juego", pc("modo_juego", {{"activar", false}}), "Desactivar el modo juego de Windows", ""},
        {"notificaciones", pc("notificaciones", {{"activar", false}}), "Silenciar las notificaciones de Windows", ""},
        {"un programa al inicio", pc("inicio", {{"programa", "Discord"}, {"activar", true}}),
         "Permitir que «Discord» arranque con Windows", ""},
        {"tres programas", pc("inicio", {{"programas", {"A", "B", "C"}}, {"activar", false}}),
         "Quitar que «A», «B» y «C» arranquen con Windows", ""},
        {"lista vacía", pc("inicio", {{"programas", Json::array()}, {"activar", true}}), "",
         "paso 3: `programas` tiene que ser una lista de 1 a 20 nombres"},
        {"prioridad", pc("prioridad_obs", {{"prioridad", "por_encima"}}), "Prioridad de OBS: por encima de lo normal", ""},
        {"prioridad mala", pc("prioridad_obs", {{"prioridad", "alta"}}), "",
         "paso 3: `prioridad` tiene que ser normal o por_encima"},
        {"micro al 100", pc("micro_volumen", {{"porcentaje", 100}}), "Volumen del micro en Windows al 100 %", ""},
        {"micro redondeado", pc("micro_volumen", {{"porcentaje", 42.7}}), "Volumen del micro en Windows al 43 %", ""},
        {"micro de más", pc("micro_volumen", {{"porcentaje", 100.5}}), "", "paso 3: `porcentaje` tiene que ser de 0 a 100"},
        {"sonido clásico", pc("abrir_ajustes", {{"pagina", "sonido_clasico"}}), "Abrir Ajustes de Windows: sonido_clasico", ""},
        {"página que no hay", pc("abrir_ajustes", {{"pagina", "Sonido"}}), "", "paso 3: `pagina` no es una de las que hay"},
        {"abrir sin programa", pc("abrir_programa", {{"programa", "  "}}), "", "paso 3: falta `programa`"},
        {"reiniciar", pc("reiniciar_obs", nullptr), "Reiniciar OBS", ""},
        {"el texto del modelo manda", pc("ordenar_ventanas", nullptr, "Despejar el escritorio"), "Despejar el escritorio", ""},
        {"interna", pc("energia_guid", {{"guid", "x"}}), "", "paso 3: «energia_guid» no se puede pedir"},
    };
    // An ASSERT that fails leaves the whole test, so the rows after it are not run; the name
    // printed is that of the first such row.
    for (const auto& c : casos) {
        auto r = compilar(c.paso);
        // The refusal has to be checked before error() is compared, since an accepted step would
        // have no refusal text to look at.
        if (c.que.empty()) {
            ASSERT_FALSE(r.ok()) << c.nombre;
            EXPECT_EQ(r.error(), c.error) << c.nombre;
        } else {
            ASSERT_TRUE(r.ok()) << c.nombre << ": " << r.error();
            EXPECT_EQ(r->que, c.que) << c.nombre;
            // The risk is the same for the accepted rows, including the ones that just open a
            // settings page or restart OBS.
            EXPECT_EQ(r->riesgo, agente::Riesgo::cambia) << c.nombre;
        }
    }
}

TEST(PasosPc, UnaAccionQueNoEstaNombraLasDieciseis) {
    auto r = compilar(pc("formatear"));
    ASSERT_FALSE(r.ok());
    // The names are compared as one exact text, so adding, renaming or reordering an action
    // changes this expectation. energia_guid is absent from the list: it is known, but gets the
    // different refusal seen in the table above.
    EXPECT_EQ(r.error(),
              "paso 3: «formatear» no es una acción de Windows. Las que hay: energia, modo_juego, grabacion_xbox, "
              "notificaciones, inicio, gpu_programacion, reiniciar_obs, ordenar_ventanas, prioridad_obs, "
              "usb_suspension, raton_aceleracion, micro_volumen, atenuar_comunicaciones, abrir_ajustes, "
              "abrir_programa, instalar_programa");
}

TEST(PasosPc, LasBanderasSonLasDeLaTabla) {
    // This action is the one checked with the admin flag set, together with reversible, so the two
    // flags are seen to be independent of each other.
    auto gpu = compilar(pc("gpu_programacion", {{"activar", true}}));
    ASSERT_TRUE(gpu.ok());
    EXPECT_TRUE(gpu->admin);
    EXPECT_TRUE(gpu->reversible);
    EXPECT_EQ(gpu->agente, "turbo");
    // get_if gives a null pointer when the variant holds another kind of action, so the ASSERT
    // below must come before the pointer is used.
    const auto* p = std::get_if<accion::Pc>(&gpu->accion.que);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->accion, "gpu_programacion");
    // The arguments reach the compiled action as they were given, with nothing added or dropped.
    EXPECT_EQ(p->argumentos, (Json{{"activar", true}}));

    // An install only for an id a search offered in this conversation.
    EXPECT_EQ(compilar(pc("instalar_programa", {{"id", "OBSProject.OBSStudio"}})).error(),
              "paso 3: sólo instalo un id que haya salido de buscar_programa en esta conversación; busca primero");
    // The same id that was just refused is accepted once it stands in ids_winget, so the list
    // alone makes the difference.
    auto instalar = compilar(pc("instalar_programa", {{"id", "OBSProject.OBSStudio"}}), {"OBSProject.OBSStudio"});
    ASSERT_TRUE(instalar.ok());
    EXPECT_EQ(instalar->que, "Instalar OBSProject.OBSStudio");
    EXPECT_FALSE(instalar->reversible);
    EXPECT_FALSE(instalar->admin);
}

// This first check goes by the two names alone: which kind of undo record an action may leave,
// whatever the record holds. The content of the record is judged by inverso_de_paso in the next
// test.
TEST(PasosPc, CadaAccionSoloDejaSuPropiaVuelta) {
    EXPECT_TRUE(inverso_de_accion("modo_juego", "registro"));
    EXPECT_TRUE(inverso_de_accion("gpu_programacion", "gpu_por_defecto"));
    EXPECT_TRUE(inverso_de_accion("inicio", "inicio_lista"));
    EXPECT_FALSE(inverso_de_accion("abrir_ajustes", "registro"));
    EXPECT_FALSE(inverso_de_accion("modo_juego", "energia_guid"));
    // An install has no undo record, not even one bearing its own name, which agrees with the
    // false `reversible` of the compiled step above.
    EXPECT_FALSE(inverso_de_accion("instalar_programa", "instalar_programa"));
}

TEST(PasosPc, LaVueltaSoloTocaLoQueTocoSuPaso) {
    // Makes one registry value in the shape an undo record lists them. The data is 0 throughout,
    // so the verdicts below turn on path and name.
    auto valor = [](const char* ruta, const char* nombre) {
        return nlohmann::json{{"ruta", ruta}, {"nombre", nombre}, {"valor", 0}};
    };
    const auto juego = valor("Software\\Microsoft\\GameBar", "AutoGameModeEnabled");
    const auto avisos = valor("Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications", "ToastEnabled");
    const auto dvr = valor("System\\GameConfigStore", "GameDVR_Enabled");
    const auto captura = valor("Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "AppCaptureEnabled");
    const char* equilibrado = "381b4222-f694-41f0-9685-ff5bb260df2e";
    const char* copia = "5a1b2c3d-0000-4000-8000-00000000abcd";
    struct Caso {
        const char* accion;
        nlohmann::json argumentos;
        const char* inverso;
        nlohmann::json vuelta;
        bool vale;
    };
    const nlohmann::json si = {{"activar", true}};
    // One foreign value spoils the whole record: juego alone passes for modo_juego, juego with
    // avisos does not. A record without `valores` is refused for a registry undo, while
    // gpu_por_defecto is valid with an empty object. A `borrar` entry passes for the plan maximo
    // and is refused for equilibrado.
    const std::vector<Caso> casos = {
        {"modo_juego", si, "registro", {{"valores", {juego}}}, true},
        {"modo_juego", si, "registro", {{"valores", {avisos}}}, false},
        {"modo_juego", si, "registro", {{"valores", {juego, avisos}}}, false},
        {"modo_juego", si, "registro", nlohmann::json::object(), false},
        {"grabacion_xbox", si, "registro", {{"valores", {dvr, captura}}}, true},
        {"notificaciones", si, "registro", {{"valores", {dvr}}}, false},
        {"energia", {{"plan", "equilibrado"}}, "energia_guid", {{"guid", equilibrado}}, true},
        {"energia", {{"plan", "equilibrado"}}, "energia_guid", {{"guid", equilibrado}, {"borrar", copia}}, false},
        {"energia", {{"plan", "maximo"}}, "energia_guid", {{"guid", equilibrado}, {"borrar", copia}}, true},
        {"modo_juego", si, "energia_guid", {{"guid", equilibrado}}, false},
        {"gpu_programacion", si, "gpu_por_defecto", nlohmann::json::object(), true},
    };
    for (const auto& c : casos) {
        // The step goes in with its arguments as well as its name, because the energia rows have
        // the same action and undo kind and differ in the plan asked for.
        EXPECT_EQ(inverso_de_paso(accion::Pc{c.accion, c.argumentos}, c.inverso, c.vuelta), c.vale)
            << c.accion << " → " << c.inverso << " " << c.vuelta.dump();
    }
}

}  // namespace

}  // namespace unidad_agente_plan_pasos_pc_test
