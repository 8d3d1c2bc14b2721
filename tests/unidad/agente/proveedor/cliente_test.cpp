// The model exchange against a fake proxy on loopback: what is sent, the
// reply however it is chunked, every error the server can cause, and the
// two time limits on a fake clock.

#include "agente/proveedor/cliente.hpp"
#include "agente/proveedor/peticion.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "fakes/modelo/modelo_falso.hpp"
#include "nube/alta.hpp"
#include "nube/secreto.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad_agente_proveedor_cliente_test {

namespace {

using namespace agente::proveedor;
using nlohmann::json;
using Guion = prueba::GuionModelo;
using namespace std::chrono_literals;

const std::vector<json> kMensajes = {{{"role", "user"}, {"content", "¿Qué escena tengo?"}}};
const json kEntrada = {{"escena", "Juego"}, {"ajustes", {{"a", 1}, {"b", {true, nullptr}}}}};

class ClienteModelo : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", dir.string());
        prueba::asegurar_aplicacion();
        falso = std::make_unique<prueba::ModeloFalso>();
        ajustes = proveedor_nube(falso->base() + "/api/ia/v1", "sesion-de-prueba");
    }
    lib::Resultado<RespuestaModelo> pedir(Proveedor a) { return prueba::correr(pedir_agente(std::move(a), kMensajes, true)); }
    lib::Resultado<RespuestaModelo> pedir() { return pedir(ajustes); }

    std::unique_ptr<prueba::ModeloFalso> falso;
    Proveedor ajustes;
};

TEST_F(ClienteModelo, PeticionYRespuesta) {
    Guion g = Guion::flujo(prueba::con_crlf(prueba::respuesta_texto("claude-haiku-5-5", "Estás en «Juego».", 1000, 200, 4)), 5);
    g.entre = 1ms;
    falso->guion(g);
    auto r = pedir();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->texto, "Estás en «Juego».");
    EXPECT_EQ(r->uso.entrada, 1000u);
    EXPECT_EQ(r->uso.salida, 200u);
    EXPECT_DOUBLE_EQ(r->uso.dolares, (1000 * 0.1 + 200 * 0.5) / 1e6);

    ASSERT_EQ(falso->pedidos().size(), 1u);
    const auto& p = falso->pedidos()[0];
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.ruta, "/api/ia/v1/messages");
    EXPECT_EQ(p.cabeceras.at("authorization"), "Bearer sesion-de-prueba");
    EXPECT_EQ(p.cabeceras.at("content-type"), "application/json");
    EXPECT_EQ(p.cuerpo, texto_cuerpo(cuerpo_agente(ajustes, kMensajes, true)));
}

TEST_F(ClienteModelo, HerramientaEnTrozosPequenosPorLaRed) {
    const std::string flujo = prueba::respuesta_herramienta("claude-sonnet-5", "toolu_9", "mirar_obs", kEntrada, 9);
    LectorFlujo lector;
    ASSERT_FALSE(lector.anadir(flujo));
    auto esperado = lector.acabar();
    ASSERT_TRUE(esperado.ok());
    for (std::size_t tam : {1u, 7u, 64u}) {
        falso->guion(Guion::flujo(prueba::con_crlf(flujo), tam));
        auto r = pedir();
        ASSERT_TRUE(r.ok()) << tam << ": " << r.error();
        EXPECT_EQ(*r, *esperado) << tam;
    }
    EXPECT_EQ(falso->pedidos().size(), 3u);
}

TEST_F(ClienteModelo, CadaErrorDelServidorConSuTexto) {
    auto msg = [](const std::string& m) { return json{{"type", "error"}, {"error", {{"type", "x"}, {"message", m}}}}.dump(); };
    const std::string inicio = prueba::evento({{"type", "message_start"}, {"message", {{"model", "claude-haiku-5-5"}}}});
    Guion cortado = Guion::flujo(inicio + prueba::evento({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}}}}));
    cortado.fin = Guion::Fin::Cortar;
    Guion cortado_simple = Guion::simple(200, inicio, "text/event-stream");
    cortado_simple.fin = Guion::Fin::Cortar;
    // Whole events, then the close: no error from the HTTP stack, but no
    // closing event either.
    Guion cerrado = Guion::flujo(prueba::respuesta_texto("claude-haiku-5-5", "Hola a medias"));
    cerrado.trozos = {cerrado.trozos[0].substr(0, cerrado.trozos[0].find("event: message_delta"))};
    cerrado.fin = Guion::Fin::Cerrar;
    // The tool input that once took the program down: 50,000 levels, 100 KB.
    const std::string hondo = std::string(50000, '[') + std::string(50000, ']');
    const std::string herramienta_honda =
        inicio +
        prueba::evento({{"type", "content_block_start"},
                        {"index", 0},
                        {"content_block", {{"type", "tool_use"}, {"id", "t"}, {"name", "mirar_obs"}, {"input", json::object()}}}}) +
        prueba::evento({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "input_json_delta"}, {"partial_json", hondo}}}}) +
        prueba::evento({{"type", "content_block_stop"}, {"index", 0}});
    // A reply of endless text: past 1 MiB it is a broken stream, not a
    // reply that reaches the page whole.
    std::string texto_sin_fin =
        inicio + prueba::evento({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
    for (int i = 0; i < 80; ++i)
        texto_sin_fin += prueba::evento(
            {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", std::string(16384, 'a')}}}});
    // The API's own error event after some text has come.
    const std::string a_medias = prueba::respuesta_texto("claude-haiku-5-5", "Estás en");
    struct Caso {
        const char* nombre;
        Guion guion;
        std::string texto;
        bool prefijo = false;  // the text only opens the error
    };
    const Caso casos[] = {
        {"429 con mensaje", Guion::simple(429, msg("Vas muy rápido")), "Vas muy rápido"},
        {"429 en HTML", Guion::simple(429, "<h1>429</h1>", "text/html"), kSaturado},
        {"529", Guion::simple(529, msg("Overloaded")), kSaturado},
        {"429 con retry-after", Guion::limite(429, 30), std::string(kEspera) + "en 30 segundos."},
        {"529 con retry-after", Guion::limite(529, 5), std::string(kEspera) + "en 5 segundos."},
        {"429 del tope de gasto, sin retry-after", Guion::limite(429, std::nullopt, "enforced_spend_limit_reached"), kTopeDeGasto},
        {"saturado a mitad de la respuesta",
         Guion::flujo(a_medias.substr(0, a_medias.find("event: content_block_stop")) + prueba::ping() +
                      prueba::error_en_flujo("overloaded_error", "Overloaded")),
         kSaturado},
        {"error interno a mitad de la respuesta",
         Guion::flujo(inicio + prueba::ping() + prueba::error_en_flujo("api_error", "Internal server error")),
         "El servicio de IA devolvió un error: Internal server error"},
        {"401 con otra clave", Guion::simple(401, msg("no")), kRechazoClave},
        {"500 sin JSON", Guion::simple(500, "caído", "text/plain"), "El servicio de IA devolvió un error (500). "},
        {"evento saturado", Guion::flujo(inicio + prueba::evento({{"type", "error"}, {"error", {{"type", "overloaded_error"}}}})), kSaturado},
        {"evento de error", Guion::flujo(inicio + prueba::evento({{"type", "error"}, {"error", {{"type", "api_error"}, {"message", "Ups"}}}})),
         "El servicio de IA devolvió un error: Ups"},
        {"200 que no es un flujo", Guion::simple(200, "{\"ok\":true}"), kVacio},
        {"índice fuera de rango",
         Guion::flujo(inicio + prueba::evento({{"type", "content_block_start"}, {"index", 99999}, {"content_block", json::object()}})),
         std::string(kCortada) + kIndiceFuera},
        {"entrada de herramienta de 50.000 niveles", Guion::flujo(herramienta_honda, 4096), std::string(kCortada) + kEntradaHonda},
        {"texto de más de 1 MiB", Guion::flujo(texto_sin_fin, 65536), std::string(kCortada) + kTextoGrande},
        {"corte a mitad del flujo", cortado, std::string(kCortada), true},
        {"corte a mitad de un cuerpo con largo", cortado_simple, std::string(kCortada), true},
        {"corte entre eventos", cerrado, std::string(kCortada), true},
    };
    for (const auto& c : casos) {
        falso->guion(c.guion);
        auto r = pedir();
        ASSERT_FALSE(r.ok()) << c.nombre;
        if (c.prefijo) EXPECT_EQ(r.error().rfind(c.texto, 0), 0u) << c.nombre << ": " << r.error();
        else EXPECT_EQ(r.error(), c.texto) << c.nombre;
        EXPECT_EQ(r.error().find("127.0.0.1"), std::string::npos) << r.error();
    }
}

TEST_F(ClienteModelo, PensamientoFirmadoYHerramientaSinArgumentos) {
    // As the API sends them: the signature in its own delta, and a call
    // without arguments as input {} plus one empty fragment.
    falso->guion(Guion::flujo(prueba::respuesta_pensada("claude-haiku-5-5", "Miro la escena.", "EqQBCgIYAhIM1gbcDa9GJwZA",
                                                        {{"t1", "mirar_obs", json::object()}}),
                              7));
    auto r = pedir();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->llamadas, (std::vector<LlamadaHerramienta>{{"t1", "mirar_obs", json::object()}}));
    EXPECT_EQ(r->contenido,
              json::parse(R"([{"type":"thinking","thinking":"Miro la escena.","signature":"EqQBCgIYAhIM1gbcDa9GJwZA"},)"
                          R"({"type":"tool_use","id":"t1","name":"mirar_obs","input":{}}])"));
    EXPECT_EQ(r->uso.salida, 60u);
}

TEST_F(ClienteModelo, SinServidor) {
    const std::string base = falso->base();
    falso.reset();  // the port is free again: nothing listens
    auto r = pedir(proveedor_nube(base, "k"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind(std::string(kSinConexion), 0), 0u) << r.error();
    EXPECT_GT(r.error().size(), kSinConexion.size());
    EXPECT_EQ(r.error().find("127.0.0.1"), std::string::npos) << r.error();
}

TEST_F(ClienteModelo, El401DelTokenDelDispositivoLoOlvida) {
    const std::string token = "dv1." + std::string(36, 'c') + ".firma";
    escribir(nube::ruta_beta(), *nube::guardar_secreto(json{{"token", token}}.dump()));
    falso->guion(Guion::simple(401, "{}"));

    Proveedor de_desarrollo = proveedor_nube(falso->base(), token);  // same form, not the device's route
    auto r = pedir(de_desarrollo);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kReconectar);
    EXPECT_TRUE(std::filesystem::exists(nube::ruta_beta()));

    Proveedor propio = de_desarrollo;
    propio.token_del_dispositivo = true;
    r = pedir(propio);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kReconectar);
    EXPECT_FALSE(std::filesystem::exists(nube::ruta_beta()));
}

// Runs the request on a fake clock: `hasta_listo` holds once the exchange is
// waiting on its alarms; then the clock is moved by `paso`.
class ConRelojFalso : public ClienteModelo {
protected:
    std::optional<lib::Resultado<RespuestaModelo>> resultado;
    std::optional<QCoro::Task<void>> envoltura;
    plataforma::RelojFalso reloj;

    void empezar(Proveedor a) {
        envoltura.emplace(prueba::detalle::recoger(pedir_agente(std::move(a), kMensajes, true), &resultado));
    }
};

TEST_F(ConRelojFalso, SilencioEntreTrozos) {
    plataforma::RelojCambiado cambio(reloj);
    Guion g = Guion::flujo(prueba::evento({{"type", "message_start"}, {"message", {{"model", "m"}}}}));
    g.fin = Guion::Fin::Colgar;
    falso->guion(g);
    ajustes.limite_tiempo = 10min;
    empezar(ajustes);
    // The head and the one chunk are in: the silence alarm was armed again.
    prueba::hasta([&] { return falso->trozos_enviados() == 1 && reloj.alarmas_creadas() >= 3; });
    prueba::vaciar_eventos();
    reloj.avanzar(119s);
    prueba::vaciar_eventos();
    EXPECT_FALSE(resultado);
    reloj.avanzar(1s);
    prueba::hasta([&] { return resultado.has_value(); });
    ASSERT_FALSE(resultado->ok());
    EXPECT_EQ(resultado->error(), kCallada);
}

TEST_F(ConRelojFalso, LimiteTotal) {
    plataforma::RelojCambiado cambio(reloj);
    struct Caso {
        const char* nombre;
        Guion::Fin fin;
    };
    for (const Caso& c : {Caso{"sin cabecera", Guion::Fin::SinCabecera}, Caso{"colgado a mitad", Guion::Fin::Colgar}}) {
        Guion g = Guion::flujo(prueba::evento({{"type", "message_start"}, {"message", {{"model", "m"}}}}));
        g.fin = c.fin;
        falso->guion(g);
        resultado.reset();
        const std::size_t antes = falso->pedidos().size();
        empezar(ajustes);
        prueba::hasta([&] { return falso->pedidos().size() == antes + 1; });
        prueba::vaciar_eventos();
        reloj.avanzar(59s);
        prueba::vaciar_eventos();
        EXPECT_FALSE(resultado) << c.nombre;
        reloj.avanzar(1s);
        prueba::hasta([&] { return resultado.has_value(); });
        ASSERT_FALSE(resultado->ok()) << c.nombre;
        EXPECT_EQ(resultado->error(), kTardo) << c.nombre;
    }
}

}  // namespace

}  // namespace unidad_agente_proveedor_cliente_test
