/*
 * Checks which widget addresses are accepted, which provider each belongs to, and how an address
 * is shown without its code. The table runs revisar_direccion and expects either a provider or one
 * exact error text, while the last test covers direccion_enmascarada. Both functions must ignore
 * spaces around the address.
 */
#include "obs/alertas/externa.hpp"

#include <gtest/gtest.h>

namespace unidad_obs_alertas_externa_test {

using obs::alertas::ProveedorAlertas;
using obs::alertas::revisar_direccion;

TEST(AlertasExternas, RevisaLaDireccionDelWidget) {
    const std::string https = "La dirección tiene que empezar por https://";
    const std::string caracteres = "La dirección tiene caracteres que no son de una URL de alertas";
    const std::string host = "Sólo se pueden conectar alertas de Streamlabs o StreamElements";
    const std::string servicio =
        "Esa dirección es del servicio, pero no de un widget de alertas. Cópiala de «Alert box» (Streamlabs) o "
        "«My overlays» (StreamElements).";
    const std::string codigo = "A esa dirección le falta el código del widget: cópiala entera";
    struct Caso {
        std::string url;
        std::optional<ProveedorAlertas> proveedor;
        std::string error;
    };
    const std::vector<Caso> casos = {
        {"http://streamlabs.com/alert-box/v3/abc", {}, https},
        {"HTTPS://streamlabs.com/alert-box/v3/abc", {}, https},
        {"  https://www.StreamLabs.com/alert-box/v3/abc  ", ProveedorAlertas::Streamlabs, ""},
        {"https://streamlabs.com/widgets/abc", ProveedorAlertas::Streamlabs, ""},
        {"https://streamelements.com/widgets/abc", {}, servicio},
        {"https://streamelements.com/overlay/abc/def", ProveedorAlertas::StreamElements, ""},
        {"https://streamlabs.com/alert-box/", {}, codigo},
        {"https://streamlabs.com/alert-box///", {}, codigo},
        {"https://streamlabs.com/alert-box/abc", ProveedorAlertas::Streamlabs, ""},
        {"https://streamlabs.com/alert-box/abc#x", {}, caracteres},
        {"https://streamlabs.com/alert-box/a b", {}, caracteres},
        {"https://streamlabs.com/alert-box/ñ", {}, caracteres},
        {"https://streamlabs.com/alert-box/v3/abc?x=1&y=2", ProveedorAlertas::Streamlabs, ""},
        {"https://example.com/alert-box/v3/abc", {}, host},
        {"https://streamlabs.com:443/alert-box/v3/abc", {}, host},
        {"https://example.com/alert-box/a#b", {}, caracteres},
    };
    for (const auto& c : casos) {
        auto r = revisar_direccion(c.url);
        // A case with a provider expects success and leaves its error text empty; one without a
        // provider is compared by its message.
        if (c.proveedor) {
            ASSERT_TRUE(r) << c.url << ": " << r.error();
            EXPECT_EQ(*r, *c.proveedor) << c.url;
        } else {
            ASSERT_FALSE(r) << c.url;
            EXPECT_EQ(r.error(), c.error) << c.url;
        }
    }
}

// The host keeps the capitals it was typed with, and everything after it becomes four dots. With
// no path to cut, the whole address is hidden, host included.
TEST(AlertasExternas, LaDireccionSeEnseniaSinElCodigo) {
    EXPECT_EQ(obs::alertas::direccion_enmascarada(" https://www.StreamLabs.com/alert-box/v3/SECRETO "),
              "www.StreamLabs.com/••••");
    EXPECT_EQ(obs::alertas::direccion_enmascarada("https://streamlabs.com"), "••••");
}

}  // namespace unidad_obs_alertas_externa_test
