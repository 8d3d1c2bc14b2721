// Two tables through every destination of the redactor: sentences a
// streamer types every day, which must reach each one whole (a word lost is
// a request the model can no longer do), and secrets typed in every shape,
// whose value must reach none. The destinations: the model and the
// conversation file (the conversation read message after message), the
// error log (a line at a time), the front-end and decision logs (the start
// of a message), every other file (a whole text), the photo of OBS (a text
// of the program's own) and the texts where only what the program holds is
// hidden.

#include "lib/redactor.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace unidad_lib_redactor_tablas_test {

namespace {

// What the program holds while the sentences are typed: ordinary words with
// a digit, as a streamer picks an OBS password, and a stream key.
const std::vector<std::string> HELD = {"escena1", "directo2024", "camara123", "live_998877665_QwErTyUiOpAsDfGh"};

// Each destination's result for a text typed after `antes` (the messages
// before it in the same conversation).
std::vector<std::pair<const char*, std::string>> destinos(const std::string& texto,
                                                          const std::vector<std::string>& antes = {}) {
    std::vector<std::string> mensajes = antes;
    mensajes.push_back(texto);
    std::string anterior;
    for (const std::string& a : antes) anterior.append(a).append("\n");
    lib::olvidar_secretos();
    for (std::size_t i = 0; i < HELD.size(); ++i) lib::fijar_secreto("prueba." + std::to_string(i), HELD[i]);
    std::string registro;
    for (const std::string& m : mensajes) registro = lib::redactar_linea_de_registro(m, 4000);
    return {
        {"modelo", lib::redactar_conversacion(mensajes).back()},
        {"archivo", lib::redactar(texto, lib::secretos_conocidos(), anterior)},
        {"registro de errores", registro},
        {"bitacora", lib::redactar_inicio(texto, 4000, anterior)},
        {"texto entero", lib::redactar(anterior + texto)},
    };
}

}  // namespace

// A streamer's requests, game talk, keyboard keys, colour codes and a token
// that ran out: OBS's vocabulary and ordinary words are never a secret's
// name, and a held password that is an ordinary word with a digit hides
// that word only as a whole, never the longer words that hold it.
TEST(RedactorTablas, LasFrasesDelStreamerLleganEnteras) {
    const std::string_view frases[] = {
        "ponle una clave de croma a la cámara",
        "cambia la clave de color a azul",
        "the key to this level is timing the jumps",
        "the key to beating this boss is patience",
        "la clave de este nivel es saltar antes del jefe",
        "la clave está en la paciencia",
        "la clave para ganar es la defensa",
        "el secreto de este jefe es esquivar a la izquierda",
        "the secret to this puzzle is the red door",
        "pulsa la tecla F5 para recargar la fuente",
        "press the key F9 to mute the mic",
        "the mute key is F9",
        "pon el atajo Ctrl+Shift+F para la escena de juego",
        "el token expiró, reconecta Twitch",
        "el token de Twitch caducó, vuelve a conectar la cuenta",
        "el token del chat expiró ayer, conéctame otra vez a Twitch",
        "my token expired, reconnect Twitch please",
        "pon el texto en #FF00AA",
        "el código de color de la marca es #1E90FF",
        "cambia el color del texto a #00ff7f",
        "quiero un borde de color #FFAA00 en la cámara",
        "Key Light al 50 por ciento",
        "pass the mic to Ana",
        "añade un filtro de clave de color verde a la webcam",
        "ponle clave de croma verde a la cámara 2",
        "pon un filtro de clave de luminancia en el logo",
        "el escenario se ve oscuro, sube el brillo",
        "directamente pasa a la escena de charla",
        "el director del torneo está en la llamada",
        "crea una escena llamada Escenario Principal",
        "la cámara se ve borrosa, cámbiala a 1080p",
        "muestra el código QR de donaciones",
        "el token de la alerta no sale en pantalla",
        "sube el audio del micro a 80%",
        "pon el filtro de ruido en el micro",
        "baja el volumen de la música a -20 dB",
        "cambia a la escena Juego 2",
        "cambia la resolución a 1920x1080",
        "pon el bitrate a 6000 kbps y el juego a 60 fps",
        "pasa a la escena de descanso y pon música",
        "sube la cámara 2 un 10 % y centra el logo",
        "el stream de hoy fue muy bien, gracias",
        "«Juego» es la escena de ahora, ¿la pones?",
        "¿Cuál es la clave de croma que uso?",
        "¡Pon la escena «Charla»!",
        "pon la clave de sol en el fondo de la escena de música",
        "usa la tecla Espacio para pausar la música",
    };
    for (std::string_view f : frases) {
        const std::string frase(f);
        for (const auto& [destino, r] : destinos(frase)) EXPECT_EQ(r, frase) << destino;
        EXPECT_EQ(lib::redactar_propio(frase), frase) << "foto";
        EXPECT_EQ(lib::sin_secretos_conocidos(frase), frase) << "solo lo que se guarda";
    }
}

// A value the program holds is hidden wherever it stands as that value,
// whole, with signs around it or in capitals.
TEST(RedactorTablas, LoGuardadoSeOcultaComoValor) {
    for (const std::string& texto :
         {std::string("la contraseña de OBS es escena1, ¿funciona?"), std::string("«ESCENA1»"),
          std::string("prueba con directo2024."), std::string("ws://127.0.0.1:4455 con escena1")}) {
        for (const auto& [destino, r] : destinos(texto)) {
            EXPECT_EQ(r.find("scena1"), std::string::npos) << destino << ": " << r;
            EXPECT_EQ(r.find("SCENA1"), std::string::npos) << destino << ": " << r;
            EXPECT_EQ(r.find("directo2024"), std::string::npos) << destino << ": " << r;
        }
    }
}

struct Secreto {
    std::array<std::string_view, 2> antes;  // messages before it; the empty ones are none
    std::string_view texto;
    std::string_view valor;  // what may reach no destination
    bool por_forma;          // hidden by its shape alone: in the photo of OBS too
};

// Secrets typed in every shape: keys and tokens by their form, addresses
// with a key inside, a secret's name (in either language, short, plural,
// misspelt) with its value, a soft name with a value that looks like one,
// a correction, a value given messages later, a name joined to its value
// after Unicode punctuation, and a second secret after a first value.
TEST(RedactorTablas, LosSecretosEscritosNoLleganANingunSitio) {
    const Secreto secretos[] = {
        // Keys and tokens by their form.
        {{}, "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U",
         "dozjgNryP4J3jVmNHl0w5N", true},
        {{}, "el bot es 123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw_ y ya", "AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw", true},
        {{}, "bot 123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw pon", "AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw", true},
        {{}, "1234567890:AAE-abcdefghijklmnopqrstuvwxyz01234 listo", "AAE-abcdefghijklmnopqrstuvwxyz", true},
        {{}, "live_123456789_AbCdEfGhIjKlMnOpQrStUvWxYz0123", "AbCdEfGhIjKlMnOpQrStUvWxYz", true},
        {{}, "mi clave de youtube: q8w2-4kd9-zm1p-7x3c-h5tb", "q8w2-4kd9-zm1p-7x3c-h5tb", true},
        {{}, "pega q8w2-4kd9-zm1p-7x3c-h5tb en OBS", "zm1p-7x3c", true},
        {{}, "kick: sk_us-west-2_AbCdEf123456GhIjKl", "AbCdEf123456GhIjKl", true},
        {{}, "FB-1234567890123456-0-AbCdEfGhIjKlMnOp es la de facebook", "AbCdEfGhIjKlMnOp", true},
        {{}, "PASS oauth:abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz0123", true},
        {{}, "el acceso gy0f2k9x8m3n1b7v5c6z4q2w1e9r8t caduca hoy", "gy0f2k9x8m3n1b7v5c6z4q2w1e9r8t", true},
        {{}, "ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789", "AbCdEfGhIjKlMnOpQrStUvWxYz", true},
        {{}, "glpat-AbCdEfGhIjKlMnOpQrSt en el CI", "AbCdEfGhIjKlMnOpQrSt", true},
        {{}, "xoxb-123456789012-1234567890123-AbCdEfGhIjKlMnOpQrStUvWx", "AbCdEfGhIjKlMnOpQrStUvWx", true},
        {{}, "sk-proj-AbCdEfGhIjKlMnOpQrStUvWxYz0123456789", "AbCdEfGhIjKlMnOpQrStUvWxYz", true},
        {{}, "usa sk-ant-api03-AbCdEfGhIjKlMnOpQrStUv", "AbCdEfGhIjKlMnOpQrStUv", true},
        {{}, "AIzaSyA-1234567890abcdefghijklmnopqrstu", "1234567890abcdefghijklmnopqrstu", true},
        {{}, "la de aws es AKIAIOSFODNN7EXAMPLE", "AKIAIOSFODNN7EXAMPLE", true},
        {{}, "sk_live_51H8AbCdEfGhIjKlMnOpQrSt", "51H8AbCdEfGhIjKlMnOpQrSt", true},
        {{}, "canal sdk_q3Zf8Jk2mP0xWb7Yc1Nv5Lr9Ta4Hs6Ge2Ud8Kw3Oi0 listo", "q3Zf8Jk2mP0xWb7Yc1Nv5Lr9", true},
        {{}, "Xk9fL2pQ7vR4tW1zY8nB3mC6 es lo que me dio", "Xk9fL2pQ7vR4tW1zY8nB3mC6", true},
        {{}, "firma 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b", true},
        {{}, "dGhpcyBpcyBhIHNlY3JldCB2YWx1ZQ== en base64", "dGhpcyBpcyBhIHNlY3JldCB2YWx1ZQ", true},
        {{}, "Authorization: Bearer abc123opacoXYZ", "abc123opacoXYZ", false},
        // Addresses with a key in them: the key goes, the address reads.
        {{}, "https://discord.com/api/webhooks/123456789012345678/AbCdEfGhIjKlMnOpQrStUvWxYz-0123456789_abcdefghij",
         "AbCdEfGhIjKlMnOpQrStUvWxYz", true},
        {{}, "el webhook https://hooks.slack.com/services/T00000000/B00000000/XXXXXXXXXXXXXXXXXXXXXXXX va",
         "XXXXXXXXXXXXXXXXXXXXXXXX", true},
        {{}, "no conecta a ws://ana:Murcielago5511@127.0.0.1:4455 ahora", "Murcielago5511", true},
        {{}, "obsws://127.0.0.1:4455/Murcielago5512 en el deck", "Murcielago5512", true},
        {{}, "rtmp://live.twitch.tv/app/mi-clave-secreta-1", "mi-clave-secreta-1", true},
        {{}, "pon rtmp://ingest.example.com/live/abc123def456 en el servidor", "abc123def456", true},
        {{}, "srt://ingest.example.com:9999?streamid=#!::r=live/k3yV4lu3,m=publish", "k3yV4lu3", true},
        {{}, "srt://127.0.0.1:9000?passphrase=pelicano4455&mode=caller", "pelicano4455", true},
        {{}, "https://overlays.example.com/widget?access_token=ABCDEF123456", "ABCDEF123456", true},
        {{}, "entra en https://admin:Zorro9988@panel.example.com ya", "Zorro9988", true},
        {{}, "mi servidor es «rtmp://a.rtmp.youtube.com/live2/abcd-efgh-ijkl»", "abcd-efgh-ijkl", true},
        // A secret's name and its value.
        {{}, "mi contraseña es zanahoria8812", "zanahoria8812", false},
        {{}, "passwd: hunter22x", "hunter22x", false},
        {{}, "pwd=abc123 y ya", "abc123", false},
        {{}, "psw: pato2233", "pato2233", false},
        {{}, "mi passw es lince4455", "lince4455", false},
        {{}, "mi pass: Gatito99", "Gatito99", false},
        {{}, "password is Purple7Rain", "Purple7Rain", false},
        {{}, "el código de verificación es 482193", "482193", false},
        {{}, "mi código 2FA: 771204", "771204", false},
        {{}, "2FA: 334455", "334455", false},
        {{}, "OTP 889911", "889911", false},
        {{}, "2FA code: 556677", "556677", false},
        {{}, "las contraseñas son gato11 y perro22", "perro22", false},
        {{}, "my passwords: alpha77, beta88", "beta88", false},
        {{}, "el pin es 4455", "4455", false},
        {{}, "la clave del wifi: Perro.Verde.77", "Perro.Verde", false},
        {{}, "clave de twitch: mango9900", "mango9900", false},
        {{}, "la clave del stream es k3yS3cr3t", "k3yS3cr3t", false},
        {{}, "API key: AbCd1234EfGh", "AbCd1234EfGh", false},
        {{}, "the password for obs is Falcon2024", "Falcon2024", false},
        {{}, "contraseña de OBS → Halcón77", "Halcón77", false},
        {{}, "la contraseña: tortuga", "tortuga", false},
        // A name that is a secret's only sometimes, and a value that looks like one.
        {{}, "clave Tigre-5544", "Tigre-5544", false},
        {{}, "key ZXC-998-QWE", "ZXC-998-QWE", false},
        {{}, "código 9X7Y5Z", "9X7Y5Z", false},
        {{}, "secreto: 'pan con tomate'", "pan con tomate", false},
        // A correction, and a value given later.
        {{}, "mi contraseña es gato11, no, perdón, Gato12", "Gato12", false},
        {{"mi contraseña es gato11"}, "perdón, es Gato12", "Gato12", false},
        {{"te paso la contraseña", "espera un segundo"}, "Sandia4455", "Sandia4455", false},
        {{"mi clave de twitch:"}, "Tejo Dorado", "Tejo", false},
        // A name joined to its value after Unicode punctuation.
        {{}, "«contraseña:Tortuga55»", "Tortuga55", false},
        {{}, "“password=Tortuga56”", "Tortuga56", false},
        {{}, "¿contraseña:Tortuga57?", "Tortuga57", false},
        {{}, "¡clave:Tortuga58!", "Tortuga58", false},
        // A second secret after a first value in the same line.
        {{}, "la contraseña es gato11 y el pin es 4455", "4455", false},
        {{}, "token: abcdef123456, refresh token: zyxw987654", "zyxw987654", false},
        {{}, "mi usuario es ana y mi contraseña es pelicano33", "pelicano33", false},
    };
    std::size_t casos = 0;
    for (const Secreto& s : secretos) {
        std::vector<std::string> antes;
        for (std::string_view a : s.antes)
            if (!a.empty()) antes.emplace_back(a);
        const std::string texto(s.texto);
        for (const auto& [destino, r] : destinos(texto, antes)) {
            EXPECT_EQ(r.find(s.valor), std::string::npos) << destino << ": " << texto << " -> " << r;
            // Redacting twice changes nothing.
            if (antes.empty()) {
                EXPECT_EQ(lib::redactar(r), r) << destino << ": " << texto;
            }
        }
        if (s.por_forma) {
            const std::string foto = lib::redactar_propio(texto);
            EXPECT_EQ(foto.find(s.valor), std::string::npos) << "foto: " << texto << " -> " << foto;
        }
        ++casos;
    }
    EXPECT_GE(casos, 68u);
}

// The address of a failed connection, said to the streamer: its password
// hidden, the rest as typed.
TEST(RedactorTablas, UnaDireccionParaMostrar) {
    EXPECT_EQ(lib::direccion_para_mostrar("ws://ana:Murcielago5511@127.0.0.1:1"), "ws://ana:[oculto]@127.0.0.1:1");
    EXPECT_EQ(lib::direccion_para_mostrar("ws://:Murcielago5511@127.0.0.1:4455/"), "ws://:[oculto]@127.0.0.1:4455/");
    EXPECT_EQ(lib::direccion_para_mostrar("ws://127.0.0.1:4455"), "ws://127.0.0.1:4455");
    EXPECT_EQ(lib::direccion_para_mostrar("ws://ana@127.0.0.1:4455"), "ws://ana@127.0.0.1:4455");
    EXPECT_EQ(lib::direccion_para_mostrar("obsws://127.0.0.1:4455/Murcielago5512"), "obsws://127.0.0.1:4455/[oculto]");
}

}  // namespace unidad_lib_redactor_tablas_test
