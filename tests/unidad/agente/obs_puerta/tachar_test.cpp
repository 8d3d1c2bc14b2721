// What the model reads: secret members, addresses and user folders struck
// out, long strings and answers cut. The wider rules (every address scheme,
// more secret names, folders in any case, all of them, before a cut) sit
// beside the original cases.

#include <gtest/gtest.h>

#include "agente/obs_puerta/tachar.hpp"
#include "soporte/poner_variable.hpp"

namespace unidad_agente_obs_puerta_tachar_test {

using namespace agente::obs_puerta;
using Json = nlohmann::json;

namespace {
// One row of a table of texts and what the model reads of them.
struct Caso {
    const char* entrada;
    const char* salida;
};
std::string tachado(const std::string& valor_json) { return tachar_secretos(Json::parse(valor_json)).dump(); }
}  // namespace

TEST(Tachar, MiembrosSecretos) {
    const Caso casos[] = {
        {R"({"streamKey":"abc"})", R"({"streamKey":"[oculto]"})"},
        {R"({"streamKey":5})", R"({"streamKey":"[oculto]"})"},
        {R"({"streamKey":[1]})", R"({"streamKey":"[oculto]"})"},
        {R"({"streamKey":{"a":1}})", R"({"streamKey":"[oculto]"})"},
        {R"({"authorName":"a","keyint_sec":2,"Bearer_value":"x","monkey":"m"})",
         R"({"Bearer_value":"[oculto]","authorName":"[oculto]","keyint_sec":"[oculto]","monkey":"[oculto]"})"},
        {R"({"password":null,"auth":false})", R"({"auth":false,"password":null})"},
        {R"({"auth":{"x":{"y":1}}})", R"({"auth":"[oculto]"})"},
        // Names the first rules missed.
        {R"({"passphrase":"p","srt_pwd":"p","credentials":["a"],"private_data":"k","signature":"s"})",
         R"({"credentials":"[oculto]","passphrase":"[oculto]","private_data":"[oculto]","signature":"[oculto]","srt_pwd":"[oculto]"})"},
        {R"({"nombre":"Cámara","volumen":0.5,"lista":[true,null]})", R"({"lista":[true,null],"nombre":"Cámara","volumen":0.5})"},
        {R"({"settings":{"server_password":"x","url":"https://s.tv/live?k=1","name":"n"}})",
         R"({"settings":{"name":"n","server_password":"[oculto]","url":"https://s.tv/live?[sin parámetros]"}})"},
    };
    for (const auto& c : casos) EXPECT_EQ(tachado(c.entrada), c.salida) << c.entrada;
}

TEST(Tachar, Direcciones) {
    const std::string clave = "live_123456789_abcdefghijklmnop";  // 31 bytes
    struct Caso {
        std::string entrada;
        std::string salida;
    };
    const Caso casos[] = {
        {"HTTPS://Ejemplo.com/A?b=1", "HTTPS://Ejemplo.com/A?[sin parámetros]"},
        {"rtmp://live.twitch.tv/app/" + clave, "rtmp://live.twitch.tv/app/[oculto]"},
        {"rtmps://h:443/app/" + clave, "rtmps://h:443/app/[oculto]"},
        {"https://h/abcdefghijk1234567890ab", "https://h/abcdefghijk1234567890ab"},           // 23 bytes
        {"https://h/abcdefghijklmnopqrstuvwxyz", "https://h/abcdefghijklmnopqrstuvwxyz"},     // no digit
        {"https://h/abcdefghijk1234567890abcd~", "https://h/abcdefghijk1234567890abcd~"},     // a '~'
        {"https://h/abcdefghijk1234567890abcdñ", "https://h/abcdefghijk1234567890abcdñ"},     // not ASCII
        {"https://h/x#frag", "https://h/x"},
        {"https://h/x?q=1#frag", "https://h/x?[sin parámetros]"},
        {"https://h/x#frag?q=1", "https://h/x"},
        {"ws://localhost:4455", "ws://localhost:4455"},
        // Every scheme, anywhere in the text: logins, queries and fragments go.
        {"rtsp://admin:pw@cam/stream1", "rtsp://cam/stream1"},
        {"srt://ingest.example:9000?streamid=x&passphrase=secreta", "srt://ingest.example:9000?[sin parámetros]"},
        {"ws://127.0.0.1:4455/?token=abc", "ws://127.0.0.1:4455/?[sin parámetros]"},
        {"https://usuario:clave@h/x", "https://h/x"},
        {"Cámara en rtsp://admin:pw@10.0.0.2/live?x=1 (sala)", "Cámara en rtsp://10.0.0.2/live?[sin parámetros] (sala)"},
        {"https://a/x y ws://u:p@h/z", "https://a/x y ws://h/z"},
        {"https://a/x ws://u:p@h/?t=1", "https://a/x ws://h/?[sin parámetros]"},
    };
    for (const auto& c : casos) EXPECT_EQ(tachar_secretos(Json(c.entrada)), Json(c.salida)) << c.entrada;
    // An address is shortened, never cut, however long.
    const std::string larga = "https://h/" + std::string(600, 'a');
    EXPECT_EQ(tachar_secretos(Json(larga)), Json(larga));
}

TEST(Tachar, CarpetasDeUsuarioEnJson) {
    const Caso casos[] = {
        {R"(C:\Users\Ana\Videos\a.mp4)", R"(C:\Users\…\Videos\a.mp4)"},
        {R"(C:\Users\Ana)", R"(C:\Users\…)"},
        {R"(C:\Users\Ana Maria\x)", R"(C:\Users\…\x)"},  // in a JSON string blanks belong to the name
        // Every folder, and in any case.
        {R"(/home/ana/a y C:\Users\bob\b)", R"(/home/…/a y C:\Users\…\b)"},
        {R"(c:\users\ana\x)", R"(c:\users\…\x)"},
        {"/HOME/ana/x /Users/Bob", "/HOME/…/x /Users/…"},
    };
    for (const auto& c : casos) EXPECT_EQ(tachar_secretos(Json(c.entrada)), Json(c.salida)) << c.entrada;
    EXPECT_EQ(tapar_rutas_json(R"(D:\Users\x\y)"), R"(D:\Users\…\y)");
}

// Folders written with mixed or doubled separators, as JSON text holds them,
// and a home folder outside the usual places, as the system reports it.
class TacharHogar : public ::testing::Test {
protected:
    void SetUp() override { antes_ = prueba::leer_variable("HOME"); }
    void TearDown() override { prueba::poner_variable("HOME", antes_); }
    std::optional<std::string> antes_;
};

TEST_F(TacharHogar, SeparadoresMezcladosDobladosYHogarPropio) {
    prueba::poner_variable("HOME", "/var/lib/Ana.Perez");
    const Caso casos[] = {
        {R"(C:\Users/ana/x)", R"(C:\Users/…/x)"},
        {R"(C:/Users\ana\x)", R"(C:/Users\…\x)"},
        {R"(C:\\Users\\ana\\Videos)", R"(C:\\Users\\…\\Videos)"},  // as JSON text writes it
        {"/home//ana///x", "/home//…///x"},
        {"/var/lib/Ana.Perez/videos/a.mp4", "~/videos/a.mp4"},
        {"/var//lib\\ana.perez", "~"},
        {"mira /var/lib/Ana.Perez y ya", "mira ~ y ya"},
        {"/var/lib/Ana.Perez2/x", "/var/lib/Ana.Perez2/x"},  // another folder
        {"/srv/var/lib/Ana.Perez/x", "/srv/var/lib/Ana.Perez/x"},
        {"/myusers/ana/x", "/myusers/ana/x"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(tapar_rutas_json(c.entrada), c.salida) << c.entrada;
        EXPECT_EQ(tapar_rutas(c.entrada), c.salida) << c.entrada;
    }
    EXPECT_EQ(tachar_secretos(Json("/var/lib/Ana.Perez/.config/obs-studio")), Json("~/.config/obs-studio"));
}

TEST(Tachar, TextosLargos) {
    const std::string de400 = std::string(380, 'a') + R"(C:\Users\Ana\x)" + std::string(6, 'b');
    ASSERT_EQ(de400.size(), 400u);
    EXPECT_EQ(tachar_secretos(Json(de400)), Json(std::string(380, 'a') + R"(C:\Users\…\x)" + std::string(6, 'b')));

    // 401 bytes: its first 300 characters (not bytes) and the mark.
    const std::string de401 = std::string(201, 'x') + [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "ñ";
        return s;
    }();
    ASSERT_EQ(de401.size(), 401u);
    const std::string cortado = tachar_secretos(Json(de401)).get<std::string>();
    EXPECT_EQ(cortado.substr(0, 201), std::string(201, 'x'));
    EXPECT_EQ(cortado.size(), 201 + 99 * 2 + std::string(RECORTADO).size());
    EXPECT_TRUE(cortado.ends_with("ñ… [recortado]"));

    // The folder is masked before the cut, past the first folder too.
    const std::string con_carpetas = R"(C:\Users\Ana\a /home/luis/b )" + std::string(500, 'z');
    const std::string r = tachar_secretos(Json(con_carpetas)).get<std::string>();
    EXPECT_TRUE(r.starts_with(R"(C:\Users\…\a /home/…/b )")) << r;
    EXPECT_EQ(r.find("Ana"), std::string::npos);
    EXPECT_EQ(r.find("luis"), std::string::npos);
    // A login past the cut never shows, and one before it is gone too.
    const std::string con_login = "ver rtsp://admin:pw@cam/x " + std::string(500, 'z');
    EXPECT_EQ(tachar_secretos(Json(con_login)).get<std::string>().find("admin"), std::string::npos);
}

TEST(Tachar, TextoLibre) {
    const Caso casos[] = {
        {R"(C:\Users\Ana Maria\x y /home/luis/z)", R"(C:\Users\… Maria\x y /home/…/z)"},
        {"ruta C:\\Users\\ana\r\nsigue", "ruta C:\\Users\\…\nsigue"},
        {"mira https://h/x?a=1, y ya", "mira https://h/x?[sin parámetros] y ya"},
        {"(https://h/x?a=1)", "(https://h/x?[sin parámetros]"},  // any address, even after a bracket
        {"c:\\users\\ana\\x", "c:\\users\\…\\x"},
        {"uno  dos\tres", "uno  dos\tres"},
        {"cam rtsp://admin:pw@cam/live", "cam rtsp://cam/live"},
    };
    for (const auto& c : casos) EXPECT_EQ(tapar_rutas(c.entrada), c.salida) << c.entrada;
    EXPECT_EQ(resumir_palabra("https://h/x?q=1 \n"), "https://h/x?[sin parámetros] \n");
}

TEST(Tachar, RespuestaLarga) {
    // {"a":"…"} is 8 bytes around the text.
    const auto respuesta = [](std::size_t bytes_texto, const std::string& relleno) {
        std::string s;
        while (s.size() < bytes_texto) s += relleno;
        return Json{{"a", s}};
    };
    EXPECT_EQ(mostrar_peticion(Json::array()), "[]");
    const Json lista = Json::parse(R"([{"b":1,"a":"á"}])");
    EXPECT_EQ(mostrar_peticion(lista), R"([{"a":"á","b":1}])");

    Json exacta = Json::array();
    std::string pieza(398, 'x');  // each element "xxx…" is 400 bytes with its quotes, plus the comma
    for (int i = 0; i < 22; ++i) exacta.push_back(pieza);
    std::string t = mostrar_peticion(exacta);
    ASSERT_LT(t.size(), 9000u);
    // Pad to exactly 9000 and 9001 bytes.
    exacta.push_back(std::string(9000 - t.size() - 3, 'y'));
    EXPECT_EQ(mostrar_peticion(exacta).size(), 9000u);
    exacta.back() = exacta.back().get<std::string>() + "y";
    const std::string cortada = mostrar_peticion(exacta);
    EXPECT_EQ(cortada.size(), 9000 + std::string(RECORTADA_RESPUESTA).size());
    EXPECT_TRUE(cortada.ends_with(RECORTADA_RESPUESTA));

    // A cut inside a two-byte character steps back to its start.
    Json acentos = Json::array();
    for (int i = 0; i < 30; ++i) acentos.push_back(respuesta(300, "é")["a"]);
    const std::string c = mostrar_peticion(acentos);
    const std::string sin_marca = c.substr(0, c.size() - std::string(RECORTADA_RESPUESTA).size());
    EXPECT_LE(sin_marca.size(), 9000u);
    EXPECT_GE(sin_marca.size(), 8999u);
    EXPECT_NE(static_cast<unsigned char>(sin_marca.back()) & 0xC0, 0xC0);  // not a lead byte left alone
}

}  // namespace unidad_agente_obs_puerta_tachar_test
