// The tools the turn answers, and the members a call must carry.

#include <gtest/gtest.h>

#include "agente/herramientas.hpp"
#include "agente/lecturas.hpp"

namespace unidad_agente_herramientas_test {

using namespace agente;
using Json = nlohmann::json;

// These tests check the table HERRAMIENTAS, the check on a call's members, and the lists of PC
// reads. buscar_herramienta is compared by address, so it must return the table's own row, and a
// repeated name would fail because one row would hide the other. falta_requerido then works on
// such a row and the call's JSON.
TEST(Herramientas, NombresExactos) {
    for (const auto& h : HERRAMIENTAS) EXPECT_EQ(buscar_herramienta(h.nombre), &h) << h.nombre;
    // Neither case nor blanks are forgiven: a name matches exactly or gives null.
    EXPECT_EQ(buscar_herramienta("Mirar_obs"), nullptr);
    EXPECT_EQ(buscar_herramienta(" recordar"), nullptr);
    EXPECT_EQ(buscar_herramienta("borrar_todo"), nullptr);
}

TEST(Herramientas, MiembrosRequeridos) {
    struct Caso {
        std::string_view herramienta;
        Json entrada;
        // The name of the required member that is missing, or nullopt when the call is complete.
        std::optional<std::string_view> falta;
    };
    const Caso casos[] = {
        {"mirar_obs", {{"peticion", "GetStats"}}, std::nullopt},
        {"mirar_obs", {{"datos", Json::object()}}, "peticion"},
        {"mirar_streamlabs", {{"recurso", "ScenesService"}}, "metodo"},
        {"proponer_plan", {{"mensaje", "m"}, {"titulo", "t"}}, "pasos"},
        {"pedir_permiso", Json::array({"red"}), "lecturas"},  // not an object: lacks them all
        {"usar_habilidad", Json(), "nombre"},
        {"mirar_pc", {{"que", nullptr}}, std::nullopt},  // there, whatever its type: the turn reads it as text
    };
    for (const auto& c : casos) {
        const auto* h = buscar_herramienta(c.herramienta);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(falta_requerido(*h, c.entrada), c.falta) << c.herramienta << " " << c.entrada.dump();
    }
}

TEST(Herramientas, LecturasDelPcSonLasLibresYLuegoLasDePermiso) {
    // LECTURAS_PC must hold the free reads first and then the permission ones, both in their own
    // tables' order, so a read added to one table has to appear in the joint list at the same
    // place.
    std::vector<std::string_view> esperadas(LECTURAS_LIBRES.begin(), LECTURAS_LIBRES.end());
    for (const auto& l : LECTURAS_CON_PERMISO) esperadas.push_back(l.id);
    EXPECT_EQ(std::vector<std::string_view>(LECTURAS_PC.begin(), LECTURAS_PC.end()), esperadas);
    for (auto libre : LECTURAS_LIBRES) EXPECT_FALSE(lectura_con_permiso(libre)) << libre;
}

}  // namespace unidad_agente_herramientas_test
