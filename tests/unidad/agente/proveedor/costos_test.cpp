// The cost log line by line, the spending of one turn, and the report.

#include "agente/proveedor/costos.hpp"
#include "agente/proveedor/comandos.hpp"
#include "lib/despacho.hpp"

#include <gtest/gtest.h>

#include "soporte/carpeta_temporal.hpp"

namespace unidad_agente_proveedor_costos_test {

namespace {

using namespace agente::proveedor;
using nlohmann::json;

// Every test gets `dir`, a temporary folder, so the cost logs written here stay apart from any
// real ones.
class CostosTest : public unidad::CarpetaTemporal {};

TEST_F(CostosTest, LineaExactaYVuelta) {
    // Apunte is filled by position, in the order of the JSON keys below: after the dollars come
    // entrada, cache, escrito, escrito1h, salida and vueltas. Swapping two counts would still
    // compile.
    Apunte a{1765000000, "local", "claude-haiku-5-5", 0.0006125, 1000, 5000, 2000, 1500, 200, 3, "chat", {"escenas", "audio"}};
    const std::string linea = linea_apunte(a);
    EXPECT_EQ(linea,
              R"({"cuando":1765000000,"usuario":"local","modelo":"claude-haiku-5-5","dolares":0.0006125,"entrada":1000,)"
              R"("cache":5000,"escrito":2000,"escrito1h":1500,"salida":200,"vueltas":3,"tarea":"chat","habilidades":["escenas","audio"]})");
    EXPECT_EQ(leer_linea(linea), a);
    // Members left at their defaults are not written at all, and a whole amount keeps its decimal,
    // 2.0.
    EXPECT_EQ(linea_apunte(Apunte{7, "local", "m", 2.0}), R"({"cuando":7,"usuario":"local","modelo":"m","dolares":2.0})");
}

TEST_F(CostosTest, ElLectorSaltaLoQueNoEntiende) {
    const auto carpeta = dir / "respaldos";
    ASSERT_TRUE(leer_costos(carpeta).empty());  // missing file
    ASSERT_TRUE(apuntar_coste(carpeta, Apunte{1, "ana", "m", 1.5}).ok());  // makes the folder
    // Only four entries survive: the one already in the file, the CRLF line, the array line and
    // the last one, which has an unknown key and no final newline. Dropped are the blank line, the
    // empty object, a negative or fractional count, a missing dolares, text after the object and a
    // line cut short.
    escribir(carpeta / "costos.jsonl",
             leer(carpeta / "costos.jsonl") +
                 "\n"
                 "{}\n"
                 "{\"cuando\":2,\"usuario\":\"b\",\"modelo\":\"m\",\"dolares\":1}\r\n"
                 "{\"cuando\":3,\"usuario\":\"c\",\"modelo\":\"m\",\"dolares\":1,\"entrada\":-1}\n"
                 "{\"cuando\":4,\"usuario\":\"d\",\"modelo\":\"m\",\"dolares\":1,\"entrada\":1.5}\n"
                 "{\"cuando\":5,\"usuario\":\"e\",\"modelo\":\"m\"}\n"
                 "{\"cuando\":6,\"usuario\":\"f\",\"modelo\":\"m\",\"dolares\":1,\"otra\":true} x\n"
                 "{\"cuando\":7,\"usuario\":\"g\",\"modelo\":\"m\",\"dol\n"
                 "[8,\"h\",\"m\",0.5,10]\n"
                 "{\"cuando\":9,\"usuario\":\"i\",\"modelo\":\"m\",\"dolares\":2,\"nueva\":[1],\"tarea\":\"diseno\"}");
    std::vector<std::string> usuarios;
    for (const auto& a : leer_costos(carpeta)) usuarios.push_back(a.usuario);
    EXPECT_EQ(usuarios, (std::vector<std::string>{"ana", "b", "h", "i"}));
    // In the array form values go by position, so the fifth, 10, is entrada.
    EXPECT_EQ(leer_costos(carpeta)[2].entrada, 10u);
    EXPECT_EQ(leer_costos(carpeta)[3].tarea, "diseno");

    // The first line is valid alone, yet the stray 0xFF byte makes the reader discard the whole
    // file.
    escribir(carpeta / "costos.jsonl", "{\"cuando\":1,\"usuario\":\"a\",\"modelo\":\"m\",\"dolares\":1}\n\xff\n");
    EXPECT_TRUE(leer_costos(carpeta).empty());  // not UTF-8 as a whole
}

TEST_F(CostosTest, ElTurnoApuntaLoGastadoAunqueFalleDespues) {
    GastoTurno sin_gasto("claude-haiku-5-5");
    sin_gasto.contar_vuelta();  // a request that failed before any usage
    EXPECT_FALSE(sin_gasto.apunte(100, {}));

    GastoTurno turno("claude-haiku-5-5");
    RespuestaModelo primera;
    primera.modelo = "claude-haiku-5-5-20261001";
    // The order differs from Apunte's: salida is second here, right after entrada, but ninth
    // there.
    primera.uso = UsoModelo{1000, 200, 0, 0, 0, 0.0002, true};
    turno.contar_vuelta();
    turno.sumar(primera);
    turno.contar_vuelta();  // the second request failed: nothing to add, but it was made
    auto a = turno.apunte(100, {"escenas"});
    ASSERT_TRUE(a);
    // The model is the one the response named, not the one given to the constructor, and vueltas
    // is 2 although only one response was added.
    EXPECT_EQ(*a, (Apunte{100, "local", "claude-haiku-5-5-20261001", 0.0002, 1000, 0, 0, 0, 200, 2, "chat", {"escenas"}}));
}

// Each pair becomes its own entry, so a repeated name tests the summing per user.
json informe(std::vector<std::pair<std::string, double>> gastos, double precio = kPrecioPlan) {
    std::vector<Apunte> apuntes;
    for (auto& [u, d] : gastos) apuntes.push_back(Apunte{1, u, "m", d});
    return json(informe_costos(apuntes, precio));
}

TEST_F(CostosTest, Informe) {
    // With no entries the ceiling is still worked out from the plan price: 30% of 29 is 8.7.
    EXPECT_EQ(nlohmann::json(informe_costos({}, kPrecioPlan)),
              json::parse(R"({"usuarios":0,"total":0.0,"media":0.0,"mediana":0.0,"p90":0.0,"p99":0.0,"peor":0.0,)"
                          R"("techoPorUsuario":8.7,"sobreTecho":[],)"
                          R"("veredicto":"Todavía no hay gasto registrado. Sin datos no hay conclusión."})"));

    // The two entries add up to 12.5 for one user, against a ceiling of 3.00, 30% of 10.
    auto uno = informe({{"local", 10}, {"local", 2.5}}, 10);
    EXPECT_EQ(uno["sobreTecho"], json::parse(R"([["local",12.5]])"));
    EXPECT_EQ(uno["veredicto"], "1 de 1 usuarios pasan del techo de 3.00 USD. El peor gasta 12.50, y la media de 12.50 "
                                "no lo enseña: los límites del plan están mal puestos.");

    // Percentiles take an actual user's total, with no interpolation. Of 1, 2, 3, 4 the median is
    // rank 2, so 2.0 and not 2.5, and p90 is rank 3.6 rounded up to 4.
    auto cuatro = informe({{"d", 4}, {"a", 1}, {"c", 3}, {"b", 2}});
    EXPECT_EQ(cuatro["mediana"], 2.0);
    EXPECT_EQ(cuatro["p90"], 4.0);
    EXPECT_EQ(cuatro["p99"], 4.0);
    EXPECT_EQ(cuatro["media"], 2.5);
    EXPECT_EQ(cuatro["peor"], 4.0);
    EXPECT_EQ(cuatro["veredicto"], "Ningún usuario pasa del techo de 8.70 USD. El peor gasta 4.00.");

    // Equal totals keep the users' byte order; a total equal to the ceiling is not above it.
    auto iguales = informe({{"zoe", 5}, {"ana", 5}, {"luz", 3}, {"eva", 9}}, 10);
    // The highest spender comes first whatever the input order, and luz, at exactly 3.00, is left
    // out.
    EXPECT_EQ(iguales["sobreTecho"], json::parse(R"([["eva",9.0],["ana",5.0],["zoe",5.0]])"));

    // A free plan has a ceiling of 0, which any spending exceeds but a total of 0 does not.
    auto cero = informe({{"a", 0.01}, {"b", 0}}, 0);
    EXPECT_EQ(cero["sobreTecho"], json::parse(R"([["a",0.01]])"));

    std::vector<std::pair<std::string, double>> diez;
    for (int i = 1; i <= 10; ++i) diez.push_back({"u" + std::to_string(i), double(i)});
    auto d = informe(diez);
    // Rank 0.9 × 10 is exactly 9, while p99's 9.9 rounds up to 10.
    EXPECT_EQ(d["p90"], 9.0);
    EXPECT_EQ(d["p99"], 10.0);
    EXPECT_EQ(d["mediana"], 5.0);
}

TEST_F(CostosTest, ComandoPrecioEnteroOFlotante) {
    // The command is given no folder and finds the log through APPDATA, so this must be set before
    // it is called.
    fijar_entorno("APPDATA", dir.string());
    auto carpeta = dir / "david" / "respaldos";
    ASSERT_TRUE(apuntar_coste(carpeta, Apunte{1, "local", "m", 12.5}).ok());
    lib::Tabla tabla;
    registrar(tabla);
    auto llamar = [&](json args) {
        lib::Llamada l{"costos_informe", std::move(args)};
        return costos_informe_cmd(l);
    };
    auto entero = llamar({{"precioPlan", 29}});
    auto flotante = llamar({{"precioPlan", 29.0}});
    // Without precioPlan the command falls back to a default, which must give the same report as
    // 29.
    auto sin = llamar(json::object());
    ASSERT_TRUE(entero.ok() && flotante.ok() && sin.ok());
    EXPECT_EQ(*entero, *flotante);
    EXPECT_EQ(*entero, *sin);
    EXPECT_EQ((*entero)["usuarios"], 1);
    EXPECT_EQ((*entero)["total"], 12.5);
    // Sent in the report's own key order, not sorted.
    ASSERT_NE(entero.escrita(), nullptr);
    // A plain json object sorts its keys, which would put "media" first, so the order can only be
    // checked on the written form.
    EXPECT_TRUE(entero.escrita()->dump().starts_with(R"({"usuarios":1,"total":12.5,"media":)"))
        << entero.escrita()->dump();
}

}  // namespace

}  // namespace unidad_agente_proveedor_costos_test
