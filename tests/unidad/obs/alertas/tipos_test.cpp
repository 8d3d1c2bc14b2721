/*
 * Pins the text forms of the alert types and of the events built from them, plus the sample
 * alerts. Types are written and read back through their variant table, and bad input must give
 * exact error texts. Events are compared as dumped JSON, so a change in key order breaks these
 * tests just as a changed value does.
 */
#include "obs/alertas/tipos.hpp"

#include <gtest/gtest.h>

#include "chat/ejemplo_alerta.hpp"
#include "json/variantes.hpp"

namespace unidad_obs_alertas_tipos_test {

using Json = nlohmann::json;
using obs::alertas::TipoAlerta;

TEST(TiposAlerta, CadaTipoSeEscribeYSeLeeIgual) {
    // Written out by hand so that renaming or reordering a variant fails here; the loop below
    // takes its texts from the table itself and would not notice.
    const std::vector<std::string> esperados = {"seguidor", "sub", "resub", "regalo", "raid", "bits", "donacion", "clip"};
    EXPECT_EQ(json::textos_de_variantes<TipoAlerta>(), esperados);
    for (const auto& [tipo, texto] : variantes_json(TipoAlerta{})) {
        nlohmann::ordered_json j;
        obs::alertas::escribir_tipo_alerta(tipo, j);
        EXPECT_EQ(j, texto);
        auto leido = obs::alertas::leer_tipo_alerta(Json(std::string(texto)));
        ASSERT_TRUE(leido) << texto;
        EXPECT_EQ(*leido, tipo);
        // A type may also come as an object with the type as its only key and null as its value,
        // such as {"raid": null}.
        auto como_mapa = obs::alertas::leer_tipo_alerta(Json{{std::string(texto), nullptr}});
        ASSERT_TRUE(como_mapa);
        EXPECT_EQ(*como_mapa, tipo);
    }
}

TEST(TiposAlerta, SoloElTextoExactoEsUnTipo) {
    // The error lists the variants in declaration order, so a new type has to be added here and in
    // the list of the test above.
    const std::string lista =
        "expected one of `seguidor`, `sub`, `resub`, `regalo`, `raid`, `bits`, `donacion`, `clip`";
    struct Caso {
        Json valor;
        std::string error;
    };
    // Nothing is trimmed, lowercased or stripped of accents before matching. The object form fails
    // when its value is not null: {"raid": 1} names the integer 1 as the wrong part.
    const std::vector<Caso> casos = {
        {"Raid", "unknown variant `Raid`, " + lista},
        {" raid", "unknown variant ` raid`, " + lista},
        {"raids", "unknown variant `raids`, " + lista},
        {"donación", "unknown variant `donación`, " + lista},
        {Json{{"raid", 1}}, "invalid type: integer `1`, expected unit variant"},
        {5, "invalid type: integer `5`, expected string or map"},
    };
    for (const auto& c : casos) {
        auto r = obs::alertas::leer_tipo_alerta(c.valor);
        ASSERT_FALSE(r) << c.valor.dump();
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(TiposAlerta, ElEventoLlevaElTipoPrimeroYSusCamposEnOrden) {
    using namespace obs::alertas;
    const Alerta a{TipoAlerta::Raid, "Equipo", "42 espectadores"};
    // An absent error is still written, as null, whereas the retry wait further down leaves its
    // key out altogether when there is none.
    EXPECT_EQ(evento_json(Manejada{a, true, std::nullopt}).dump(),
              R"({"tipo":"alerta","alerta":{"tipo":"raid","quien":"Equipo","detalle":"42 espectadores"},"mostrada":true,"error":null})");
    EXPECT_EQ(evento_json(Manejada{a, false, "OBS rechazó"}).dump(),
              R"({"tipo":"alerta","alerta":{"tipo":"raid","quien":"Equipo","detalle":"42 espectadores"},"mostrada":false,"error":"OBS rechazó"})");
    EXPECT_EQ(evento_json(Apagado{}).dump(), R"({"tipo":"apagado"})");
    EXPECT_EQ(evento_json(Conectado{"ana"}).dump(), R"({"tipo":"conectado","canal":"ana"})");
    EXPECT_EQ(evento_json(Caido{"Twitch no contestó"}).dump(), R"({"tipo":"caido","motivo":"Twitch no contestó"})");
    // The wait before the next try, when the reader says it.
    EXPECT_EQ(evento_json(Caido{"Twitch no contestó", 15000}).dump(),
              R"({"tipo":"caido","motivo":"Twitch no contestó","reintentoMs":15000})");
}

TEST(TiposAlerta, LasMuestrasCambianConElIdioma) {
    // The flag picks English when true, and it changes the amount as well as the name: "50 MXN"
    // against "$5".
    auto es = chat::alerta_de_ejemplo(TipoAlerta::Donacion, false);
    auto en = chat::alerta_de_ejemplo(TipoAlerta::Donacion, true);
    EXPECT_EQ(es, (obs::alertas::Alerta{TipoAlerta::Donacion, "anónimo", "50 MXN"}));
    EXPECT_EQ(en, (obs::alertas::Alerta{TipoAlerta::Donacion, "anonymous", "$5"}));
    EXPECT_EQ(chat::alerta_de_ejemplo(TipoAlerta::Raid, true).detalle, "42 viewers");
    EXPECT_EQ(chat::alerta_de_ejemplo(TipoAlerta::Clip, false).quien, "david");
}

}  // namespace unidad_obs_alertas_tipos_test
