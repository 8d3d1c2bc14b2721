// A third round of sentences as a streamer types them, written apart from
// the earlier ones: secrets in the shapes the platforms issue and in the
// words people use for them (Spain and Latin America, English, a mix,
// typos, a chat copied from the phone, a line of OBS's settings, an .ini, a
// JSON, a command line), whose value reaches no destination; and ordinary
// requests, chat, names and numbers, which reach every destination byte
// for byte, with nothing held and with an ordinary word held as the OBS
// password. Each case is its own test, so a failure names its kind.

#include "lib/redactor.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "redactor_casos.hpp"

namespace unidad_lib_redactor_tercera_ronda_test {

namespace {

using redactor_casos::comprobar;
using redactor_casos::Corriente;
using redactor_casos::Secreto;
using redactor_casos::SinLoGuardado;

using RedactorTerceraRondaSecreto = SinLoGuardado<Secreto>;

TEST_P(RedactorTerceraRondaSecreto, NoLlegaANingunDestino) { comprobar(GetParam()); }

// Keys and tokens as the platforms issue them, alone or with a few words.
const Secreto PLATAFORMAS[] = {
    {{}, "pega esto en Ajustes → Emisión: ⟦live_873456120_Qw3rTy7UiOp9AsDfGh2JkLzXc4VbNm⟧ y dale a aplicar",
     " y dale a aplicar", true},
    {{}, "la de youtube es ⟦k7m2-9xqa-p4tz-w8vb-3hce⟧", {}, true},
    {{}, "Kick me dio esta: ⟦sk_us-west-2_8fJk2LmQ9zXw⟧", {}, true},
    {{}, "stream key de facebook: ⟦FB-104857362918273-0-Ab1cD2eF3gH4iJ5k⟧"},
    {{}, "clave de restream ⟦re_4815162_c0ffee42deadbeef9a8b7c6d⟧", {}, true},
    {{}, "el bot de alertas usa ⟦6123456789:AAF3kz9Qm2Xw7Lp0Rt5Yu8Io1Pa4Sd6Fg3H⟧", {}, true},
    {{}, "token del bot de telegram: ⟦6123456789:AAF3kz9Qm2Xw7Lp0Rt5Yu8Io1Pa4Sd6F⟧"},
    {{}, "el oauth que me dio twitch ⟦j4k8z2q9w7x1m5n3b6v0c8l2p4r7t9⟧", {}, true},
    {{}, "Authorization: Bearer ⟦ya29.a0AfB_byC3dE4fG5hI6jK7lM8nO9pQ0rS1tU2vW3xY4z⟧"},
    {{}, "PASS ⟦oauth:j4k8z2q9w7x1m5n3b6v0c8l2p4r7t9⟧", {}, true},
    {{}, "socket token de streamlabs "
         "⟦eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJ0b2tlbiI6IjEyMzQ1In0.Sfl3xY9zQ8wV7uT6sR5qP4oN3mL2kJ1iH0gF⟧",
     {}, true},
    {{}, "TWITCH_CLIENT_SECRET=⟦q8w2e4r6t1y3u5i7o9p0a2s4d6f8gh⟧", {}, false, true},
    {{}, "pega esto en el campo: ⟦Hq7Zk2Wm9Rp4Tx8Vn3Bs6Ly1⟧", {}, true},
    {{}, "API key de OpenWeather: ⟦3f9a1c7e5b2d8f4a6c0e9b1d3f5a7c9e⟧", {}, true},
    {{}, "the stream key for kick is ⟦sk_us-east-1_Zr8Qw2Kx7Lp4⟧"},
};
INSTANTIATE_TEST_SUITE_P(Plataformas, RedactorTerceraRondaSecreto, testing::ValuesIn(PLATAFORMAS));

// Addresses that carry a key: in the path, in the user's part, in a query.
const Secreto DIRECCIONES[] = {
    {{}, "rtmp://live-mad.twitch.tv/app/⟦live_873456120_Qw3rTy7UiOp9AsDfGh2JkLzXc4VbNm⟧", {}, true},
    {{}, "rtmp://a.rtmp.youtube.com/live2/⟦k7m2-9xqa-p4tz-w8vb-3hce⟧", {}, true},
    {{}, "rtmps://live-api-s.facebook.com:443/rtmp/⟦FB-104857362918273-0-Ab1cD2eF3gH4iJ5k⟧", {}, true},
    {{}, "el srt es srt://ingest.ejemplo.net:9999?mode=caller&streamid=⟦#!::r=live/MiCanal,m=publish⟧&latency=200",
     "&latency=200", true},
    {{}, "srt://192.168.1.50:7000?passphrase=⟦TortillaDePatata⟧&pbkeylen=16", "&pbkeylen=16", true},
    {{}, "conéctate a obsws://192.168.1.40:4455/⟦Manzana-Roja-88⟧", {}, true},
    {{}, "probé con ws://admin:⟦Girasol2024!⟧@192.168.0.12:4455 y nada", " y nada", true, true},
    {{}, "el widget es https://alertas.ejemplo.com/widget?cid=12&auth_token=⟦a8F3kL9zQ2wX⟧", {}, true},
    {{}, "webhook: https://discord.com/api/webhooks/1187654321098765432/"
         "⟦Xy7_aB3cD-eF9gH1iJ2kL4mN5oP6qR7sT8uV9wX0yZ1aB2cD3eF4gH5iJ6kL7mN8oP9q⟧",
     {}, true},
    {{}, "el de pruebas: https://ptb.discord.com/api/webhooks/1187654321098765432/"
         "⟦Qa1_zW2sX3-eD4cR5fV6tG7bY8hN9uJ0mK1iL2oP3qA4wS5eD6rF7tG8yH9uJ0iK1oL2p⟧",
     {}, true},
    {{}, "mira: https://api.telegram.org/bot⟦6123456789:AAF3kz9Qm2Xw7Lp0Rt5Yu8Io1Pa4Sd6Fg3H⟧/sendMessage", {}, true,
     true},
    {{}, "el router: http://usuario:⟦hunter22x⟧@192.168.1.1/", {}, true, true},
};
INSTANTIATE_TEST_SUITE_P(Direcciones, RedactorTerceraRondaSecreto, testing::ValuesIn(DIRECCIONES));

// A secret given under one of its names, in the words of each place.
const Secreto NOMBRADOS[] = {
    {{}, "la pass del wifi es ⟦MiCasa_2023⟧"},
    {{}, "passwd ⟦Tr0mp3ta⟧"},
    {{}, "pasword: ⟦Lechuga!9⟧"},
    {{}, "contraseñna ⟦Sandía#44⟧"},
    {{}, "passowrd: ⟦Rainbow_Dash7⟧"},
    {{}, "el codigo de verificacion es ⟦482913⟧"},
    {{}, "2FA: ⟦739 204⟧"},
    {{}, "las contraseñas son ⟦Luna44⟧ y ⟦Sol55⟧"},
    {{}, "the password is ⟦correct horse battery staple⟧"},
    {{}, "[Servidor]\nPassword=⟦Mandarina$31⟧", {}, false, true},
    {{}, "obs-cli --host 127.0.0.1 --port 4455 --password ⟦Naranja_66⟧"},
    {{}, "Servidor: rtmp://live.twitch.tv/app   Clave de retransmisión: ⟦Xk29-Pl44-Mn81⟧"},
    {{}, "oye bro la contra de mi cuenta es ⟦chamaco2010⟧"},
    {{}, "wey ya cambié la contraseña, ahora es ⟦Tacos_al_Pastor_2024⟧"},
    {{}, "Contraseña de la red: ⟦FibraOptica 5G⟧"},
    {{}, "PIN de la tarjeta ⟦7734⟧"},
    {{}, "código de recuperación: ⟦8H2K-9M4P⟧"},
    {{}, "Usuario: DJ_Marta / Contraseña: ⟦Vinilo#1985⟧"},
    {{}, "bro my OBS websocket pass is ⟦nachos4life⟧"},
    {{}, "here's my pw for the overlay site: ⟦Bl4ckP3pper⟧"},
    {{}, "usuario: streamer_ana contraseña: ⟦Melocoton9⟧ token: ⟦x7Kp2Lq9Zm4W⟧"},
    {{}, "clave wifi: ⟦casa-de-la-abuela⟧"},
    {{}, "Secret: ⟦hX9-22-Lp⟧"},
    {{}, "cambia el pin de la tarjeta a ⟦4821⟧"},
    {{}, "cuando me pide la pass pongo ⟦tortuga123⟧"},
    {{}, "la clave wifi del evento: ⟦EventoMadrid2024⟧"},
    {{}, "la clave wifi de la casa es ⟦Casa_Lopez_5G⟧"},
    {{}, "clave nueva: ⟦Tortuga⟧"},
    {{}, "clave wifi: ⟦tortuga⟧"},
    {{}, "la clave wifi es ⟦tortuga⟧"},
    {{}, "clave secreta: ⟦Tortuga⟧"},
    {{}, "mi NIP es ⟦4821⟧"},
    {{}, "el NIP de la tarjeta: ⟦4821⟧"},
    {{}, "la clave actual es ⟦tortuga⟧"},
    {{}, "el usuario es ana y la contra ⟦Gato55⟧"},
    {{}, "mi clave, es ⟦Tortuga55⟧"},
    // A password of ordinary words, under a hard name or someone's own.
    {{}, "mi contraseña es ⟦perrito azul⟧"},
    {{}, "mi clave es ⟦perrito azul⟧"},
    {{}, "el pin, ⟦4821⟧"},
    {{}, "en la clave escribo ⟦Tortuga123⟧"},
    {{}, "de pass uso ⟦tortuga123⟧"},
    {{}, "cuando me pide el pin meto ⟦4821⟧"},
    {{}, "contraseña:\t⟦Gato77⟧"},
    {{}, "my pass is ⟦hunter2⟧"},
    {{}, "mi clave de acceso es ⟦loro verde⟧"},
    {{}, "contraseña de OBS → ⟦Cebolla_22⟧"},
    {{}, "código 2FA: ⟦112233⟧"},
    {{}, "set OBS_PASSWORD=⟦Limon44⟧", {}, false, true},
    {{}, "export TWITCH_TOKEN=\"⟦k2j4h6g8f0d1s3a5p7o9i2u4y6t8r0⟧\"", {}, true, true},
    {{}, R"({"streamKey":"⟦live_123098456_PlOkMnIjUhBvGyTfCxDrEsZq⟧"})", {}, true, true},
};
INSTANTIATE_TEST_SUITE_P(Nombrados, RedactorTerceraRondaSecreto, testing::ValuesIn(NOMBRADOS));

// A quoted value, and the name of a setting that ends on a keyword: the
// quotes and the name stay, and so does what closes the JSON.
const Secreto COMILLAS[] = {
    {{}, R"({"server": "rtmp://live.twitch.tv/app", "key": "⟦live_873456120_Qw3rTy7UiOp9AsDfGh2JkLzXc4VbNm⟧"})", "\"}"},
    {{}, "la contraseña es: «⟦Perro Loco 9⟧»", "»"},
    {{}, "password: '⟦Berenjena 42⟧'", "'"},
    {{}, "“password=⟦Sombrero7⟧”", "”", false, true},
    {{}, R"({"auth_required": true, "auth_password": "⟦Pimiento Rojo⟧"})", "\"}"},
    {{}, "obs --websocket_password ⟦Kiwi_77⟧ --minimize-to-tray"},
    {{}, "server_password: ⟦Gato55⟧"},
    {{}, "la clave es \"⟦Gato55⟧\", ya está", "\", ya está"},
};
INSTANTIATE_TEST_SUITE_P(Comillas, RedactorTerceraRondaSecreto, testing::ValuesIn(COMILLAS));

// A quoted value ends at its closing quote: the streamer's words after it stay.
const Secreto COMILLAS_CERRADAS[] = {
    {{}, "mi contraseña es \"⟦Gato77⟧\" en la escena Juego", "\" en la escena Juego"},
    {{}, "la clave del wifi es «⟦Perro Verde 8⟧» para los invitados", "» para los invitados"},
};
INSTANTIATE_TEST_SUITE_P(ComillasCerradas, RedactorTerceraRondaSecreto, testing::ValuesIn(COMILLAS_CERRADAS));

// Punctuation of any script bounds the name of a secret, and the sign that
// closes what the sentence opened before the value stays after it.
const Secreto SIGNOS[] = {
    {{}, "¿contraseña:⟦Pez55⟧?", "?", false, true},
    {{}, "¡pin:⟦1234⟧!", "!", false, true},
    {{}, "(contraseña: ⟦Rana_9⟧)", ")"},
    {{}, "«contraseña: ⟦Tiburón77⟧»", "»"},
    {{}, "(mi contraseña es ⟦Gato55!⟧) y ya", ") y ya"},
    {{}, "¿la contraseña de obs era ⟦Fresa_12⟧?", "?"},
};
INSTANTIATE_TEST_SUITE_P(Signos, RedactorTerceraRondaSecreto, testing::ValuesIn(SIGNOS));

// A secret given over several messages or lines, or corrected.
const Secreto CONVERSACIONES[] = {
    {{}, "la clave del wifi es ⟦Patata55⟧, no perdona, es ⟦Patata56⟧"},
    {{}, "mi contraseña es ⟦Gato55⟧, el resto es ⟦perro⟧"},
    {{"te voy a pasar la contraseña de OBS", "dame un segundo que la busco"}, "⟦Murciélago_Azul9⟧"},
    {{"la contraseña de obs es Fresa123"}, "perdón, me equivoqué: ⟦Fresa321⟧"},
    {{"mi contraseña de obs es Fresa123"}, "mentira, es ⟦Fresa124⟧"},
    {{"la clave del wifi es Patata55"}, "digo, ⟦Patata56⟧"},
    {{"mi contraseña de obs es Fresa123"}, "uy no, era ⟦Fresa124⟧"},
    {{"mi clave de twitch:"}, "⟦live_112233445_ZxCvBnMaSdFgHjKlQwErTy⟧"},
    // A chat copied from the phone: the date and the sender stay.
    {{}, "[17/05/24, 21:14:03] Lucía: te paso la clave del directo\n[17/05/24, 21:14:20] Lucía: ⟦Caracol.Lento.58⟧"},
    {{}, "[9:41, 3/6/2024] Ana: la contraseña del wifi\n[9:42, 3/6/2024] Ana: ⟦Pomelo7781⟧"},
    // Someone's own, pointing at the next line.
    {{}, "mi clave está aquí\n⟦Tortuga55⟧"},
    {{}, "tu pin está aquí abajo\n⟦4821⟧"},
    {{}, "mándame la clave… es ⟦Ch1l3nit0⟧"},
    {{}, "my key... it's ⟦X9f!22⟧"},
    {{}, "el pin… ⟦4821⟧"},
};
INSTANTIATE_TEST_SUITE_P(Conversaciones, RedactorTerceraRondaSecreto, testing::ValuesIn(CONVERSACIONES));

// A value given further on in the clause that named it, after words about
// where it is kept or what was done to it: it goes, and those words stay.
const Secreto TRAS_LA_CLAUSULA[] = {
    {{}, "mi clave: está en el post-it, es ⟦Tortuga55⟧"},
    {{}, "el pin: lo apunté en la libreta y es ⟦4821⟧"},
    {{}, "mi contraseña: está en el cajón, es ⟦Gato77⟧"},
    {{}, "la contraseña: la tengo en el móvil y es ⟦Gato77⟧"},
    // Words after the colon that could be the value are still the value.
    {{}, "la contraseña: la ⟦casa azul⟧ y es segura"},
};
INSTANTIATE_TEST_SUITE_P(TrasLaClausula, RedactorTerceraRondaSecreto, testing::ValuesIn(TRAS_LA_CLAUSULA));

// A question's value or a relative clause about the name, with the
// streamer's words after it or before it kept.
const Secreto EN_LA_CLAUSULA[] = {
    {{}, "¿código? ⟦ANA10⟧ en pantalla", " en pantalla"},
    {{}, "¿pin? ⟦4821⟧ en la tarjeta roja", " en la tarjeta roja"},
    {{}, "la contraseña que me mandaron por correo era ⟦Pato_99⟧"},
    {{}, "el pin que me dieron por teléfono era ⟦4821⟧"},
};
INSTANTIATE_TEST_SUITE_P(EnLaClausula, RedactorTerceraRondaSecreto, testing::ValuesIn(EN_LA_CLAUSULA));

// ---- What must reach every destination whole --------------------------------

using RedactorTerceraRondaCorriente = SinLoGuardado<Corriente>;

TEST_P(RedactorTerceraRondaCorriente, LlegaEnteraATodosLosDestinos) { comprobar(GetParam()); }

// What a streamer asks of the agent about OBS, with OBS's words for keys,
// codes and passes in it.
const Corriente PETICIONES[] = {
    {{}, "pon clave de croma verde en la webcam y baja la similitud a 400"},
    {{}, "cambia la clave de color a magenta"},
    {{}, "añade un chroma key a la cámara 2"},
    {{}, "pon la clave de luminancia en el vídeo de la intro"},
    {{}, "el key light está muy fuerte, bájalo al 60%"},
    {{}, "asigna la tecla F8 para silenciar el micro"},
    {{}, "pon el atajo Ctrl+Alt+M para mutear"},
    {{}, "press the hotkey Shift+F1 to start the replay buffer"},
    {{}, "bind push to talk key to Mouse4"},
    {{}, "¿qué tecla uso para pasar a la escena de charla?"},
    {{}, "el token de twitch caducó, ¿me ayudas a reconectar?"},
    {{}, "me dice que el token expiró, vuelve a conectar la cuenta"},
    {{}, "pon el texto en #1E90FF"},
    {{}, "el color de mi marca es #FF5733, úsalo en el marco"},
    {{}, "el código de color de la marca es #00B4D8"},
    {{}, "la clave para pasar el nivel 7 es saltar dos veces en la pared"},
    {{}, "the key to this boss is dodging left"},
    {{}, "pásale el micro a Carlos en la escena Podcast"},
    {{}, "pass the mic to the guest cam"},
    {{}, "pon el código QR de las donaciones en la esquina"},
    {{}, "el stream key no lo encuentro en la web de twitch, ¿dónde está?"},
    {{}, "¿cuál es la contraseña por defecto del websocket?"},
    {{}, "tengo que cambiar la contraseña del OBS mañana"},
    {{}, "pon el filtro de corrección de color con gamma 0,8 y contraste 0,15"},
    {{}, "graba en mkv y remuxea a mp4 al acabar"},
    {{}, "pon la salida a 1920x1080 a 60 fps"},
    {{}, "sube el bitrate a 6000 kbps, CBR, keyframe cada 2 s"},
    {{}, "la transición a la escena Final dura 300 ms"},
};
INSTANTIATE_TEST_SUITE_P(Peticiones, RedactorTerceraRondaCorriente, testing::ValuesIn(PETICIONES));

// Chat with the viewers, names of scenes and sources, times and addresses.
const Corriente CHARLA[] = {
    {{}, "gracias por el follow, Pepe_92!"},
    {{}, "bienvenidos al directo de hoy, jugamos a Elden Ring a las 21:00"},
    {{}, "empiezo a las 20:30 hora de Madrid (14:30 en CDMX)"},
    {{}, "hoy sorteamos 3 claves de Steam entre los subs"},
    {{}, "pásame el código de la partida privada cuando la crees"},
    {{}, "cambia a la escena Juego 2"},
    {{}, "muestra la fuente Cam3 en la escena Entrevista_2024"},
    {{}, "oculta Overlay-v2 en Escena 1"},
    {{}, "en la escena 'Pantalla 4K' pon la captura de juego"},
    {{}, "pon un navegador con https://www.twitch.tv/popout/mi_canal/chat?popout="},
    {{}, "mi canal es https://www.youtube.com/@MiCanal2024"},
    {{}, "sígueme en https://kick.com/lacasadeana"},
    {{}, "el OBS del portátil escucha en srt://192.168.1.50:7000?mode=listener&pbkeylen=32&latency=120"},
    {{}, "el clave de sol del tema de la intro suena raro"},
    {{}, "GG chat, nos vemos el jueves a las 19h"},
    {{}, "ya tengo el battle pass nivel 100"},
    {{}, "la key del juego ya la canjeé"},
    {{}, "mañana cambio la clave del wifi"},
    {{}, "pon el texto 'Sígueme en IG: @ana_streams' abajo"},
    {{}, "pon de fondo el color #C0FFEE"},
    {{}, "pon la escena 'BRB 5 min'"},
    {{}, "¿cómo cambio la contraseña del websocket?"},
    {{}, "pulsa la tecla Esc para salir del menú"},
    {{}, "suena Key to My Heart de fondo"},
    {{}, "cambia el código de la fuente de texto a Arial"},
    {{}, "tengo que renovar el token de YouTube hoy"},
    {{}, "regalo 2 keys de steam a los subs"},
    {{}, "mueve el código del sorteo a la esquina de arriba"},
    {{}, "pon el código de la donación a la izquierda"},
    {{}, "sube el key de la cámara al 50"},
    {{}, "la pass te la pongo abajo"},
    {{}, "el token de Streamlabs está bien, el problema es el audio"},
    {{}, "el token de Streamlabs funciona, el problema es el audio"},
    {{}, "la contraseña de OBS, el usuario es admin"},
    {{}, "el stream key va en Ajustes > Emisión"},
    {{}, "el token aparece en la página de conexiones"},
    {{}, "la clave wifi está en la caja del router"},
    {{}, "la clave wifi no funciona"},
    {{}, "la clave, sin duda, es la constancia"},
    {{}, "la clave está en la constancia, es lo que más cuesta"},
    {{}, "la contraseña, por cierto, la cambié"},
    {{}, "por cierto, el token de twitch caducó"},
    {{}, "pongo la clave de croma y la escena de espera"},
    // Advice and places: what follows the name says how or where, it is no
    // value.
    {{}, "the password to the secret room is under the rug"},
    {{}, "the password for the vault is behind the painting"},
    {{}, "mi secreto es practicar mucho"},
    {{}, "mi clave es entrenar cada día"},
};
INSTANTIATE_TEST_SUITE_P(Charla, RedactorTerceraRondaCorriente, testing::ValuesIn(CHARLA));

// The same kind of lines while the OBS password is an ordinary word, and
// a stream key is held beside it: words that share a piece with it stay.
const std::string CLAVE_DE_EMISION = "live_556677889_PoIuYtReWqLkJhGf";
const Corriente CON_GUARDADA[] = {
    {{}, "el escenario de hoy es la cocina", {"escena1", CLAVE_DE_EMISION}},
    {{}, "pasa a la Escena 2 y luego a la Escena 3", {"escena1", CLAVE_DE_EMISION}},
    {{}, "hoy hacemos directo a las 22:00", {"directo2024", CLAVE_DE_EMISION}},
    {{}, "entra directamente en la escena del director", {"directo2024", CLAVE_DE_EMISION}},
    {{}, "pon las cámaras 1 y 2 en mosaico", {"camara", CLAVE_DE_EMISION}},
    {{}, "saluda a mi camarada Ana en la Cámara frontal", {"camara", CLAVE_DE_EMISION}},
    {{}, "el logo de GamingPro va en la esquina", {"gaming", CLAVE_DE_EMISION}},
    {{}, "soy gamer desde 2010", {"gaming", CLAVE_DE_EMISION}},
    // A name of the streamer's that opens with an ordinary word the password
    // opens with too.
    {{}, "graba la escena Escena4K60fpsHDR", {"escena1", CLAVE_DE_EMISION}},
    {{}, "pon la escena Directo4K", {"directo2024", CLAVE_DE_EMISION}},
};
INSTANTIATE_TEST_SUITE_P(ConGuardada, RedactorTerceraRondaCorriente, testing::ValuesIn(CON_GUARDADA));

// Conversations of several messages: a secret named before and none given,
// then a turn to something else.
const Corriente CONVERSACIONES_CORRIENTES[] = {
    {{"hola!", "hoy vamos a jugar a Minecraft"}, "pon la escena Minecraft 2 y sube el juego al 80%"},
    {{"ayer cambié la contraseña de OBS"}, "pon la escena Directo"},
    {{"el token de twitch caducó"}, "¿cómo lo renuevo?"},
    {{"te paso mi contraseña"}, "mejor no, olvídalo"},
    {{"¿qué es una stream key?"}, "vale, y ¿dónde la pongo en OBS?"},
    {{"ponle clave de croma a la cámara"}, "y ahora bájale la similitud"},
    {{"la escena 1 es la de siempre"}, "digo yo que la escena 2 es mejor"},
    {{"¿te gusta el overlay nuevo?"}, "mentira, no me gusta ese overlay"},
    {{"mi contraseña de obs es Fresa123"}, "uy, se me cayó el micro"},
};
INSTANTIATE_TEST_SUITE_P(Conversaciones, RedactorTerceraRondaCorriente, testing::ValuesIn(CONVERSACIONES_CORRIENTES));

}  // namespace

}  // namespace unidad_lib_redactor_tercera_ronda_test
