// Which permission reads a request still has to ask for.

#include <gtest/gtest.h>

#include "agente/lecturas.hpp"

namespace unidad_agente_lecturas_test {

using namespace agente;
using Json = nlohmann::json;

namespace {
// The table passes the JSON of a request and the reads already allowed to lecturas_pendientes, and
// compares the ids of the rows it returns. What remains keeps the order of the request, repeats
// included, and input of the wrong shape gives an empty list and no error.
std::vector<std::string> ids(const std::vector<LecturaPermiso>& filas) {
    std::vector<std::string> out;
    for (const auto& f : filas) out.push_back(f.id);
    return out;
}
}  // namespace

TEST(LecturasPendientes, Tabla) {
    struct Caso {
        const char* nombre;
        Json lecturas;
        std::set<std::string> permitidas;
        std::vector<std::string> esperadas;
    };
    // Json with braces builds an array, even around one string, while Json("hardware") is a bare
    // string and Json() is null. Ids must match exactly, and an element that is not text is
    // skipped without ending the walk: "camaras" after it still counts.
    const Caso casos[] = {
        {"libres fuera", Json{"hardware", "resumen", "red"}, {}, {"hardware", "red"}},
        {"ya permitida", Json{"hardware", "resumen", "red"}, {"hardware"}, {"red"}},
        {"mayúscula", Json{"Hardware"}, {}, {}},
        {"con blanco", Json{" red"}, {}, {}},
        {"no es lista", Json("hardware"), {}, {}},
        {"sin lista", Json(), {}, {}},
        {"elemento no texto en medio", Json{"red", 3, nullptr, Json::object(), "camaras"}, {}, {"red", "camaras"}},
        {"dos veces", Json{"red", "red"}, {}, {"red", "red"}},
    };
    for (const auto& c : casos) EXPECT_EQ(ids(lecturas_pendientes(c.permitidas, c.lecturas)), c.esperadas) << c.nombre;
    // Each row also carries its description in Spanish and English.
    const auto filas = lecturas_pendientes({}, Json{"registro_obs"});
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].es, "el último registro de OBS (sus avisos y errores)");
    EXPECT_EQ(filas[0].en, "OBS's latest log (its warnings and errors)");
}

}  // namespace unidad_agente_lecturas_test
