// The PC action table and the dispatcher, with its callees (winget, the
// program lookup, the hidden runner, the clock) replaced by recorders.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "agente/pc/acciones.hpp"
#include "agente/pc/ajustes.hpp"

namespace unidad_agente_pc_acciones_test {

namespace {

using namespace agente::pc;
using nlohmann::json;
using Textos = std::vector<std::string>;

// Pins the table row by row: the 16 offered actions first, then the 8 internal ones, in this
// order. Adding, removing or moving a row means changing the lists here too.
TEST(AccionesPc, LaTabla) {
    // This must stop the test when it fails, because the loop below uses the row number to index
    // the two lists, and a longer table would run past the end of the second.
    ASSERT_EQ(kAccionesPc.size(), 24u);
    const Textos ofrecidas = {"energia",          "modo_juego",       "grabacion_xbox", "notificaciones",
                              "inicio",           "gpu_programacion", "reiniciar_obs",  "ordenar_ventanas",
                              "prioridad_obs",    "usb_suspension",   "raton_aceleracion", "micro_volumen",
                              "atenuar_comunicaciones", "abrir_ajustes", "abrir_programa", "instalar_programa"};
    const Textos internas = {"energia_guid", "registro",     "restaurar_ventanas", "gpu_por_defecto",
                             "usb_valores",  "raton_valores", "prioridad_valor",   "inicio_lista"};
    for (std::size_t i = 0; i < kAccionesPc.size(); ++i) {
        // Taken by reference because the last check of the loop compares addresses: buscar_accion
        // must return the table's own row, not a copy.
        const auto& a = kAccionesPc[i];
        const bool interna = i >= ofrecidas.size();
        // Row 16 is the first internal one, so row 17, for example, is compared with internas[1],
        // "registro".
        EXPECT_EQ(a.nombre, interna ? internas[i - ofrecidas.size()] : ofrecidas[i]) << i;
        EXPECT_EQ(a.interna, interna) << a.nombre;
        // Internal rows carry no description and no arguments, and offered rows must have both.
        EXPECT_EQ(a.descripcion.empty(), interna) << a.nombre;
        EXPECT_EQ(a.argumentos.empty(), interna) << a.nombre;
        EXPECT_EQ(a.admin, a.nombre == "gpu_programacion" || a.nombre == "gpu_por_defecto") << a.nombre;
        EXPECT_EQ(a.reversible, a.nombre != "instalar_programa") << a.nombre;
        EXPECT_EQ(buscar_accion(a.nombre), &a);
    }
    // Names match exactly, capitals included, and an unknown name gives null.
    EXPECT_EQ(buscar_accion("Energia"), nullptr);
    EXPECT_EQ(buscar_accion("formatear"), nullptr);
    // Two texts the model reads, whole.
    EXPECT_EQ(buscar_accion("inicio")->argumentos,
              "programa: nombre tal y como sale en «inicio», o programas: [nombres] para varios a la vez; activar: "
              "true|false");
    EXPECT_EQ(buscar_accion("instalar_programa")->descripcion,
              "Instala un programa con winget. Sólo con un id que salió de mirar_pc buscar_programa en esta "
              "conversación");
    // Every page the model is told of exists, and no other.
    std::set<std::string> claves;
    for (const auto& p : kPaginasAjustes) claves.insert(std::string(p.clave));
    EXPECT_EQ(claves.size(), 14u);
    // Drops the "pagina: " label so that only the keys remain. A different label would leave a
    // wrong first key and fail the comparison below.
    std::string dichas(buscar_accion("abrir_ajustes")->argumentos.substr(std::string_view("pagina: ").size()));
    std::set<std::string> ofrecidas_pagina;
    // Splits on " | ", three bytes long. For "a | b", q is 1, "a" goes in and p becomes 4; then no
    // separator is found, the rest, "b", goes in and p becomes npos, which ends the loop.
    for (std::size_t p = 0; p != std::string::npos;) {
        const auto q = dichas.find(" | ", p);
        ofrecidas_pagina.insert(dichas.substr(p, q == std::string::npos ? q : q - p));
        p = q == std::string::npos ? q : q + 3;
    }
    // Comparing sets catches a page missing on either side, whatever the order.
    EXPECT_EQ(ofrecidas_pagina, claves);
}

// Callees that record what reaches them and answer as told.
struct Banco {
    // The defaulted == compares the program and its arguments in order, which lets the tests
    // compare whole lists of calls.
    struct Llamada {
        std::string programa;
        Textos argumentos;
        bool operator==(const Llamada&) const = default;
    };
    std::vector<Llamada> ocultas;
    // Success with an empty text unless a test replaces it. The call is recorded before this is
    // returned, so failed launches are recorded too.
    lib::Resultado<std::string> respuesta_oculta = std::string("");
    std::vector<std::pair<std::string, std::uint64_t>> instalados, abiertos;
    // These functions capture this, so a Banco must not be copied or moved once built.
    Llamadas llamadas;

    Banco() {
        llamadas.oculto = [this](std::string_view programa, const Textos& argumentos) {
            ocultas.push_back({std::string(programa), argumentos});
            return respuesta_oculta;
        };
        // Records even an empty id before refusing it, which shows that the request reached the
        // installer. The receipt's "Instalado: …" text is what the dispatcher hands back as its
        // result.
        llamadas.instalar = [this](std::string_view id, std::uint64_t cuando) -> lib::Resultado<obs::acciones::Recibo> {
            instalados.emplace_back(std::string(id), cuando);
            if (id.empty()) return lib::falla("Ese id de winget no salió de una búsqueda.");
            return obs::acciones::recibo("sistema.instalar_programa", "Instalar programa", "no instalado",
                                         "Instalado: " + std::string(id), false, "", false, cuando);
        };
        llamadas.abrir_programa = [this](std::string_view p, std::uint64_t cuando) -> lib::Resultado<obs::acciones::Recibo> {
            abiertos.emplace_back(std::string(p), cuando);
            if (p.empty()) return lib::falla("No encuentro ningún programa instalado con ese nombre.");
            return obs::acciones::recibo("sistema.abrir_programa", "Abrir programa", "", "Abierto: " + std::string(p),
                                         false, "", false, cuando);
        };
        // A fixed clock, so the time passed to each callee can be compared exactly.
        llamadas.ahora = [] { return std::uint64_t{1'700'000'000}; };
    }
    lib::Resultado<ResultadoPc> ejecutar(std::string_view nombre, const json& argumentos) {
        // The full name is needed: inside this class a plain ejecutar would find this member and
        // not the dispatcher.
        return agente::pc::ejecutar(nombre, argumentos, llamadas);
    }
};

TEST(AccionesPc, AbrirAjustes) {
    struct Caso {
        const char* pagina;
        Banco::Llamada esperada;
    };
    const Caso casos[] = {
        {"sonido_clasico", {"control.exe", {"mmsys.cpl,,1"}}},
        {"sonido", {"explorer.exe", {"ms-settings:sound"}}},
        {"windows_update", {"explorer.exe", {"ms-settings:windowsupdate"}}},
        {"privacidad_camara", {"explorer.exe", {"ms-settings:privacy-webcam"}}},
    };
    for (const auto& c : casos) {
        Banco b;
        const auto r = b.ejecutar("abrir_ajustes", {{"pagina", c.pagina}});
        ASSERT_TRUE(r.ok()) << c.pagina << ": " << r.error();
        EXPECT_EQ(*r, (ResultadoPc{"abierta la pantalla de " + std::string(c.pagina), std::nullopt, false}));
        // Exactly one launch for each page; a new Banco for each case keeps earlier calls out of
        // the list.
        EXPECT_EQ(b.ocultas, std::vector<Banco::Llamada>{c.esperada}) << c.pagina;
    }
}

TEST(AccionesPc, AbrirAjustesErrores) {
    // explorer.exe ends with 1 and says nothing when it opened the page.
    Banco callado;
    // A failure with no text counts as success, so the answer is the same as for a page that
    // opened normally.
    callado.respuesta_oculta = lib::falla("");
    const auto r = callado.ejecutar("abrir_ajustes", {{"pagina", "graficos"}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->texto, "abierta la pantalla de graficos");

    Banco roto;
    // A failure that does carry a text is a real one, and that text comes back unchanged.
    roto.respuesta_oculta = lib::falla("no pude lanzar explorer.exe: no está en la carpeta de Windows");
    const auto e = roto.ejecutar("abrir_ajustes", {{"pagina", "pantalla"}});
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error(), "no pude lanzar explorer.exe: no está en la carpeta de Windows");

    // Keys must match exactly, so a capital or a trailing blank is enough to refuse. A number, a
    // missing key and arguments that are not an object end in the same error instead of an
    // exception.
    for (const json& argumentos : {json{{"pagina", "Sonido"}}, json{{"pagina", "sonido "}}, json{{"pagina", 1}},
                                   json::object(), json("sonido"), json(nullptr)}) {
        Banco b;
        const auto d = b.ejecutar("abrir_ajustes", argumentos);
        ASSERT_FALSE(d.ok()) << argumentos.dump();
        EXPECT_EQ(d.error(), "página desconocida");
        EXPECT_TRUE(b.ocultas.empty()) << argumentos.dump();
    }
}

// Each action must reach its own callee, with the id or name and the clock's time, and neither may
// use the hidden runner.
TEST(AccionesPc, ProgramasPorSusPuertas) {
    Banco b;
    const auto instalado = b.ejecutar("instalar_programa", {{"id", "OBSProject.OBSStudio"}});
    ASSERT_TRUE(instalado.ok());
    EXPECT_EQ(*instalado, (ResultadoPc{"Instalado: OBSProject.OBSStudio", std::nullopt, false}));
    const auto abierto = b.ejecutar("abrir_programa", {{"programa", "discord"}});
    ASSERT_TRUE(abierto.ok());
    EXPECT_EQ(abierto->texto, "Abierto: discord");
    // Missing or mistyped arguments go on as empty texts, and the callee's
    // refusal comes back unchanged.
    const auto sin_id = b.ejecutar("instalar_programa", {{"id", 5}});
    ASSERT_FALSE(sin_id.ok());
    EXPECT_EQ(sin_id.error(), "Ese id de winget no salió de una búsqueda.");
    const auto sin_nombre = b.ejecutar("abrir_programa", json::object());
    ASSERT_FALSE(sin_nombre.ok());
    EXPECT_EQ(sin_nombre.error(), "No encuentro ningún programa instalado con ese nombre.");
    using Par = std::pair<std::string, std::uint64_t>;
    // The refused calls are listed as well, in order and with an empty text: judging the argument
    // is left to the callee.
    EXPECT_EQ(b.instalados, (std::vector<Par>{{"OBSProject.OBSStudio", 1'700'000'000}, {"", 1'700'000'000}}));
    EXPECT_EQ(b.abiertos, (std::vector<Par>{{"discord", 1'700'000'000}, {"", 1'700'000'000}}));
    EXPECT_TRUE(b.ocultas.empty());
}

TEST(AccionesPc, NombresSinAccion) {
    Banco b;
    struct Caso {
        const char* nombre;
        json argumentos;
        std::string error;
    };
    // The error quotes the name as it was given, even when empty. energia_guid is in the table, so
    // it gets past the name check and fails on its own argument instead.
    const Caso casos[] = {
        {"formatear", json::object(), "«formatear» no es una acción de Windows"},
        {"Abrir_Ajustes", {{"pagina", "sonido"}}, "«Abrir_Ajustes» no es una acción de Windows"},
        {"", json::object(), "«» no es una acción de Windows"},
        // The setting changes and their undo come in the next version.
        {"energia_guid", {{"guid", "{381b4222-f694-41f0-9685-ff5bb260df2e}"}}, "plan no válido"},
    };
    for (const auto& c : casos) {
        const auto r = b.ejecutar(c.nombre, c.argumentos);
        ASSERT_FALSE(r.ok()) << c.nombre;
        EXPECT_EQ(r.error(), c.error) << c.nombre;
    }
    // A refused name or argument must launch and install nothing.
    EXPECT_TRUE(b.ocultas.empty());
    EXPECT_TRUE(b.instalados.empty());
    // Every table row that the dispatcher does not carry out itself reaches
    // its action, never "not an action".
    for (const auto& a : kAccionesPc) {
        // These three are covered by the tests above through the recorders, so they are skipped
        // here.
        if (a.nombre == "abrir_ajustes" || a.nombre == "abrir_programa" || a.nombre == "instalar_programa") continue;
        if (std::find(kAjustesWindows.begin(), kAjustesWindows.end(), a.nombre) != kAjustesWindows.end()) continue;
        // Called directly and with no arguments, so most likely to be refused; only the reason
        // matters.
        const auto r = cambiar_ajuste(a.nombre, json::object(), false);
        if (r.ok()) continue;
        // An error about the arguments, such as "plan no válido", is accepted. Only the
        // unknown-name message fails, since it would mean a table row with no action behind it.
        EXPECT_EQ(r.error().find("no es una acción de Windows"), std::string::npos) << a.nombre;
    }
}

}  // namespace

}  // namespace unidad_agente_pc_acciones_test
