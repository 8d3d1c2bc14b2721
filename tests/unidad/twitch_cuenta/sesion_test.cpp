/*
 * Checks what is kept on disk about the Twitch account and which addresses count as Twitch's. The
 * client ID is normalised both when saved and when read back, so a file changed by hand goes
 * through the same rules. The session is turned into JSON, protected and written; reading undoes
 * those steps, and a failure in any of them gives no session instead of an error. The file tests
 * share two paths that the fixture clears around each test, while the others call plain functions.
 */
#include <gtest/gtest.h>

#include "fijacion.hpp"
#include "lib/base/archivos.hpp"
#include "nube/secreto.hpp"
#include "twitch_cuenta/direcciones.hpp"
#include "twitch_cuenta/sesion.hpp"

namespace unidad_twitch_cuenta_sesion_test {

namespace {

using namespace twitch_cuenta;

// Outer blanks are trimmed and capitals lowered first, and the length is counted after that: the
// first row has 20 characters once trimmed. Only 20 to 40 unaccented letters and digits pass, so a
// blank in the middle is refused, not removed.
TEST(TwitchClientId, LaRevision) {
    struct Caso {
        const char* texto;
        std::optional<std::string> sale;
    } casos[] = {
        {"  AbCdEfGhIj0123456789 \t", "abcdefghij0123456789"},
        {"abcdefghij012345678", std::nullopt},                                  // 19
        {"abcdefghij0123456789", "abcdefghij0123456789"},                       // 20
        {"abcdefghij0123456789abcdefghij0123456789", "abcdefghij0123456789abcdefghij0123456789"},  // 40
        {"abcdefghij0123456789abcdefghij0123456789a", std::nullopt},            // 41
        {"abcdefghij-123456789", std::nullopt},
        {"abcdefghij_123456789", std::nullopt},
        {"abcdefghij 123456789", std::nullopt},
        {"abcdéfghij0123456789", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(normalizar_client_id(c.texto), c.sale) << c.texto;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
struct TwitchArchivos : prueba::TwitchPrueba {};

TEST_F(TwitchArchivos, ElClientIdSeGuardaCompactoYSeReleeRevisado) {
    auto r = guardar_client_id("  ABCDEFGHIJ0123456789 ");
    ASSERT_TRUE(r.ok());
    // The whole text is compared, so a space, a capital or another member would fail.
    EXPECT_EQ(*lib::leer_archivo(ruta_app()), R"({"clientId":"abcdefghij0123456789"})");
    // Edited by hand.
    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta_app(), R"({"otro":1,"clientId":" XYZXYZXYZXYZXYZXYZXYZ "})").ok());
    // Reading ignores the unknown member, then trims and lowers the value as saving does.
    EXPECT_EQ(leer_client_id(), "xyzxyzxyzxyzxyzxyzxyz");
    // Well-formed JSON with 41 characters in the value: the length rule holds on reading too.
    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta_app(), R"({"clientId":"abcdefghij0123456789abcdefghij0123456789a"})").ok());
    EXPECT_EQ(leer_client_id(), std::nullopt);
    // At 22 characters the length is fine; the hyphens are what gets it refused.
    auto mal = guardar_client_id("no-vale-esto-para-nada");
    ASSERT_FALSE(mal.ok());
    EXPECT_EQ(mal.error(), "Eso no parece un Client ID de Twitch (letras y números, 20–40)");
    // Taken away, and taking it away again is no failure.
    ASSERT_TRUE(guardar_client_id("ABCDEFGHIJ0123456789").ok());
    ASSERT_TRUE(quitar_client_id().ok());
    EXPECT_EQ(leer_client_id(), std::nullopt);
    EXPECT_TRUE(quitar_client_id().ok());
}

TEST_F(TwitchArchivos, LaSesionVaProtegidaYConSuFormaExacta) {
    SesionTwitch s{"abcdefghij0123456789", {"acc", "ref"}, {"streamer", "42"}};
    // Pins member names and their order, as sessions already stored must still be readable.
    EXPECT_EQ(sesion_a_json(s),
              R"({"client_id":"abcdefghij0123456789","tokens":{"access_token":"acc","refresh_token":"ref"},)"
              R"("cuenta":{"login":"streamer","userId":"42"}})");
    guardar(s);
    const auto texto = *lib::leer_archivo(ruta_sesion());
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(texto.rfind("dpapi:", 0), 0u);
    EXPECT_EQ(texto.find("streamer"), std::string::npos);  // not even the login is readable
    EXPECT_EQ(guardada(), s);
    auto e = leer_estado();
    // clientId is null although the session carries one: the state takes it from the app file,
    // which does not exist here. The login does come from the protected session.
    EXPECT_EQ(estado_a_json(e).dump(), R"({"clientId":null,"clientIdDeFabrica":false,"cuenta":"streamer","aviso":null})");
}

// In turn: a missing refresh token, a repeated member, a user ID that is a number instead of a
// string, and text that is not JSON.
TEST_F(TwitchArchivos, UnaSesionIlegibleEsNinguna) {
    const char* planos[] = {
        R"({"client_id":"c","tokens":{"access_token":"a"},"cuenta":{"login":"l","userId":"1"}})",
        R"({"client_id":"c","client_id":"d","tokens":{"access_token":"a","refresh_token":"r"},"cuenta":{"login":"l","userId":"1"}})",
        R"({"client_id":"c","tokens":{"access_token":"a","refresh_token":"r"},"cuenta":{"login":"l","userId":1}})",
        R"(no es json)",
    };
    for (const char* p : planos) {
        // Each text is properly protected first, so the refusal comes from reading the JSON and
        // not from undoing the protection.
        ASSERT_TRUE(lib::escribir_archivo_atomico(ruta_sesion(), *nube::guardar_secreto(p)).ok());
        EXPECT_EQ(guardada(), std::nullopt) << p;
    }
    // Extra members are fine.
    ASSERT_TRUE(lib::escribir_archivo_atomico(
                    ruta_sesion(),
                    *nube::guardar_secreto(R"({"x":1,"client_id":"c","tokens":{"access_token":"a","refresh_token":"r"},)"
                                           R"("cuenta":{"login":"l","userId":"1","y":2}})"))
                    .ok());
    EXPECT_TRUE(guardada().has_value());
    // Not protected, or cut short.
    guardar(SesionTwitch{"c", {"a", "r"}, {"l", "1"}});
    const auto completo = *lib::leer_archivo(ruta_sesion());
    // The first text is plain JSON without protection; the second is the front half of a file that
    // was just written correctly.
    for (std::string t : {std::string(R"({"client_id":"c"})"), completo.substr(0, completo.size() / 2)}) {
        ASSERT_TRUE(lib::escribir_archivo_atomico(ruta_sesion(), t).ok());
        EXPECT_EQ(guardada(), std::nullopt);
        // The state is built from the same file and has to show no account as well.
        EXPECT_EQ(leer_estado().cuenta, std::nullopt);
    }
}

TEST(TwitchDirecciones, SoloTwitchYSoloLoopbackEnPruebas) {
    struct Caso {
        const char* url;
        bool vale;
    } verificacion[] = {
        {"https://www.twitch.tv/activate?device-code=ABCDEFGH", true},
        {"https://twitch.tv/activate", true},
        {"http://www.twitch.tv/activate", false},
        {"https://www.twitch.tv.ejemplo.com/activate", false},
        {"https://eviltwitch.tv/activate", false},
        {"https://usuario@www.twitch.tv/activate", false},
        {"https://www.twitch.tv:8443/activate", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : verificacion) EXPECT_EQ(es_direccion_de_twitch(c.url), c.vale) << c.url;

    const BasesTwitch propias = direcciones();
    Caso eventsub[] = {
        {"wss://eventsub.wss.twitch.tv/ws", true},
        {"wss://cell-a.eventsub.wss.twitch.tv/ws?challenge=x&id=y", true},
        {"wss://cell-b.eventsub.wss.twitch.tv:443/ws", true},
        {"wss://cell-b.eventsub.wss.twitch.tv:8443/ws", false},
        {"ws://cell-a.eventsub.wss.twitch.tv/ws", false},
        {"wss://eventsub.wss.twitch.tv.ejemplo.com/ws", false},
        {"wss://ejemplo.com/ws", false},
    };
    // Subdomains of the EventSub host pass, as reconnects may name one. Port 443 is the default
    // for wss and may be written out; 8443 may not.
    for (const auto& c : eventsub) EXPECT_EQ(es_direccion_eventsub(c.url, propias), c.vale) << c.url;

    BasesTwitch fuera = propias;
    // One field outside loopback is enough to refuse the whole set.
    fuera.api = "http://192.0.2.1:80";
    EXPECT_FALSE(fijar_direcciones_pruebas(fuera));
    // The refused call must leave the addresses in use as they were.
    EXPECT_EQ(direcciones(), propias);
}

}  // namespace

}  // namespace unidad_twitch_cuenta_sesion_test
