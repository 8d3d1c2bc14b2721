#include "nube/secreto.hpp"
#include "plataforma/caja_secreta.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "soporte/carpeta_temporal.hpp"

namespace unidad_nube_secreto_test {

namespace {

class Secreto : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        usar_cuenta("ana");
    }
    // Each "account" is its own data folder, so its own key file.
    void usar_cuenta(const std::string& nombre) { fijar_entorno("APPDATA", (dir / nombre).string()); }
    std::string guardar(std::string_view plano) {
        auto r = nube::guardar_secreto(plano);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        return r.ok() ? *r : std::string();
    }
};

TEST_F(Secreto, IdaYVueltaConPrefijoYBase64Estandar) {
    for (std::string plano : {std::string(), std::string("{\"token\":\"abc\"}"), std::string("\0\xff\x80z", 4),
                              std::string(5000, 'x')}) {
        auto texto = guardar(plano);
        ASSERT_EQ(texto.rfind("dpapi:", 0), 0u);
        auto cuerpo = texto.substr(6);
        EXPECT_EQ(cuerpo.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(cuerpo.size() % 4, 0u);
        auto leido = nube::leer_secreto(texto);
        ASSERT_TRUE(leido.ok()) << leido.error();
        EXPECT_EQ(*leido, plano);
    }
    // The same bytes protected twice give two texts (a fresh nonce each time).
    EXPECT_NE(guardar("igual"), guardar("igual"));
}

TEST_F(Secreto, LaClaveEsDelUsuarioSoloYNoCambiaEntreLlamadas) {
    auto texto = guardar("a");
    auto clave = plataforma::ruta_clave_secretos();
    ASSERT_TRUE(std::filesystem::exists(clave));
    struct stat st {};
    ASSERT_EQ(::stat(clave.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    auto antes = leer(clave);
    guardar("b");
    EXPECT_EQ(leer(clave), antes);
    // A key file that others can read is not trusted.
    ::chmod(clave.c_str(), 0644);
    auto r = nube::leer_secreto(texto);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), nube::kOtraCuenta);
}

TEST_F(Secreto, VariosALaVezCompartenUnaSolaClave) {
    // The first secrets of a fresh account, written at once: whoever makes the
    // key file first, every text reads back with the key that stays.
    std::vector<std::string> textos(8);
    std::vector<std::thread> hilos;
    for (std::size_t i = 0; i < textos.size(); ++i)
        hilos.emplace_back([&textos, i] {
            auto r = nube::guardar_secreto("secreto " + std::to_string(i));
            if (r.ok()) textos[i] = *r;
        });
    for (auto& h : hilos) h.join();
    for (std::size_t i = 0; i < textos.size(); ++i) {
        auto r = nube::leer_secreto(textos[i]);
        ASSERT_TRUE(r.ok()) << i;
        EXPECT_EQ(*r, "secreto " + std::to_string(i));
    }
}

// A FIFO planted as the key file once froze every command that touched a
// secret: the reader waited for a writer that never came.
TEST_F(Secreto, UnaFifoEnLugarDeLaClaveEsUnErrorAlMomento) {
    auto texto = guardar("token");
    const auto clave = plataforma::ruta_clave_secretos();
    std::filesystem::remove(clave);
    ASSERT_EQ(::mkfifo(clave.c_str(), 0600), 0);
    auto intentos = std::async(std::launch::async, [texto] {
        return std::pair{nube::guardar_secreto("otro"), nube::leer_secreto(texto)};
    });
    if (intentos.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Watchdog: a writer lets the stuck reader go before the test fails.
        const int fd = ::open(clave.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        FAIL() << "la lectura de la clave esperó a la FIFO";
    }
    auto [guardado, leido] = intentos.get();
    EXPECT_FALSE(guardado.ok());
    ASSERT_FALSE(leido.ok());
    EXPECT_EQ(leido.error(), nube::kOtraCuenta);
}

TEST_F(Secreto, OtraCuentaNoLoLeeYNoCreaNada) {
    auto texto = guardar("token de ana");
    usar_cuenta("berta");
    auto r = nube::leer_secreto(texto);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), nube::kOtraCuenta);
    EXPECT_FALSE(std::filesystem::exists(dir / "berta"));  // reading made no key
    // Berta's own key does not open it either.
    guardar("de berta");
    r = nube::leer_secreto(texto);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), nube::kOtraCuenta);
    usar_cuenta("ana");
    EXPECT_TRUE(nube::leer_secreto(texto).ok());
}

TEST_F(Secreto, TextoAlteradoOCortado) {
    auto texto = guardar("un secreto bastante largo");
    auto cuerpo = nube::desde_base64(texto.substr(6));
    ASSERT_TRUE(cuerpo.ok());
    auto alterado = *cuerpo;
    alterado[alterado.size() / 2] ^= 1;
    auto cortado = cuerpo->substr(0, cuerpo->size() - 1);
    for (const auto& bytes : {alterado, cortado, std::string("corto"), std::string()}) {
        auto r = nube::leer_secreto("dpapi:" + nube::base64(bytes));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), nube::kOtraCuenta);
    }
}

TEST_F(Secreto, PrefijoExactoYEspacioTrasEl) {
    auto texto = guardar("hola");
    EXPECT_EQ(*nube::leer_secreto(texto + "\r\n"), "hola");
    EXPECT_EQ(*nube::leer_secreto("dpapi:  " + texto.substr(6) + " \u2028"), "hola");
    for (std::string malo : {" " + texto, "DPAPI:" + texto.substr(6), std::string("dpap"), std::string(),
                             texto.substr(6)}) {
        auto r = nube::leer_secreto(malo);
        ASSERT_FALSE(r.ok()) << malo;
        EXPECT_EQ(r.error(), nube::kNoEsSecreto) << malo;
    }
}

TEST(Base64, Estricto) {
    EXPECT_EQ(nube::base64(""), "");
    EXPECT_EQ(nube::base64("f"), "Zg==");
    EXPECT_EQ(nube::base64("fo"), "Zm8=");
    EXPECT_EQ(nube::base64("foo"), "Zm9v");
    EXPECT_EQ(nube::base64("\xfb\xff"), "+/8=");
    for (auto [texto, plano] : {std::pair{"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9vYmFy", "foobar"}}) {
        auto r = nube::desde_base64(texto);
        ASSERT_TRUE(r.ok()) << texto;
        EXPECT_EQ(*r, plano);
    }
    // Padding required and canonical, trailing bits zero, standard alphabet only.
    for (const char* malo : {"Zg", "Zm8", "Zg=", "Zh==", "Zm9=", "Zg==Zg==", "Z===", "Zm9v-_==", "Zm9v\nYmFy",
                             "Z", "Zm9vY"}) {
        auto r = nube::desde_base64(malo);
        EXPECT_FALSE(r.ok()) << malo;
        if (!r.ok()) {
            EXPECT_FALSE(r.error().empty());
        }
    }
    auto sin_relleno = nube::leer_secreto("dpapi:Zg");
    ASSERT_FALSE(sin_relleno.ok());
    EXPECT_NE(sin_relleno.error(), nube::kOtraCuenta);
}

}  // namespace

}  // namespace unidad_nube_secreto_test
