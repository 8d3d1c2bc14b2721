#include "lib/http.hpp"

#include <gtest/gtest.h>

#include "fakes/estudio/http_simple.hpp"
#include "lib/redactor.hpp"
#include "soporte/tarea.hpp"

namespace unidad_lib_http_test {

using namespace std::chrono_literals;

TEST(Http, EnviaMetodoCabecerasYCuerpoYLeeLaRespuesta) {
    prueba::asegurar_aplicacion();
    prueba::HttpSimple falso([](const prueba::PedidoSimple& p) {
        return prueba::RespuestaSimple{201, "{\"ok\":true}"};
    });
    auto c = lib::http::cliente(2s);
    ASSERT_TRUE(c);
    lib::http::Peticion p;
    p.metodo = "DELETE";
    p.url = falso.base() + "/x?a=1";
    p.cabeceras = {{"Client-Id", "abc"}};
    p.cuerpo = lib::http::formulario({{"code", "a b&c"}, {"n", "ñ"}});
    p.tipo = "application/x-www-form-urlencoded";
    auto r = prueba::correr(lib::http::enviar(*c, p, {"secreto-de-prueba-123"}));
    ASSERT_TRUE(std::holds_alternative<lib::http::Respuesta>(r));
    EXPECT_EQ(std::get<lib::http::Respuesta>(r).estado, 201);
    EXPECT_EQ(std::get<lib::http::Respuesta>(r).cuerpo, "{\"ok\":true}");
    ASSERT_EQ(falso.pedidos().size(), 1u);
    const auto& pedido = falso.pedidos()[0];
    EXPECT_EQ(pedido.metodo, "DELETE");
    EXPECT_EQ(pedido.ruta, "/x?a=1");
    EXPECT_EQ(pedido.cabeceras.at("client-id"), "abc");
    EXPECT_EQ(pedido.cabeceras.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(pedido.cuerpo, "code=a%20b%26c&n=%C3%B1");
    EXPECT_EQ(lib::redactar("token secreto-de-prueba-123").find("secreto-de-prueba"), std::string::npos);
}

TEST(Http, CadaFalloTieneSuClaseYNuncaElTextoDeQt) {
    prueba::asegurar_aplicacion();
    using M = prueba::RespuestaSimple::Modo;
    struct Caso {
        M modo;
        lib::http::Fallo esperado;
    };
    for (const Caso caso : {Caso{M::Silencio, lib::http::Fallo::Vencido},
                            Caso{M::CabezaYSilencio, lib::http::Fallo::Vencido},
                            Caso{M::MitadYCerrar, lib::http::Fallo::Cortado},
                            Caso{M::Cerrar, lib::http::Fallo::SinRespuesta}}) {
        prueba::HttpSimple falso([&](const prueba::PedidoSimple&) {
            prueba::RespuestaSimple r{200, std::string(64, 'x')};
            r.modo = caso.modo;
            return r;
        });
        // Silence can only end by the client's limit, so it is short there;
        // a close ends by the server's act, and a busy machine must not turn
        // it into a limit run out.
        const bool callado = caso.esperado == lib::http::Fallo::Vencido;
        auto c = lib::http::cliente(callado ? std::chrono::milliseconds(300) : std::chrono::milliseconds(30s));
        auto r = prueba::correr(lib::http::enviar(*c, {.url = falso.base() + "/"}));
        ASSERT_TRUE(std::holds_alternative<lib::http::Fallo>(r)) << static_cast<int>(caso.modo);
        EXPECT_EQ(std::get<lib::http::Fallo>(r), caso.esperado) << static_cast<int>(caso.modo);
    }
    {
        prueba::HttpSimple falso([](const prueba::PedidoSimple&) { return prueba::RespuestaSimple{200, std::string(100, 'x')}; });
        auto c = lib::http::cliente(30s, 10);
        auto r = prueba::correr(lib::http::enviar(*c, {.url = falso.base() + "/"}));
        EXPECT_EQ(std::get<lib::http::Fallo>(r), lib::http::Fallo::Grande);
    }
}

TEST(Http, SoloHttpsOLoopbackEnLasPruebas) {
    EXPECT_TRUE(lib::http::direccion_permitida("https://api.twitch.tv/helix"));
    EXPECT_TRUE(lib::http::direccion_permitida("http://127.0.0.1:8080/x"));
    EXPECT_FALSE(lib::http::direccion_permitida("http://api.twitch.tv/helix"));
    EXPECT_FALSE(lib::http::direccion_permitida("http://10.0.0.1/x"));
    EXPECT_FALSE(lib::http::direccion_permitida("https://usuario:clave@api.twitch.tv/"));
    EXPECT_FALSE(lib::http::direccion_permitida("file:///etc/passwd"));
    EXPECT_FALSE(lib::http::direccion_permitida("no es una direccion"));
}

}  // namespace unidad_lib_http_test
