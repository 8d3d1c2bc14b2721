// A streamer types secrets into the chat of the real program, as a new user
// would: in every shape (a keyword misspelt, «pw», a stream key inside an
// address, a password named in one message and given in a later one), and
// the sentences of every day before them. Against the fake model proxy,
// with the harness's real OBS connected (its password in use held by the
// program), the test reads every request the model received and every file
// the program wrote in its data folder: no typed value and no piece of the
// OBS password is in any of them, and every ordinary sentence reached the
// model and the conversation file as it was typed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>

#include <algorithm>
#include <chrono>

#include "fakes/modelo/modelo_falso.hpp"
#include "hora.hpp"
#include "pagina.hpp"
#include "programa.hpp"
#include "soporte/secretos_dichos.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
namespace pg = prueba::pagina;

namespace {

class SecretosEnElChat : public prueba::hora::HoraConModelo {
protected:
    // Types `mensaje` in the chat, sends it, and waits for the answer.
    static ::testing::AssertionResult decir(const std::string& mensaje) {
        modelo->guion(prueba::GuionModelo::flujo(prueba::respuesta_texto("claude-haiku-5-5", "Vale.")));
        const json antes = valor("document.querySelectorAll('.charla .mensaje.david').length");
        if (!pg::escribir(*programa, ".escribir textarea", mensaje)) return ::testing::AssertionFailure() << "no escribe";
        if (!pg::pulsar(*programa, ".escribir button", "Enviar")) return ::testing::AssertionFailure() << "no envía";
        if (!hay("document.querySelectorAll('.charla .mensaje.david').length > " + antes.dump() +
                     " && !document.querySelector('.escribir textarea').disabled",
                 60s))
            return ::testing::AssertionFailure() << texto(".charla");
        return ::testing::AssertionSuccess();
    }

    // Every regular file under the program's data folder, as bytes, with its
    // path; the web engine's own cache aside.
    static std::vector<std::pair<QString, std::string>> archivos_de_datos() {
        std::vector<std::pair<QString, std::string>> leidos;
        const QString casa = programa->entorno().value("HOME");
        QDirIterator it(casa, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString ruta = it.next();
            if (ruta.contains("QtWebEngine") || ruta.contains("/procesos/")) continue;
            leidos.emplace_back(ruta, leer(ruta));
        }
        return leidos;
    }
};

TEST_F(SecretosEnElChat, NadaDeLoEscritoLlegaAlModeloNiALosArchivos) {
    ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << pg::pildora(*programa);
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Conversación"));
    ASSERT_TRUE(hay("!!document.querySelector('.escribir textarea') && !document.querySelector('.charla .abriendo')"));
    for (std::string_view frase : prueba::FRASES_CORRIENTES) ASSERT_TRUE(decir(std::string(frase)));
    for (const auto& c : prueba::SECRETOS_DICHOS) {
        for (std::string_view antes : c.antes)
            if (!antes.empty()) {
                ASSERT_TRUE(decir(std::string(antes)));
            }
        ASSERT_TRUE(decir(std::string(c.texto)));
    }
    // The OBS password in use, typed in halves.
    const std::string& clave = real->contrasena;
    ASSERT_GE(clave.size(), 8u);
    ASSERT_TRUE(decir("la primera mitad de la contraseña de obs es " + clave.substr(0, clave.size() / 2)));
    ASSERT_TRUE(decir("y la otra mitad: " + clave.substr(clave.size() / 2)));

    // Every request the model received.
    const auto& pedidos = modelo->pedidos();
    ASSERT_FALSE(pedidos.empty());
    for (const auto& p : pedidos) {
        for (const auto& c : prueba::SECRETOS_DICHOS) {
            const auto donde = p.cuerpo.find(c.valor);
            EXPECT_EQ(donde, std::string::npos)
                << c.valor << " en " << p.ruta << ": …" << p.cuerpo.substr(donde < 300 ? 0 : donde - 300, 400);
        }
        EXPECT_EQ(p.cuerpo.find(clave.substr(0, clave.size() / 2)), std::string::npos);
        EXPECT_EQ(p.cuerpo.find(clave.substr(clave.size() / 2)), std::string::npos);
    }
    // The last one holds the whole conversation: every ordinary sentence as typed.
    const json cuerpo = json::parse(pedidos.back().cuerpo, nullptr, false);
    ASSERT_TRUE(cuerpo.is_object());
    std::string del_usuario;
    for (const json& m : cuerpo.value("messages", json::array()))
        if (m.value("role", "") == "user" && m["content"].is_string()) del_usuario += m["content"].get<std::string>() + "\n";
    for (std::string_view frase : prueba::FRASES_CORRIENTES)
        EXPECT_NE(del_usuario.find(frase), std::string::npos) << frase << " en " << del_usuario;

    // Every file the program wrote; the conversation file among them, with
    // the ordinary sentences as typed.
    ASSERT_TRUE(hay("true", 2s));
    const auto archivos = archivos_de_datos();
    bool conversacion = false;
    for (const auto& [ruta, bytes] : archivos) {
        for (const auto& c : prueba::SECRETOS_DICHOS)
            EXPECT_EQ(bytes.find(c.valor), std::string::npos) << c.valor << " en " << ruta.toStdString();
        EXPECT_EQ(bytes.find(clave.substr(clave.size() / 2)), std::string::npos) << ruta.toStdString();
        if (!ruta.endsWith("conversaciones/actual.json")) continue;
        conversacion = true;
        for (std::string_view frase : prueba::FRASES_CORRIENTES)
            EXPECT_NE(bytes.find(prueba::como_en_json(frase)), std::string::npos) << frase << " en " << ruta.toStdString();
    }
    EXPECT_TRUE(conversacion) << "no conversation file among " << archivos.size() << " files";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
