// The decision logs: the switch, the lenient readers, the summary's shape and
// arithmetic, the suggestions, and the three commands on an empty folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "decisor/bitacora.hpp"
#include "decisor/comandos.hpp"
#include "json/escritor.hpp"
#include "lib/base/archivos.hpp"
#include "lib/despacho.hpp"
#include "lib/redactor.hpp"
#include "obs/acciones/catalogo.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/secretos_dichos.hpp"

namespace unidad_decisor_bitacora_test {

using Json = nlohmann::json;

namespace {

class Bitacora : public unidad::CarpetaTemporal {
protected:
    std::filesystem::path carpeta() { return dir / "david" / "respaldos"; }
    decisor::Evento evento(const char* tipo, std::optional<std::string> accion, std::optional<bool> ok,
                           std::optional<std::uint64_t> ms) {
        return {1700000000, tipo, std::move(accion), ok, ms, "simulado", "0.3.7"};
    }
};

}  // namespace

TEST_F(Bitacora, EventoEnUnaLineaYSuInterruptor) {
    fijar_entorno("DAVID_TELEMETRIA", std::nullopt);
    ASSERT_TRUE(decisor::anotar_evento(carpeta(), evento("eleccion", "obs.respaldar", true, 3)).ok());
    EXPECT_EQ(leer(decisor::archivo_eventos(carpeta())),
              "{\"cuando\":1700000000,\"tipo\":\"eleccion\",\"accion\":\"obs.respaldar\",\"ok\":true,\"ms\":3,"
              "\"motor\":\"simulado\",\"version\":\"0.3.7\"}\n");
    EXPECT_EQ(decisor::archivo_eventos(carpeta()), dir / "david" / "telemetria.jsonl");

    struct Caso {
        const char* valor;
        bool apagada;
    };
    for (const auto& c : {Caso{" 0\t", true}, Caso{"0", true}, Caso{"00", false}, Caso{"false", false}, Caso{"", false}}) {
        fijar_entorno("DAVID_TELEMETRIA", c.valor);
        EXPECT_EQ(decisor::telemetria_apagada(), c.apagada) << "«" << c.valor << "»";
    }
    // Switched off: no line and no folder; the unmet-request log still writes.
    fijar_entorno("DAVID_TELEMETRIA", " 0 ");
    const auto otra = dir / "otra" / "respaldos";
    ASSERT_TRUE(decisor::anotar_evento(otra, evento("eleccion", std::nullopt, true, 1)).ok());
    EXPECT_FALSE(std::filesystem::exists(otra.parent_path()));
    ASSERT_TRUE(decisor::anotar_pedido(otra, {5, "hazme un café \"ya\""}).ok());
    EXPECT_EQ(leer(decisor::archivo_pedidos(otra)), "{\"cuando\":5,\"mensaje\":\"hazme un café \\\"ya\\\"\"}\n");
}

TEST_F(Bitacora, LectoresSaltanLoQueNoLeen) {
    escribir(decisor::archivo_eventos(carpeta()),
             "{\"cuando\":1,\"tipo\":\"eleccion\",\"accion\":\"a\",\"ok\":true,\"ms\":10,\"version\":\"0.3.7\"}\r\n"
             "{\"cuando\":2,\"tipo\":\"elecc\n"                                        // cut
             "{\"cuando\":3,\"tipo\":\"sin_accion\",\"ok\":false}\n"                   // no version
             "{\"cuando\":4,\"tipo\":\"otro\",\"version\":\"x\"}\n"                    // a newer kind: kept
             "{\"cuando\":5,\"tipo\":\"deshacer\",\"ok\":true,\"ok\":false,\"version\":\"x\"}\n"  // key twice
             "\n"
             "  {\"cuando\":6,\"tipo\":\"sin_accion\",\"extra\":[1],\"version\":\"0.3.7\"}  ");
    const auto eventos = decisor::leer_eventos(carpeta());
    ASSERT_EQ(eventos.size(), 3u);
    EXPECT_EQ(eventos[0].cuando, 1u);
    EXPECT_EQ(eventos[1].tipo, "otro");
    EXPECT_EQ(eventos[2].cuando, 6u);
    EXPECT_FALSE(eventos[2].accion.has_value());

    // One line that is not UTF-8 is skipped like any other bad line.
    escribir(decisor::archivo_pedidos(carpeta()), "{\"cuando\":1,\"mensaje\":\"a\"}\nbasura\n{\"mensaje\":\"b\"}\n"
                                                 "{\"cuando\":2,\"mensaje\":\"\xff\xfe\"}\n"
                                                 "{\"cuando\":3,\"mensaje\":\"c\",\"x\":1}\n");
    const auto pedidos = decisor::leer_pedidos(carpeta());
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].mensaje, "a");
    EXPECT_EQ(pedidos[1].mensaje, "c");
}

// A message typed with the OBS password in use or an API key in it reaches
// the disk with them hidden.
TEST_F(Bitacora, LosSecretosNoLleganAlDisco) {
    lib::recordar_secreto("Clave-Obs-2931");
    const std::string mensaje =
        "mi contra de obs es Clave-Obs-2931 y la clave sk-ant-api03-AbCdEfGhIjKlMnOp_qr, pon música";
    ASSERT_TRUE(decisor::anotar_pedido(carpeta(), {5, mensaje}).ok());
    const std::string linea = leer(decisor::archivo_pedidos(carpeta()));
    EXPECT_EQ(linea.find("Clave-Obs-2931"), std::string::npos) << linea;
    EXPECT_EQ(linea.find("sk-ant"), std::string::npos) << linea;
    EXPECT_NE(linea.find("pon música"), std::string::npos) << linea;
    ASSERT_EQ(decisor::leer_pedidos(carpeta()).size(), 1u);
}

// Secrets given the way people type them, and the password of the live
// connection after many others were tried, stay off the disk.
TEST_F(Bitacora, SecretosDichosEnCastellanoYElEnUso) {
    lib::fijar_secreto("prueba.bitacora", "Conectada-5150");
    for (int i = 0; i < 20; ++i) lib::recordar_secreto("probada-" + std::to_string(i));
    const std::string mensajes[] = {"mi contraseña es hunter3x", "la clave del wifi es Perro.Verde.77 pon música",
                                    "la contraseña de twitch: hunter3x", "mi pass es hunter3x", "obs va con Conectada-5150"};
    for (const auto& m : mensajes) ASSERT_TRUE(decisor::anotar_pedido(carpeta(), {5, m}).ok());
    lib::fijar_secreto("prueba.bitacora", "");
    const std::string texto = leer(decisor::archivo_pedidos(carpeta()));
    for (const char* secreto : {"hunter3x", "Perro.Verde", "Conectada-5150"})
        EXPECT_EQ(texto.find(secreto), std::string::npos) << secreto << " en " << texto;
    const auto pedidos = decisor::leer_pedidos(carpeta());
    ASSERT_EQ(pedidos.size(), 5u);
    EXPECT_EQ(pedidos[1].mensaje, "la clave del wifi es [oculto] pon música");

    // Every way of typing one, with values of every shape.
    std::filesystem::remove(decisor::archivo_pedidos(carpeta()));
    for (std::string_view forma : prueba::FORMAS_DE_DAR_UN_SECRETO)
        for (std::string_view valor : prueba::VALORES_SECRETOS)
            ASSERT_TRUE(decisor::anotar_pedido(carpeta(), {5, prueba::con_valor(forma, valor)}).ok());
    const std::string escrito = leer(decisor::archivo_pedidos(carpeta()));
    for (std::string_view valor : prueba::VALORES_SECRETOS)
        EXPECT_EQ(escrito.find(valor), std::string::npos) << valor << " en " << escrito;
    EXPECT_EQ(decisor::leer_pedidos(carpeta()).size(),
              prueba::FORMAS_DE_DAR_UN_SECRETO.size() * prueba::VALORES_SECRETOS.size());

    // A value far from its name, after a «no», of several words; and one
    // that goes on from the message before.
    std::filesystem::remove(decisor::archivo_pedidos(carpeta()));
    for (const auto& c : prueba::LINEAS_CON_VALOR) ASSERT_TRUE(decisor::anotar_pedido(carpeta(), {5, std::string(c.linea)}).ok());
    for (const auto& c : prueba::MENSAJES_QUE_SIGUEN)
        ASSERT_TRUE(decisor::anotar_pedido(carpeta(), {5, std::string(c.texto)}, c.anterior).ok());
    const std::string mas = leer(decisor::archivo_pedidos(carpeta()));
    auto sin = [&](const auto& valor) {
        for (std::string_view v : valor)
            if (!v.empty()) {
                EXPECT_EQ(mas.find(v), std::string::npos) << v << " en " << mas;
            }
    };
    for (const auto& c : prueba::LINEAS_CON_VALOR) sin(c.valor);
    for (const auto& c : prueba::MENSAJES_QUE_SIGUEN) sin(c.valor);
}

// Every shape of a secret typed, read after the messages before it, stays
// off the disk; the ordinary sentences reach it as typed, whichever
// password the program holds.
TEST_F(Bitacora, CadaFormaDeUnSecretoYLasFrasesCorrientes) {
    for (const auto& c : prueba::SECRETOS_DICHOS) {
        std::string anterior;
        for (std::string_view a : c.antes)
            if (!a.empty()) anterior.append(a).append("\n");
        ASSERT_TRUE(decisor::anotar_pedido(carpeta(), {5, std::string(c.texto)}, anterior).ok());
    }
    const std::string escrito = leer(decisor::archivo_pedidos(carpeta()));
    for (const auto& c : prueba::SECRETOS_DICHOS) EXPECT_EQ(escrito.find(c.valor), std::string::npos) << c.valor;
    for (std::string_view clave : prueba::CONTRASENAS_GUARDADAS) {
        std::filesystem::remove(decisor::archivo_pedidos(carpeta()));
        lib::fijar_secreto("prueba.bitacora", clave);
        for (std::string_view frase : prueba::FRASES_CORRIENTES)
            ASSERT_TRUE(decisor::anotar_pedido(carpeta(), {5, std::string(frase)}, "hola").ok());
        lib::fijar_secreto("prueba.bitacora", "");
        const auto pedidos = decisor::leer_pedidos(carpeta());
        ASSERT_EQ(pedidos.size(), prueba::FRASES_CORRIENTES.size());
        for (std::size_t i = 0; i < pedidos.size(); ++i) EXPECT_EQ(pedidos[i].mensaje, prueba::FRASES_CORRIENTES[i]) << clave;
    }
}

// Two messages of 10 MB keep a few hundred characters each, and a log at its
// size keeps its newest lines and stays within it.
TEST_F(Bitacora, PedidosAcotadosPorLineaYArchivo) {
    const std::string enorme = "pon " + std::string(10u << 20, 'a');
    ASSERT_TRUE(decisor::anotar_pedido(carpeta(), {1, enorme}).ok());
    ASSERT_TRUE(decisor::anotar_pedido(carpeta(), {2, "ñ" + enorme}).ok());
    auto pedidos = decisor::leer_pedidos(carpeta());
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].mensaje, "pon " + std::string(496, 'a') + "…");
    EXPECT_EQ(pedidos[1].mensaje, "ñpon " + std::string(495, 'a') + "…");
    // At or under the cut, the message stays whole.
    EXPECT_EQ(decisor::recortar_pedido(std::string(500, 'b')), std::string(500, 'b'));
    EXPECT_EQ(decisor::recortar_pedido(std::string(501, 'b')), std::string(500, 'b') + "…");

    // A log past its size, from before the bound or from another writer.
    std::string lleno;
    std::uint64_t n = 0;
    while (lleno.size() < decisor::TOPE_PEDIDOS)
        lleno += "{\"cuando\":" + std::to_string(n++) + ",\"mensaje\":\"" + std::string(1000, 'v') + "\"}\n";
    escribir(decisor::archivo_pedidos(carpeta()), lleno);
    ASSERT_TRUE(decisor::anotar_pedido(carpeta(), {n, "último"}).ok());
    const std::string texto = leer(decisor::archivo_pedidos(carpeta()));
    EXPECT_LE(texto.size(), decisor::TOPE_PEDIDOS);
    EXPECT_GT(texto.size(), decisor::TOPE_PEDIDOS / 4);
    EXPECT_EQ(texto.rfind("{\"cuando\":", 0), 0u) << "the kept part starts at a whole line";
    // The newest lines, in order, every one readable, then the new one.
    pedidos = decisor::leer_pedidos(carpeta());
    ASSERT_GT(pedidos.size(), 2u);
    EXPECT_EQ(std::count(texto.begin(), texto.end(), '\n'), static_cast<std::ptrdiff_t>(pedidos.size()));
    for (std::size_t i = 0; i < pedidos.size(); ++i) EXPECT_EQ(pedidos[i].cuando, n + 1 - pedidos.size() + i);
    EXPECT_EQ(pedidos.back().mensaje, "último");
}

// Past the read cap the newest lines are read, not none.
TEST_F(Bitacora, MasAllaDelTopeLasUltimasLineas) {
    fijar_entorno("DAVID_TELEMETRIA", std::nullopt);
    // A log longer than the read cap: a hole the size of the cap (made at
    // once, read as NULs), then a long line of its own, then what the test
    // adds. Only the newest lines are read.
    const auto pasado_el_tope = [](const std::filesystem::path& p, const std::string& cola) {
        std::filesystem::create_directories(p.parent_path());
        { std::ofstream(p, std::ios::binary | std::ios::trunc); }
        std::filesystem::resize_file(p, lib::kTopeLectura);
        std::ofstream f(p, std::ios::binary | std::ios::app);
        f << "\n" << std::string(1u << 20, 'x') << "\n" << cola;
    };
    pasado_el_tope(decisor::archivo_eventos(carpeta()), "");
    ASSERT_TRUE(decisor::anotar_evento(carpeta(), evento("eleccion", "obs.respaldar", true, 3)).ok());
    pasado_el_tope(decisor::archivo_pedidos(carpeta()), "{\"cuando\":9,\"mensaje\":\"hola\"}\n");
    ASSERT_EQ(decisor::leer_eventos(carpeta()).size(), 1u);
    const auto pedidos = decisor::leer_pedidos(carpeta());
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].mensaje, "hola");
}

TEST(BitacoraResumen, FormaYCuentas) {
    auto e = [](const char* tipo, std::optional<std::string> accion, std::optional<bool> ok,
                std::optional<std::uint64_t> ms) {
        return decisor::Evento{1, tipo, std::move(accion), ok, ms, std::nullopt, "0.3.7"};
    };
    EXPECT_EQ(json::compacto(decisor::resumen({})),
              "{\"eventos\":0,\"porAccion\":[],\"exito\":null,\"msMedio\":null,\"sinAccion\":0}");
    const std::vector<decisor::Evento> eventos = {
        e("eleccion", "obs.z", true, 10),  e("eleccion", "obs.a", true, 15), e("eleccion", "obs.z", true, std::nullopt),
        e("sin_accion", std::nullopt, false, std::nullopt), e("eleccion", "obs.a", std::nullopt, std::nullopt),
        e("ejecucion", "obs.m", std::nullopt, std::nullopt)};
    EXPECT_EQ(json::compacto(decisor::resumen(eventos)),
              "{\"eventos\":6,\"porAccion\":[[\"obs.a\",2],[\"obs.z\",2],[\"obs.m\",1]],\"exito\":0.75,"
              "\"msMedio\":12,\"sinAccion\":1}");
    EXPECT_EQ(json::compacto(decisor::resumen({e("eleccion", std::nullopt, true, std::nullopt)})),
              "{\"eventos\":1,\"porAccion\":[],\"exito\":1.0,\"msMedio\":null,\"sinAccion\":0}");
}

TEST(BitacoraSugerencias, LasTresMejoresEnOrdenDeCatalogo) {
    EXPECT_TRUE(decisor::sugerencias("de la a el y o ok").empty());
    EXPECT_TRUE(decisor::sugerencias("").empty());
    // "escena" stands in many rows; the scene list and its sources score the
    // same as other rows and come first by catalogue order.
    auto s = decisor::sugerencias("escena");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].accion, "obs.listar_escenas");
    EXPECT_EQ(s[1].accion, "obs.listar_fuentes");
    // A second keyword lifts the rows that hold both above the rest.
    s = decisor::sugerencias("escena grabar");
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0].titulo, obs::acciones::catalogo::buscar(s[0].accion)->titulo);
}

TEST_F(Bitacora, ComandosSobreCarpetaVacia) {
    fijar_entorno("APPDATA", dir.string());
    lib::Tabla tabla;
    decisor::registrar(tabla);
    auto llamar = [&](const char* nombre) {
        const auto* c = tabla.buscar(nombre);
        EXPECT_NE(c, nullptr);
        auto r = c->sincrono(lib::Llamada{nombre, Json::object(), nullptr});
        EXPECT_TRUE(r.ok());
        return r.ok() ? *r : Json();
    };
    EXPECT_EQ(llamar("telemetria_pendientes"), 0);
    EXPECT_EQ(llamar("telemetria_resumen"),
              Json::parse(R"({"eventos":0,"porAccion":[],"exito":null,"msMedio":null,"sinAccion":0})"));
    EXPECT_EQ(llamar("pedidos_no_cubiertos"), Json::array());

    const auto respaldos = dir / "david" / "respaldos";
    ASSERT_TRUE(decisor::anotar_pedido(respaldos, {1, "uno"}).ok());
    ASSERT_TRUE(decisor::anotar_pedido(respaldos, {2, "dos"}).ok());
    fijar_entorno("DAVID_TELEMETRIA", std::nullopt);
    ASSERT_TRUE(decisor::anotar_evento(respaldos, evento("eleccion", "obs.respaldar", true, 1)).ok());
    EXPECT_EQ(llamar("telemetria_pendientes"), 1);
    EXPECT_EQ(llamar("pedidos_no_cubiertos"), Json::parse(R"([{"cuando":2,"mensaje":"dos"},{"cuando":1,"mensaje":"uno"}])"));
}

}  // namespace unidad_decisor_bitacora_test
