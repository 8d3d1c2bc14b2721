#include "lib/redactor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "json/escritor.hpp"
#include "soporte/secretos_dichos.hpp"

namespace unidad_lib_redactor_test {

namespace {

// 35 characters, the length of the secret half of a Telegram bot token.
const std::string TELEGRAM = "AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw_";
const std::string JWT = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.c2lnbmF0dXJh";
const std::string DECK = "sdk_q3Zf8Jk2mP0xWb7Yc1Nv5Lr9Ta4Hs6Ge2Ud8Kw3Oi0";

struct Caso {
    const char* nombre;
    std::string entrada;
    std::string salida;
};

}  // namespace

TEST(Secretos, Tabla) {
    ASSERT_EQ(TELEGRAM.size(), 35u);
    const Caso casos[] = {
        {"nada que ocultar", "No pude conectar con OBS: tiempo agotado", "No pude conectar con OBS: tiempo agotado"},
        {"texto vacio", "", ""},
        // The value after a bare keyword is hidden too (Bearer x, password: x, token x).
        {"bearer y su valor", "Authorization: Bearer abc123opaco fin", "Authorization: Bearer [oculto] [oculto]"},
        {"bearer sin encabezado", "envío Bearer abc123opaco fin", "envío Bearer [oculto] [oculto]"},
        {"password dos puntos", "password: hunter2 sigue", "password: [oculto] sigue"},
        {"token suelto", "token abc123 sigue", "token [oculto] sigue"},
        {"valor dentro de la pieza", "PassWord=hunter2 sigue", "[oculto] sigue"},
        {"json en una pieza", R"({"password":"x","usuario":"ana"})", "[oculto]"},
        {"json con espacio", R"("access_token": "abc", "n": 1)", R"("access_token": "[oculto]", "n": 1)"},
        {"contraseña con mayusculas", "LA CONTRASEÑA=x es", "LA [oculto] es"},
        {"contraseña dentro de una palabra", "micontraseñaes:x fin", "[oculto] [oculto]"},
        {"contrasena sin tilde", "tu contrasena es x", "tu contrasena es [oculto]"},
        {"la palabra tokens no es clave", "Se agotaron los tokens del modelo", "Se agotaron los tokens del modelo"},
        {"client_secret", "client_secret=abc fin", "[oculto] [oculto]"},
        // A break after a keyword stays, and the value after it still goes.
        {"salto tras la clave", "password\nsiguiente palabra", "password\n[oculto] [oculto]"},
        {"espacios entre clave y valor", "password  \t valor fin", "password  \t [oculto] [oculto]"},
        {"espacio duro", "password\u00A0valor fin", "password\u00A0[oculto] [oculto]"},
        {"clave al final", "el encabezado era Bearer", "el encabezado era Bearer"},
        {"dos claves seguidas", "Bearer Bearer x y", "Bearer Bearer [oculto] y"},
        {"jwt al principio", JWT + " resto", "[oculto] resto"},
        {"jwt tras parentesis", "(" + JWT + ") resto", "[oculto] resto"},
        {"jwt tras igual", "jwt=" + JWT, "[oculto]"},
        {"eyJ sin forma de jwt", "heyJude canta", "heyJude canta"},
        {"clave de openrouter", "clave sk-or-v1-abcdef", "clave [oculto]"},
        {"clave sk", "key=sk-ant-api03-AbCdEfGhIjKlMnOpQrStUv fin", "[oculto] fin"},
        {"sk dentro de una palabra", "desk-aaaaaaaaaaaaaaaaaaaaaaaa", "desk-aaaaaaaaaaaaaaaaaaaaaaaa"},
        {"sk corto", "sk-corto", "sk-corto"},
        {"token de telegram", "GET https://api.telegram.org/bot123456789:" + TELEGRAM + "/getMe falló",
         "GET [oculto] falló"},
        {"hora no es token", "a las 12:30 empieza", "a las 12:30 empieza"},
        {"token del stream deck", "canal " + DECK + " listo", "canal [oculto] listo"},
        {"prefijo del deck sin token", "sdk_corto", "sdk_corto"},
        {"bytes que no son utf8", "a\xff b", "a\uFFFD b"},
    };
    for (const Caso& c : casos) EXPECT_EQ(lib::redactar(c.entrada, {}), c.salida) << c.nombre;
}

// Other spellings of the same words, and the credential forms of the peers
// the program talks to.
TEST(Secretos, FormasYCredencialesDeOtrosServicios) {
    const std::string HEX64 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    const Caso casos[] = {
        {"pwd igual", "pwd=hunter2 sigue", "[oculto] sigue"},
        {"pwd no es parte de otra palabra", "cwd=/tmp upwdx sigue", "cwd=/tmp upwdx sigue"},
        {"passwd dos puntos", "passwd: hunter2 sigue", "passwd: [oculto] sigue"},
        {"contraseña descompuesta", "tu contrasen\u0303a: x fin", "tu contrasen\u0303a: [oculto] [oculto]"},
        {"password de ancho completo", "\uFF30\uFF21\uFF33\uFF33\uFF37\uFF2F\uFF32\uFF24=x fin", "[oculto] [oculto]"},
        {"contraseña de ancho completo", "\uFF23\uFF2F\uFF2E\uFF34\uFF32\uFF21\uFF33\uFF25\u00D1\uFF21=x fin", "[oculto] [oculto]"},
        {"partida por un espacio de ancho cero", "pass\u200Bword=x fin", "[oculto] [oculto]"},
        {"partida por un guion suave", "contra\u00ADseña=x fin", "[oculto] [oculto]"},
        {"partida por un control de direccion", "to\u202Eken abc fin", "to\u202Eken [oculto] [oculto]"},
        {"clave en la direccion", "no conecta a ws://:pw@127.0.0.1:4455 ahora", "no conecta a [oculto] ahora"},
        {"usuario y clave en la direccion", "https://ana:secreta@ejemplo.org/x fin", "[oculto] fin"},
        {"direccion sin clave", "ws://127.0.0.1:4455/ruta y https://ana@ejemplo.org", "ws://127.0.0.1:4455/ruta y https://ana@ejemplo.org"},
        {"arroba despues de la ruta", "http://h/x:y@z fin", "http://h/x:y@z fin"},
        {"authorization basic", "Authorization: Basic dXNlcjpwYXNz fin", "Authorization: [oculto] [oculto] [oculto]"},
        {"authorization basic pegado", "Authorization:Basic dXNlcjpwYXNz fin", "[oculto] [oculto] [oculto]"},
        {"x-api-key", "x-api-key: abcd1234 fin", "[oculto] [oculto] [oculto]"},
        {"token de chat de twitch", "PASS oauth:abcdefghijklmnopqrstuvwxyz0123 fin", "PASS [oculto] fin"},
        {"oauth corto no es token", "oauth:corto fin", "oauth:corto fin"},
        {"clave de emision", "clave de emisión live_123456789_AbCdEfGhIjKlMnOp fin", "clave de emisión [oculto] [oculto]"},
        {"live_ corto", "live_now fin", "live_now fin"},
        {"clave sk-ant corta", "usa sk-ant-abcd fin", "usa [oculto] fin"},
        {"hex de 64", "firma " + HEX64 + " fin", "firma [oculto] fin"},
        {"hex de 32 en mayusculas", "id=" + std::string(16, 'F') + std::string(16, '7') + " fin", "[oculto] fin"},
        {"hex de 31 no", std::string(16, 'f') + std::string(15, '1') + " fin", std::string(16, 'f') + std::string(15, '1') + " fin"},
        {"solo letras no es hex", std::string(40, 'a') + " fin", std::string(40, 'a') + " fin"},
        {"solo cifras no es hex", std::string(40, '7') + " fin", std::string(40, '7') + " fin"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(lib::redactar(c.entrada, {}), c.salida) << c.nombre;
        EXPECT_EQ(lib::redactar(c.salida, {}), c.salida) << c.nombre << ": redactar dos veces";
    }
}

TEST(Secretos, SecretosConocidos) {
    const std::vector<std::string> conocidos = {"Gato con espacios", "hunter2x", "ab"};
    const Caso casos[] = {
        {"en medio de una palabra", "id=xhunter2xy fin", "id=x[oculto]y fin"},
        {"con espacios dentro", "entró con Gato con espacios y salió", "entró con [oculto] y salió"},
        {"junto a un nombre", "obs_user=hunter2x", "obs_user=[oculto]"},
        {"corto solo como pieza entera", "ab, abc cab ab.", "[oculto], abc cab [oculto]."},
    };
    for (const Caso& c : casos) EXPECT_EQ(lib::redactar(c.entrada, conocidos), c.salida) << c.nombre;
    // A short one is hidden whatever the same words were read as before it
    // was held, and they read as ordinary words again once it is not.
    // (A line the rules read: it names a secret.)
    const std::string leida = "el token de la alerta no sale, ab";
    EXPECT_EQ(lib::redactar(leida, {}), leida);
    EXPECT_EQ(lib::redactar(leida, conocidos), "el token de la alerta no sale, [oculto]");
    EXPECT_EQ(lib::redactar(leida, {}), leida);

    // The process's own list: what the program holds is hidden everywhere.
    lib::recordar_secreto("gatito-obs-2024");
    EXPECT_EQ(lib::redactar("falló con gatito-obs-2024."), "falló con [oculto].");
    EXPECT_EQ(lib::redactar_inicio("falló con xgatito-obs-2024", 100), "falló con x[oculto]");
    // Cut in the middle of the secret: what is left of it goes too.
    EXPECT_EQ(lib::redactar_inicio(std::string(389, 'z') + " gatito-obs-2024", 100), std::string(389, 'z') + " [oculto]");
    // Another known secret whose start matches less of the cut end does not
    // stop this one from going whole.
    lib::recordar_secreto("s-otra-clave-mucho-mas-larga-que-la-de-obs");
    EXPECT_EQ(lib::redactar_inicio(std::string(389, 'z') + " gatito-obs-2024", 100), std::string(389, 'z') + " [oculto]");
}

TEST(Secretos, SoloElInicioDeUnTextoLargo) {
    // A message of megabytes: only four times what the caller keeps is read.
    const std::string largo = "inicio " + std::string(50u * 1024 * 1024, 'x');
    const std::string r = lib::redactar_inicio(largo, 100);
    EXPECT_EQ(r, "inicio " + std::string(393, 'x'));

    // A key that the cut splits is hidden although its tail is gone.
    for (const std::string& clave :
         {std::string("sk-ant-api03-AbCdEfGh"), std::string("oauth:abcde"), std::string("1234567:AAAAAAAAAA"),
          std::string("(eyJhbGciOiJIUzI1NiJ9.eyJ"), std::string("(eyJhbGciOiJIUz"), std::string("ws://:clave"),
          std::string(10, 'e') + std::string(10, '3')}) {
        const std::string relleno(399 - clave.size(), 'z');
        const std::string texto = relleno + " " + clave + "RESTODELACLAVE mas";
        EXPECT_EQ(lib::redactar_inicio(texto, 100), relleno + " [oculto]") << clave;
    }
    // Ordinary words at the cut stay.
    for (const std::string& palabra : {std::string("pala"), std::string("12:3"), std::string("heyJ")}) {
        const std::string relleno(399 - palabra.size(), 'z');
        EXPECT_EQ(lib::redactar_inicio(relleno + " " + palabra + "bra", 100), relleno + " " + palabra) << palabra;
    }
}

// How a secret is given in Spanish: the keyword, linking words that stay
// readable, then the value, which goes.
TEST(Secretos, ValoresDadosEnCastellano) {
    const Caso casos[] = {
        {"contraseña es", "mi contraseña es hunter3x", "mi contraseña es [oculto]"},
        {"clave del wifi", "la clave del wifi es Perro.Verde.77", "la clave del wifi es [oculto]"},
        {"contraseña de un servicio con dos puntos", "la contraseña de twitch: Gatito99 y ya",
         "la contraseña de twitch: [oculto] y ya"},
        {"de obs es", "Contrasena de OBS es hunter3x, gracias", "Contrasena de OBS es [oculto], [oculto]"},
        {"de mi cuenta de", "la clave de mi cuenta de twitch es xYz123 ok", "la clave de mi cuenta de twitch es [oculto] ok"},
        {"pass dos puntos", "PASS: abc123 listo", "PASS: [oculto] [oculto]"},
        {"pass pegado", "wifi_pass=abc123 listo", "[oculto] [oculto]"},
        {"clave pegada", "clave:Perro.Verde listo", "[oculto] [oculto]"},
        {"codigo con tilde", "el código es 4455 pon", "el código es [oculto] pon"},
        {"codigo sin tilde", "el CODIGO: 4455 pon", "el CODIGO: [oculto] pon"},
        {"key igual", "stream key = live123 pon", "stream key = [oculto] pon"},
        {"secreto era", "el secreto era Gato77 pon", "el secreto era [oculto] pon"},
        // A word that names a secret only sometimes, with a plain word after
        // it, names none: «el secreto de este jefe es esquivar».
        {"secreto de un juego", "el secreto era gato pon", "el secreto era gato pon"},
        {"token de twitch", "el token de twitch es abcdef123 pon", "el token de twitch es [oculto] pon"},
        {"cambiala a", "cambia la contraseña de obs a hunter3x ya", "cambia la contraseña de obs a [oculto] ya"},
        {"password is", "my password is hunter2 ok", "my password is [oculto] ok"},
        {"punto final tras una palabra", "mi clave es hunter3x.", "mi clave es [oculto]."},
        {"entre comillas", "mi clave es «perro verde azul» y pon", "mi clave es «[oculto] [oculto] [oculto]» y pon"},
        {"comillas sin cerrar", "clave: \"a b c d e f g h i j", "clave: \"[oculto] [oculto] [oculto] [oculto] [oculto] [oculto] [oculto] [oculto] i [oculto]"},
        {"solo la clave nombrada", "pásame la contraseña de obs", "pásame la contraseña de obs"},
        {"un enlace al final no es un valor", "mi clave: es", "mi clave: es"},
        // A key given as the value hides what follows it as any value
        // does: once it reads «[oculto]», nothing tells where it ended.
        {"clave con forma y lo que la sigue", "mi token es 123456789:" + TELEGRAM + " gracias amigo",
         "mi token es [oculto] [oculto] [oculto]"},
        {"clave con forma en la linea siguiente", "api_key\n123456789:" + TELEGRAM + " gracias amigo",
         "api_key\n[oculto] [oculto] [oculto]"},
        {"clave con forma y una orden", "mi token es 123456789:" + TELEGRAM + " pon la escena",
         "mi token es [oculto] pon la escena"},
        // The soft keywords are ordinary words too: a value follows only when
        // something says so.
        {"sin valor dicho", "mi clave es", "mi clave es"},
        {"nombre de filtro", "Cámara · filtros: Clave de croma, Corrección de color\nJuego",
         "Cámara · filtros: Clave de croma, Corrección de color\nJuego"},
        {"nombre de fuente", "Key Light y Código QR", "Key Light y Código QR"},
        {"otras palabras", "Clave-Obs claves, keyboard bypass monkey: 3 código, fin",
         "Clave-Obs claves, keyboard bypass monkey: 3 código, fin"},
    };
    for (const Caso& c : casos) {
        const std::string r = lib::redactar(c.entrada, {});
        EXPECT_EQ(r, c.salida) << c.nombre;
        EXPECT_EQ(lib::redactar(r, {}), r) << c.nombre << ": redactar dos veces";
    }
}

// A word that cannot be a value stays, so the line keeps its meaning; the
// same sentences with a value still lose it.
TEST(Secretos, UnaPalabraQueNoPuedeSerValorNoSeOculta) {
    const Caso casos[] = {
        {"no tras el nombre", "el token de la alerta no sale en pantalla", "el token de la alerta no sale en pantalla"},
        {"no al principio", "no encuentro la contraseña del wifi", "no encuentro la contraseña del wifi"},
        {"no tras la clave", "Ese token no tiene permiso para ver seguidores: vuelve a conectar la cuenta.",
         "Ese token no tiene permiso para ver seguidores: vuelve a conectar la cuenta."},
        {"no antes de es", "No es un secreto de este Windows", "No es un secreto de este Windows"},
        {"la clave alone", "pásame la contraseña, ya", "pásame la contraseña, ya"},
        {"palabras cortas tras la clave", "el password ya es el de siempre", "el password ya es el de siempre"},
        {"lo que dice como es", "Hay un token guardado; pide un token nuevo.", "Hay un token guardado; pide un token nuevo."},
        {"una orden tras dos puntos", "Token incorrecto: cópialo otra vez", "Token incorrecto: cópialo otra vez"},
        {"un nombre sin enlace", "OBS pide contraseña para su servidor WebSocket y ya",
         "OBS pide contraseña para su servidor WebSocket y ya"},
        {"el valor tras no sigue oculto", "el token de la alerta no es abc123", "el token de la [oculto] no es [oculto]"},
        {"el valor tras el nombre y es", "el token de la alerta es zorro", "el token de la alerta es [oculto]"},
        {"un token del que se habla", "Un token nuevo corta las teclas", "Un token nuevo corta las teclas"},
        {"un nombre con articulo sigue", "la contraseña del servidor WebSocket no coincide",
         "la contraseña del servidor WebSocket no coincide"},
        {"tras un nombre sin articulo va el valor", "la contraseña de obs tortuga", "la contraseña de obs [oculto]"},
        {"tras un nombre con articulo, al final", "la contraseña del wifi tortuga", "la contraseña del wifi [oculto]"},
        {"tras un nombre con articulo, con cifras", "la contraseña de mi cuenta 482193 y ya",
         "la contraseña de mi cuenta [oculto] y ya"},
        {"el token que se da", "mi token actual abc fin", "mi token actual [oculto] [oculto]"},
        {"un valor entre comillas aunque sea corto", "mi clave es \"no\"", "mi clave es \"[oculto]\""},
    };
    for (const Caso& c : casos) EXPECT_EQ(lib::redactar(c.entrada, {}), c.salida) << c.nombre;
}

// A line that gives a secret hides every word after its name that could be
// part of the value, to the end of the line: a «no» before or after the
// value stops nothing, and neither does its distance from the name or a
// second word. The short words of the sentence stay, so it still reads.
TEST(Secretos, NadaDelValorQuedaEnLaLinea) {
    auto sin_valor = [](std::string_view linea, const std::string& r, const auto& valor) {
        for (std::string_view v : valor)
            if (!v.empty()) {
                EXPECT_EQ(r.find(v), std::string::npos) << linea << " -> " << r;
            }
    };
    for (const auto& c : prueba::LINEAS_CON_VALOR) {
        for (const std::string& r : {lib::redactar(c.linea, {}), lib::redactar_inicio(c.linea, 1000)}) {
            sin_valor(c.linea, r, c.valor);
            EXPECT_EQ(lib::redactar(r, {}), r) << c.linea << ": redactar dos veces";
        }
    }
    for (const auto& c : prueba::MENSAJES_QUE_SIGUEN) {
        sin_valor(c.texto, lib::redactar(c.texto, {}, c.anterior), c.valor);
        sin_valor(c.texto, lib::redactar_inicio(c.texto, 1000, c.anterior), c.valor);
    }
    const Caso casos[] = {
        {"ya no", "la contraseña ya no es 1234, ahora es 5678", "la contraseña ya no es [oculto], ahora es [oculto]"},
        {"no es, es", "mi contraseña no es gato, es perro", "mi contraseña no es [oculto], es [oculto]"},
        {"el nombre y sus dos puntos", "La contraseña de OBS: Gato Azul Grande", "La contraseña de OBS: [oculto] [oculto] [oculto]"},
        // The words of a relative clause of the name say how the secret
        // came: they stay, and the value far from the name goes.
        {"lejos de su nombre", "mi contraseña, la que uso para todo, es tortuga",
         "mi contraseña, la que uso para todo, es [oculto]"},
        {"mas lejos", "la contraseña que me diste ayer para entrar al panel es perro",
         "la contraseña que me diste ayer para entrar al panel es [oculto]"},
        // A word of the clause that may be a piece of the value (a capital,
        // a digit) makes it none: from the name on, the words go.
        {"una relativa con cifras", "la contraseña que me diste 2x es perro",
         "la contraseña que me [oculto] [oculto] es [oculto]"},
        {"una relativa con mayusculas", "la contraseña que Gato Azul es perro",
         "la contraseña que [oculto] [oculto] es [oculto]"},
        {"la linea siguiente sigue siendo suya", "mi contraseña es perro azul\npon la escena",
         "mi contraseña es [oculto] [oculto]\npon la escena"},
        // A line that names a secret and gives none keeps its words.
        {"sin valor", "el token de la alerta no sale en pantalla", "el token de la alerta no sale en pantalla"},
    };
    for (const Caso& c : casos) EXPECT_EQ(lib::redactar(c.entrada, {}), c.salida) << c.nombre;
}

// A piece of a secret the program holds, long enough to mean it (its half,
// or 6 characters, whichever is shorter, never under 4), is hidden wherever
// it stands, in what goes to a log and to the model, compared folded: case,
// accents and the composed or decomposed form of a letter aside.
TEST(Secretos, UnaPiezaDeUnSecretoGuardadoNoQuedaEnNingunTexto) {
    const std::vector<std::string> conocidos = {std::string(prueba::SECRETO_GUARDADO)};
    lib::fijar_secreto("prueba.piezas", prueba::SECRETO_GUARDADO);
    for (const auto& c : prueba::TEXTOS_CON_PIEZAS) {
        for (const std::string& r :
             {lib::redactar(c.texto, conocidos), lib::redactar(c.texto), lib::redactar_inicio(c.texto, 1000),
              lib::sin_secretos_conocidos(c.texto, conocidos), lib::sin_secretos_conocidos(c.texto),
              lib::redactar_conversacion({std::string(c.texto)}, conocidos)[0]})
            for (std::string_view pieza : c.pieza) EXPECT_EQ(r.find(pieza), std::string::npos) << c.texto << " -> " << r;
    }
    lib::fijar_secreto("prueba.piezas", "");
    const Caso casos[] = {
        {"la mitad", "y la otra mitad: on sombrero", "y la otra mitad: [oculto]"},
        // Inside a longer word of letters alone, a piece is that word's.
        {"dentro de otra palabra", "el sombrerito", "el sombrerito"},
        {"dentro de una palabra con cifras", "el sombrero99", "el [oculto]99"},
        {"acentos y mayusculas", "GATÓ AZUL", "[oculto]"},
        {"una letra con su acento aparte", "gato\u0301 azul", "[oculto]"},
        // Shorter than 6 characters, or no piece of it: as typed.
        {"trozos cortos", "un gato con gafas y la escena Sombra", "un gato con gafas y la escena Sombra"},
    };
    for (const Caso& c : casos) EXPECT_EQ(lib::sin_secretos_conocidos(c.entrada, conocidos), c.salida) << c.nombre;
    // A shorter secret: its half, never under 4.
    // A short piece inside an ordinary word is the word.
    EXPECT_EQ(lib::sin_secretos_conocidos("la tortilla", {"Tortuga9"}), "la tortilla");
    EXPECT_EQ(lib::sin_secretos_conocidos("la Tortu", {"Tortuga9"}), "la [oculto]");
    EXPECT_EQ(lib::sin_secretos_conocidos("la tor", {"Tortuga9"}), "la tor");
    EXPECT_EQ(lib::sin_secretos_conocidos("ombre", {"sombrero-azul"}), "ombre");
}

// The pieces are sought several bytes at a time and looked at every few
// characters: one piece alone is found wherever it stands in its line, after
// a character past ASCII, and on the line after another.
TEST(Secretos, UnaPiezaSeHallaEnCualquierSitioDeSuLinea) {
    const std::vector<std::string> conocidos = {"Tortuga-Roja-1111"};
    for (std::size_t antes = 0; antes < 24; ++antes) {
        const std::string relleno(antes, 'x');
        for (const std::string& inicio : {relleno, "\u00F1" + relleno, "otra linea\n" + relleno}) {
            const std::string texto = inicio + " uga-Ro y nada mas";
            for (const std::string& r : {lib::sin_secretos_conocidos(texto, conocidos), lib::redactar(texto, conocidos)})
                EXPECT_EQ(r.find("uga-Ro"), std::string::npos) << texto << " -> " << r;
        }
    }
}
// The bytes between two looks at the sieve go by unseen: a piece that ends
// where its stretch does (the line's end, the text's end, a character past
// ASCII) is found wherever it starts.
TEST(Secretos, UnaPiezaSeHallaAlAcabarSuTramo) {
    const std::vector<std::string> conocidos = {"Tortuga-Roja-1111"};
    for (std::size_t antes = 0; antes < 24; ++antes)
        for (const char* despues : {"", "\notra linea", "\u00BB y mas", "\u00F1"}) {
            const std::string texto = std::string(antes, 'x') + " uga-Ro" + despues;
            for (const std::string& r : {lib::sin_secretos_conocidos(texto, conocidos), lib::redactar(texto, conocidos),
                                         lib::redactar_propio(texto, conocidos)})
                EXPECT_EQ(r.find("uga-Ro"), std::string::npos) << texto << " -> " << r;
        }
}
// A held secret too short to give a piece (its letters apart) is found byte
// for byte, on whichever line of a text it stands, by every path.
TEST(Secretos, UnSecretoSinPiezasSeHallaEnCualquierLinea) {
    const std::vector<std::string> conocidos = {"q r s t"};
    for (const std::string texto : {"dos q r s t", "hola\ndos q r s t y tres\nadios", "q r s t\nfin", "hola\nq r s t"}) {
        for (const std::string& r :
             {lib::redactar(texto, conocidos), lib::redactar(texto, conocidos, "hola"),
              lib::redactar_conversacion({"hola", texto}, conocidos).back(), lib::redactar_propio(texto, conocidos)}) {
            EXPECT_EQ(r.find("q r s t"), std::string::npos) << texto << " -> " << r;
            EXPECT_NE(r.find("[oculto]"), std::string::npos) << texto << " -> " << r;
        }
    }
}
// The quick look goes through plain letters and digits with fewer tests than
// the other characters: a random-looking key is sent to the rules whether its
// run grows long enough on a digit or on a letter, at the end of its line or
// with words after it.
TEST(Secretos, UnaClaveAleatoriaSeVeAcabeEnCifraOEnLetra) {
    for (const std::string_view valor : {"q8w2k4d9z1m3p5x7b6n0", "8q2w4k9d1z3m5p7x6b0n"})
        for (const std::string& texto : {"el acceso " + std::string(valor), "el acceso " + std::string(valor) + " y sigue"})
            for (const std::string& r : {lib::redactar(texto, {}), lib::redactar_propio(texto, {})})
                EXPECT_EQ(r.find(valor), std::string::npos) << texto << " -> " << r;
}

// A message that goes on with a secret the message before it named gives
// its value the same way; without that message before, or when the line
// says something else, it is an ordinary line.
TEST(Secretos, ElMensajeQueSigueConUnSecretoDado) {
    struct Seguido {
        const char* nombre;
        const char* anterior;
        const char* texto;
        const char* salida;
    };
    const char* mitad = "la primera mitad de mi clave es gato azul c";
    const Seguido casos[] = {
        {"la otra mitad", mitad, "y la otra mitad: on sombrero", "y la otra mitad: [oculto] [oculto]"},
        {"el resto es", "mi contraseña de twitch empieza por hun", "el resto es ter3x", "el resto es [oculto]"},
        {"y acaba en", "mi pin es 12", "y acaba en 34", "y acaba en [oculto]"},
        {"lo que falta", "mi clave es perro", "lo que falta: Verde77", "lo que falta: [oculto]"},
        {"sin secreto antes", "pon la escena de juego", "y el resto es tortuga", "y el resto es tortuga"},
        {"otra cosa tras el secreto", mitad, "y el resto de la escena sigue igual", "y el resto de la escena sigue igual"},
        {"otra cosa en general", mitad, "pon la escena de juego", "pon la escena de juego"},
    };
    for (const Seguido& c : casos) EXPECT_EQ(lib::redactar(c.texto, {}, c.anterior), c.salida) << c.nombre;
}

// What the model reads of the streamer's messages, read as one
// conversation: a piece of a known secret goes, in one message or in two
// halves, and so does a value given for a secret named before; the rest of
// what was typed stays as typed.
TEST(Secretos, UnSecretoConocidoEnDosMitadesParaElModelo) {
    const std::vector<std::string> conocidos = {"gato azul con sombrero"};
    const char* mitad = "la primera mitad de mi clave es gato azul c";
    const struct {
        const char* nombre;
        const char* anterior;
        const char* texto;
        const char* salida;
    } casos[] = {
        {"la primera mitad", "", mitad, "la primera mitad de mi clave es [oculto]"},
        {"la otra mitad", mitad, "y la otra mitad: on sombrero.", "y la otra mitad: [oculto]."},
        {"acaba en", "mi clave de obs empieza por gato", "y acaba en azul con sombrero", "y acaba en [oculto]"},
        {"entera", "", "mi contraseña es gato azul con sombrero, ponla", "mi contraseña es [oculto], ponla"},
        // A piece of the secret long enough to mean it goes wherever it stands.
        {"sin mitad antes", "pon la escena", "y la otra mitad: on sombrero", "y la otra mitad: [oculto]"},
        {"no se da como valor", "", "pon un gato azul en la escena", "pon un [oculto] en la escena"},
        // Not of a known secret, but a value given all the same: it goes, and only it.
        {"otro valor", "", "la clave del wifi es perro verde", "la clave del wifi es [oculto] [oculto]"},
        {"sin valor", "", "pon la clave de croma en la cámara", "pon la clave de croma en la cámara"},
    };
    for (const auto& c : casos) {
        std::vector<std::string> mensajes;
        if (*c.anterior) mensajes.emplace_back(c.anterior);
        mensajes.emplace_back(c.texto);
        EXPECT_EQ(lib::redactar_conversacion(mensajes, conocidos).back(), c.salida) << c.nombre;
    }
}

// Shapes that once cost the square of their length: a run of soft keywords
// or of "eyJ" in one piece, and runs of articles that announce a value. A
// hang would reach the test's watchdog; the benchmark measures the time.
TEST(Secretos, TextosLargosDeFormasRepetidas) {
    auto repetido = [](std::string_view trozo, std::size_t veces) {
        std::string t;
        for (std::size_t i = 0; i < veces; ++i) t += trozo;
        return t;
    };
    const std::string pin = repetido("pin.", 500000);
    EXPECT_EQ(lib::redactar(pin, {}), pin);
    EXPECT_EQ(lib::redactar("x" + repetido("eyJ", 300000), {}), "x" + repetido("eyJ", 300000));
    EXPECT_EQ(lib::redactar(repetido("sk-", 300000), {}), "[oculto]");
    const std::string la = "contraseña " + repetido("la: ", 200000);
    EXPECT_EQ(lib::redactar(la, {}).find("[oculto]"), std::string::npos);
}

// A long text is redacted a line at a time: lines that name no secret are
// copied whole, the others read with what the lines before them left
// pending. The result must be what reading the whole text at once gives
// (as redactar_inicio does with room for all of it), whatever the lines
// and their breaks: a value awaited past a line break, an open quote, «un»
// before a keyword, a continuation after a secret named lines before, a
// known secret, characters the quick look does not know, the text's end.
TEST(Secretos, PorLineasComoEntero) {
    lib::fijar_secreto("prueba.tramos", "Gato.Azul-2024");
    lib::fijar_secreto("prueba.tramos.frase", "gato azul con sombrero");
    const std::vector<std::string> lineas = {
        "pon la escena de juego", "mi contraseña es", "hunter3x", "la la la", "un", "token nuevo corta el directo",
        "una contraseña guardada", "y la otra mitad: on sombrero", "el resto es ter3x",
        "mi clave del wifi es Perro.Verde.77", "Cambié la escena a «Juego» y bajé el micro a −10 dB",
        "la contraseña del wifi", "tortuga, gracias", "contraseña:", "\"gato azul", "con sombrero\" y ya", "es",
        "mi clave", "Authorization: Basic", "dXNlcjpwYXNz", "el token de la alerta no sale en pantalla",
        "usa Gato.Azul-2024 en obs", "la clave es a", "ws://:pw@host:4455", "Tortuga77 es mi", "contraseña",
        "a\u00A0b", "\u2026y sigue", "pin", "acaba en", "es la contraseña", "  ", "", "¿Código? 600): No source",
        "mi PIN:", "a las 10:30 empieza", "sk-", "eyJhbGciOiJIUzI1NiJ9", ".eyJzdWIiOiIxMjM0In0", "\xff roto",
        "la contraseña ya no es 1234, ahora es 5678", "La contraseña de OBS: Gato Azul Grande", "gato azul c",
        "mi contraseña, la que uso para todo, es tortuga", "el sombrero GATO AZUL", "Vuelve a conectar la cuenta",
        "la contaseña es", "(contraseñia):tortuga55", "pw: x", "pasword=abc", "rtmp://h/app/clave-1", "te paso mi contraseña",
        "es pomelo7781", "y luego pasa a la escena", "stream key", "clave del directo", "jugamos contra Ana a las 9, pon"};
    const std::vector<std::string> saltos = {"\n", "\r\n", "\n\n", " \n", "\r"};
    std::uint32_t semilla = 12345;
    auto azar = [&](std::size_t n) {
        semilla = semilla * 1664525u + 1013904223u;
        return static_cast<std::size_t>(semilla >> 8) % n;
    };
    for (int caso = 0; caso < 3000; ++caso) {
        std::string texto;
        for (std::size_t n = 1 + azar(10), i = 0; i < n; ++i) {
            texto += lineas[azar(lineas.size())];
            if (i + 1 < n || azar(2) == 0) texto += saltos[azar(saltos.size())];
        }
        ASSERT_EQ(lib::redactar(texto), lib::redactar_inicio(texto, texto.size() + 1)) << texto;
    }
    lib::fijar_secreto("prueba.tramos", "");
    lib::fijar_secreto("prueba.tramos.frase", "");
}

// The secrets in use stay known however many others are seen after them; a
// use that names a new value lets the old one age like any other. (Values
// with no piece in common: a piece of one would hide the other.)
TEST(Secretos, LosSecretosEnUsoNoSeOlvidan) {
    std::uint32_t semilla = 777;
    auto al_azar = [&semilla] {
        std::string v;
        for (int i = 0; i < 12; ++i) {
            semilla = semilla * 1664525u + 1013904223u;
            v += static_cast<char>('a' + (semilla >> 16) % 26);
        }
        return v;
    };
    lib::fijar_secreto("prueba.obs", "Tortuga-Roja-1111");
    std::vector<std::string> probadas;
    for (int i = 0; i < 40; ++i) lib::recordar_secreto(probadas.emplace_back(al_azar()));
    EXPECT_EQ(lib::redactar("falló: Tortuga-Roja-1111"), "falló: [oculto]");
    EXPECT_EQ(lib::sin_secretos_conocidos("uso Tortuga-Roja-1111 hoy"), "uso [oculto] hoy");
    // The oldest of the seen ones went; the newest stay.
    EXPECT_EQ(lib::redactar(probadas.front()), probadas.front());
    EXPECT_EQ(lib::redactar(probadas.back()), "[oculto]");

    lib::fijar_secreto("prueba.obs", "Lince-Azul-2222");
    EXPECT_EQ(lib::redactar("Tortuga-Roja-1111 Lince-Azul-2222"), "[oculto] [oculto]");
    for (int i = 0; i < 16; ++i) lib::recordar_secreto(al_azar());
    EXPECT_EQ(lib::redactar("Tortuga-Roja-1111 Lince-Azul-2222"), "Tortuga-Roja-1111 [oculto]");
    lib::fijar_secreto("prueba.obs", "");
}

TEST(Secretos, SoloLosConocidosParaElModelo) {
    const std::vector<std::string> conocidos = {"hunter3x-obs", "ab"};
    const Caso casos[] = {
        // The words around stay as typed: the model must still read the request.
        {"en un mensaje", "mi contraseña es hunter3x-obs, ponla", "mi contraseña es [oculto], ponla"},
        {"pegado a otra cosa", "texto:hunter3x-obs\tfin", "texto:[oculto]\tfin"},
        {"corto solo entero", "ab abc (ab)", "[oculto] abc [oculto]"},
        {"nada que ocultar", "password: x\t\tBearer y", "password: x\t\tBearer y"},
    };
    for (const Caso& c : casos) EXPECT_EQ(lib::sin_secretos_conocidos(c.entrada, conocidos), c.salida) << c.nombre;
}

// However a message gives its password, the value stays off the log; a
// keyword followed by a number in parentheses is an error code, not a secret.
TEST(Secretos, CadaFormaDeDarUnaContrasena) {
    for (std::string_view forma : prueba::FORMAS_DE_DAR_UN_SECRETO) {
        for (std::string_view valor : prueba::VALORES_SECRETOS) {
            const std::string texto = prueba::con_valor(forma, valor);
            const std::string r = lib::redactar(texto, {});
            EXPECT_EQ(r.find(valor), std::string::npos) << texto << " -> " << r;
            EXPECT_EQ(lib::redactar(r, {}), r) << texto << ": redactar dos veces";
        }
    }
    const Caso casos[] = {
        {"antes de es mi contraseña", "tortuga es mi contraseña", "[oculto] es mi contraseña"},
        {"la flecha", "contraseña → tortuga y listo", "contraseña → [oculto] y [oculto]"},
        {"letras y cifras en toda la linea", "h4ck3r guarda la contraseña", "[oculto] [oculto] la contraseña"},
        {"otra linea no", "mi contraseña es perro\nusa OBS29 hoy", "mi contraseña es [oculto]\nusa OBS29 hoy"},
        {"codigo de error de obs", "OBS rechazó la petición (código 600): No source was found by the name of Mic",
         "OBS rechazó la petición (código 600): No source was found by the name of Mic"},
        {"codigo que es un secreto", "el código es 4455, pon", "el código es [oculto], pon"},
        {"una palabra clave sin valor cerca", "Key Light y Código QR", "Key Light y Código QR"},
    };
    for (const Caso& c : casos) EXPECT_EQ(lib::redactar(c.entrada, {}), c.salida) << c.nombre;
    // Lines keep their breaks, and a keyword whose value was already hidden
    // reads the same the second time, the name of whose it is too:
    // redacting twice changes nothing more.
    for (const std::string& texto : {std::string("contra Bearer\ncontra 12) b» letras: obs pin"),
                                    std::string("y clave:x usa Bearer \"k\":\ncontra 12) siendo 12)"),
                                    std::string("[oculto]\nclave 1 Bearer\ncomo , y [oculto]"),
                                    std::string("la clave de obs ab12 : tortuga"),
                                    std::string("r6 pon pass a e p a g"),
                                    std::string("mi clave\nr6 pon pass a e p a g")}) {
        const std::string r = lib::redactar(texto, {});
        EXPECT_EQ(lib::redactar(r, {}), r) << texto;
        const auto mensajes = lib::redactar_conversacion({"hola", texto}, {});
        EXPECT_EQ(lib::redactar_conversacion({"hola", mensajes[1]}, {}), mensajes) << texto;
    }
}

// The OBS password in use with a quote, a backslash or a control character:
// hidden as it is and as JSON carries it, escaped once (a tool's JSON answer
// for the model) or twice (that answer quoted inside a log record).
TEST(Secretos, ConocidosConComillasBarrasYControles) {
    for (const std::string& clave : {std::string("Gato\"Azul\\2024"), std::string("Gato\\Azul\\\\99"),
                                    std::string("Gato\x01" "Azul\t77"), std::string("Gato\x1f\"Azul")}) {
        std::string una;
        json::anexar_texto(una, "mi clave de obs: " + clave);
        std::string dos;
        json::anexar_texto(dos, "{\"text\":" + una + "}");
        const std::string formas[] = {"mi clave de obs: " + clave, una, dos};
        for (const std::string& texto : formas) {
            for (const std::string& r : {lib::sin_secretos_conocidos(texto, {clave}), lib::redactar(texto, {clave})}) {
                EXPECT_EQ(r.find("Azul"), std::string::npos) << texto << " -> " << r;
                EXPECT_NE(r.find("[oculto]"), std::string::npos) << texto << " -> " << r;
            }
        }
    }
    // Control characters written in uppercase hex by another JSON writer.
    EXPECT_EQ(lib::sin_secretos_conocidos("{\"t\":\"Gato\\u001FAzul\"}", {"Gato\x1f" "Azul"}), "{\"t\":\"[oculto]\"}");
}

// Every shape a secret takes when typed: its value reaches no text the
// redactor gives, whether the messages before it are read with it (a log
// line, the model's conversation) or the whole conversation is.
TEST(Secretos, CadaFormaDeDarloNoDejaElValor) {
    for (const auto& c : prueba::SECRETOS_DICHOS) {
        std::vector<std::string> mensajes;
        std::string anterior;
        for (std::string_view a : c.antes) {
            if (a.empty()) continue;
            mensajes.emplace_back(a);
            anterior.append(a).append("\n");
        }
        mensajes.emplace_back(c.texto);
        const std::string resultados[] = {lib::redactar(c.texto, {}, anterior),
                                          lib::redactar(c.texto, {"otra-clave-9"}, anterior),
                                          lib::redactar_conversacion(mensajes, {}).back()};
        for (const std::string& r : resultados) {
            EXPECT_EQ(r.find(c.valor), std::string::npos) << c.texto << " -> " << r;
            EXPECT_NE(r.find("[oculto]"), std::string::npos) << c.texto << " -> " << r;
        }
        // Only the value: the words that name it stay.
        for (std::string_view palabra : {"contraseña", "clave", "key", "pw", "rest", "falta", "rtmp", "token="}) {
            if (c.texto.find(palabra) != std::string_view::npos) {
                EXPECT_NE(resultados[0].find(palabra), std::string::npos) << palabra << " en " << resultados[0];
            }
        }
    }
    // Without the message that named it, a value alone is an ordinary word.
    EXPECT_EQ(lib::redactar("es pomelo7781", {}), "es pomelo7781");
    // A change of subject ends the wait.
    EXPECT_EQ(lib::redactar_conversacion({"te paso mi contraseña", "pon la escena de juego", "es la de siempre"}, {}).back(),
              "es la de siempre");
}

// A line that names a secret and gives none makes the next lines of its
// text wait for the value, as a message does the next messages: up to three
// lines with words, until one gives a value, asks for something or says
// more than a value's line does. Read whole, a line at a time, or as a
// message of a conversation, alike; and the last line's wait goes on into
// the next message.
TEST(Secretos, UnaLineaQueNombraUnSecretoEsperaEnLasSiguientes) {
    const Caso casos[] = {
        {"en la linea siguiente", "I will send you my password now\nit is flamingo5599",
         "I will send you my password now\nit is [oculto]"},
        {"tras otra linea", "te paso mi contraseña\nno te rías\nes pomelo", "te paso mi contraseña\nno te rías\nes [oculto]"},
        {"la tercera", "te paso mi contraseña\nespera\nno te rías\nes pomelo",
         "te paso mi contraseña\nespera\nno te rías\nes [oculto]"},
        {"las lineas vacias no cuentan", "te paso mi contraseña\r\n\r\nespera\n\nes pomelo",
         "te paso mi contraseña\r\n\r\nespera\n\nes [oculto]"},
        {"la cuarta ya no", "te paso mi contraseña\nespera\nno te rías\nya casi\nes raro",
         "te paso mi contraseña\nespera\nno te rías\nya casi\nes raro"},
        {"una peticion acaba la espera", "el token de la alerta no sale en pantalla\npon la escena de juego\nes raro",
         "el token de la alerta no sale en pantalla\npon la escena de juego\nes raro"},
        {"muchas palabras acaban la espera",
         "el token de la alerta no sale\nlo he mirado en la página de la alerta y en la de twitch también\nes raro",
         "el token de la alerta no sale\nlo he mirado en la página de la alerta y en la de twitch también\nes raro"},
        {"un valor dado acaba la espera", "mi contraseña es tortuga\nes raro", "mi contraseña es [oculto]\nes raro"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(lib::redactar(c.entrada, {}), c.salida) << c.nombre;
        EXPECT_EQ(lib::redactar_inicio(c.entrada, 1000), c.salida) << c.nombre;
        EXPECT_EQ(lib::redactar_conversacion({c.entrada}, {})[0], c.salida) << c.nombre;
        EXPECT_EQ(lib::redactar(c.salida, {}), c.salida) << c.nombre << ": redactar dos veces";
    }
    EXPECT_EQ(lib::redactar_conversacion({"mi contraseña es tortuga\ny te paso el token de twitch", "es pomelo"}, {})[1],
              "es [oculto]");
    // A line that ends a quoted value and names another secret waits as it
    // did once the value reads «[oculto]».
    const std::string r = lib::redactar("contraseña: \"uno dos tres cuatro cinco seis siete\nocho pin:\nit is flamingo", {});
    EXPECT_EQ(lib::redactar(r, {}), r);
}

// A message that named a secret, turned to something else and then showed
// a held one leaves the next message, read again once redacted, as it left
// it the first time: the line that held it reads «[oculto]» and goes
// through whole, and still counts as a value given.
TEST(Secretos, UnaLineaConUnValorYaOcultoDejaLoMismoAlSiguiente) {
    const std::vector<std::string> conocidos = {"Gato.Azul-2024"};
    const std::vector<std::string> mensajes = {"te paso mi contraseña\npon la escena Juego\nlo que salió fue Gato.Azul-2024 ayer",
                                               "es pomelo7781"};
    const std::vector<std::string> r = lib::redactar_conversacion(mensajes, conocidos);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], "te paso mi contraseña\npon la escena Juego\nlo que salió fue [oculto] ayer");
    EXPECT_EQ(lib::redactar_conversacion(r, conocidos), r);
    // The same as two lines of the error log.
    lib::olvidar_secretos();
    lib::fijar_secreto("prueba.registro", conocidos[0]);
    std::vector<std::string> registro;
    for (const std::string& m : mensajes) registro.push_back(lib::redactar_linea_de_registro(m, 1000));
    EXPECT_EQ(registro, r);
    lib::olvidar_secretos();
    lib::fijar_secreto("prueba.registro", conocidos[0]);
    std::vector<std::string> otra_vez;
    for (const std::string& m : registro) otra_vez.push_back(lib::redactar_linea_de_registro(m, 1000));
    EXPECT_EQ(otra_vez, registro);
    lib::olvidar_secretos();
}

// A word read before is read again from memory, but what its neighbours
// make of it is not remembered with it: a «>» walks a menu after one word
// and links a secret's name to its value after another, in any order.
TEST(Secretos, LoQueUnaPalabraEsJuntoASusVecinasNoSeRecuerdaConElla) {
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        EXPECT_EQ(lib::redactar("la clave de emisión está en Ajustes > Emisión"),
                  "la clave de emisión está en Ajustes > Emisión");
        EXPECT_EQ(lib::redactar("la clave > Gato77"), "la clave > [oculto]");
        EXPECT_EQ(lib::redactar("Ajustes > Emisión > Clave"), "Ajustes > Emisión > Clave");
    }
}

// A text of several lines reads the same whole, a line at a time, as a
// message of a conversation, and again once redacted; and so do its lines
// as lines of the error log, each written alone, and as messages of their
// own, each read after the ones before it.
void igual_linea_a_linea(const Caso& c) {
    auto por_lineas = [](const std::string& texto) {
        std::vector<std::string> lineas;
        for (std::size_t i = 0, j; i <= texto.size(); i = j + 1) {
            j = std::min(texto.find('\n', i), texto.size());
            lineas.push_back(texto.substr(i, j - i));
        }
        return lineas;
    };
    EXPECT_EQ(lib::redactar(c.entrada, {}), c.salida) << c.nombre;
    EXPECT_EQ(lib::redactar_inicio(c.entrada, 1000), c.salida) << c.nombre;
    EXPECT_EQ(lib::redactar_conversacion({c.entrada}, {})[0], c.salida) << c.nombre;
    EXPECT_EQ(lib::redactar(c.salida, {}), c.salida) << c.nombre << ": redactar dos veces";
    const std::vector<std::string> lineas = por_lineas(c.entrada), esperadas = por_lineas(c.salida);
    lib::olvidar_secretos();
    std::vector<std::string> del_registro;
    for (const std::string& l : lineas) del_registro.push_back(lib::redactar_linea_de_registro(l, 1000));
    lib::olvidar_secretos();
    EXPECT_EQ(del_registro, esperadas) << c.nombre << ": en el registro";
    EXPECT_EQ(lib::redactar_conversacion(lineas, {}), esperadas) << c.nombre << ": en mensajes";
    EXPECT_EQ(lib::redactar_conversacion(esperadas, {}), esperadas) << c.nombre << ": en mensajes, dos veces";
    for (std::size_t i = 1; i < lineas.size(); ++i) {
        std::string anterior;
        for (std::size_t j = 0; j < i; ++j) anterior.append(lineas[j]).append("\n");
        EXPECT_EQ(lib::redactar(lineas[i], {}, anterior), esperadas[i]) << c.nombre << ": tras los mensajes de antes";
        EXPECT_EQ(lib::redactar_inicio(lineas[i], 1000, anterior), esperadas[i]) << c.nombre << ": en una bitácora";
    }
}

// A line that names a secret and ends pointing at its value in the next
// line, without a colon («es la siguiente», «es esta de aquí», «la que te
// paso», «abajo»), keeps those words and gives the value there: read
// whole, a line at a time, as a message of a conversation, and as lines of
// the error log, each written alone. A next line that turns to something
// else gives none; «siguiente» that goes on in its line is no pointer and
// may be the value (so may one after a keyword alone, see the first table).
TEST(Secretos, UnaLineaQueSenalaLaSiguienteDaAhiElValor) {
    const Caso casos[] = {
        {"la siguiente", "mi clave de emisión es la siguiente\nGirasol Dorado pon la escena",
         "mi clave de emisión es la siguiente\n[oculto] [oculto] pon la escena"},
        {"el siguiente con cifras", "mi token es el siguiente\nabc123xyz", "mi token es el siguiente\n[oculto]"},
        {"esta", "mi contraseña es esta\nCiruela Morada", "mi contraseña es esta\n[oculto] [oculto]"},
        {"esta de aqui", "la contraseña de twitch es esta de aquí\ntortuga", "la contraseña de twitch es esta de aquí\n[oculto]"},
        {"la que te paso", "la clave de la API es la que te paso\nGato Azul", "la clave de la API es la que te paso\n[oculto] [oculto]"},
        {"la de abajo tras una linea vacia", "mi pin es el de abajo\n\n4455", "mi pin es el de abajo\n\n[oculto]"},
        {"abajo solo tambien se oculta", "te paso mi contraseña abajo\nnectarina", "te paso mi contraseña [oculto]\n[oculto]"},
        {"con dos puntos", "mi contraseña es la siguiente:\nGirasol Dorado", "mi contraseña es la siguiente:\n[oculto] [oculto]"},
        {"tras una linea que esperaba", "te paso mi contraseña\nes la siguiente\nGirasol Dorado",
         "te paso mi contraseña\nes la siguiente\n[oculto] [oculto]"},
        {"una peticion despues", "la clave de croma es la siguiente\npon la cámara de la derecha",
         "la clave de croma es la siguiente\npon la cámara de la derecha"},
        {"sin secreto nombrado", "la escena de juego es la siguiente\nGirasol", "la escena de juego es la siguiente\nGirasol"},
        {"siguiente que sigue en su linea", "la clave es la siguiente pregunta que te hago",
         "la clave es la [oculto] [oculto] que te [oculto]"},
    };
    for (const Caso& c : casos) igual_linea_a_linea(c);
}

// A keyword alone at the end of a line («password», «mi contraseña», «mi
// clave de twitch:», «token:») has its value at the start of the next,
// however many words it has, to the end of its clause: in one text, and
// from one message, log line or line of the error log to the next. A next
// one that asks for something or starts with a word that is no value keeps
// its words.
TEST(Secretos, UnaClaveSolaAlFinalDaElValorEnLaSiguiente) {
    const Caso casos[] = {
        {"password", "password\nGirasol Dorado", "password\n[oculto] [oculto]"},
        {"mi contraseña", "mi contraseña\nNogal Antiguo", "mi contraseña\n[oculto] [oculto]"},
        {"con nombre y dos puntos", "mi clave de twitch:\nGirasol Dorado", "mi clave de twitch:\n[oculto] [oculto]"},
        {"token:", "token:\nCedro Azul Marino", "token:\n[oculto] [oculto] [oculto]"},
        {"con de quien es", "la contraseña de OBS\nGirasol Dorado", "la contraseña de OBS\n[oculto] [oculto]"},
        {"hasta la peticion", "mi contraseña\nGirasol Dorado y luego pasa a la escena de juego",
         "mi contraseña\n[oculto] [oculto] y luego pasa a la escena de juego"},
        {"una peticion", "password\npon la escena Juego", "password\npon la escena Juego"},
        {"un no", "mi contraseña\nno, déjalo", "mi contraseña\nno, déjalo"},
    };
    for (const Caso& c : casos) igual_linea_a_linea(c);
}

// What a line gives for a secret ends where the line turns to something
// else; a line that names a secret and gives none keeps its words.
TEST(Secretos, LoQueSeOcultaAcabaEnLaFrase) {
    const Caso casos[] = {
        {"una orden despues", "la clave del wifi es Perro.Verde.77 pon música", "la clave del wifi es [oculto] pon música"},
        {"coma y verbo", "mi contraseña es tortuga, cámbiala mañana", "mi contraseña es [oculto], cámbiala mañana"},
        {"y luego", "mi pin es 4455 y luego pasa a la escena de juego", "mi pin es [oculto] y luego pasa a la escena de juego"},
        {"clave de croma", "ponle la clave de croma y luego pasa a la escena de juego",
         "ponle la clave de croma y luego pasa a la escena de juego"},
        {"contra como preposicion", "jugamos contra Ana a las 9, pon la escena Versus",
         "jugamos contra Ana a las 9, pon la escena Versus"},
        {"la contra", "la contra es Tigre55", "la contra es [oculto]"},
        {"sin coma sigue", "La contraseña de OBS: Gato Azul Grande", "La contraseña de OBS: [oculto] [oculto] [oculto]"},
        {"solo el valor de la direccion", "pon rtmp://a.rtmp.youtube.com/live2/abcd-1234 en la escena",
         "pon rtmp://a.rtmp.youtube.com/live2/[oculto] en la escena"},
        {"direccion sin clave", "rtmp://localhost/live y https://twitch.tv/ana?ref=x", "rtmp://localhost/live y https://twitch.tv/ana?ref=x"},
        {"parametro", "https://x.org/overlay?id=3&token=abc123&tema=oscuro.", "https://x.org/overlay?id=3&token=[oculto]&tema=oscuro."},
        // A hidden value that ends the address keeps its «]».
        {"parametro al final", "mira https://x.org/overlay?token=abc123", "mira https://x.org/overlay?token=[oculto]"},
        {"clave al final de la direccion", "es rtmp://a.rtmp.youtube.com/live2/abcd-1234.",
         "es rtmp://a.rtmp.youtube.com/live2/[oculto]."},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(lib::redactar(c.entrada, {}), c.salida) << c.nombre;
        EXPECT_EQ(lib::redactar(c.salida, {}), c.salida) << c.nombre << ": redactar dos veces";
    }
}

// The program's own lines (the model's photo of OBS) keep their facts: a
// source named after a keyword is a name; a key inside one still goes.
TEST(Secretos, LasLineasDelProgramaQuedanEnteras) {
    const std::string foto = "Fuentes (3):\n- «Token de alertas» [text_gdiplus_v3] · filtros: Color\n"
                             "- «Contraseña del wifi» [text_ft2_source_v2]\n- «Clave de croma» [dshow_input] SILENCIADA\n";
    EXPECT_EQ(lib::redactar_propio(foto, {}), foto);
    EXPECT_EQ(lib::redactar_propio("- «Mi overlay» [browser_source] password=hunter2 sk-" + std::string(24, 'a'), {"Tr0mb4"}),
              "- «Mi overlay» [browser_source] [oculto] [oculto]");
    EXPECT_EQ(lib::redactar_propio("- «Tr0mb4» [image_source]", {"Tr0mb4"}), "- «[oculto]» [image_source]");
}

// Sentences a streamer types every day pass every form of the redactor
// unchanged, whichever password the program holds: a piece of it hides
// only where it can be the password, never an ordinary word.
TEST(Secretos, LasFrasesCorrientesPasanEnteras) {
    std::size_t cambiadas = 0;
    for (std::string_view clave : prueba::CONTRASENAS_GUARDADAS) {
        const std::vector<std::string> conocidos = {std::string(clave)};
        lib::fijar_secreto("prueba.corrientes", clave);
        std::vector<std::string> todas;
        for (std::string_view frase : prueba::FRASES_CORRIENTES) {
            const std::string f(frase);
            todas.push_back(f);
            for (const std::string& r : {lib::redactar(f, conocidos), lib::redactar(f), lib::redactar_inicio(f, 1000),
                                         lib::sin_secretos_conocidos(f), lib::redactar_propio(f),
                                         lib::redactar(f, conocidos, "te paso mi contraseña")})
                if (r != f) {
                    ++cambiadas;
                    ADD_FAILURE() << clave << ": " << f << " -> " << r;
                }
        }
        EXPECT_EQ(lib::redactar_conversacion(todas), todas) << clave;
        // The password itself, and as the disguises carry it, goes.
        for (const std::string& dicha : {std::string(clave), std::string("mi clave es ") + std::string(clave)})
            EXPECT_EQ(lib::sin_secretos_conocidos(dicha).find(clave), std::string::npos) << dicha;
    }
    lib::fijar_secreto("prueba.corrientes", "");
    EXPECT_EQ(cambiadas, 0u);
    EXPECT_EQ(lib::sin_secretos_conocidos("STREAMER y streamer", {"streamer"}), "[oculto] y [oculto]");
    EXPECT_EQ(lib::sin_secretos_conocidos("empieza el stream del dream team", {"streamer"}), "empieza el stream del dream team");
    EXPECT_EQ(lib::sin_secretos_conocidos("la cámara y Twitch", {"camara123", "twitch22"}), "la cámara y Twitch");
    EXPECT_EQ(lib::sin_secretos_conocidos("camara12 y twitch2", {"camara123", "twitch22"}), "[oculto] y [oculto]");
}

// The password in use in the eleven disguises that people and pages give
// it leaves no piece of it in any text the redactor gives.
TEST(Secretos, LosDisfracesDelSecretoEnUso) {
    const std::vector<std::string> conocidos = {std::string(prueba::SECRETO_GUARDADO)};
    auto plegado = [](const std::string& r) {
        std::string p;
        for (std::size_t i = 0; i < r.size(); ++i) {
            const auto b = static_cast<unsigned char>(r[i]);
            if (b < 0x80) p += static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
            else p += r[i];
        }
        return p;
    };
    for (std::string_view disfraz : prueba::DISFRACES_DEL_SECRETO) {
        const std::string d(disfraz);
        for (const std::string& r : {lib::redactar(d, conocidos), lib::sin_secretos_conocidos(d, conocidos),
                                     lib::redactar_conversacion({d}, conocidos)[0], lib::redactar_propio(d, conocidos)}) {
            EXPECT_NE(r, d) << d;
            for (std::string_view pieza : prueba::PIEZAS_DEL_DISFRAZ)
                EXPECT_EQ(plegado(r).find(pieza), std::string::npos) << d << " -> " << r;
        }
    }
}

}  // namespace unidad_lib_redactor_test
