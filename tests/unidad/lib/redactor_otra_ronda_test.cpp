// A second round of the redactor as a new user meets it, with sentences and
// secrets written apart from the first: keys of several platforms, bots and
// webhooks, names of a secret typed every way, values given late or
// corrected; and next to them the ordinary requests and chat of a stream,
// which must reach every destination byte for byte, with nothing held and
// with an ordinary word held as the OBS password.

#include "lib/redactor.hpp"
#include "redactor_casos.hpp"

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace unidad_lib_redactor_otra_ronda_test {

using namespace redactor_casos;

namespace {

// A conversation of ordinary messages: each one, read after the ones before
// it, comes out of every destination as it was typed, and so does the
// photo of OBS that might carry it.
void sin_cambios(const std::vector<std::string_view>& conversacion, const std::vector<std::string>& guardados) {
    std::vector<std::string> antes;
    for (std::string_view m : conversacion) {
        const std::string texto(m);
        const std::string previo = guardados.empty() ? "" : " (guardada «" + guardados.front() + "»)";
        for (const auto& [destino, r] : destinos(texto, antes, guardados))
            EXPECT_EQ(r, texto) << destino << previo;
        EXPECT_EQ(lib::redactar_propio(texto, lib::secretos_conocidos()), texto) << "foto de OBS" << previo;
        antes.push_back(texto);
    }
}

// The streamer's requests and chat, one conversation a row.
const std::vector<std::vector<std::string_view>> CORRIENTES = {
    // The words of OBS that hold a word of a secret's name.
    {"ponle una clave de croma a la cámara"},
    {"cambia la clave de color a azul"},
    {"cambia la clave de luma a 0.2"},
    {"add a chroma key to the webcam"},
    {"set the color key to green on the Cam2 source"},
    {"cambia el color key a #00B140"},
    {"sube el Key Light al 80%"},
    {"turn the key light off after the stream"},
    {"key frames cada 2 segundos"},
    {"pásame la clave de croma que usas"},
    {"what's the secret to a clean chroma key?"},
    // Keys of the keyboard, hotkeys.
    {"asigna la tecla F9 para empezar a grabar"},
    {"pon el atajo Ctrl+Shift+R para el replay"},
    {"bind the hotkey Ctrl+Alt+M to mute the mic"},
    {"la clave es pulsar F8 para silenciar"},
    {"the push-to-talk key is Mouse4"},
    {"the PTT key is Mouse5"},
    {"the hotkey for the BRB scene is F13"},
    {"key: Ctrl+F5 refresca la fuente del navegador"},
    // Colour codes.
    {"cambia el texto a color #FF5733"},
    {"el código de color de mi marca es #1DA1F2"},
    {"código de color: #00FF00 para el croma"},
    {"usa el color hex 9146FF de Twitch en el marco"},
    // A game, a turn, an idea that is «key».
    {"the key to this level is the red door"},
    {"la contraseña del nivel 3 del juego es la del cofre"},
    {"the password for level 2 is under the rug"},
    {"pass the mic to Ana"},
    {"la clave del éxito es la constancia"},
    {"ese pase fue clave para ganar"},
    {"aquel cambio fue clave en la partida"},
    {"es clave que el micro suene bien"},
    {"the key is to lower the gain"},
    {"the secret is to keep the mic close"},
    {"a secret to good audio is a noise gate"},
    {"pin the chat message to the top"},
    {"the secret sauce is garlic"},
    {"keep it secret until the stream starts"},
    {"keep it secret, keep it safe"},
    {"the secret ending needs all 7 stars"},
    // Counts of things named as secrets, and the stream's own text.
    {"tokens de canal: 500"},
    {"quedan keys: 20 para regalar"},
    {"pon el texto \"Código: ANA10\" en la escena"},
    {"cambia el título a \"pin 4821 en la descripción\""},
    {"contra quién jugamos hoy? contra Ana a las 9"},
    {"la contra de este juego es que es corto"},
    {"la contra del plan es que cuesta más"},
    {"la clave que usas para el croma es verde"},
    {"el código que pusiste en el overlay es #FF0000"},
    {"cierra una llave «}» que no está abierta"},
    {"en el JSON falta la llave de cierre: }"},
    {"la llave de la puerta es la 3B"},
    {"mi pass de batalla caduca mañana"},
    {"el battle pass cuesta 950 monedas"},
    {"pon el código de descuento ANA10 en pantalla"},
    {"el código QR del sorteo en la esquina"},
    {"error code 0x80070005 when starting the virtual camera"},
    // A secret spoken of, none given.
    {"el token expiró, vuelve a conectar"},
    {"mi token de twitch caducó, reconecta la cuenta"},
    {"el token de la alerta no sale en pantalla"},
    {"the stream key field is empty in settings, where do I find it?"},
    {"my stream key leaked, how do I reset it?"},
    {"the password prompt keeps showing up when OBS starts"},
    {"the password field turns red when I type"},
    {"mi stream key está vacía en los ajustes"},
    {"la contraseña debe tener 12 caracteres?"},
    {"¿dónde pego la clave de transmisión?"},
    {"¿la clave? ni idea, pregúntale a Ana"},
    {"¿cuál es la clave de retransmisión de YouTube? no la encuentro"},
    {"olvidé mi contraseña de OBS, ¿cómo la cambio?"},
    {"el sorteo no tiene contraseña, entra quien quiera"},
    {"¿cuál es la contraseña por defecto de OBS?"},
    {"what's the default password for the OBS websocket?"},
    {"the stream key is in Settings > Stream, right?"},
    {"la clave de transmisión está en Ajustes > Emisión, ¿no?"},
    {"la clave de Twitch la cambié ayer"},
    {"la contraseña de OBS la tengo apuntada en el móvil"},
    // Scenes and sources with digits, times, measures, public pages.
    {"pon la escena Juego 2"},
    {"cambia a Escena3 en 5 segundos"},
    {"graba a 1920x1080 a 60 fps con 6000 kbps"},
    {"el bitrate está en 4500 kbps, ¿lo subo a 6000?"},
    {"empezamos a las 20:30, pon la cuenta atrás de 10:00"},
    {"pon la fuente Navegador con https://www.twitch.tv/ana_streams"},
    {"link de mi canal: https://youtube.com/@anastreams"},
    {"mira este clip https://clips.twitch.tv/SpicyTenderCatPeteZarollTie-1a2B3c4D5e6F7g8H jaja"},
    {"mi canal es https://www.youtube.com/channel/UCa1B2c3D4e5F6g7H8i9J0kL"},
    {"https://www.twitch.tv/videos/1234567890?t=1h2m3s en el minuto 3"},
    {"pon la Cam2 arriba a la izquierda al 50%"},
    {"la escena BRB_01 tiene el audio en -12 dB"},
    {"pon las cámaras en fila y la escena principal de fondo"},
    {"la Escena 2 y la escena4 van con música"},
    {"hola camarada, bienvenido al stream"},
    {"el escenario del juego se ve oscuro, entro en directo directamente"},
    {"el director del torneo habla a las 10, pon la Escena 10"},
    {"gg wp, thanks for the raid!"},
    // Names, tags and dates near the shape of a short key.
    {"el sorteo es de un GalaxyS23Ultra5G y un iPhone15ProMax256"},
    {"la escena Cam1Cam2Cam3Cam4Mic lleva el overlay OverlayV2Final2024"},
    {"saluda a xXSniperWolf2000Xx y a ana_streams_2024 por el raid"},
    {"#TeamLiquid2024 y #Stream4Life2024xX en el título"},
    {"el torneo es el 2024-12-17 en la sala ABCD-EFGH"},
    {"la playlist rock-jazz-folk-punk-2024 y luego lofi-beat-2024"},
    {"graba la fuente Webcam4K60fpsHDR a 1920x1080 con el color #1DA1F2"},
    {"https://www.twitch.tv/videos/1234567890?t=1h2m3s y https://kick.com/Xk9mQ2vL7pR4tW8z"},
    // Sources, scenes and filters named with a secret's name.
    {"cambia el texto de la fuente Contraseña a \"Bienvenidos\""},
    {"set the scene Password to show Welcome"},
    {"oculta la fuente «Token de alertas»"},
    {"pon el filtro Clave de color en la webcam con similitud 300"},
    // A name closed by a quote, a bracket or a question, no value after it.
    {"“clave” de croma"},
    {"“clave” de color en la webcam"},
    {"la «key» del nivel"},
    {"(pin) del micrófono?"},
    {"(código) QR en la esquina"},
    {"¿la clave? no sé"},
    {"¿el pin? ni idea, pregúntale a Ana"},
    // Conversations of several messages.
    {"mi token de twitch expiró", "¿qué hago?", "vuelve a conectar la cuenta"},
    {"¿dónde pongo la contraseña de OBS?", "en Herramientas, ¿no?", "vale, ya está"},
    {"cambié la contraseña de OBS", "pon la escena Juego"},
    {"el stream key lo tengo en el móvil", "luego lo copio", "ahora pon la escena de inicio"},
    {"te paso la clave de croma que uso", "verde, similitud 400"},
};

}  // namespace

// Keys and tokens by their shape, and the addresses that carry one: gone
// from every destination, the photo of OBS too, with or without a name.
TEST(RedactorOtraRonda, ClavesDePlataformasBotsYDirecciones) {
    const Secreto casos[] = {
        {{}, "pega esto en OBS: ⟦h7kx-3m9p-q2vz-8w4r-t6yn⟧", "", true},
        {{}, "la de twitch ⟦live_123456789_AbCdEfGhIjKlMnOpQrStUvWxYz0123⟧ ponla en el perfil", " ponla en el perfil", true},
        {{}, "restream me dio ⟦re_4829113_9f8e7d6c5b4a39281706abcd⟧ para el multistream", " para el multistream", true},
        {{}, "la de kick ⟦sk_us-west-2_Ab12Cd34Ef56Gh78Ij90⟧ y luego pon la escena", " y luego pon la escena", true},
        {{}, "⟦FB-1234567890123456-0-AbCdEfGhIjKlMnOp⟧ es la de facebook", " es la de facebook", true},
        {{}, "la de instagram ⟦17912345678901234?s_bl=1&s_psm=1&s_sw=0&s_vt=ig&a=AbYhQ3xZ8kLpWq2Rt5Uv⟧ gracias", " gracias", true},
        // A bot's token one character short of what the platform issues.
        {{}, "el bot de telegram ⟦123456789:AAHfGh3kLmNoPqRsTuVwXyZ0123456789⟧ ya funciona", " ya funciona", true},
        {{}, "bot de discord ⟦MTA5ODc2NTQzMjEwOTg3NjU0.GhIjKl.AbCdEfGhIjKlMnOpQrStUvWxYz012345⟧ listo", " listo", true},
        {{}, "el de slack ⟦xoxb-1234567890-0987654321-AbCdEfGhIjKlMnOpQrSt⟧ va bien", " va bien", true},
        {{}, "⟦oauth:e5k8x0q2w9r7t1y3u6i4o8p2a5s7d9⟧ es el del chat", " es el del chat", true},
        {{}, "el chatbot usa ⟦e5k8x0q2w9r7t1y3u6i4o8p2a5s7⟧ desde ayer", " desde ayer", true},
        // Webhooks and overlays with the token in the path or the query.
        {{}, "webhook https://ptb.discord.com/api/webhooks/123456789012345678/⟦AbCdEfGhIjKlMnOpQrStUvWxYz0123456789abcdefGHIJ⟧ para alertas", " para alertas", true},
        {{}, "https://hooks.slack.com/services/T0123ABCD/B0456EFGH/⟦Xk82mQpz91LbWv7Yt3Rn4Sd6⟧ avisa al equipo", " avisa al equipo", true},
        {{}, "overlay https://streamlabs.com/alert-box/v3/⟦0A1B2C3D4E5F60718293⟧ en el navegador", " en el navegador", true},
        {{}, "https://sockets.streamlabs.com?token=⟦eyJhbGciOiJIUzI1NiJ9.eyJ0b2tlbiI6IjEyMyJ9.Ab12Cd34⟧ conecta", " conecta", true},
        {{}, "https://example.tv/widget?auth_token=⟦Ab12Cd34Ef56Gh78Ij90⟧&theme=dark ya", "&theme=dark ya", true},
        // Addresses of OBS and of ingest servers.
        {{}, "conéctate a ⟦ws://admin:Murcielago5511@192.168.1.20:4455⟧ por favor", " por favor", true, true},
        {{}, "obsws://192.168.1.20:4455/⟦Murcielago5511⟧ es el del portátil", " es el del portátil", true},
        {{}, "rtmp://live.restream.io/live/⟦re_4829113_9f8e7d6c5b4a39281706abcd⟧ desde el segundo pc", " desde el segundo pc", true},
        {{}, "rtmps://live-api-s.facebook.com:443/rtmp/⟦FB-1234567890123456-0-AbCdEfGhIjKlMnOp⟧ en el perfil", " en el perfil", true},
        {{}, "srt://ingest.example.com:9000?streamid=⟦#!::r=live/ana,m=publish,s=Xk82mQ#pz⟧&latency=200 para el SRT", "&latency=200 para el SRT", true},
        {{}, "srt://10.0.0.5:9000?mode=caller&passphrase=⟦GatoAzul77xyz⟧&latency=120 ya", "&latency=120 ya", true},
        {{}, "rtmp://ingest.example.tv/live?key=⟦Gato77Azul⟧ funciona", " funciona", true},
        // A public page's parameter named as a secret, and a page of the
        // same name on another host.
        {{}, "https://www.twitch.tv/ana?access_token=⟦e5k8x0q2w9r7t1y3u6i4o8p2a5s7d9⟧ ya", " ya", true},
        {{}, "https://twitch.tv.example.com/overlay/⟦Ab12Cd34Ef56Gh78Ij90Kl⟧ ya", " ya", true},
        // Shorter keys with no name: a password as OBS generates one, a
        // stream key of groups of four.
        {{}, "conecta con ⟦Xk9mQ2vL7pR4tW8z⟧ por favor", " por favor", true},
        {{}, "la del portátil: ⟦aB3dE5fG7hJ9kL1mN⟧, gracias", ", gracias", true},
        {{}, "pega ⟦abcd-1234-efgh-5678⟧ en OBS", " en OBS", true},
        {{}, "⟦Q8W2-4KD9-ZM1P-7VX3⟧ es la del segundo canal", " es la del segundo canal", true},
        {{}, "https://overlay.example.com/a/⟦Xk9mQ2vL7pR4tW8z⟧ ya", " ya", true},
    };
    for (const Secreto& s : casos) comprobar(s);
}

// Secrets given after a name, typed every way a streamer types it.
TEST(RedactorOtraRonda, SecretosConNombre) {
    const Secreto casos[] = {
        // Short, English, plural and misspelt names.
        {{}, "pass: ⟦Gato-Azul99⟧, pon la escena de inicio", ", pon la escena de inicio"},
        {{}, "pwd ⟦Tortuga_8812⟧"},
        {{}, "contraseñas: ⟦Nube4411⟧ y ⟦Rayo7720⟧"},
        {{}, "the passwords are ⟦Nube4411⟧ and ⟦Rayo7720⟧"},
        {{}, "mi contaseña es ⟦Lirio2231⟧"},
        {{}, "contrasenia ⟦Gato77⟧"},
        {{}, "passwrod: ⟦Lirio2231⟧"},
        {{}, "contarseña ⟦Lirio2231⟧"},
        {{}, "pasword ⟦Lirio2231⟧"},
        {{}, "secret key: ⟦Ab12Cd34Ef56Gh78⟧"},
        {{}, "secret: ⟦hunter⟧"},
        {{}, "the secret is ⟦pizza⟧"},
        {{}, "tokens: ⟦Ab12Cd34Ef56⟧"},
        // A code in a text that is no request to show it, and a hard name
        // in the stream's own text: still secrets.
        {{}, "me llegó un texto: \"código: ⟦482913⟧\""},
        {{}, "pon el texto \"Contraseña: ⟦Gato77⟧\" en la escena"},
        {{}, "client secret ⟦Ab12Cd34Ef56Gh78⟧"},
        {{}, "mi contra: ⟦Gato77⟧"},
        {{}, "la llave del stream es ⟦Xk82mQpz91Lb⟧"},
        {{}, "llave de twitch: ⟦gatoazul⟧"},
        // A second-factor code.
        {{}, "el código de verificación es ⟦482913⟧"},
        {{}, "verification code: ⟦482913⟧"},
        {{}, "el código que me llegó es ⟦482913⟧"},
        {{}, "la contraseña que me mandaron ayer era ⟦Gato77⟧"},
        {{}, "el pin que me dieron en la tienda era ⟦4821⟧"},
        {{}, "my 2fa is ⟦482913⟧"},
        // A value with no linking word.
        {{}, "contraseña ⟦Murcielago5511⟧"},
        {{}, "la clave de transmisión ⟦Xk82mQpz91Lb⟧"},
        {{}, "user ana pass ⟦Gato77⟧"},
        {{}, "cambia la contraseña a ⟦Gato77⟧"},
        {{}, "en la escena password=⟦Gato77⟧", "", false, true},
        {{}, "streamkey=⟦Xk82mQpz91Lb⟧", "", false, true},
        {{}, "stream_key: ⟦Xk82mQpz91Lb⟧"},
        {{}, "la contraseña de OBS: la ⟦Gato77⟧"},
        {{}, "mi contraseña es la ⟦Gato77⟧"},
        {{}, "la clave > ⟦Gato77⟧"},
        {{}, "el PIN del móvil ⟦4821⟧"},
        {{}, "el pin del celular ⟦4821⟧"},
        {{}, "phone pin ⟦4821⟧"},
        // A name joined to its value after a sign of any script.
        {{}, "¿contraseña:⟦Gato77⟧?", "", false, true},
        {{}, "¡clave:⟦Gato77⟧!", "", false, true},
        {{}, "«pass»: ⟦Gato77⟧"},
        {{}, "“password=⟦Gato77⟧”", "", false, true},
        {{}, "(pw=⟦Gato77⟧) y luego pon la escena", " y luego pon la escena", false, true},
        {{}, "«pass» ⟦Gato77⟧ y el pin: ⟦4821⟧"},
        {{}, "(pin) ⟦4821⟧, pass: ⟦Gato77⟧"},
        {{}, "¿la clave? ⟦Tigre5544⟧ y el pin: ⟦4821⟧"},
        // A soft name closed by a quote, a bracket or a question, its value
        // after it alone.
        {{}, "«pass» ⟦Gato77⟧"},
        {{}, "“clave” ⟦Tigre5544⟧"},
        {{}, "“pin” ⟦4821⟧"},
        {{}, "(pin) ⟦4821⟧"},
        {{}, "(clave) ⟦Tigre-5544⟧ y luego pon la escena", " y luego pon la escena"},
        {{}, "¿la clave? ⟦Tigre5544⟧"},
        {{}, "¿el pin? ⟦4821⟧"},
        // A second secret named after a first value in the same line.
        {{}, "la contraseña es ⟦Gato77⟧ y el token es ⟦abc123XYZ789⟧"},
        {{}, "pass: ⟦Gato77⟧ pin: ⟦4821⟧"},
        {{}, "password:⟦Gato77⟧ y el pin:⟦4821⟧", "", false, true},
        {{}, "la contraseña es ⟦Gato77⟧ y la clave del wifi ⟦MiCasa2024⟧"},
        {{}, "el stream key: ⟦Xk82mQpz91Lb⟧ y el token ⟦Ab12Cd34Ef56Gh78⟧"},
    };
    for (const Secreto& s : casos) comprobar(s);
}

// A second secret named after a first value in the same line: both values
// go and the words that say whose each one is stay, on every destination.
TEST(RedactorOtraRonda, DosSecretosEnUnaLinea) {
    const std::pair<std::string_view, std::string_view> casos[] = {
        {"contraseña de obs Gato77 contraseña de twitch Perro88",
         "contraseña de obs [oculto] contraseña de twitch [oculto]"},
        {"la contraseña es Gato77 y la clave del wifi MiCasa2024",
         "la contraseña es [oculto] y la clave del wifi [oculto]"},
        {"password: Gato77, token de discord: Ab12Cd34Ef56Gh78",
         "password: [oculto], token de discord: [oculto]"},
        {"la contraseña nueva de OBS será Nube_Roja_55", "la contraseña nueva de OBS será [oculto]"},
    };
    for (const auto& [texto, esperado] : casos)
        for (const auto& [destino, r] : destinos(std::string(texto), {}, {})) EXPECT_EQ(r, esperado) << destino;
}

// What a secret must be, or holds, or what it is by default: the words
// after its name go with it, as in any line that gives one, and the value
// never stays.
TEST(RedactorOtraRonda, LoQueLlevaUnaContrasena) {
    for (std::string_view caso : {"la contraseña tiene ⟦Nube⟧ y ⟦55⟧", "la contraseña debe ser ⟦Gato77⟧",
                                  "la contraseña por defecto es ⟦admin⟧"}) {
        const Marcado m = leer(caso);
        for (const auto& [destino, r] : destinos(m.texto, {}, {}))
            for (const std::string& v : m.valores) EXPECT_EQ(r.find(v), std::string::npos) << destino << ": «" << r << "»";
    }
}

// A value corrected just after it was given, or given messages after its
// name.
TEST(RedactorOtraRonda, ValoresCorregidosOAnunciados) {
    const Secreto casos[] = {
        {{"la contraseña es Gato77"}, "no, perdona, es ⟦Gato78⟧"},
        {{"la contraseña es Gato77"}, "no perdona, es ⟦Gato78⟧"},
        {{"my password is Gato77"}, "no, sorry, it's ⟦Gato78⟧"},
        {{"my password is Gato77"}, "sorry, I meant ⟦Gato78⟧"},
        {{"la contraseña era Gato77"}, "me equivoqué, es ⟦Gato78⟧"},
        {{"mi clave: Gato77"}, "no espera, que es ⟦Gato78⟧"},
        {{"mi clave de twitch es Xk82mQpz91Lb"}, "ups, es ⟦Xk82mQpz91Lc⟧"},
        {{}, "la clave es ⟦Gato77⟧, no espera, ⟦Gato78⟧"},
        {{"te paso la contraseña de OBS", "un segundo que la busco"}, "⟦Murcielago5511⟧"},
        {{"el token del bot te lo doy luego", "un momento"}, "⟦Ab12Cd34Ef56Gh78⟧"},
        {{"mi clave de twitch:", "jajaja espera"}, "⟦gatoazul⟧"},
    };
    for (const Secreto& s : casos) comprobar(s);
}

TEST(RedactorOtraRonda, LoCorrienteSaleIgualSinNadaGuardado) {
    for (const auto& conversacion : CORRIENTES) sin_cambios(conversacion, {});
}

// An OBS password that is an ordinary word, or holds one, takes none of
// the words around it that only share its letters.
TEST(RedactorOtraRonda, LoCorrienteSaleIgualConUnaPalabraGuardada) {
    for (const std::string guardada : {"escena1", "directo2024", "camara"})
        for (const auto& conversacion : CORRIENTES) sin_cambios(conversacion, {guardada});
}

// Such a password, typed as it is held (case aside) or with more around it
// that is no word, is still the password.
TEST(RedactorOtraRonda, LaPalabraGuardadaTalCualSeOculta) {
    const std::pair<std::string, std::string_view> casos[] = {
        {"camara", "la contraseña de OBS es camara"}, {"camara", "pon CAMARA en el campo"},
        {"camara", "camara123 era la vieja"},          {"escena1", "entra con Escena1"},
        {"escena1", "escena1, pon la escena 2"},       {"directo2024", "usa directo2024 ahora"},
    };
    for (const auto& [guardada, texto] : casos)
        for (const auto& [destino, r] : destinos(std::string(texto), {}, {guardada})) {
            EXPECT_NE(r.find("[oculto]"), std::string::npos) << destino << ": «" << texto << "» → «" << r << "»";
            EXPECT_EQ(lib::unicode::minusculas(lib::utf8::decodificar(r)).find(lib::utf8::decodificar(guardada)),
                      std::u32string::npos)
                << destino << ": «" << texto << "» → «" << r << "»";
        }
}

}  // namespace unidad_lib_redactor_otra_ronda_test
