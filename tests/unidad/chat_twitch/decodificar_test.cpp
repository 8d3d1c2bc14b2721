/*
 * Feeds single raw IRC lines to the Twitch chat decoder and compares what comes out, with no
 * connection involved. A line can be read in three independent ways: as an alert, as a viewer's
 * message or as a control line that steers the connection. Lines that do not fit give nullopt or
 * Control::Nada, so many cases check what must be ignored. The tag reader is also tested directly,
 * because the names, counts and channel ids in the alerts arrive as tags. The last checks cover
 * the lines sent to enter a channel and the number used for the anonymous nick.
 */
#include "chat_twitch/decodificar.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "chat_twitch/lector.hpp"

namespace unidad_chat_twitch_decodificar_test {

using chat_twitch::alerta_de_linea;
using obs::alertas::Alerta;
using obs::alertas::TipoAlerta;

namespace {

// Varies just the tags; prefix, channel and text stay fixed. It ends in \r\n, so the decoder is
// also tested on lines whose ending has not been removed.
std::string aviso(const std::string& etiquetas) {
    return "@" + etiquetas + " :tmi.twitch.tv USERNOTICE #canal :hola\r\n";
}

}  // namespace

TEST(DecodificarChat, CadaAvisoDaSuAlerta) {
    // An empty alerta means the line must raise nothing.
    struct Caso {
        const char* nombre;
        std::string linea;
        std::optional<Alerta> alerta;
    };
    // Names fall back in steps: an empty display-name gives way to login, and with neither the
    // name is "". A raid prefers msg-param-displayName and then display-name. A missing plan
    // counts as "Nivel 1". A gift batch alerts once, through submysterygift with its own count (5,
    // not the sender's total of 50), so a subgift carrying a community-gift-id is dropped;
    // otherwise each gift of the batch would alert again.
    const std::vector<Caso> casos = {
        {"sub prime", aviso("display-name=Ana;login=ana;msg-id=sub;msg-param-sub-plan=Prime"),
         Alerta{TipoAlerta::Sub, "Ana", "Prime"}},
        {"sub 1000", aviso("display-name=Ana;msg-id=sub;msg-param-sub-plan=1000"), Alerta{TipoAlerta::Sub, "Ana", "Nivel 1"}},
        {"sub 3000", aviso("display-name=Ana;msg-id=sub;msg-param-sub-plan=3000"), Alerta{TipoAlerta::Sub, "Ana", "Nivel 3"}},
        {"nombre vacío usa login", aviso("display-name=;login=ana;msg-id=sub"), Alerta{TipoAlerta::Sub, "ana", "Nivel 1"}},
        {"sin nombres", aviso("msg-id=sub"), Alerta{TipoAlerta::Sub, "", "Nivel 1"}},
        {"resub", aviso("display-name=Ana;msg-id=resub;msg-param-cumulative-months=14"),
         Alerta{TipoAlerta::Resub, "Ana", "14 meses"}},
        {"raid", aviso("display-name=x;msg-id=raid;msg-param-displayName=Equipo;msg-param-viewerCount=42"),
         Alerta{TipoAlerta::Raid, "Equipo", "42 espectadores"}},
        // A count of one agrees with its noun.
        {"resub de un mes", aviso("display-name=Ana;msg-id=resub;msg-param-cumulative-months=1"),
         Alerta{TipoAlerta::Resub, "Ana", "1 mes"}},
        {"raid de uno", aviso("display-name=x;msg-id=raid;msg-param-displayName=Equipo;msg-param-viewerCount=1"),
         Alerta{TipoAlerta::Raid, "Equipo", "1 espectador"}},
        {"raid de once", aviso("display-name=x;msg-id=raid;msg-param-displayName=Equipo;msg-param-viewerCount=11"),
         Alerta{TipoAlerta::Raid, "Equipo", "11 espectadores"}},
        {"lote de uno", aviso("display-name=Ana;msg-id=submysterygift;msg-param-mass-gift-count=1"),
         Alerta{TipoAlerta::Regalo, "Ana", "1 suscripción de regalo"}},
        {"raid sin nombre", aviso("display-name=Ana;msg-id=raid;msg-param-displayName=;msg-param-viewerCount=3"),
         Alerta{TipoAlerta::Raid, "Ana", "3 espectadores"}},
        {"regalo de lote", aviso("display-name=Ana;msg-id=subgift;msg-param-community-gift-id=99"), std::nullopt},
        {"lote", aviso("display-name=Ana;msg-id=submysterygift;msg-param-mass-gift-count=5;msg-param-sender-count=50"),
         Alerta{TipoAlerta::Regalo, "Ana", "5 suscripciones de regalo"}},
        {"regalo suelto", aviso("display-name=Ana;msg-id=subgift;msg-param-recipient-display-name=Luz"),
         Alerta{TipoAlerta::Regalo, "Ana", "para Luz"}},
        // Twitch names anonymous gifts with their own ids.
        {"regalo anónimo", aviso("display-name=AnAnonymousGifter;msg-id=anonsubgift;msg-param-recipient-display-name=Luz"),
         Alerta{TipoAlerta::Regalo, "AnAnonymousGifter", "para Luz"}},
        {"lote anónimo", aviso("msg-id=anonsubmysterygift;msg-param-mass-gift-count=3"),
         Alerta{TipoAlerta::Regalo, "", "3 suscripciones de regalo"}},
        {"msg-id en mayúscula", aviso("display-name=Ana;msg-id=Sub"), std::nullopt},
        {"msg-id desconocido", aviso("display-name=Ana;msg-id=viewermilestone"), std::nullopt},
        {"sin msg-id", aviso("display-name=Ana"), std::nullopt},
        {"sin etiquetas", ":tmi.twitch.tv USERNOTICE #canal :hola", std::nullopt},
        {"arroba sin espacio", "@msg-id=sub", std::nullopt},
        // A partner channel's notice in a shared chat is not the streamer's.
        {"chat compartido", aviso("display-name=Ana;msg-id=sub;room-id=1;source-room-id=2"), std::nullopt},
        {"chat compartido propio", aviso("display-name=Ana;msg-id=sub;room-id=1;source-room-id=1"),
         Alerta{TipoAlerta::Sub, "Ana", "Nivel 1"}},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(alerta_de_linea(c.linea), c.alerta) << c.nombre;
    }
}

TEST(DecodificarChat, LosBitsSoloSiSonUnNumeroPositivo) {
    auto linea = [](const std::string& bits) {
        return "@bits=" + bits + ";display-name=ronni :ronni!ronni@ronni.tmi.twitch.tv PRIVMSG #ronni :cheer";
    };
    EXPECT_EQ(alerta_de_linea(linea("500")), (Alerta{TipoAlerta::Bits, "ronni", "500 bits"}));
    // The text is built from the parsed number and not copied from the tag, so the sign and the
    // leading zeros disappear.
    EXPECT_EQ(alerta_de_linea(linea("+007")), (Alerta{TipoAlerta::Bits, "ronni", "7 bits"}));
    EXPECT_EQ(alerta_de_linea(linea("1")), (Alerta{TipoAlerta::Bits, "ronni", "1 bit"}));
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer can hold. The last
    // entry sends a bits tag that is present but empty.
    for (const char* malo : {"0", "-5", "abc", "+", "-", "18446744073709551616", ""})
        EXPECT_EQ(alerta_de_linea(linea(malo)), std::nullopt) << malo;
    EXPECT_EQ(alerta_de_linea("@display-name=ronni :ronni!r@r PRIVMSG #ronni :hola"), std::nullopt);
    // A cheer in a partner channel of a shared chat.
    EXPECT_EQ(alerta_de_linea("@bits=100;room-id=1;source-room-id=9;display-name=x :x!x@x PRIVMSG #a :cheer100"),
              std::nullopt);
}

TEST(DecodificarChat, LasEtiquetasSeDesescapan) {
    auto e = chat_twitch::leer_etiquetas(R"(a=uno\sdos\:;b=fin\\;c=cola\;d;=x;a=otra;n=x\ny\rz)");
    EXPECT_EQ(chat_twitch::etiqueta(e, "a"), "uno dos;");
    EXPECT_EQ(chat_twitch::etiqueta(e, "b"), "fin\\");
    EXPECT_EQ(chat_twitch::etiqueta(e, "c"), "cola");
    // A tag without a value reads the same as a missing one, so callers of etiqueta cannot tell
    // the two apart.
    EXPECT_EQ(chat_twitch::etiqueta(e, "d"), "");
    EXPECT_EQ(chat_twitch::etiqueta(e, ""), "x");
    // Escaped line breaks become spaces, which keeps a tag's value on one line.
    EXPECT_EQ(chat_twitch::etiqueta(e, "n"), "x y z");
    EXPECT_EQ(chat_twitch::etiqueta(e, "falta"), "");
}

TEST(DecodificarChat, ReconoceLosMensajesDelChat) {
    using chat_twitch::leer_privmsg;
    using P = chat_twitch::Privmsg;
    // The text starts after the first colon that follows the channel, so the one in ":)" survives,
    // and the line ending is removed.
    EXPECT_EQ(leer_privmsg("@id=1;x=y :viewer!viewer@viewer.tmi.twitch.tv PRIVMSG #canal :hola :)\r\n"),
              (P{"viewer", "hola :)"}));
    // A prefix without "!" is taken whole as the sender, and an empty text is still a message.
    // Without the colon, as in the first case below, it is not one.
    EXPECT_EQ(leer_privmsg(":viewer PRIVMSG #canal :"), (P{"viewer", ""}));
    for (const char* no : {":viewer PRIVMSG #canal", ":!x@y PRIVMSG #canal :hola", "PRIVMSG #canal :hola",
                           ":tmi.twitch.tv 001 justinfan1 :Welcome, GLHF!", "", "@a=b"})
        EXPECT_EQ(leer_privmsg(no), std::nullopt) << no;
}

TEST(DecodificarChat, LasLineasDeControlDelChat) {
    using chat_twitch::Control;
    using chat_twitch::control_de_linea;
    EXPECT_EQ(control_de_linea("PING :tmi.twitch.tv", "ana"), Control::Ping);
    // The welcome does not count as having joined; that takes a JOIN or a ROOMSTATE, and a JOIN
    // for another channel gives Nada.
    EXPECT_EQ(control_de_linea(":tmi.twitch.tv 001 justinfan1 :Welcome, GLHF!", "ana"), Control::Nada);
    EXPECT_EQ(control_de_linea(":justinfan12345!justinfan12345@justinfan12345.tmi.twitch.tv JOIN #ana", "ana"),
              Control::Unido);
    EXPECT_EQ(control_de_linea(":justinfan1!j@j JOIN #otra", "ana"), Control::Nada);
    EXPECT_EQ(control_de_linea("@room-id=1;slow=0 :tmi.twitch.tv ROOMSTATE #ana", "ana"), Control::Unido);
    EXPECT_EQ(control_de_linea(":tmi.twitch.tv RECONNECT", "ana"), Control::Reconectar);
    EXPECT_EQ(control_de_linea(":tmi.twitch.tv NOTICE * :Login authentication failed", "ana"), Control::Rechazado);
    const auto lineas = chat_twitch::lineas_entrada("ana", 12345);
    // The capabilities are requested before the JOIN, because Twitch sends tags only to clients
    // that asked for them.
    EXPECT_EQ(lineas[0], "CAP REQ :twitch.tv/tags twitch.tv/commands");
    EXPECT_EQ(lineas[1], "NICK justinfan12345");
    EXPECT_EQ(lineas[2], "JOIN #ana");
    // A negative input gives the fixed 12345. The others land between 10000 and 99999, so the nick
    // has five digits: 999,999,999 % 90,000 is 9,999, which gives 19999.
    EXPECT_EQ(chat_twitch::numero_anonimo(-1), 12345u);
    EXPECT_EQ(chat_twitch::numero_anonimo(999'999'999), 10000u + 999'999'999u % 90000u);
    // A plain % 90,000 would leave 50,007 and give 60007. The expected 10007 matches keeping the
    // last nine digits first, which leaves 7.
    EXPECT_EQ(chat_twitch::numero_anonimo(5'000'000'007), 10007u);
}

}  // namespace unidad_chat_twitch_decodificar_test
