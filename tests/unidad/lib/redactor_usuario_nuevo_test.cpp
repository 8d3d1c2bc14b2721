// The redactor as a new user meets it: secrets typed in shapes and phrasings
// of every kind a streamer uses, and the ordinary requests and chat lines
// that stand next to them, each read on every way a text leaves the
// program. A secret's value reaches no destination and the words around it
// stay; an ordinary line comes out byte for byte, with nothing held and
// with ordinary words held as the OBS password.

#include "lib/redactor.hpp"
#include "redactor_casos.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace unidad_lib_redactor_usuario_nuevo_test {

using namespace redactor_casos;

// Keys and tokens by their shape, and the addresses that carry one, with or
// without a name before them.
TEST(RedactorUsuarioNuevo, LasClavesPorSuFormaNoSalen) {
    const Secreto casos[] = {
        // Stream keys of platforms, grouped with dashes or behind a prefix.
        {{}, "la clave de retransmisión es ⟦7hq2-m9xa-4kcz-p81d-3vte⟧", "", true},
        {{}, "pega ⟦wm4s-2bq7-hx0e-9tnu-k5fa⟧ en el campo de la clave y dale a aplicar", " en el campo de la clave y dale a aplicar", true},
        {{}, "grupos: ⟦1A2B-3C4D-5E6F-7G8H-9J0K⟧ listo", " listo", true},
        {{}, "mi stream key es ⟦live_48213377_Zq8wXn2Lp5Rt7Yk3Vb9Hm4Jc6Df1⟧", "", true},
        {{}, "la de kick: ⟦sk_eu-central-1_Qm7Rt2Wx9Lp4Zk8Nb⟧ gracias", " gracias", true},
        {{}, "la de restream ⟦re_4455667_9a8b7c6d5e4f3a2b1c0d⟧ ya está", " ya está", true},
        {{}, "usa ⟦FB-7788990011223344-0-Ab1Cd2Ef3Gh4Ij5K⟧ para facebook", " para facebook", true},
        // Bot tokens: one character short of the issued length, or glued to
        // the address that calls the bot.
        {{}, "token del bot: ⟦7712345678:AAGx9Lm2Qp7Rt4Vw8Yz1Bc3De5Fg6Hj7K⟧", "", true},
        {{}, "⟦6203948172:AAFk3Lm9Qp2Rt7Vw4Yz8Bc1De5Fg0Hj6⟧ es el del bot", " es el del bot", true},
        {{}, "https://api.telegram.org/bot⟦5512349876:AAH2xK9mL4pQ7rT1vW8yZ3bC6dE0fG5hJ2k⟧/sendMessage", "", true, true},
        {{}, "el bot de discord usa ⟦MTA4NjE2NzU0MzIxMDk4NzY1NA⟧.GxYzAb.⟦Qw3rTy8uIo0pAsDfGhJkLzXcVbNm12345abc⟧", "", true},
        // Webhooks and OBS addresses with the token in the path.
        {{}, "https://discord.com/api/webhooks/998877665544332211/⟦zYx-WvU_tsr0987QPOnmlkjIHGfedcba12345⟧", "", true},
        {{}, "el de alertas: https://ptb.discord.com/api/webhooks/123123123123/⟦Kp9-aa_Lm3Qw8Er5Ty2Ui7Op4As1Df6Gh0Jk⟧ va bien", " va bien",
         true},
        {{}, "https://discord.com/api/v10/webhooks/4455667788990011/⟦Hn7Jm2Kl9Pq4Rs8Tu3Vw6Xy1Za5Bc0De⟧", "", true},
        {{}, "https://maker.ifttt.com/trigger/directo/with/key/⟦dK9fL2mQ7pR4tW1z⟧", "", true},
        {{}, "obsws://localhost:4455/⟦pelusa-7781⟧", "", true},
        {{}, "conecta wss://streamer:⟦Lechuza_908⟧@obs.local:4455/ cuando puedas", " cuando puedas", true, true},
        {{}, "ws://:⟦Sardina4411⟧@192.168.0.12:4455", "", true, true},
        {{}, "rtmp://mad.contribute.live-video.net/app/⟦live_5501_AbCdEfGhIjKlMn⟧ en el servidor", " en el servidor", true},
        {{}, "el widget https://streamlabs.com/alert-box/v3/⟦9F2B7C4E1A8D6F3B0E5C⟧ no carga", " no carga", true},
        // SRT stream ids, whose «#» opens a fragment in any other address.
        {{}, "https://api.example.net/v2/token/⟦Zq8Xw2Lp5Rt7⟧/status", "", true, true},
        {{}, "srt://srt.example.net:8890?streamid=⟦#!::r=app/Ab12Cd34Ef,m=publish⟧&latency=200", "&latency=200", true},
        {{}, "srt://10.0.0.5:9000?mode=caller&streamId=⟦#!::u=ana,s=ClaveDeSala44⟧", "", true},
        {{}, "srt://ingest.example.org:10080?streamid=⟦#Pez9911⟧&latency=120 en la fuente", "&latency=120 en la fuente", true},
    };
    for (const Secreto& s : casos) comprobar(s);
}

// A secret's name and its value, in the ways people type them.
TEST(RedactorUsuarioNuevo, LosSecretosConNombreNoSalen) {
    const Secreto casos[] = {
        // Short, English and plural names.
        {{}, "pswd: ⟦Zorro.2211⟧"},
        {{}, "the pw is ⟦nube3344⟧"},
        {{}, "my pass is ⟦Cactus#55⟧"},
        {{}, "passwords: ⟦foca11⟧, ⟦oso22⟧"},
        {{}, "las claves son ⟦Lince.44⟧ y ⟦Puma.55⟧"},
        {{}, "tokens: ⟦abc123def456⟧ y ⟦789ghi012jkl⟧"},
        {{}, "mis contraseñas: ⟦Tapir90⟧ y ⟦Tapir91⟧"},
        {{}, "wifi pass: ⟦Mandarina_55⟧"},
        {{}, "secrets: ⟦Mo0nL1ght⟧"},
        // A second-factor code.
        {{}, "me llegó el código ⟦904512⟧, ¿lo pongo?", ", ¿lo pongo?"},
        {{}, "verification code ⟦118822⟧"},
        {{}, "el código es ⟦123⟧ ⟦456⟧"},
        {{}, "security code: ⟦9081⟧"},
        {{}, "one-time code ⟦123987⟧"},
        // A value with no linking word.
        {{}, "contraseña ⟦Perico2020⟧"},
        {{}, "clave ⟦Lobo_4411⟧"},
        {{}, "password ⟦Chorizo!9⟧"},
        {{}, "pin ⟦0420⟧"},
        {{}, "contraseña del router ⟦Margarita88⟧"},
        // A correction of a value just given.
        {{}, "la contraseña es ⟦pato33⟧, digo, ⟦Pato34⟧"},
        {{}, "mi pin es ⟦1122⟧, perdona, ⟦1123⟧"},
        {{"el token es abc123xyz"}, "ups, me equivoqué: ⟦abc124xyz⟧"},
        {{"my password is Kiwi7"}, "sorry, I meant ⟦Kiwi8⟧"},
        // A value announced and given two messages later.
        {{"ahora te digo la clave del directo", "un momento que la busco"}, "⟦Mermelada_4455⟧"},
        {{"te escribo la contraseña del wifi", "a ver dónde la tengo"}, "⟦Almendra.77⟧"},
        {{"my password is next", "hold on"}, "⟦Brocoli7788⟧"},
        {{"mi contraseña de OBS:", "jaja"}, "⟦Sardinas⟧ ⟦2020⟧"},
        {{"mi clave del wifi:", "jajaja"}, "⟦Cometa⟧ ⟦88⟧"},
        {{"my pin is next", "lol"}, "⟦4321⟧"},
        // A name joined to its value after punctuation of any script.
        {{}, "«pwd=⟦Caracol31⟧»", "", false, true},
        {{}, "“token=⟦Abc998877⟧”", "", false, true},
        {{}, "¿pass:⟦Koala_22⟧?", "", false, true},
        {{}, "¡pin:⟦8844⟧!", "", false, true},
        {{}, "「password:⟦Lemur11⟧」", "", false, true},
        {{}, "„contraseña=⟦Lemur12⟧“", "", false, true},
        {{}, "—clave:⟦Lemur13⟧", "", false, true},
        {{}, "…password:⟦Lemur14⟧", "", false, true},
        // Second cases of the kinds above.
        {{}, "pword: ⟦Castor99⟧"},
        {{}, "los pins son ⟦1234⟧ y ⟦5678⟧"},
        {{}, "backup code ⟦774411⟧"},
        {{"la contraseña es Lirio44"}, "perdona, me equivoqué, es ⟦Lirio45⟧"},
        {{}, "la clave es ⟦Ñu7788⟧, ¡pon la escena de juego!", ", ¡pon la escena de juego!"},
        {{}, "(pwd=⟦Caracol32⟧)", "", false, true},
        {{}, "«pw:⟦Tejon77⟧»", "", false, true},
        {{}, "–password:⟦Lemur15⟧", "", false, true},
        {{}, "clave wifi: ⟦Naranja.2020⟧"},
        {{}, "el código de dos pasos es ⟦583920⟧"},
        {{}, "mi clave wifi es ⟦Pomelo.31⟧"},
        {{}, "password obs: ⟦Lima44⟧"},
        {{}, "el código de acceso rápido: ⟦Tilo55⟧"},
        // A second secret named after a first value in one line.
        {{}, "usuario: ana_streams, contraseña: ⟦Mapache77⟧, pin: ⟦9933⟧"},
        {{}, "la clave del wifi es ⟦Loro_55⟧ y la de OBS es ⟦Loro_66⟧"},
        {{}, "token ⟦abc12345xyz⟧ y password ⟦Gaviota909⟧"},
        {{}, "password ⟦Nutria11⟧ y la contraseña del router ⟦Nutria22⟧"},
        {{}, "mi pass de twitch es ⟦Erizo44⟧ y la de kick ⟦Erizo55⟧"},
        {{}, "el pin es ⟦7070⟧ y el código 2FA ⟦313131⟧, pon la escena de juego", ", pon la escena de juego"},
    };
    for (const Secreto& s : casos) comprobar(s);
}

// A streamer's requests and chat lines, OBS's vocabulary among them, come
// out byte for byte on every way out: with nothing held, and with ordinary
// words with a digit held as the OBS password and other secrets.
TEST(RedactorUsuarioNuevo, LasFrasesCorrientesSalenIguales) {
    const std::string_view frases[] = {
        "quita la clave de croma de la webcam, se ve raro el pelo",
        "el filtro clave de color no me pilla bien el verde",
        "sube la similitud de la clave de croma a 420",
        "ponle una clave de luma al logo para quitar el fondo negro",
        "el key light izquierdo parpadea cuando arranco el directo",
        "enciende la Key Light al 70 por ciento y baja la temperatura a 4500K",
        "usa el chroma key verde en la cámara 2",
        "¿qué tecla uso para silenciar el micro? ¿la F10?",
        "pon Ctrl+Alt+1 para cambiar a la escena de juego",
        "press the key M to mute",
        "el hotkey F8 no responde",
        "el código de color de mi marca es #7B2CBF y el secundario #F72585",
        "brand colours: #0F172A, #38BDF8 and #F8FAFC",
        "ponle el color #00B4D8 al título",
        "cambia el fondo a rgb(20, 30, 40)",
        "dame un código de colores para el tema de Halloween",
        "the key to this boss is to dodge left",
        "la clave de esta partida es no gastar las pociones",
        "¿cuál es la clave de un buen directo?",
        "el secreto del éxito es la constancia",
        "pass the mic to Luis when he joins",
        "pass the ball to the striker",
        "el token expiró, vuelve a conectar",
        "me sale token inválido al conectar con Twitch, ¿qué hago?",
        "the token expired again, can you reconnect YouTube?",
        "mi contraseña de OBS no funciona, ¿la reviso?",
        "el stream key de Twitch lo tengo guardado en OBS",
        "la key del juego me llegó por correo, la activo luego",
        "¿tienes una clave del juego para sortear?",
        "el pin del micro está suelto",
        "la fuente de navegador devuelve el código de error 404",
        "el código QR de la donación no carga",
        "cambia a Escena 3",
        "renombra la escena Juego1 a Juego2",
        "pon la escena «Partida 2» y sube el juego",
        "pasa a la escena BRB 2 durante 10 minutos",
        "empieza el directo a las 21:30",
        "pon un temporizador de 05:00 en la escena de espera",
        "la resolución de salida es 1280x720 a 30 fps",
        "graba en 2560x1440 con 12000 kbps",
        "el micro suena bajo, súbelo 6 dB",
        "pon el logo arriba a la derecha, a 40 px del borde",
        "añade una fuente de navegador con https://example.com/overlay.html",
        "directamente pon la escena del final",
        "el escenario se ve vacío, añade las luces",
        "el director de fotografía llega a las 5",
        "el directo de ayer tuvo 300 espectadores",
        "sube el key light a 5600K",
        "cambia el color de la clave a azul",
        "la contraseña del wifi de casa la cambié ayer",
        "¿cuál es la contraseña del wifi?",
        "the error code 500 again",
        "pon en pantalla el código de descuento STREAMER10 del patrocinador",
        "use promo code STREAMER10 at checkout",
        "el código de error es 404",
        "las claves de croma no van",
        "¿qué pines tiene el conector del micro?",
        "https://id.twitch.tv/oauth2/token",
        "what is the stream key for?",
        "where is the stream key from?",
        "la guía está en https://help.example.com/password-reset y en https://example.com/docs/api_key",
    };
    const std::vector<std::vector<std::string>> guardados = {
        {}, {"escena1"}, {"directo2024"}, {"escena1", "directo2024", "partida7", "live_31415926_PiPiPiPiPiPiPiPi"}};
    for (std::string_view f : frases) {
        const std::string frase(f);
        for (const auto& g : guardados) {
            for (const auto& [destino, r] : destinos(frase, {}, g))
                EXPECT_EQ(r, frase) << destino << " con " << g.size() << " guardados";
            EXPECT_EQ(lib::redactar_propio(frase), frase) << "foto de OBS con " << g.size() << " guardados";
        }
    }
    // After a secret named and given, or named and left for later with a
    // laugh between, a request is a request.
    const std::vector<std::vector<std::string>> conversaciones = {
        {"mi contraseña de OBS es Nube55", "jaja", "cambia a la escena de juego"},
        {"mi contraseña de OBS:", "jaja", "no, mejor luego", "sube el micro a 80%"},
        {"my password is next", "lol", "never mind, mute the mic"},
    };
    for (const auto& c : conversaciones) {
        const std::vector<std::string> antes(c.begin(), c.end() - 1);
        for (const auto& [destino, r] : destinos(c.back(), antes, {})) EXPECT_EQ(r, c.back()) << destino;
    }
}

// A name typed a letter short, and a value taken back after a word that
// asks for a moment («no, espera, es x»); the same words said with no value
// after them stay.
TEST(RedactorUsuarioNuevo, UnNombreSinUnaLetraYUnaCorreccionTrasEsperaNoSalen) {
    const Secreto casos[] = {
        {{}, "psswd=⟦Sepia_5566⟧", "", false, true},
        {{}, "paswrd: ⟦Gaviota.908⟧"},
        {{}, "the secrt is ⟦Nutria_313⟧"},
        {{"mi contraseña es Nube55"}, "no, espera, es ⟦Nube56⟧"},
        {{"mi contraseña es Nube55"}, "no, perdona, era ⟦Nube57⟧"},
        {{"my password is Kiwi7"}, "no wait, it's ⟦Kiwi9⟧"},
    };
    for (const Secreto& s : casos) comprobar(s);
    const std::vector<std::vector<std::string>> conversaciones = {
        {"mi contraseña es Nube55", "espera un segundo"},
        {"mi contraseña es Nube55", "no, es broma"},
        {"mi contraseña es Nube55", "espera, que la escribo bien"},
        {"my password is Kiwi7", "wait a second"},
        {"I passed the level yesterday"},
        {"la secre me dijo que sí"},
    };
    for (const auto& c : conversaciones) {
        const std::vector<std::string> antes(c.begin(), c.end() - 1);
        for (const auto& [destino, r] : destinos(c.back(), antes, {})) EXPECT_EQ(r, c.back()) << destino;
    }
}

}  // namespace unidad_lib_redactor_usuario_nuevo_test
