// The card that offers to start the stream reads whether the profile can:
// with no server or key it says what is missing and where OBS sets it, and
// offers no start; a recording, a profile that can stream and one that
// could not be read keep their card.

#include <gtest/gtest.h>

#include <variant>

#include "chat/perfil.hpp"

namespace unidad_chat_perfil_test {

namespace {

chat::Eleccion plan(std::string_view accion) {
    chat::Plan p;
    p.accion = accion;
    p.titulo = "Empezar";
    return p;
}

}  // namespace

TEST(PerfilDelInicio, SinServidorNiClaveLaTarjetaLoDiceYNoOfreceEmpezar) {
    const obs::ServicioEmision vacio{"rtmp_common", false, false};
    const obs::ServicioEmision bien{"rtmp_common", true, true};
    struct Caso {
        const char* nombre;
        std::string_view accion;
        chat::PerfilEnObs perfil;
        const char* negativa;  // nothing: the card stays
    };
    const Caso casos[] = {
        {"emitir con un perfil vacío", "obs.iniciar_emision", {std::string("Vacío"), vacio},
         "El perfil «Vacío» de OBS no tiene ni servidor ni clave de emisión, así que OBS no puede emitir. Ponlos en "
         "OBS, en Ajustes → Emisión (el «Servidor» y la «Clave de retransmisión»), o elige en OBS el perfil con el "
         "que emites, y vuelve a pedírmelo."},
        {"sin saber el nombre del perfil", "obs.iniciar_emision", {std::nullopt, vacio},
         "El perfil que OBS tiene puesto no tiene ni servidor ni clave de emisión, así que OBS no puede emitir. Ponlos "
         "en OBS, en Ajustes → Emisión (el «Servidor» y la «Clave de retransmisión»), o elige en OBS el perfil con el "
         "que emites, y vuelve a pedírmelo."},
        {"un perfil que puede emitir", "obs.iniciar_emision", {std::string("Directo"), bien}, nullptr},
        {"sin leer el servicio", "obs.iniciar_emision", {std::string("Vacío"), std::nullopt}, nullptr},
        {"grabar no necesita servidor", "obs.iniciar_grabacion", {std::string("Vacío"), vacio}, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        chat::Eleccion e = plan(c.accion);
        chat::sin_servicio(e, c.perfil);
        if (!c.negativa) {
            EXPECT_TRUE(std::holds_alternative<chat::Plan>(e));
            continue;
        }
        const auto* n = std::get_if<chat::Negativa>(&e);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->mensaje, c.negativa);
        EXPECT_TRUE(n->enCambio.empty()) << "nothing else is offered in its place";
    }
}

}  // namespace unidad_chat_perfil_test
