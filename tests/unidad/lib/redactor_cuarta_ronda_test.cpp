// A fourth round of sentences as a streamer new to the program types them
// to the assistant, written apart from the earlier rounds: keys and tokens
// in the shapes the platforms issue, passwords and codes given in the ways
// people give them (copied from a .env, an .ini, a JSON, an OBS log, a
// phone chat, corrected, over two messages, after «¿», «¡», «“», typed one
// letter off), whose value reaches no destination; and ordinary lines with
// the same words in other meanings, which reach every destination byte for
// byte, with nothing held and with an ordinary word held as the OBS
// password.

#include "lib/redactor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "redactor_casos.hpp"

namespace unidad_lib_redactor_cuarta_ronda_test {

namespace {

using redactor_casos::comprobar;
using redactor_casos::Corriente;
using redactor_casos::Secreto;
using redactor_casos::SinLoGuardado;

using RedactorCuartaRondaSecreto = SinLoGuardado<Secreto>;

TEST_P(RedactorCuartaRondaSecreto, NoLlegaANingunDestino) { comprobar(GetParam()); }

// Keys and tokens by the shape each platform gives them, pasted alone or
// with a few words around.
const Secreto FORMAS[] = {
    {{}, "mi stream key de twitch es ⟦live_812345678_aB3dE5gH7jK9mN1pQ3sT5vW7yZ9bC1⟧"},
    {{}, "⟦live_1029384756_Zx9Yw8Vu7Ts6Rq5Po4Nm3Lk2Ji1Hg0⟧", {}, true},
    {{}, "la de youtube: ⟦k7qm-9x2p-r4tz-wb8e-3hfa⟧"},
    {{}, "⟦a1b2-c3d4-e5f6-g7h8-j9k0⟧ esa es la de yt", " esa es la de yt", true},
    {{}, "la de kick ⟦sk_us-west-2_Pq8ZrT4mXw2L_aB9cD7eF5gH3⟧", {}, true},
    {{}, "facebook me da esta: ⟦FB-1029384756473829-0-AbxYz12PqRsT34uVwX⟧", {}, true},
    {{}, "la clave de tiktok es ⟦stream-7301928374650192837?expire=1718000000&sign=9f8e7d6c5b4a39281706f5e4d3c2b1a0⟧"},
    {{}, "restream: ⟦re_4829173_a7f3e9c1b5d2084f6e3a⟧", {}, true},
    {{}, "token del bot de discord ⟦MTE4NzY1NDMyMTA5ODc2NTQzMg.G7xYzA.q9Wk2Lm5Np8Rt1Vx4Za7Cd0Fg3Hj6Kb9Me2Qs⟧", {}, true},
    {{}, "el bot de telegram: ⟦7123456789:AAGk3xV9pQ2mZ8wR5tY1uI7oP4aS6dF0gHj⟧", {}, true},
    {{}, "para el chat ⟦oauth:q8w7e6r5t4y3u2i1o0pa9s8d7f6g5h⟧", {}, true},
    {{}, "me salió esto al conectar google ⟦ya29.a0AfB_byC3dE4fG5hI6jK7lM8nO9pQ0rS1tU2vW3xY4z⟧", {}, true},
    {{}, "JWT de streamelements "
         "⟦eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJjaGFubmVsIjoiNWY4YTEyMyJ9.Xk9pQ2mZ8wR5tY1uI7oP4aS6dF0gHjKl⟧",
     {}, true},
    {{}, "client secret: ⟦k2j4h6g8f0d1s3a5q7w9e2r4t6y8u0⟧"},
    {{}, "api key ⟦AIzaSyD3xKq9Lm2Np8Rt1Vx4Za7Cd0Fg3Hj6Kb⟧", {}, true},
    {{}, "stream key: ⟦abcd-efgh-ijkl-mnop-qrst⟧"},
};
INSTANTIATE_TEST_SUITE_P(Formas, RedactorCuartaRondaSecreto, testing::ValuesIn(FORMAS));

// Addresses copied from a dashboard with the key inside.
const Secreto DIRECCIONES[] = {
    {{}, "el webhook: https://discord.com/api/webhooks/1187654321098765432/⟦Xk9pQ2mZ8wR5tY1uI7oP4aS6dF0gHjKlZx9Yw8Vu7Ts6Rq5Po4Nm3Lk2Ji1Hg0aB⟧",
     {}, true},
    {{}, "rtmp://a.rtmp.youtube.com/live2/⟦8ujm-2wsx-5tgb-9ol0-3edc⟧", {}, true},
    {{}, "uso rtmp://mad01.contribute.live-video.net/app/⟦live_998877665_QwErTyUiOpAsDfGhJkLzXcVbNm1234⟧ en el otro pc", " en el otro pc",
     true},
    {{}, "rtmps://live-api-s.facebook.com:443/rtmp/⟦FB-112233445566778-0-AbCdEfGhIjKlMnOp⟧", {}, true},
    {{}, "srt://ingest.ejemplo.net:9000?streamid=⟦#!::r=live/Tq8Zr4mX,m=publish⟧&passphrase=⟦Pq8ZrT4mXw2LaB9c⟧", {}, true},
    {{}, "conéctate a obsws://192.168.1.40:4455/⟦Tigre88Luna⟧", {}, true},
    {{}, "prueba con ws://ana:⟦Murcielago55⟧@192.168.1.40:4455", {}, true, true},
    {{}, "el widget https://dashboard.ejemplo.tv/widgets/alertbox?token=⟦9F8E7D6C5B4A3928170F⟧", {}, true},
    {{}, "rtmp://streamer:⟦Cl4v3Secreta⟧@mi-servidor.es/live/canal", {}, true, true},
    {{}, "rtmps://fa723fc1b171.global-contribute.live-video.net/app/⟦sk_us-west-2_Zq7XwT4mRp2L_kB9cJ7eF5gH3⟧", {}, true},
};
INSTANTIATE_TEST_SUITE_P(Direcciones, RedactorCuartaRondaSecreto, testing::ValuesIn(DIRECCIONES));

// A secret given after one of its names, as Spain, Latin America and
// English put it.
const Secreto NOMBRADOS[] = {
    {{}, "la contra de mi cuenta es ⟦Perrito2023⟧"},
    {{}, "mi pass es ⟦Lobo_Gris77⟧"},
    {{}, "clave del wifi: ⟦CasaPerez2024⟧"},
    {{}, "el pin de la tarjeta es ⟦4821⟧"},
    {{}, "código de verificación: ⟦583920⟧"},
    {{}, "contraseña: ⟦girasol⟧"},
    {{}, "Contraseña de OBS → ⟦rana_verde⟧"},
    {{}, "la contraseña del websocket es ⟦Qx7-Lm2-Pz9⟧, ¿la pones?", ", ¿la pones?"},
    {{}, "usuario: ana_streams / contraseña: ⟦Ana$2024!⟧"},
    {{}, "el 2FA es ⟦739104⟧"},
    {{}, "código 2fa ⟦552 901⟧"},
    {{}, "la clave secreta de la API es ⟦a9F3kL0pQ7zX⟧"},
    {{}, "mi contraseña es \"⟦Luna Llena 7⟧\"", "\""},
    {{}, "password: ⟦hunter2⟧"},
    {{}, "my pwd is ⟦Sunset_Drive9⟧"},
    {{}, "passcode: ⟦7391⟧"},
    {{}, "the wifi password is ⟦blue-horse-42⟧"},
    {{}, "secret: ⟦Zp4!rT9q⟧"},
    {{}, "te paso el token: ⟦tk_9Zq2Lm5Np8Rt1Vx4⟧"},
    {{}, "la key es ⟦9f8e7d6c5b4a⟧"},
    {{}, "el codigo es ⟦X7K-22P⟧"},
    {{}, "PIN del mando: ⟦1357⟧"},
    {{}, "código de respaldo: ⟦8f3k-2m9x⟧"},
    {{}, "the obs websocket password is ⟦correct-horse-battery⟧"},
    {{}, "cambia la contraseña del websocket a ⟦Nopal#88⟧"},
    {{}, "las contraseñas son ⟦Rojo11⟧ y ⟦Azul22⟧"},
};
INSTANTIATE_TEST_SUITE_P(Nombrados, RedactorCuartaRondaSecreto, testing::ValuesIn(NOMBRADOS));

// The name typed one letter off.
const Secreto ERRATAS[] = {
    {{}, "mi contrasña es ⟦Mandarina12⟧"},
    {{}, "pasword: ⟦Qwerty!23⟧"},
    {{}, "contrseña ⟦Perla_88⟧"},
    {{}, "CONTRASEÑA: ⟦SOLEADO2⟧"},
    {{}, "my passwrd is ⟦Zebra!44⟧"},
};
INSTANTIATE_TEST_SUITE_P(Erratas, RedactorCuartaRondaSecreto, testing::ValuesIn(ERRATAS));

// Signs of any script around the name and the value.
const Secreto SIGNOS[] = {
    {{}, "¿contraseña? ⟦Pelota9⟧"},
    {{}, "¡la clave es ⟦Nube-77⟧!", "!"},
    {{}, "“contraseña: ⟦Faro2020⟧”", "”"},
    {{}, "«password»: ⟦Oso_Polar5⟧"},
    {{}, "(pin: ⟦0420⟧)", ")"},
    {{}, "clave “⟦Sirena_9⟧”", "”"},
    {{}, "¿el token?⟦aZ3kP9mQ2xL7⟧", {}, false, true},
};
INSTANTIATE_TEST_SUITE_P(Signos, RedactorCuartaRondaSecreto, testing::ValuesIn(SIGNOS));

// Corrected, given over two messages or lines, or a second secret after
// the first.
const Secreto CONVERSACIONES[] = {
    {{}, "la contraseña es ⟦Gatito12⟧, perdón, es ⟦Gatito21⟧"},
    {{}, "mi clave de obs es ⟦Rayo45⟧ no espera, ⟦Rayo54⟧"},
    {{}, "password: ⟦abc123⟧ sorry I meant ⟦abc321⟧"},
    {{"te voy a pasar la contraseña del obs", "dame un segundo"}, "⟦Cascada_19⟧"},
    {{"mi clave de twitch:"}, "⟦live_443322110_AsDfGhJkLqWeRtYuIoPzXcVbNm98⟧"},
    {{"¿te doy la contraseña?"}, "es ⟦Manzana!3⟧"},
    {{}, "usuario admin contraseña ⟦Koala88⟧ y el pin ⟦9931⟧"},
    {{}, "la contraseña de obs es ⟦Ballena7⟧ y la de twitch es ⟦Delfin8⟧"},
    {{}, "mi contraseña es la siguiente:\n⟦Hormiga77⟧"},
    {{}, "te paso la clave de emisión\n⟦live_301928374_PlOkMiJnUhBgYvTfCrDxEsZwAq55⟧"},
    {{}, "[12/03/25, 22:10:05] Marcos: la contra del obs es ⟦Trueno_33⟧"},
    {{}, "12/3/25 22:10 - Marcos: pass ⟦Tr3boles!⟧"},
};
INSTANTIATE_TEST_SUITE_P(Conversaciones, RedactorCuartaRondaSecreto, testing::ValuesIn(CONVERSACIONES));

// Copied from a file: an .env, OBS's .ini, a JSON, OBS's log.
const Secreto ARCHIVOS[] = {
    {{}, "TWITCH_CLIENT_SECRET=⟦k2j4h6g8f0d1s3a5q7w9e2r4t6y8u0⟧", {}, true, true},
    {{}, "OBS_WS_PASSWORD=⟦Fr3sa!Loca⟧", {}, true, true},
    {{}, "[Stream]\nkey=⟦live_1122334455_ZzYyXxWwVvUuTtSsRrQqPpOoNn⟧", {}, true, true},
    {{}, "{\"server_password\": \"⟦Pinguino_42⟧\"}", "\"}"},
    {{},
     "{\"settings\": {\"key\": \"⟦a1b2-c3d4-e5f6-g7h8-j9k0⟧\", \"server\": \"rtmp://a.rtmp.youtube.com/live2\"}}",
     "\"server\": \"rtmp://a.rtmp.youtube.com/live2\"}}"},
    {{}, "21:14:02.551: [rtmp stream: 'adv_stream'] URL: rtmp://live.twitch.tv/app/⟦live_667788990_QaZwSxEdCrFvTgByHnUjMiKoLp01⟧",
     {}, true},
    {{}, "auth_token = ⟦a8f5f167f44f4964e6c998dee827110c⟧", {}, true},
};
INSTANTIATE_TEST_SUITE_P(Archivos, RedactorCuartaRondaSecreto, testing::ValuesIn(ARCHIVOS));

// More names, signs and turns, written after the first measure.
const Secreto MAS[] = {
    {{}, "la clave de mi compu es ⟦Chiquis#2019⟧"},
    {{}, "contraseña de la red: ⟦Familia_Lopez_5G⟧"},
    {{}, "la contraseña nueva: ⟦Pulpo.Azul.31⟧"},
    {{}, "key ⟦f3d397f02fao94685600zo8a6adggfa⟧"},
    {{}, "⟦f3d397f02fao94685600zo8a6adggfa⟧", {}, true},
    {{}, "mi usuario es ana y mi contraseña ⟦anita1995⟧"},
    {{}, "pw ⟦Kx8#mQ2!⟧"},
    {{}, "psw: ⟦Rosa2021⟧"},
    {{}, "contraseña = ⟦Maracuya44⟧"},
    {{}, "Stream Key: ⟦live_556644332_RfVtGbYhNuJmIkOlPqAzWsXeDc77⟧ (no la enseñes)", " (no la enseñes)"},
    {{}, "te dejo el token aquí ⟦Zm9vYmFyYmF6cXV4MTIzNDU2Nzg5⟧"},
    {{"mi contraseña de obs es", "espera que la busco"}, "⟦Iguana!58⟧"},
    {{}, "el PIN es ⟦0000⟧"},
    {{}, "pass: ⟦Tr0mb0n3⟧"},
    {{}, "obs password -> ⟦limon-verde-22⟧"},
    {{}, "la contraseña era ⟦Gusano21⟧ pero la cambié a ⟦Gusano22⟧"},
    {{}, "contraseña:⟦Cactus_7⟧", {}, false, true},
};
INSTANTIATE_TEST_SUITE_P(Mas, RedactorCuartaRondaSecreto, testing::ValuesIn(MAS));

// The words after a value that say whose it is, how it came, or open a
// clause of their own stay.
const Secreto PALABRAS_TRAS_EL_VALOR[] = {
    {{}, "me llegó el código ⟦481-273⟧ por sms", " por sms"},
    {{}, "ponle de contraseña ⟦Volcan2025⟧ al websocket", " al websocket"},
    {{}, "⟦Margarita88⟧ es mi contraseña del obs", " es mi contraseña del obs"},
    {{}, "la clave del stream es ⟦live_778899001_TgBnHyUjMkIoLpQaZwSxEdCrFv66⟧, no la compartas", ", no la compartas"},
    {{}, "¿la contraseña? ⟦Pantera44⟧, creo", ", creo"},
    {{}, "cambia la contraseña a ⟦Lince_44⟧ en el websocket", " en el websocket"},
    {{}, "⟦Gato77⟧ es la clave de mi cuenta de twitch", " es la clave de mi cuenta de twitch"},
    {{}, "el pin es ⟦7734⟧, creo", ", creo"},
    {{}, "mi clave es ⟦Sapo_12⟧, no se la digas a nadie", ", no se la digas a nadie"},
};
INSTANTIATE_TEST_SUITE_P(PalabrasTrasElValor, RedactorCuartaRondaSecreto, testing::ValuesIn(PALABRAS_TRAS_EL_VALOR));

// Whose it is with no preposition and the value right after it, and names
// typed a letter off or short.
const Secreto SIN_ENLACE_Y_ERRATAS[] = {
    {{}, "mi clave wifi ⟦x8KmP2qR9t⟧"},
    {{}, "mi clabe es ⟦Tortuga55⟧"},
    {{}, "tokn: ⟦a1b2c3d4e5f6g7h8⟧"},
    {{}, "el pin movil ⟦4821⟧"},
    {{}, "mi contraseña wifi ⟦Casa-Lopez-5⟧"},
    {{}, "la clabe del wifi: ⟦Casa_2020⟧"},
    {{}, "el tkn del bot: ⟦Zq9Lm2Np8Rt1Vx4⟧"},
    {{}, "el código que me dio twitch ⟦TW-8812-QX⟧"},
};
INSTANTIATE_TEST_SUITE_P(SinEnlaceYErratas, RedactorCuartaRondaSecreto, testing::ValuesIn(SIN_ENLACE_Y_ERRATAS));


// ---- What must reach every destination whole --------------------------------

using RedactorCuartaRondaCorriente = SinLoGuardado<Corriente>;

TEST_P(RedactorCuartaRondaCorriente, LlegaEnteraATodosLosDestinos) { comprobar(GetParam()); }

// Requests about OBS with its own words for keys, colours, codes and passes.
const Corriente PETICIONES[] = {
    {{}, "ponle una clave de croma verde a la webcam"},
    {{}, "quita la clave de color de la escena Juego"},
    {{}, "sube la similitud de la clave de croma a 400"},
    {{}, "el key light de elgato no se enciende"},
    {{}, "añade un filtro de corrección de color a la cámara"},
    {{}, "pon el código de color #1E90FF en el texto del título"},
    {{}, "cambia el color a 0xFF00FF00 en la fuente Marco"},
    {{}, "usa F9 como atajo para silenciar el micro"},
    {{}, "asigna la tecla Ctrl+Shift+K para cambiar de escena"},
    {{}, "sube el bitrate a 6000 kbps y pon el keyframe interval en 2"},
    {{}, "pon el encoder en NVENC con el preset p5"},
    {{}, "crea una escena llamada Final2024 con la cámara y el chat"},
    {{}, "renombra la fuente Camara1 a CamaraFrontal"},
    {{}, "oculta la fuente Alertas_v2 cuando acabe el sorteo"},
    {{}, "pon un temporizador de 5:00 en la escena Empezando"},
    {{}, "sube el volumen del Mic/Aux a -6 dB"},
    {{}, "¿cómo conecto el websocket si OBS está en otro PC con 192.168.1.40?"},
    {{}, "pon un pin en el mensaje de bienvenida"},
    {{}, "enable key light sync with the scene"},
    {{}, "press the K key to mute"},
    {{}, "pass the mic to Laura when she joins"},
    {{}, "pon en pantalla el texto \"usa el código del canal en la tienda\""},
    {{}, "el código de la escena se rompió al importar el JSON"},
    {{}, "me sale \"Failed to connect to server\" al darle a Iniciar transmisión"},
    {{}, "activa el pase de diapositivas en la escena Pausa"},
    {{}, "pon la clave de croma en la fuente Cam2 y sube la suavidad a 80"},
};
INSTANTIATE_TEST_SUITE_P(Peticiones, RedactorCuartaRondaCorriente, testing::ValuesIn(PETICIONES));

// Passwords, keys and tokens talked about, with no value given.
const Corriente SIN_VALOR[] = {
    {{}, "el token de twitch caducó, ¿cómo lo vuelvo a conectar?"},
    {{}, "¿dónde pongo la clave de emisión en OBS?"},
    {{}, "¿cómo cambio la contraseña del websocket?"},
    {{}, "olvidé mi contraseña, ¿cómo la recupero?"},
    {{}, "¿es seguro darte mi clave de transmisión?"},
    {{}, "me dice que la contraseña es incorrecta"},
    {{}, "¿cada cuánto debería cambiar la contraseña?"},
    {{}, "tu contraseña debe tener mayúsculas, números y símbolos"},
    {{}, "el token del bot de Discord no funciona desde ayer"},
    {{}, "hay que meter un código de descuento en la tienda, ya te diré cuál"},
    {{}, "I forgot my password, how do I reset it?"},
    {{}, "what's a good password manager?"},
    {{}, "the stream key is in the Twitch dashboard, right?"},
    {{}, "my stream key leaked, what do I do?"},
    {{}, "¿qué significa el error \"invalid stream key\"?"},
    {{"te paso la contraseña luego"}, "mejor pon la escena de pausa"},
};
INSTANTIATE_TEST_SUITE_P(SinValor, RedactorCuartaRondaCorriente, testing::ValuesIn(SIN_VALOR));

// Keys, codes, passes, tokens and secrets of games and of life.
const Corriente OTRO_SENTIDO[] = {
    {{}, "the key to this boss is dodging left"},
    {{}, "he conseguido 1200 tokens en el casino del juego"},
    {{}, "la clave de este nivel es saltar en el momento justo"},
    {{}, "la clave del éxito es la constancia"},
    {{}, "la clave está en bajar el bitrate"},
    {{}, "la clave es que no se note el corte"},
    {{}, "el pase de batalla cuesta 950 pavos"},
    {{}, "tengo el pase VIP para la TwitchCon"},
    {{}, "el secreto de este pan es la masa madre"},
    {{}, "la contraseña del nivel 3 del juego es un acertijo"},
    {{}, "¿qué tal el key art del juego nuevo?"},
    {{}, "el código postal es 28013"},
};
INSTANTIATE_TEST_SUITE_P(OtroSentido, RedactorCuartaRondaCorriente, testing::ValuesIn(OTRO_SENTIDO));

// Chat, names with digits, hashtags, times, links and copied files that
// hold no secret.
const Corriente CHARLA[] = {
    {{}, "gracias xXDarkWolf99Xx por los 5 subs!!"},
    {{}, "#Directo2024 #Minecraft #Hardcore"},
    {{}, "hoy a las 21:30 hora de Madrid (14:30 en CDMX)"},
    {{}, "mi setup: Ryzen 7 5800X, RTX 3070 y 32 GB"},
    {{}, "nos vemos en la calle Mayor 12, 3ºB para el evento"},
    {{}, "el sorteo es el 24/12 a las 20h"},
    {{}, "saludos a Pepe_2010 y a LaReina_77"},
    {{}, "bienvenidos a la partida 3 del torneo, vamos 2-1"},
    {{}, "mi canal es twitch.tv/ana_streams y mi insta @ana.streams"},
    {{}, "el link del directo: https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
    {{}, "discord.gg/AbCd123 para el server"},
    {{}, "llámame al 612 34 56 78"},
    {{}, "mi wifi se llama MOVISTAR_4F2A y va fatal"},
    {{}, "el modelo del micro es Shure SM7B con un GoXLR"},
    {{}, "la resolución es 1920x1080 a 60fps"},
    {{}, "escribid !discord en el chat"},
    {{}, "pon el título: Jugando Elden Ring #3 | !redes"},
    {{}, "[Video]\nBaseCX=1920\nBaseCY=1080\nFPSCommon=60"},
    {{}, "{\"name\": \"Escena Juego\", \"sources\": [\"Camara\", \"Chat\"]}"},
    {{}, "19:22:01.004: ==== Recording Start ==============================================="},
    {{}, "19:22:05.320: [rtmp stream: 'adv_stream'] Connection to rtmp://live.twitch.tv/app successful"},
    {{}, "[12/03/25, 22:10:05] Marcos: ¿a qué hora empieza el directo?"},
};
INSTANTIATE_TEST_SUITE_P(Charla, RedactorCuartaRondaCorriente, testing::ValuesIn(CHARLA));

// Ordinary lines while the OBS password is an ordinary word.
const Corriente CON_GUARDADA[] = {
    {{}, "el escenario de hoy tiene luces nuevas", {"escena1"}},
    {{}, "crea las escenas Escena2 y Escena3", {"escena1"}},
    {{}, "directamente pon el directo en privado", {"directo2024"}},
    {{}, "el director del torneo me escribió", {"directo2024"}},
    {{}, "añade las cámaras 2 y 3 a la escena", {"camara"}},
    {{}, "la cámara se ve oscura", {"camara"}},
    {{}, "mi camarada Luis entra ahora", {"camara"}},
    {{}, "los gamers de hoy no saben lo que es un CRT", {"gaming"}},
    {{}, "mañana hay videogaming news en el canal", {"gaming"}},
    {{}, "hola chat, ¿qué tal?", {"hola1234"}},
    {{}, "holaaaa a todos", {"hola1234"}},
};
INSTANTIATE_TEST_SUITE_P(ConGuardada, RedactorCuartaRondaCorriente, testing::ValuesIn(CON_GUARDADA));

// More lines, written after the first measure.
const Corriente MAS_CORRIENTES[] = {
    {{}, "la contraseña la tengo apuntada en una libreta"},
    {{}, "¿por qué OBS me pide la clave del websocket?"},
    {{}, "el código de error es 0x80004005"},
    {{}, "el PIN del mando de la tele no funciona, ¿hay un truco?"},
    {{}, "el token de acceso expira en 60 días según Twitch"},
    {{}, "the secret is to keep the bitrate constant"},
    {{}, "la llave del coche la dejé en el estudio"},
    {{}, "pon la clave de croma, la similitud a 420 y la suavidad a 60"},
    {{}, "cambia la clave de color a azul"},
    {{}, "ponle una clave de croma a la cámara"},
    {{}, "el pin de la chaqueta del merch mola"},
    {{}, "el código QR del sorteo ponlo abajo a la derecha"},
    {{}, "¿el token de StreamElements dónde se ve?"},
    {{}, "cambia a la escena Código Rojo"},
    {{}, "la clave está en la escena Juego"},
    {{}, "tengo 2 claves de emisión, una para twitch y otra para youtube"},
};
INSTANTIATE_TEST_SUITE_P(MasCorrientes, RedactorCuartaRondaCorriente, testing::ValuesIn(MAS_CORRIENTES));

// A name of a secret, and after it how it must be, how often, what it is
// beside: no value.
const Corriente SIN_VALOR_TRAS_EL_NOMBRE[] = {
    {{}, "la contraseña tiene que tener 8 letras"},
    {{}, "no te voy a pasar mi contraseña, tranquilo"},
    {{}, "puse mal la contraseña tres veces y me bloqueó"},
    {{}, "the password field in OBS settings is greyed out"},
    {{}, "my token balance in the game is 3500"},
    {{}, "me pide contraseña cada vez que abro OBS"},
    {{}, "mi clave tiene que llevar un número"},
    {{}, "me equivoqué con el pin dos veces"},
    {{}, "me pide el pin cada vez que enciendo la consola"},
    {{}, "no pienso decirte la contraseña, tranqui"},
    {{}, "the password box is grayed out"},
    {{}, "what's my token balance? it says 120"},
    {{}, "la clave wifi no funciona"},
};
INSTANTIATE_TEST_SUITE_P(SinValorTrasElNombre, RedactorCuartaRondaCorriente, testing::ValuesIn(SIN_VALOR_TRAS_EL_NOMBRE));

// Not met yet: a scene's name that shares all but its last digit with the
// OBS password held.
const Corriente PENDIENTES_CORRIENTES[] = {
    {{}, "el Directo2025 empieza a las 8", {"directo2024"}},
};
INSTANTIATE_TEST_SUITE_P(DISABLED_Pendientes, RedactorCuartaRondaCorriente, testing::ValuesIn(PENDIENTES_CORRIENTES));

}  // namespace

}  // namespace unidad_lib_redactor_cuarta_ronda_test
