#include "lib/redactor.hpp"

#include <gtest/gtest.h>

#include <string>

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
        {"bearer y su valor", "Authorization: Bearer abc123opaco fin", "Authorization: [oculto] [oculto] fin"},
        {"password dos puntos", "password: hunter2 sigue", "[oculto] [oculto] sigue"},
        {"token suelto", "token abc123 sigue", "[oculto] [oculto] sigue"},
        {"valor dentro de la pieza", "PassWord=hunter2 sigue", "[oculto] sigue"},
        {"json en una pieza", R"({"password":"x","usuario":"ana"})", "[oculto]"},
        {"json con espacio", R"("access_token": "abc", "n": 1)", R"([oculto] [oculto] "n": 1)"},
        {"contraseña con mayusculas", "LA CONTRASEÑA=x es", "LA [oculto] es"},
        {"contraseña dentro de una palabra", "micontraseñaes:x fin", "[oculto] fin"},
        {"contrasena sin tilde", "tu contrasena es", "tu [oculto] [oculto]"},
        {"la palabra tokens no es clave", "Se agotaron los tokens del modelo", "Se agotaron los tokens del modelo"},
        {"client_secret", "client_secret=abc fin", "[oculto] fin"},
        // A break after a keyword is lost with it, and the value still goes.
        {"salto tras la clave", "password\nsiguiente palabra", "[oculto] [oculto] palabra"},
        {"espacios entre clave y valor", "password  \t valor fin", "[oculto]  \t [oculto] fin"},
        {"espacio duro", "password\u00A0valor fin", "[oculto] [oculto] fin"},
        {"clave al final", "el encabezado era Bearer", "el encabezado era [oculto]"},
        {"dos claves seguidas", "Bearer Bearer x y", "[oculto] [oculto] [oculto] y"},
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
    for (const Caso& c : casos) EXPECT_EQ(lib::redactar(c.entrada), c.salida) << c.nombre;
}
