// The helpers the PC actions share: readers of powercfg's output and of the
// actions' arguments, undo records, sentences, the reg.exe argument check and
// the current user's DWORDs.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "agente/pc/ayudantes.hpp"
#include "plataforma/registro.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_agente_pc_ayudantes_test {

namespace {

using namespace agente::pc;
using nlohmann::json;
using Textos = std::vector<std::string>;

// The text is split at white space, and a piece counts when it starts with a lower-case 0x and all
// of the rest reads as a hex number of at most 32 bits. A piece that fails is skipped and the
// reading goes on: of the seven pieces in the second case, 0x+1F and 0xffffffff stay, while
// 0x100000000 is too large, 0x-1 is negative, and 0X10 and x0x1 do not start with 0x.
TEST(AyudantesPc, ValoresHex) {
    struct Caso {
        const char* texto;
        std::vector<std::uint32_t> esperado;
    };
    const Caso casos[] = {
        {"0x0001 0x000a 0xZZ 0x", {1, 10}},
        {"0x+1F\t0xffffffff\n0x100000000 0x-1 0X10 x0x1", {0x1F, 0xFFFFFFFF}},
        {"0x1g 0x00000000000000002", {2}},  // leading zeros still fit
        {"", {}},
        // What powercfg /query prints for a setting, Spanish Windows.
        {"    Índice de configuración de corriente alterna actual: 0x00000001\r\n"
         "    Índice de configuración de corriente continua actual: 0x00000000\r\n",
         {1, 0}},
    };
    for (const auto& c : casos) EXPECT_EQ(valores_hex(c.texto), c.esperado) << c.texto;
}

TEST(AyudantesPc, Guids) {
    const std::string salida =
        "GUID del plan de energía: 381b4222-f694-41f0-9685-ff5bb260df2e  (Equilibrado)\r\n";
    // The piece is found by its shape, 36 bytes with four dashes, so the label before it can be in
    // any language and the plan's name after it is left out.
    EXPECT_EQ(primer_guid(salida), "381b4222-f694-41f0-9685-ff5bb260df2e");
    // Any white space separates, also a no-break space; the piece counts by
    // bytes and dashes only.
    EXPECT_EQ(primer_guid("x\xC2\xA0" "zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz y"), "zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz");
    // The first piece has 35 bytes and the second 37, and neither is cut or padded to fit.
    EXPECT_EQ(primer_guid("381b4222-f694-41f0-9685-ff5bb260df2 381b4222-f694-41f0-9685-ff5bb260df2ee"), std::nullopt);
    EXPECT_EQ(primer_guid("381b4222-f694-41f0-9685-ff5bb2-0df2e"), std::nullopt);  // five dashes
    // guid_invalido looks at a GUID given as an argument. Upper-case hex digits are fine, and an
    // empty text is not reported as invalid, so a caller that needs a GUID has to test for empty
    // itself.
    EXPECT_FALSE(guid_invalido("381B4222-f694-41f0-9685-ff5bb260df2e"));
    EXPECT_FALSE(guid_invalido(""));
    // primer_guid accepts this same text above. Its check is on shape alone, so a piece it found
    // can still be turned down here for its letters.
    EXPECT_TRUE(guid_invalido("zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz"));
    EXPECT_TRUE(guid_invalido("381b4222 f694"));
    EXPECT_TRUE(guid_invalido("381b4222-f694-41f0-9685-ff5bb260df2e\""));
}

TEST(AyudantesPc, Argumentos) {
    // The arguments can be JSON of any kind. A value that is not text, an array that merely
    // contains the word, and null all give nullopt instead of an exception from the JSON library.
    EXPECT_EQ(texto_argumento(json{{"pagina", "sonido"}}, "pagina"), "sonido");
    EXPECT_EQ(texto_argumento(json{{"pagina", 3}}, "pagina"), std::nullopt);
    EXPECT_EQ(texto_argumento(json::array({"pagina"}), "pagina"), std::nullopt);
    EXPECT_EQ(texto_argumento(json(nullptr), "pagina"), std::nullopt);
    EXPECT_TRUE(leer_activar(json{{"activar", true}}));
    EXPECT_FALSE(leer_activar(json{{"activar", "true"}}));  // a text is no boolean
    EXPECT_FALSE(leer_activar(json{{"activar", 1}}));
    EXPECT_FALSE(leer_activar(json("activar")));
}

// When `programas` is an array it decides alone, and `programa` is read in the other cases. Names
// are trimmed before they are tested for being empty, so a single blank one turns the whole list
// down instead of being dropped.
TEST(AyudantesPc, NombresDeProgramas) {
    const std::string kLista = "`programas` tiene que ser una lista de 1 a 20 nombres";
    const std::string kFalta = "falta `programa` (o `programas`)";
    json veintiuno = json::array();
    // Builds p0 to p20, one name more than the limit.
    for (int i = 0; i < 21; ++i) veintiuno.push_back("p" + std::to_string(i));
    json veinte = veintiuno;
    // Erasing by index removes the last element, which leaves p0 to p19, the longest list
    // accepted.
    veinte.erase(veinte.size() - 1);
    struct Caso {
        const char* que;
        json argumentos;
        // The names when the call should succeed, the exact error when it should fail. The loop
        // below picks its checks by which of the two is held.
        std::variant<Textos, std::string> esperado;
    };
    // The empty list comes with a usable `programa` to show that a bad array does not fall back to
    // it, while `programas` given as plain text does.
    const Caso casos[] = {
        {"lista recortada", {{"programas", {" OBS ", "Discord"}}}, Textos{"OBS", "Discord"}},
        {"veinte", {{"programas", veinte}}, Textos(veinte.begin(), veinte.end())},
        {"veintiuno", {{"programas", veintiuno}}, kLista},
        {"uno en blanco", {{"programas", {"OBS", " "}}}, kLista},
        {"uno vacío", {{"programas", {"OBS", ""}}}, kLista},
        {"no texto", {{"programas", {"OBS", 3}}}, kLista},
        {"lista vacía", {{"programas", json::array()}, {"programa", "OBS"}}, kLista},
        {"programas texto: vale programa", {{"programas", "Discord"}, {"programa", " OBS\t"}}, Textos{"OBS"}},
        {"programa en blanco", {{"programa", "  "}}, kFalta},
        {"nada", json::object(), kFalta},
        {"no objeto", json("OBS"), kFalta},
    };
    for (const auto& c : casos) {
        const auto r = nombres_de_programas(c.argumentos);
        if (std::holds_alternative<Textos>(c.esperado)) {
            // ASSERT and not EXPECT, because the next line dereferences the result and must not
            // run on a failed one.
            ASSERT_TRUE(r.ok()) << c.que << ": " << r.error();
            EXPECT_EQ(*r, std::get<Textos>(c.esperado)) << c.que;
        } else {
            ASSERT_FALSE(r.ok()) << c.que;
            EXPECT_EQ(r.error(), std::get<std::string>(c.esperado)) << c.que;
        }
    }
}

TEST(AyudantesPc, CambiosDeInicio) {
    // Of these five entries the first and the last survive. The others have a text for `activar`,
    // are not an object, or lack `programa`, and each is dropped without failing the rest.
    const json argumentos = {{"cambios",
                              {{{"programa", " Discord "}, {"activar", true}},
                               {{"programa", "Steam"}, {"activar", "false"}},
                               "OBS",
                               {{"activar", false}},
                               {{"programa", "Spotify"}, {"activar", false}}}}};
    const std::vector<CambioInicio> esperado = {{" Discord ", true}, {"Spotify", false}};  // not trimmed
    EXPECT_EQ(leer_cambios(argumentos), esperado);
    // A `cambios` that is not a list gives no changes, not an error, so the caller has to deal
    // with the empty result.
    EXPECT_TRUE(leer_cambios(json{{"cambios", "Discord"}}).empty());
    // con_estado gives every name the same state, and solo_nombres goes the other way, dropping
    // the states and keeping the order.
    EXPECT_EQ(con_estado({"a", "b"}, true), (std::vector<CambioInicio>{{"a", true}, {"b", true}}));
    EXPECT_EQ(solo_nombres(esperado), (Textos{" Discord ", "Spotify"}));
}

TEST(AyudantesPc, ValoresDelRaton) {
    // Nine entries go in and four come out: 6, -1, the largest int64 and 0. The number one above
    // that maximum is skipped, not wrapped to a negative, and 1.0 is skipped because JSON holds it
    // as a floating-point number even though its value is whole.
    const json argumentos = json::parse(
        R"({"valores": [6, 10.5, -1, 9223372036854775807, 9223372036854775808, "7", 1.0, null, 0]})");
    EXPECT_EQ(leer_valores_raton(argumentos),
              (std::vector<std::int64_t>{6, -1, std::numeric_limits<std::int64_t>::max(), 0}));
    EXPECT_TRUE(leer_valores_raton(json{{"valores", 6}}).empty());
}

TEST(AyudantesPc, SiguienteEntero) {
    // siguiente_entero moves the view it is given past what it read, so calling it on the same
    // variable walks through the list. The lambda takes the view by value, which leaves the
    // caller's text alone, and stops at the first nullopt.
    const auto todos = [](std::string_view texto) {
        std::vector<std::int64_t> v;
        while (const auto n = siguiente_entero(texto)) v.push_back(*n);
        return v;
    };
    using V = std::vector<std::int64_t>;
    EXPECT_EQ(todos("6,10,1"), (V{6, 10, 1}));
    // Reading ends at the first piece that is no integer. The 1 after the x is not reached, unlike
    // in valores_hex, which skips a bad piece and goes on.
    EXPECT_EQ(todos("6, x, 1"), (V{6}));
    EXPECT_EQ(todos(" -3 , +4,0"), (V{-3, 4, 0}));
    EXPECT_EQ(todos("-9223372036854775808,9223372036854775807"),
              (V{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}));
    // A number too large for 64 bits counts as a bad piece: it is not clamped, and the 2 behind it
    // is lost as well.
    EXPECT_EQ(todos("1,9223372036854775808,2"), (V{1}));
    EXPECT_EQ(todos("1,,2"), (V{1}));
    // A trailing comma adds no zero and does no harm to what was read before it.
    EXPECT_EQ(todos("1,"), (V{1}));
    // The whole piece up to the comma has to be an integer, so 1.5 does not yield 1.
    EXPECT_EQ(todos("1.5"), V{});
    EXPECT_EQ(todos(""), V{});
}

TEST(AyudantesPc, Inversos) {
    // An undo record is stored as an array of two, the name and then its arguments. The JSON
    // library sorts object keys, which is why `activar` comes before `programa` in the expected
    // text whatever the order they were set in.
    EXPECT_EQ(inverso_en_json(inverso_inicio({{"Discord", false}})).dump(),
              R"(["inicio",{"activar":false,"programa":"Discord"}])");
    // One change gives `inicio` with plain arguments, while two give `inicio_lista` with a
    // `cambios` list.
    EXPECT_EQ(inverso_en_json(inverso_inicio({{"Discord", false}, {"Steam", true}})).dump(),
              R"(["inicio_lista",{"cambios":[{"activar":false,"programa":"Discord"},{"activar":true,"programa":"Steam"}]}])");
    EXPECT_EQ(inverso_en_json(inverso_raton(1, 6, 10)).dump(), R"(["raton_valores",{"valores":[1,6,10]}])");
    EXPECT_EQ(inverso_en_json(inverso_micro(37.5)).dump(), R"(["micro_volumen",{"porcentaje":37.5}])");
    // JSON has no NaN and the library writes null in its place, so the stored text still parses.
    EXPECT_EQ(inverso_en_json(inverso_micro(std::nan(""))).dump(), R"(["micro_volumen",{"porcentaje":null}])");

    // What the journal keeps comes back whole.
    const InversoPc energia{"energia_guid", {{"guid", "381b4222-f694-41f0-9685-ff5bb260df2e"}}};
    // The record goes through text and back, as equality between two objects in memory would not
    // show what dump and parse do to it.
    const auto leido = inverso_de_json(json::parse(inverso_en_json(energia).dump()));
    ASSERT_TRUE(leido.ok());
    EXPECT_EQ(*leido, energia);
    // Null arguments are read as an empty object, so later code can look up keys without a special
    // case.
    const auto sin_argumentos = inverso_de_json(json::parse(R"(["restaurar_ventanas", null])"));
    ASSERT_TRUE(sin_argumentos.ok());
    EXPECT_EQ(sin_argumentos->argumentos, json::object());
    // In order: no arguments, a name that is not text, a third element, an object instead of an
    // array, and arguments that are an array.
    for (const char* malo : {R"(["registro"])", R"([1, {}])", R"(["registro", {}, 3])", R"({"nombre": "x"})",
                             R"(["registro", [1]])"})
        EXPECT_FALSE(inverso_de_json(json::parse(malo)).ok()) << malo;
}

TEST(AyudantesPc, Frases) {
    // Each name gets its own quotation marks, commas stand between names, and the last is joined
    // with «y» without a comma before it. An empty list gives an empty text, not a stray
    // conjunction.
    EXPECT_EQ(lista_con_y({}), "");
    EXPECT_EQ(lista_con_y({"OBS"}), "«OBS»");
    EXPECT_EQ(lista_con_y({"OBS", "Discord"}), "«OBS» y «Discord»");
    EXPECT_EQ(lista_con_y({"a", "b", "c"}), "«a», «b» y «c»");
    // The raw system text does not show in either sentence.
    EXPECT_EQ(error_micro("E_FAIL"), "Windows no tiene un micro por defecto o no dejó cambiar su volumen");
    EXPECT_EQ(error_prioridad("no such process"), "OBS no está abierto");
}

TEST(AyudantesPc, VentanasVisibles) {
    // Passes all the conditions. Each copy below breaks one of them, which shows that being
    // hidden, being minimised or having no title is enough on its own.
    plataforma::Ventana v{1, "OBS 30.2", 10, true, false};
    EXPECT_TRUE(ventana_visible(v));
    auto oculta = v;
    oculta.visible = false;
    auto minimizada = v;
    minimizada.minimizada = true;
    auto sin_titulo = v;
    sin_titulo.titulo.clear();
    for (const auto& w : {oculta, minimizada, sin_titulo}) EXPECT_FALSE(ventana_visible(w));
}

TEST(AyudantesPc, ArgumentosDeReg) {
    struct Caso {
        std::string argumento;
        bool seguro;
    };
    // A backslash is fine inside an argument but not at its end, where it would escape the quote
    // that closes the argument on a Windows command line. The case with a zero byte gives its
    // length of 3, since a plain literal would stop at that byte and test just "a".
    const Caso casos[] = {
        {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true},
        {"Bob's app", true},  // a single quote is just a character for reg.exe
        {"/v", true},
        {"", true},
        {"año", true},
        {"a\"b", false},
        {"C:\\Program Files\\", false},
        {"a\nb", false},
        {"a\tb", false},
        {std::string("a\0b", 3), false},
        {"a\x7f", false},
        {"a\xC2\x85", false},  // U+0085, a C1 control
        {"a\xff", false},      // not UTF-8
    };
    for (const auto& c : casos) EXPECT_EQ(argumento_seguro_para_reg(c.argumento), c.seguro) << c.argumento;
    // Refused before anything is looked for or run.
    const auto r = reg_elevado({"add", "HKLM\\SYSTEM\\x", "/v", "a\"b", "/f"});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kArgumentoRegInseguro);
}

TEST(AyudantesPc, ProgramasSoloDeWindows) {
    // A program is given by bare name, so anything with a path, a space or no name before the
    // extension has no route.
    for (const char* nombre : {"..\\cmd", "C:\\x\\powercfg.exe", "power cfg", "", ".exe", "a/b"}) {
        EXPECT_EQ(ruta_de_programa(nombre), std::nullopt) << nombre;
        const auto r = ejecutar_oculto(nombre, {});
        ASSERT_FALSE(r.ok());
        // rfind with position 0 matches at the start or not at all, so this tests the prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(r.error().rfind("no pude lanzar una herramienta de Windows: ", 0), 0u) << r.error();
    }
}

TEST(AyudantesPc, AprobacionDeInicio) {
    // No record counts as approved. In the other cases the first byte decides: 02 and 06 are on,
    // 03 and ff are off, and a record may be shorter than four bytes.
    EXPECT_TRUE(aprobado(""));
    EXPECT_TRUE(aprobado(std::string("\x02\0\0\0", 4)));
    EXPECT_TRUE(aprobado(std::string("\x06\0", 2)));
    EXPECT_FALSE(aprobado(std::string("\x03\0\0\0", 4)));
    EXPECT_FALSE(aprobado("\xff"));
}

// The current user's DWORDs over the registry store of a test folder.
class DwordsPc : public unidad::CarpetaTemporal {
protected:
    // The base runs first because `dir` is used right after it. DAVID_RAIZ_WINDOWS is unset so
    // that a value left in the environment cannot take part.
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("XDG_CONFIG_HOME", dir.string());
        fijar_entorno("DAVID_RAIZ_WINDOWS", std::nullopt);
    }
    // The helpers under test are given no registry, so the tests prepare and check through the
    // system's one.
    plataforma::Registro& reg() { return plataforma::registro_del_sistema(); }
    static constexpr std::string_view kJuego = "Software\\Microsoft\\GameBar";
};

TEST_F(DwordsPc, LeerSoloDword) {
    using plataforma::Raiz;
    using plataforma::ValorRegistro;
    ASSERT_TRUE(reg().crear_clave(Raiz::UsuarioActual, kJuego).ok());
    ASSERT_TRUE(reg().escribir(Raiz::UsuarioActual, kJuego, "AutoGameModeEnabled", ValorRegistro::dword(1)).ok());
    ASSERT_TRUE(reg().escribir(Raiz::UsuarioActual, kJuego, "Texto", ValorRegistro::sz("1")).ok());
    // The same number as the DWORD above but of another type. The reader does not convert, so it
    // comes back as nullopt.
    ASSERT_TRUE(reg().escribir(Raiz::UsuarioActual, kJuego, "Grande", ValorRegistro::qword(1)).ok());
    EXPECT_EQ(leer_dword_hkcu(kJuego, "AutoGameModeEnabled"), 1u);
    EXPECT_EQ(leer_dword_hkcu(kJuego, "autogamemodeenabled"), 1u);  // names ignore case
    EXPECT_EQ(leer_dword_hkcu(kJuego, "Texto"), std::nullopt);
    EXPECT_EQ(leer_dword_hkcu(kJuego, "Grande"), std::nullopt);
    EXPECT_EQ(leer_dword_hkcu(kJuego, "Falta"), std::nullopt);
    EXPECT_EQ(leer_dword_hkcu("Software\\NoEsta", "x"), std::nullopt);
    // This one reads the machine's hive, where nothing has been written yet. A missing key is
    // nullopt, not 0.
    EXPECT_EQ(leer_hwschmode(), std::nullopt);
    ASSERT_TRUE(reg().crear_clave(Raiz::Maquina, kClaveGraficos).ok());
    ASSERT_TRUE(reg().escribir(Raiz::Maquina, kClaveGraficos, "HwSchMode", ValorRegistro::dword(2)).ok());
    EXPECT_EQ(leer_hwschmode(), 2u);
}

TEST_F(DwordsPc, PonerYBorrar) {
    const std::string clave = "Software\\Nueva\\Sub";
    // The third argument chooses between writing and deleting. The largest value shows that all 32
    // bits survive and are not mistaken for an error code.
    ASSERT_TRUE(poner_o_borrar_dword(clave, "Valor", true, 0xFFFFFFFFu).ok());  // the key is created
    EXPECT_EQ(leer_dword_hkcu(clave, "Valor"), 0xFFFFFFFFu);
    // With false the value is removed, not set to the 0 passed along, as the nullopt below shows.
    ASSERT_TRUE(poner_o_borrar_dword(clave, "Valor", false, 0).ok());
    EXPECT_EQ(leer_dword_hkcu(clave, "Valor"), std::nullopt);
    EXPECT_TRUE(poner_o_borrar_dword(clave, "Valor", false, 0).ok());  // not there: deleted all the same
}

TEST_F(DwordsPc, EscribirGuardaLoAnterior) {
    ASSERT_TRUE(poner_o_borrar_dword(std::string(kJuego), "UseNexusForGameBarEnabled", true, 1).ok());
    // Three kinds of change in one call: overwrite a value that exists, delete one that does not,
    // and write one under a key that is not there yet.
    const auto r = escribir_registro({{std::string(kJuego), "UseNexusForGameBarEnabled", true, 0},
                                      {std::string(kJuego), "AllowAutoGameMode", false, 0},
                                      {"Software\\Otra", "Nuevo", true, 7}});
    ASSERT_TRUE(r.ok()) << r.error();
    // The result lists what was there before, in the order of the changes. Null means the value
    // did not exist, which has to stay distinct from a stored 0: the first entry keeps its old 1,
    // the other two are null.
    EXPECT_EQ(r->dump(),
              R"({"valores":[{"nombre":"UseNexusForGameBarEnabled","ruta":"Software\\Microsoft\\GameBar","valor":1},)"
              R"({"nombre":"AllowAutoGameMode","ruta":"Software\\Microsoft\\GameBar","valor":null},)"
              R"({"nombre":"Nuevo","ruta":"Software\\Otra","valor":null}]})");
    EXPECT_EQ(leer_dword_hkcu(kJuego, "UseNexusForGameBarEnabled"), 0u);
    EXPECT_EQ(leer_dword_hkcu("Software\\Otra", "Nuevo"), 7u);
}

TEST_F(DwordsPc, UnFalloDejaLoAnteriorEscrito) {
    // A value name that is not UTF-8 cannot be stored: the second write fails
    // with the system's text and the first one stays.
    ASSERT_TRUE(poner_o_borrar_dword("Software\\A", "x", true, 1).ok());
    // Changes are applied one after another and not undone when a later one fails, so x ends as 2
    // although the call as a whole reports an error.
    const auto r = escribir_registro({{"Software\\A", "x", true, 2}, {"Software\\A", "mal\xff", true, 3}});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
    EXPECT_EQ(leer_dword_hkcu("Software\\A", "x"), 2u);
}

}  // namespace

}  // namespace unidad_agente_pc_ayudantes_test
