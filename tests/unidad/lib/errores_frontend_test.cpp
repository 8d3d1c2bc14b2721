/*
 * Checks the path of a page's message into a bounded log in memory and, at level error, into the
 * error log, and then the way back from the error log file to the page. The FrontendLog tests
 * replace the writer of the error log with one that collects what it gets, so they touch no file.
 * The LecturaErrores tests write a file of their own and read it as lines, as recent errors, or
 * joined with the log in memory. The secrets in use belong to the whole program and not to a log,
 * so a test that sets one clears it before its assertions.
 */
#include "lib/argumento_u64.hpp"
#include "lib/errores_frontend.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "lib/redactor.hpp"
#include "soporte/id_proceso.hpp"
#include "soporte/secretos_dichos.hpp"

namespace unidad_lib_errores_frontend_test {

namespace {

using lib::ErrorReciente;

// Keeps copies, because the writer is handed views that need not last beyond the call.
struct Escrito {
    std::string origen, texto;
};

class FrontendLog : public ::testing::Test {
protected:
    lib::BitacoraFrontend registro;
    std::vector<Escrito> escritos;
    // Stands in for the error log. It records the text as it receives it, so the tests see what is
    // passed on, not what a real writer would do with it afterwards.
    lib::EscritorErrores escritor = [this](std::string_view o, std::string_view t) {
        escritos.push_back({std::string(o), std::string(t)});
    };
    void anotar(std::string_view nivel, std::string_view mensaje) {
        lib::anotar_frontend(registro, nivel, mensaje, escritor);
    }
};

// Each line is read after the ones before it: a secret named in one and
// given in the next is hidden there; ordinary lines stay whole whichever
// password the program holds.
TEST_F(FrontendLog, CadaLineaLeidaTrasLasAnteriores) {
    // All the cases go into the same log, one after another, so each is read with the lines of the
    // earlier ones behind it as well as its own.
    for (const auto& c : prueba::SECRETOS_DICHOS) {
        for (std::string_view a : c.antes)
            if (!a.empty()) anotar("info", a);
        anotar("info", c.texto);
    }
    // Every line is checked against the secrets of all cases, not just of its own.
    for (const std::string& linea : registro.lineas())
        for (const auto& c : prueba::SECRETOS_DICHOS) EXPECT_EQ(linea.find(c.valor), std::string::npos) << linea;
    // At level error the error log gets them read the same way.
    for (const auto& c : prueba::SECRETOS_DICHOS) {
        for (std::string_view a : c.antes)
            if (!a.empty()) anotar("error", a);
        anotar("error", c.texto);
    }
    // Without this, a run that passed nothing to the error log would go through the loop below
    // without checking anything.
    ASSERT_FALSE(escritos.empty());
    for (const Escrito& e : escritos)
        for (const auto& c : prueba::SECRETOS_DICHOS) EXPECT_EQ(e.texto.find(c.valor), std::string::npos) << e.texto;
    for (std::string_view clave : prueba::CONTRASENAS_GUARDADAS) {
        // Reading depends on the lines before, so each password gets an empty log; otherwise the
        // phrases of the previous round would count as context.
        lib::BitacoraFrontend otro;
        lib::fijar_secreto("prueba.frontend", clave);
        for (std::string_view frase : prueba::FRASES_CORRIENTES) lib::anotar_frontend(otro, "info", frase, escritor);
        // Cleared before the assertions: a failed ASSERT leaves the function at once, and the
        // password would stay set for the tests after it.
        lib::fijar_secreto("prueba.frontend", "");
        const auto lineas = otro.lineas();
        ASSERT_EQ(lineas.size(), prueba::FRASES_CORRIENTES.size());
        for (std::size_t i = 0; i < lineas.size(); ++i)
            EXPECT_EQ(lineas[i], "info " + std::string(prueba::FRASES_CORRIENTES[i])) << clave;
    }
}

// The log holds 512 lines. The 513th pushes out "linea 1" and nothing else, so the order stays
// that of arrival.
TEST_F(FrontendLog, LaLinea513SacaLaPrimera) {
    for (int i = 1; i <= 513; ++i) anotar("info", "linea " + std::to_string(i));
    auto lineas = registro.lineas();
    ASSERT_EQ(lineas.size(), 512u);
    EXPECT_EQ(lineas.front(), "info linea 2");
    EXPECT_EQ(lineas.back(), "info linea 513");
    EXPECT_TRUE(escritos.empty());
}

// These words drop the whole line, and from both logs. They are found in any case and inside
// longer words, and also when written with full-width letters, a zero-width space in the middle or
// a no-break space.
TEST_F(FrontendLog, DescartaMensajesConCredenciales) {
    const std::vector<std::string> secretos = {
        "Authorization: Bearer abc",
        "access_token=1",
        "REFRESH_TOKEN perdido",
        "la PassWord es x",
        "supabaseJWT caducado",
        "valor xEyJhbGciOi dentro de otra palabra",
        "access_to\u212Aen=1",  // KELVIN SIGN lower-cases to k
        // Read in the redactor's folded form.
        "la \uFF30\uFF21\uFF33\uFF33\uFF37\uFF2F\uFF32\uFF24 es x",
        "la pass\u200Bword es x",
        "Bearer\u00A0abc",
    };
    for (const auto& m : secretos) anotar("error", m);
    EXPECT_TRUE(registro.lineas().empty());
    EXPECT_TRUE(escritos.empty()) << "a dropped line never reaches the error log";
}

// Other secrets are hidden in place: the error around them is kept.
TEST_F(FrontendLog, OcultaLosDemasSecretosYGuardaElMensaje) {
    // After a word such as "token" the text that follows is hidden too, even ordinary words: "mi
    // token abc123 caducó" loses both "abc123" and "caducó". A key known by its own shape loses
    // only itself, so "rechazada" stays.
    const std::pair<std::string, std::string> casos[] = {
        {"No se pudo guardar la contraseña: disco lleno", "error No se pudo guardar la contraseña: [oculto] [oculto]"},
        {"mi token abc123 caducó", "error mi token [oculto] [oculto]"},
        {"clave sk-abcdefghijklmnopqrstuvwx rechazada", "error clave [oculto] rechazada"},
        {"bot 123456789:AAEhBP0av28zLfQF8ejT1bJJzLwBvAbcdef caído", "error bot [oculto] caído"},
        {"no conecta a ws://:secreta@127.0.0.1:4455", "error no conecta a [oculto]"},
        {"x-api-key: abc falló", "error [oculto] [oculto] [oculto]"},
    };
    for (const auto& [mensaje, linea] : casos) anotar("error", mensaje);
    const auto lineas = registro.lineas();
    ASSERT_EQ(lineas.size(), std::size(casos));
    for (std::size_t i = 0; i < lineas.size(); ++i) EXPECT_EQ(lineas[i], casos[i].second);
    ASSERT_EQ(escritos.size(), std::size(casos)) << "the error log gets them too, and hides them itself";
}

// A page's error with a piece of the OBS password in use keeps the error
// and loses the piece (the error log hides it itself).
TEST_F(FrontendLog, UnaPiezaDelSecretoEnUsoNoQueda) {
    lib::fijar_secreto("prueba.pagina", prueba::SECRETO_GUARDADO);
    for (const auto& c : prueba::TEXTOS_CON_PIEZAS) anotar("error", c.texto);
    // The log hides the pieces when a line comes in, so clearing the secret now does not change
    // the lines read below.
    lib::fijar_secreto("prueba.pagina", "");
    const auto lineas = registro.lineas();
    ASSERT_EQ(lineas.size(), prueba::TEXTOS_CON_PIEZAS.size());
    for (std::size_t i = 0; i < lineas.size(); ++i)
        for (std::string_view pieza : prueba::TEXTOS_CON_PIEZAS[i].pieza)
            EXPECT_EQ(lineas[i].find(pieza), std::string::npos) << lineas[i];
    // Tied to the fourth entry of TEXTOS_CON_PIEZAS: reordering that table breaks this line.
    EXPECT_EQ(lineas[3], "error Error de la página: no se pudo entrar con «[oculto]»");
}

TEST_F(FrontendLog, UnMensajeEnormeSoloSeLeeAlPrincipio) {
    std::string enorme = "fallo al cargar: " + std::string(50u * 1024 * 1024, 'x');
    anotar("info", enorme);
    // The limit of 2048 characters covers the message without its level. "fallo al cargar: " takes
    // 17 of them, which leaves 2031 for the x.
    EXPECT_EQ(registro.lineas().at(0), "info fallo al cargar: " + std::string(2048 - 17, 'x'));
    // A credential far past what any log keeps does not drop the line.
    enorme += " password=x";
    anotar("info", enorme);
    EXPECT_EQ(registro.lineas().size(), 2u);
}

// Words that only resemble the forbidden ones, or "bearer" split by a space, must not cost the
// line.
TEST_F(FrontendLog, LosMensajesCorrientesSeGuardan) {
    for (const char* m : {"tokens agotados", "sin clave todavía", "obs conectado", "beare r"}) anotar("info", m);
    EXPECT_EQ(registro.lineas().size(), 4u);
}

// The level is compared whole and in any case: three of the seven match, while "errors" and "err"
// do not. The line keeps the level as it was written, so an empty one leaves just the space in
// front.
TEST_F(FrontendLog, SoloElNivelErrorVaAlRegistroDeErrores) {
    for (const char* nivel : {"ERROR", "Error", "error", "errors", "err", "warn", ""}) anotar(nivel, "fallo");
    EXPECT_EQ(registro.lineas().size(), 7u);
    ASSERT_EQ(escritos.size(), 3u);
    EXPECT_EQ(escritos[0].origen, "ventana");
    EXPECT_EQ(escritos[0].texto, "fallo");
    EXPECT_EQ(registro.lineas()[0], "ERROR fallo");
    EXPECT_EQ(registro.lineas()[6], " fallo");
}

TEST_F(FrontendLog, CortaLaLineaA2048CaracteresPeroElRegistroRecibeTodo) {
    std::string largo(3000, 'a');
    anotar("error", largo);
    EXPECT_EQ(registro.lineas().at(0), "error " + std::string(2048, 'a'));
    ASSERT_EQ(escritos.size(), 1u);
    EXPECT_EQ(escritos[0].texto.size(), 3000u);

    // Characters, not bytes: a cut never splits the é.
    anotar("info", std::string(2047, 'a') + "éé");
    // The message has 2049 characters, so exactly one "é" fits. Cutting at 2048 bytes would have
    // left half of it.
    EXPECT_EQ(registro.lineas().at(1), "info " + std::string(2047, 'a') + "é");
}

class LecturaErrores : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name and the process id keep tests that run at the same time out of each
        // other's folder. Removing it first clears what an interrupted run may have left.
        dir = std::filesystem::temp_directory_path() /
              (std::string("david-errores-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "-" + prueba::id_proceso());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ruta = dir / "errores.log";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Binary mode keeps "\r\n" and "\n" as given on every platform. The stream is a temporary, so
    // the file is closed, and complete, when the statement ends.
    void escribir(const std::string& contenido) { std::ofstream(ruta, std::ios::binary) << contenido; }
    std::filesystem::path dir, ruta;
};

// An empty line in the middle counts as a line, but the line break at the end of the file does not
// open another. A missing file gives no lines, and one bad byte discards the whole file, good
// lines included.
TEST_F(LecturaErrores, ParteLineasYTomaLasUltimas) {
    EXPECT_TRUE(lib::leer_errores(ruta, 100).empty());  // missing file
    escribir("uno\r\ndos\n\ntres");
    EXPECT_EQ(lib::leer_errores(ruta, 100), (std::vector<std::string>{"uno", "dos", "", "tres"}));
    EXPECT_EQ(lib::leer_errores(ruta, 2), (std::vector<std::string>{"", "tres"}));
    escribir("uno\ndos\n");
    EXPECT_EQ(lib::leer_errores(ruta, 100), (std::vector<std::string>{"uno", "dos"}));
    escribir("uno\n\xFF\n");
    EXPECT_TRUE(lib::leer_errores(ruta, 100).empty()) << "not UTF-8 as a whole";
}

// A line is a time, the origin in brackets, a version and the text. The version is skipped without
// being checked, so "v" will do, and the text may be empty. A time too large for 64 bits is
// refused, not wrapped round, and because only later times count, time 0 never does.
TEST(LineaError, Analiza) {
    struct Caso {
        const char* linea;
        std::uint64_t desde;
        std::optional<ErrorReciente> esperado;
    };
    const std::vector<Caso> casos = {
        {"1700000000 [ventana] v0.3.7 algo falló", 0, ErrorReciente{1700000000, "ventana", "algo falló"}},
        {"+5 [nucl] v0.3.7 x y", 0, ErrorReciente{5, "nucl", "x y"}},
        {"5 [nucl] v0.3.7", 0, ErrorReciente{5, "nucl", ""}},
        {"5 [a b] v0.3.7 z", 0, ErrorReciente{5, "a b", "z"}},
        {"18446744073709551615 [o] v t", 0, ErrorReciente{UINT64_MAX, "o", "t"}},
        {"5 [nucl] v0.3.7 x", 5, std::nullopt},  // strictly newer only
        {"0 [nucl] v0.3.7 x", 0, std::nullopt},
        {"18446744073709551616 [o] v t", 0, std::nullopt},
        {"-5 [nucl] v0.3.7 x", 0, std::nullopt},
        {"+ [nucl] v0.3.7 x", 0, std::nullopt},
        {"12a [nucl] v0.3.7 x", 0, std::nullopt},
        {" [nucl] v0.3.7 x", 0, std::nullopt},
        {"5 nucl] v0.3.7 x", 0, std::nullopt},
        {"5 [nucl]v0.3.7 x", 0, std::nullopt},
        {"5", 0, std::nullopt},
        {"5 ", 0, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(lib::linea_error(c.linea, c.desde), c.esperado) << c.linea;
}

TEST(LineaError, CortaOrigenYTextoPorCaracteres) {
    // The origin keeps 20 characters and the text 300. The accented letter is the last that fits
    // in each, so a cut by bytes would split it, and the "z" shows that nothing more gets through.
    std::string origen = std::string(19, 'o') + "ñz";
    std::string texto = std::string(299, 't') + "éz";
    auto e = lib::linea_error("9 [" + origen + "] v0.3.7 " + texto, 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->origen, std::string(19, 'o') + "ñ");
    EXPECT_EQ(e->texto, std::string(299, 't') + "é");
    EXPECT_EQ(lib::a_json(*e).dump().substr(0, 24), R"({"cuando":9,"origen":"oo)");
}

TEST_F(LecturaErrores, ErroresDesdeDaLosUltimosDiezEnOrdenDeArchivo) {
    std::string contenido = "0 [nucl] v0.3.7 nunca cuenta\nbasura\n";
    // Times out of order: the answer keeps file order, not the largest times.
    for (int i = 1; i <= 14; ++i) contenido += std::to_string(i % 2 ? 100 + i : 50 + i) + " [o] v0.3.7 e" + std::to_string(i) + "\n";
    escribir(contenido);
    auto todos = lib::errores_desde(ruta, 0);
    ASSERT_EQ(todos.size(), 10u);
    EXPECT_EQ(todos.front().texto, "e5");
    EXPECT_EQ(todos.back().texto, "e14");
    EXPECT_TRUE(lib::errores_desde(ruta, 1000).empty());
    auto nuevos = lib::errores_desde(ruta, 100);
    // Here the time decides before the limit of ten: the seven odd entries pass and keep their
    // file order.
    ASSERT_EQ(nuevos.size(), 7u);  // the odd ones, 101..113
    EXPECT_EQ(nuevos.front().cuando, 101u);
}

// The one valid line is number 201 from the end, just outside the part that is read, so the answer
// is empty although nothing newer takes its place.
TEST_F(LecturaErrores, ErroresDesdeMiraSoloLasUltimas200Lineas) {
    std::string contenido = "9 [o] v0.3.7 antigua\n";
    for (int i = 0; i < 200; ++i) contenido += "basura\n";
    escribir(contenido);
    EXPECT_TRUE(lib::errores_desde(ruta, 0).empty());
}

TEST_F(LecturaErrores, LeerRegistrosPoneElArchivoAntesDeLaMemoria) {
    std::string contenido;
    for (int i = 1; i <= 120; ++i) contenido += std::to_string(i) + " [o] v0.3.7 f\n";
    escribir(contenido);
    lib::BitacoraFrontend registro;
    registro.agregar("info", "a");
    registro.agregar("warn", "b");
    auto lineas = lib::leer_bitacora(ruta, registro);
    // The file gives at most its last 100 lines, 21 to 120, and the two in memory follow them.
    ASSERT_EQ(lineas.size(), 102u);
    EXPECT_EQ(lineas.front(), "21 [o] v0.3.7 f");
    EXPECT_EQ(lineas[99], "120 [o] v0.3.7 f");
    EXPECT_EQ(lineas[100], "info a");
    EXPECT_EQ(lineas[101], "warn b");

    escribir("\xC3(");  // not UTF-8: only the memory part
    EXPECT_EQ(lib::leer_bitacora(ruta, registro), (std::vector<std::string>{"info a", "warn b"}));
}

TEST(ArgumentoU64, LeeORechaza) {
    using nlohmann::json;
    const std::string pre = "invalid args `desde` for command `errores_desde`: ";
    struct Caso {
        json args;
        // Holds the number when the argument is good and the full error text when it is not; the
        // loop below chooses its checks by which of the two is there.
        std::variant<std::uint64_t, std::string> esperado;
    };
    // A list is read as an object without the key. The kind of number is judged as parsed: 1e3 is
    // a floating-point value and is refused, shown as `1000.0`, although it is whole. The largest
    // 64-bit value must come through exactly.
    const std::vector<Caso> casos = {
        {json{{"desde", 0}}, std::uint64_t{0}},
        {json{{"desde", UINT64_MAX}}, UINT64_MAX},
        {json::parse(R"({"desde": 18446744073709551615})"), UINT64_MAX},
        {json::object(), pre + "command errores_desde missing required key desde"},
        {json::array({1}), pre + "command errores_desde missing required key desde"},
        {json{{"desde", -1}}, pre + "invalid value: integer `-1`, expected u64"},
        {json{{"desde", 2.5}}, pre + "invalid type: floating point `2.5`, expected u64"},
        {json::parse(R"({"desde": 1e3})"), pre + "invalid type: floating point `1000.0`, expected u64"},
        {json{{"desde", "5"}}, pre + "invalid type: string \"5\", expected u64"},
        {json{{"desde", nullptr}}, pre + "invalid type: null, expected u64"},
        {json{{"desde", true}}, pre + "invalid type: boolean `true`, expected u64"},
    };
    for (const auto& c : casos) {
        auto r = lib::argumento_u64("errores_desde", c.args, "desde");
        if (std::holds_alternative<std::uint64_t>(c.esperado)) {
            ASSERT_TRUE(r.ok()) << c.args.dump() << ": " << r.error();
            EXPECT_EQ(*r, std::get<std::uint64_t>(c.esperado));
        } else {
            ASSERT_FALSE(r.ok()) << c.args.dump();
            EXPECT_EQ(r.error(), std::get<std::string>(c.esperado));
        }
    }
}

}  // namespace

}  // namespace unidad_lib_errores_frontend_test
