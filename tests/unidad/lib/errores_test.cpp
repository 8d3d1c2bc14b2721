#include "lib/errores.hpp"
#include "lib/base/archivos.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/secretos_dichos.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace unidad_lib_errores_test {

namespace fs = std::filesystem;

namespace {

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class ErroresLog : public ::testing::Test {
protected:
    void SetUp() override {
        std::string plantilla = (fs::temp_directory_path() / "david-registro-XXXXXX").string();
        ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
        raiz_ = plantilla;
        if (const char* v = std::getenv("APPDATA")) appdata_antes_ = v;
        appdata_ = raiz_ / "Roaming";
        setenv("APPDATA", appdata_.c_str(), 1);
    }
    void TearDown() override {
        if (appdata_antes_)
            setenv("APPDATA", appdata_antes_->c_str(), 1);
        else
            unsetenv("APPDATA");
        fs::remove_all(raiz_);
    }
    fs::path log() const { return appdata_ / "david" / "errores.log"; }
    fs::path log_anterior() const { return appdata_ / "david" / "errores.1.log"; }

    fs::path raiz_;
    fs::path appdata_;
    std::optional<std::string> appdata_antes_;
    plataforma::RelojFalso reloj_{1'700'000'123'456};
    plataforma::RelojCambiado cambio_{reloj_};
};

}  // namespace

TEST_F(ErroresLog, LineaConSegundosOrigenVersionYTexto) {
    lib::escribir_error(lib::ORIGEN_NUCLEO, "algo falló");
    lib::escribir_error("ventana", "");
    EXPECT_EQ(leer(log()), "1700000123 [nucl] v0.3.7 algo falló\n1700000123 [ventana] v0.3.7 \n");
    // The data folder is made on the way, for the user alone.
    struct stat st {};
    ASSERT_EQ(stat(log().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ErroresLog, RelojAntesDe1970EscribeCero) {
    reloj_.fijar_unix_ms(-5'000);
    lib::escribir_error("nucl", "x");
    EXPECT_EQ(leer(log()), "0 [nucl] v0.3.7 x\n");
}

TEST_F(ErroresLog, TextoLimpioDeSecretosYSaltos) {
    struct Caso {
        const char* nombre;
        std::string texto;
        std::string escrito;
    };
    const Caso casos[] = {
        {"cr lf", "uno\r\ndos", "uno \u23CE  \u23CE dos"},
        {"secreto con salto", "password\nsiguiente palabra", "password \u23CE [oculto] [oculto]"},
        {"bearer", "Authorization: Bearer abc fin", "Authorization: Bearer [oculto] [oculto]"},
        {"password de ancho completo", "\uFF30\uFF21\uFF33\uFF33\uFF37\uFF2F\uFF32\uFF24: x fin", "\uFF30\uFF21\uFF33\uFF33\uFF37\uFF2F\uFF32\uFF24: [oculto] [oculto]"},
        {"clave en la direccion", "ws://:pw@127.0.0.1:4455 no responde", "[oculto] no responde"},
    };
    for (const Caso& c : casos) {
        fs::remove(log());
        lib::escribir_error("ventana", c.texto);
        EXPECT_EQ(leer(log()), "1700000123 [ventana] v0.3.7 " + c.escrito + "\n") << c.nombre;
    }
    // A password typed in any of the ways people type one; OBS's own refusal
    // with its error code stays whole.
    fs::remove(log());
    for (std::string_view forma : prueba::FORMAS_DE_DAR_UN_SECRETO)
        for (std::string_view valor : prueba::VALORES_SECRETOS) lib::escribir_error("ventana", prueba::con_valor(forma, valor));
    const std::string escrito = leer(log());
    for (std::string_view valor : prueba::VALORES_SECRETOS)
        EXPECT_EQ(escrito.find(valor), std::string::npos) << valor << " en " << escrito;
    // Lines whose value stands far from its name, after a «no», in several
    // words; and a page's error with a piece of the OBS password in use.
    fs::remove(log());
    lib::fijar_secreto("prueba.errores", prueba::SECRETO_GUARDADO);
    for (const auto& c : prueba::LINEAS_CON_VALOR) lib::escribir_error("ventana", c.linea);
    for (const auto& c : prueba::TEXTOS_CON_PIEZAS) lib::escribir_error("ventana", c.texto);
    lib::fijar_secreto("prueba.errores", "");
    const std::string mas = leer(log());
    for (const auto& c : prueba::LINEAS_CON_VALOR)
        for (std::string_view v : c.valor)
            if (!v.empty()) {
                EXPECT_EQ(mas.find(v), std::string::npos) << v << " en " << mas;
            }
    for (const auto& c : prueba::TEXTOS_CON_PIEZAS)
        for (std::string_view v : c.pieza) EXPECT_EQ(mas.find(v), std::string::npos) << v << " en " << mas;
    fs::remove(log());
    const std::string rechazo = "OBS rechazó la petición (código 600): No source was found by the name of Mic";
    lib::escribir_error(lib::ORIGEN_NUCLEO, rechazo);
    EXPECT_EQ(leer(log()), "1700000123 [nucl] v0.3.7 " + rechazo + "\n");
}

// Each line is read after the lines before it, as the messages of a
// conversation are: a secret named in one line and given in the next (or a
// few lines further on) is hidden there, and so is one named and given in
// the lines of one message. The ordinary sentences stay whole, after a line
// that names a secret too.
TEST_F(ErroresLog, CadaLineaLeidaTrasLasAnteriores) {
    for (const auto& c : prueba::SECRETOS_DICHOS) {
        for (std::string_view a : c.antes)
            if (!a.empty()) lib::escribir_error("ventana", a);
        lib::escribir_error(lib::ORIGEN_NUCLEO, c.texto);
    }
    const std::string escrito = leer(log());
    for (const auto& c : prueba::SECRETOS_DICHOS) EXPECT_EQ(escrito.find(c.valor), std::string::npos) << c.valor;
    fs::remove(log());
    lib::escribir_error("ventana", "no se pudo guardar la contraseña de OBS");
    for (std::string_view frase : prueba::FRASES_CORRIENTES) lib::escribir_error("ventana", frase);
    std::string esperado = "1700000123 [ventana] v0.3.7 no se pudo guardar la contraseña de OBS\n";
    for (std::string_view frase : prueba::FRASES_CORRIENTES) {
        esperado += "1700000123 [ventana] v0.3.7 ";
        for (char c : frase) esperado += c == '\n' ? std::string(" \u23CE ") : std::string(1, c);
        esperado += "\n";
    }
    EXPECT_EQ(leer(log()), esperado);
}

TEST_F(ErroresLog, UnMensajeEnormeSoloSeLeeAlPrincipio) {
    lib::escribir_error("ventana", "fallo " + std::string(50u * 1024 * 1024, 'x'));
    EXPECT_EQ(leer(log()), "1700000123 [ventana] v0.3.7 fallo " + std::string(3994, 'x') + "\n");
}

TEST_F(ErroresLog, CortaA4000CaracteresSinPartirNinguno) {
    const std::string prefijo = "1700000123 [nucl] v0.3.7 ";
    lib::escribir_error("nucl", std::string(5000, 'a'));
    EXPECT_EQ(leer(log()), prefijo + std::string(4000, 'a') + "\n");

    fs::remove(log());
    lib::escribir_error("nucl", std::string(3999, 'a') + "éz");
    EXPECT_EQ(leer(log()), prefijo + std::string(3999, 'a') + "é\n");

    // A line break counts as its three characters: 3998 letters and a break
    // leave room for " ⏎" only.
    fs::remove(log());
    lib::escribir_error("nucl", std::string(3998, 'a') + "\nz");
    EXPECT_EQ(leer(log()), prefijo + std::string(3998, 'a') + " \u23CE\n");
}

TEST_F(ErroresLog, RotaSoloPorEncimaDe262144Bytes) {
    ASSERT_TRUE(lib::crear_carpetas(log().parent_path()).ok());
    {
        std::ofstream(log(), std::ios::binary) << std::string(262'144, 'x');
        lib::escribir_error("nucl", "sigue");
        EXPECT_FALSE(fs::exists(log_anterior()));
        EXPECT_EQ(fs::file_size(log()), 262'144u + std::string("1700000123 [nucl] v0.3.7 sigue\n").size());
    }
    {
        fs::remove(log());
        std::ofstream(log(), std::ios::binary) << std::string(262'145, 'y');
        std::ofstream(log_anterior(), std::ios::binary) << "vieja";
        lib::escribir_error("nucl", "nueva");
        EXPECT_EQ(fs::file_size(log_anterior()), 262'145u);  // replaced the older generation
        EXPECT_EQ(leer(log()), "1700000123 [nucl] v0.3.7 nueva\n");
    }
}

TEST_F(ErroresLog, FallosSeTraganSinRastro) {
    // The data folder's place is taken by a file: no folder, no log, no throw.
    fs::create_directories(appdata_);
    std::ofstream(appdata_ / "david") << "no soy carpeta";
    EXPECT_NO_THROW(lib::escribir_error("nucl", "se pierde"));
    EXPECT_EQ(leer(appdata_ / "david"), "no soy carpeta");
}

TEST_F(ErroresLog, NoSigueUnEnlaceEnElLugarDelLog) {
    ASSERT_TRUE(lib::crear_carpetas(log().parent_path()).ok());
    std::ofstream(raiz_ / "otro") << "intacto";
    fs::create_symlink(raiz_ / "otro", log());
    lib::escribir_error("nucl", "x");
    EXPECT_EQ(leer(raiz_ / "otro"), "intacto");
}

TEST_F(ErroresLog, LineasDeVariosHilosNuncaSeMezclan) {
    constexpr int HILOS = 8;
    constexpr int LINEAS = 8;  // stays under the rotation size
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; ++h)
        hilos.emplace_back([h] {
            // Long lines: a write split in pieces would show up as a mix.
            const std::string texto = "hilo" + std::to_string(h) + " " + std::string(3000, static_cast<char>('a' + h));
            for (int i = 0; i < LINEAS; ++i) lib::escribir_error("nucl", texto);
        });
    for (auto& t : hilos) t.join();

    std::ifstream f(log());
    std::string linea;
    int total = 0;
    while (std::getline(f, linea)) {
        ++total;
        const auto p = linea.find("hilo");
        ASSERT_NE(p, std::string::npos);
        const int h = linea[p + 4] - '0';
        EXPECT_EQ(linea.substr(p), "hilo" + std::to_string(h) + " " + std::string(3000, static_cast<char>('a' + h)));
    }
    EXPECT_EQ(total, HILOS * LINEAS);
}

}  // namespace unidad_lib_errores_test
