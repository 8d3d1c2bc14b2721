// obs-websocket 5 messages as we build and read them, and OBS's own settings
// file. Pure: no socket.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "lib/redactor.hpp"
#include "obs/cliente.hpp"
#include "obs/protocolo.hpp"

namespace unidad_obs_protocolo_test {

namespace {

using nlohmann::json;
namespace proto = obs::protocolo;

// The arguments run password, salt, challenge, while leer_autenticacion hands back the challenge
// first. All are strings, so swapping two of them still compiles and shows up only as a wrong
// digest.
TEST(Protocolo, AutenticacionSigueElMetodoDeObsWebsocket) {
    // The worked example of obs-websocket's protocol document, and two more
    // computed independently (Python hashlib).
    EXPECT_EQ(proto::autenticacion("supersecretpassword", "lM3MkjlwJWiUj5dS0ybMDgWBctciSHY4B5sXIx3uuxQ=",
                                   "+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY="),
              "1Ct943GAT+6YQUUX47Ia/ncufilbe6+oD6lY+5kaCu4=");
    // An empty password is hashed like any other; it is not a shortcut for "no authentication".
    EXPECT_EQ(proto::autenticacion("", "s", "c"), "kmEaZ9AUg7cRF07bRxvHT8JbwCU8B7877A/FP6woVNY=");
    // The ñ enters the hash as the bytes this literal holds, so converting the password to another
    // encoding first would change the digest.
    EXPECT_EQ(proto::autenticacion("contraseña", "sal", "reto"), "ngncZcLzU2Y+LM2hICEP56ciakRu9z108RIl4hX6vsE=");
}

// The texts are compared byte for byte. nlohmann::json keeps object members sorted by key, so "d"
// comes before "op" and "requestData" before "requestId", whatever order the builders add them in.
TEST(Protocolo, MensajesCompactosConMiembrosEnOrden) {
    // With no data the requestData member is left out altogether, not written as null.
    EXPECT_EQ(proto::escribir(proto::request("david-1", "GetVersion", std::nullopt)),
              R"({"d":{"requestId":"david-1","requestType":"GetVersion"},"op":6})");
    EXPECT_EQ(proto::escribir(proto::request("david-2", "GetSceneItemList", json{{"sceneName", "Juego"}})),
              R"({"d":{"requestData":{"sceneName":"Juego"},"requestId":"david-2","requestType":"GetSceneItemList"},"op":6})");
    // Each absent optional drops its own member, which leaves only rpcVersion.
    EXPECT_EQ(proto::escribir(proto::identify(std::nullopt, std::nullopt)), R"({"d":{"rpcVersion":1},"op":1})");
    EXPECT_EQ(proto::escribir(proto::identify("abc", 65600)),
              R"({"d":{"authentication":"abc","eventSubscriptions":65600,"rpcVersion":1},"op":1})");
    // Each inner request gets the batch's id, a dot and its zero-based position: "david-3" gives
    // "david-3.0" and "david-3.1". leer_lote puts results back in place by that suffix, so the two
    // must change together. With haltOnFailure false, one refused request does not stop those
    // after it.
    EXPECT_EQ(proto::escribir(proto::request_batch("david-3", {{"GetStats", std::nullopt}, {"GetInputMute", json{{"inputName", "Mic"}}}})),
              R"({"d":{"executionType":0,"haltOnFailure":false,"requestId":"david-3","requests":[)"
              R"({"requestId":"david-3.0","requestType":"GetStats"},)"
              R"({"requestData":{"inputName":"Mic"},"requestId":"david-3.1","requestType":"GetInputMute"}]},"op":8})");
}

// The client writes a request's text straight away: it must be the very text
// of the message, whatever its type and data hold.
TEST(Protocolo, TextoDeUnaPeticionIgualQueElMensajeEscrito) {
    // These inputs are where text assembled by hand could drift from the serializer: quotes,
    // backslashes and control characters to escape, keys given as b then a that must come out
    // sorted, an empty type, data that is null rather than absent, and broken UTF-8 in both the
    // type and the data.
    const std::vector<std::pair<std::string, std::optional<json>>> casos = {
        {"GetVersion", std::nullopt},
        {"GetSceneItemList", json{{"sceneName", "Juego \"Retro\" \\ «ñ» 😀"}}},
        {"SetInputSettings", json{{"inputName", "Cámara"}, {"inputSettings", {{"b", 1.5}, {"a", json::array({1, nullptr})}}}}},
        {"", json::object()},
        {"Tipo \"raro\"\n\x01", json(nullptr)},
        {"Escena \xff", json{{"sceneName", "roto \xc3"}}},
    };
    // The reference is whatever escribir makes of request, not a fixed text. A change of format in
    // that pair must therefore be matched in texto_request, or this fails.
    for (const auto& [tipo, datos] : casos)
        EXPECT_EQ(proto::texto_request("david-7", tipo, datos), proto::escribir(proto::request("david-7", tipo, datos)))
            << tipo;
}

// By default nlohmann's dump throws on a string that is not valid UTF-8, and a scene name can hold
// such bytes. escribir has to write the message all the same; what stands in for the bad byte is
// not pinned here.
TEST(Protocolo, TextoInvalidoEnUtf8NoRompeLaEscritura) {
    const std::string roto = "Escena \xff";
    EXPECT_NO_THROW(proto::escribir(proto::request("david-1", "SetCurrentProgramScene", json{{"sceneName", roto}})));
}

// The result is an optional pair, filled when both members are there as strings. A missing
// challenge or salt gives nothing, not a half-filled pair.
TEST(Protocolo, LeerAutenticacion) {
    EXPECT_EQ(proto::leer_autenticacion(json{{"challenge", "c"}, {"salt", "s"}}), (std::pair<std::string, std::string>{"c", "s"}));
    EXPECT_FALSE(proto::leer_autenticacion(json{{"challenge", "c"}}));
    // A number is not converted to text: it counts as malformed.
    EXPECT_FALSE(proto::leer_autenticacion(json{{"challenge", 1}, {"salt", "s"}}));
    // A value that is not an object must be turned down without throwing, so its kind has to be
    // settled before any member is taken from it.
    EXPECT_FALSE(proto::leer_autenticacion(json("c")));
}

// leer_contestacion takes the inner "d" object, whereas es_respuesta_a and leer_lote take the
// whole message with its "op".
TEST(Protocolo, LeerContestacion) {
    // A case's datos is compared only on success, and its codigo and comentario only on a refusal;
    // in the other situation they are filler.
    struct Caso {
        const char* nombre;
        json d;
        bool exito;
        json datos;
        std::uint64_t codigo;
        std::string comentario;
    };
    // Only the boolean true is a success, so a result of 1 is a refusal. Whatever is missing or of
    // the wrong type falls back one by one: the code to 0, the comment to "sin detalle". A code of
    // "x" becomes 0 and still keeps its comment "c".
    const std::vector<Caso> casos = {
        {"exito con datos", {{"requestStatus", {{"result", true}}}, {"responseData", {{"a", 1}}}}, true, {{"a", 1}}, 0, ""},
        {"exito sin datos es null", {{"requestStatus", {{"result", true}}}}, true, nullptr, 0, ""},
        {"rechazo completo", {{"requestStatus", {{"result", false}, {"code", 600}, {"comment", "No source"}}}}, false, nullptr, 600, "No source"},
        {"rechazo sin comentario", {{"requestStatus", {{"result", false}, {"code", 600}}}}, false, nullptr, 600, "sin detalle"},
        {"codigo no numerico es 0", {{"requestStatus", {{"result", false}, {"code", "x"}, {"comment", "c"}}}}, false, nullptr, 0, "c"},
        {"result que no es true", {{"requestStatus", {{"result", 1}}}}, false, nullptr, 0, "sin detalle"},
        {"requestStatus que no es objeto", {{"requestStatus", true}}, false, nullptr, 0, "sin detalle"},
    };
    for (const auto& c : casos) {
        auto r = proto::leer_contestacion(c.d);
        EXPECT_EQ(r.exito, c.exito) << c.nombre;
        if (c.exito) {
            EXPECT_EQ(r.datos, c.datos) << c.nombre;
        } else {
            EXPECT_EQ(r.codigo, c.codigo) << c.nombre;
            EXPECT_EQ(r.comentario, c.comentario) << c.nombre;
        }
    }
}

// A message answers a request when three things hold together: op 7, a requestId that is the same
// string, and a requestStatus. Each refusal below breaks one of them, except the empty body, which
// lacks two.
TEST(Protocolo, QueRespuestaEsDeLaPeticion) {
    auto resp = [](json d) { return json{{"op", 7}, {"d", std::move(d)}}; };
    const json estado = {{"result", true}};
    EXPECT_TRUE(proto::es_respuesta_a(resp({{"requestId", "david-2"}, {"requestStatus", estado}}), "david-2"));
    // An answer to an earlier request must not be taken for the one awaited.
    EXPECT_FALSE(proto::es_respuesta_a(resp({{"requestId", "david-1"}, {"requestStatus", estado}}), "david-2"));
    EXPECT_FALSE(proto::es_respuesta_a(resp({{"requestId", "david-2"}}), "david-2"));
    EXPECT_FALSE(proto::es_respuesta_a(resp({{"requestId", 2}, {"requestStatus", estado}}), "david-2"));
    EXPECT_FALSE(proto::es_respuesta_a(resp(json::object()), "david-2"));
    // The body would match in full; the op alone, 5 for an event, rules it out.
    EXPECT_FALSE(proto::es_respuesta_a(json{{"op", 5}, {"d", {{"requestId", "david-2"}, {"requestStatus", estado}}}}, "david-2"));
}

TEST(Protocolo, ResultadosDeUnLoteEnOrdenDePeticion) {
    const json ok = {{"result", true}};
    // The results arrive out of order, with two that must be dropped: "otro.1" would fit slot 1 by
    // its suffix but has another batch's prefix, and "david-4.9" points past the three requests
    // asked for.
    const json mensaje = {{"op", 9},
                          {"d",
                           {{"requestId", "david-4"},
                            {"results",
                             json::array({
                                 {{"requestId", "david-4.2"}, {"requestStatus", ok}, {"responseData", {{"n", 2}}}},
                                 {{"requestId", "david-4.0"}, {"requestStatus", ok}, {"responseData", {{"n", 0}}}},
                                 {{"requestId", "otro.1"}, {"requestStatus", ok}},
                                 {{"requestId", "david-4.9"}, {"requestStatus", ok}},
                             })}}}};
    // The count passed in fixes the size of the result, so a request without an answer leaves an
    // empty slot and the others keep their positions.
    auto r = proto::leer_lote(mensaje, "david-4", 3);
    ASSERT_EQ(r.size(), 3u);
    ASSERT_TRUE(r[0] && r[2]);
    EXPECT_EQ(r[0]->datos, (json{{"n", 0}}));
    EXPECT_FALSE(r[1]) << "a result with a foreign id is not ours";
    EXPECT_EQ(r[2]->datos, (json{{"n", 2}}));

    // Without inner ids, OBS's serial order places them.
    const json sin_ids = {{"op", 9}, {"d", {{"requestId", "x"}, {"results", json::array({{{"requestStatus", ok}}, {{"requestStatus", {{"result", false}, {"code", 600}}}}})}}}};
    // A refused request still fills its slot, with exito false and its code. An empty slot means
    // no result came, which callers must tell apart from a refusal.
    auto s = proto::leer_lote(sin_ids, "x", 2);
    ASSERT_TRUE(s[0] && s[1]);
    EXPECT_TRUE(s[0]->exito);
    EXPECT_EQ(s[1]->codigo, 600u);
}

TEST(ConfigObs, LecturaDelArchivoDeAjustes) {
    using obs::AjustesServidorObs;
    using obs::cliente::leer_config_obs_de;
    struct Caso {
        const char* nombre;
        const char* texto;
        std::optional<AjustesServidorObs> esperado;
    };
    // An empty result means there is no server to connect to: only a server_enabled of boolean
    // true gives settings. A bad port does not discard the rest: 0, 70000, -1, "4456" and 4456.5
    // all become 4455. A password counts only when authentication is required and it is not empty.
    const std::vector<Caso> casos = {
        {"todo", R"({"server_enabled":true,"server_port":4456,"auth_required":true,"server_password":"k"})", AjustesServidorObs{4456, "k"}},
        {"puerto 0", R"({"server_enabled":true,"server_port":0})", AjustesServidorObs{4455, std::nullopt}},
        {"puerto 70000", R"({"server_enabled":true,"server_port":70000})", AjustesServidorObs{4455, std::nullopt}},
        {"puerto negativo", R"({"server_enabled":true,"server_port":-1})", AjustesServidorObs{4455, std::nullopt}},
        {"puerto texto", R"({"server_enabled":true,"server_port":"4456"})", AjustesServidorObs{4455, std::nullopt}},
        {"puerto fraccion", R"({"server_enabled":true,"server_port":4456.5})", AjustesServidorObs{4455, std::nullopt}},
        {"sin auth la clave no cuenta", R"({"server_enabled":true,"auth_required":false,"server_password":"k"})", AjustesServidorObs{4455, std::nullopt}},
        {"clave vacia", R"({"server_enabled":true,"auth_required":true,"server_password":""})", AjustesServidorObs{4455, std::nullopt}},
        {"apagado", R"({"server_enabled":false,"server_port":4456})", std::nullopt},
        {"sin server_enabled", R"({"server_port":4456})", std::nullopt},
        {"server_enabled texto", R"({"server_enabled":"true"})", std::nullopt},
        {"no es json", R"({"server_enabled":tru)", std::nullopt},
        {"no es objeto", R"([true])", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(leer_config_obs_de(c.texto), c.esperado) << c.nombre;
}

// OBS 28 and 29 keep the server's settings in OBS's own global.ini, as OBS
// writes it: only the [OBSWebSocket] section counts.
TEST(ConfigObs, LecturaDeGlobalIni) {
    using obs::AjustesServidorObs;
    using obs::cliente::leer_global_ini_de;
    // The password holds an equals sign on purpose: a line is split at its first one, so
    // "ServerPassword=k=1" must give "k=1".
    const std::string seccion = "[OBSWebSocket]\nFirstLoad=false\nServerEnabled=true\nServerPort=4466\nAuthRequired=true\n"
                                "ServerPassword=k=1\nAlertsEnabled=false\n";
    // The text is an owned std::string here, because the first case is built by concatenation and
    // a plain pointer into that temporary would dangle.
    struct Caso {
        const char* nombre;
        std::string texto;
        std::optional<AjustesServidorObs> esperado;
    };
    // A section ends at the next header and its name must match whole, so neither ServerPort=1
    // under [Otra] nor ServerPort=2 under [OBSWebSocketX] replaces 4466. "44a6" is rejected as a
    // whole and gives 4455, not 44. Carriage returns and surrounding spaces are not part of a
    // value: with CRLF the password is "k".
    const std::vector<Caso> casos = {
        {"como lo escribe OBS", "[General]\nFirstRun=true\n\n" + seccion + "\n[Basic]\nProfile=P\n",
         AjustesServidorObs{4466, "k=1"}},
        {"con BOM y CRLF",
         "\xEF\xBB\xBF[General]\r\nFirstRun=true\r\n[OBSWebSocket]\r\nServerEnabled=true\r\nServerPort=4466\r\n"
         "AuthRequired=true\r\nServerPassword=k\r\n",
         AjustesServidorObs{4466, "k"}},
        {"sin la seccion", "[General]\nServerEnabled=true\nServerPort=4466\n", std::nullopt},
        {"archivo vacio", "", std::nullopt},
        {"otras secciones con las mismas claves no cuentan",
         "[OBSWebSocket]\nServerEnabled=true\nServerPort=4466\nAuthRequired=false\n[Otra]\nServerPort=1\n"
         "AuthRequired=true\nServerPassword=ajena\n[OBSWebSocketX]\nServerPort=2\n",
         AjustesServidorObs{4466, std::nullopt}},
        {"puerto que no es un numero", "[OBSWebSocket]\nServerEnabled=true\nServerPort=44a6\n",
         AjustesServidorObs{4455, std::nullopt}},
        {"puerto 70000", "[OBSWebSocket]\nServerEnabled=true\nServerPort=70000\n", AjustesServidorObs{4455, std::nullopt}},
        {"sin auth la clave no cuenta", "[OBSWebSocket]\nServerEnabled=true\nAuthRequired=false\nServerPassword=k\n",
         AjustesServidorObs{4455, std::nullopt}},
        // obs-websocket asks for the password unless told otherwise.
        {"sin AuthRequired pide clave", "[OBSWebSocket]\nServerEnabled=true\nServerPassword=k\n", AjustesServidorObs{4455, "k"}},
        {"clave vacia", "[OBSWebSocket]\nServerEnabled=true\nAuthRequired=true\nServerPassword=\n",
         AjustesServidorObs{4455, std::nullopt}},
        {"apagado", "[OBSWebSocket]\nServerEnabled=false\nServerPort=4466\n", std::nullopt},
        {"sin ServerEnabled esta apagado", "[OBSWebSocket]\nServerPort=4466\n", std::nullopt},
        {"booleanos como los lee OBS", "[OBSWebSocket]\nServerEnabled=TRUE\nAuthRequired=0\nServerPassword=k\n",
         AjustesServidorObs{4455, std::nullopt}},
        {"espacios alrededor", "  [OBSWebSocket]  \n ServerEnabled = 1 \n ServerPort = 4466 \n", AjustesServidorObs{4466, std::nullopt}},
    };
    for (const auto& c : casos) EXPECT_EQ(leer_global_ini_de(c.texto), c.esperado) << c.nombre;
}

// Where the settings file is looked for: APPDATA, else HOME/.config, else
// nowhere.
TEST(ConfigObs, DondeSeBusca) {
    // Two temporary folders play the two base locations. Each gets a config.json with its own
    // port, so the port read back tells which file was used.
    QTemporaryDir appdata, home;
    for (const QString& base : {appdata.path(), home.path() + "/.config"}) {
        const QString carpeta = base + "/obs-studio/plugin_config/obs-websocket";
        QDir().mkpath(carpeta);
        QFile f(carpeta + "/config.json");
        f.open(QIODevice::WriteOnly);
        f.write(base == appdata.path() ? R"({"server_enabled":true,"server_port":1111})" : R"({"server_enabled":true,"server_port":2222})");
    }
    // The environment belongs to the whole process, so the real values are saved here before the
    // first change and put back by the destructor, which also runs when an ASSERT leaves the test
    // early.
    struct Entorno {
        std::optional<std::string> appdata, home;
        Entorno() {
            if (auto* a = std::getenv("APPDATA")) appdata = a;
            if (auto* h = std::getenv("HOME")) home = h;
        }
        ~Entorno() {
            // A variable that did not exist is removed again rather than left empty, since the two
            // are different states to whoever reads it.
            appdata ? setenv("APPDATA", appdata->c_str(), 1) : unsetenv("APPDATA");
            home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
        }
    } guardado;
    setenv("APPDATA", appdata.path().toLocal8Bit().constData(), 1);
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    // Both locations hold a file at this point, so 1111 shows that APPDATA wins over HOME.
    EXPECT_EQ(obs::cliente::leer_config_obs()->puerto, 1111);
    unsetenv("APPDATA");
    EXPECT_EQ(obs::cliente::leer_config_obs()->puerto, 2222);
    unsetenv("HOME");
    EXPECT_FALSE(obs::cliente::leer_config_obs());

    // OBS 29 keeps them in its global.ini, beside where config.json would
    // be: read only when config.json is not there, and its password is a
    // secret from then on.
    setenv("APPDATA", appdata.path().toLocal8Bit().constData(), 1);
    const std::string clave = "clave-de-obs-29-ini";
    {
        // The inner block closes the file, and so flushes it, before the settings are read again.
        QFile f(appdata.path() + "/obs-studio/global.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[OBSWebSocket]\r\nServerEnabled=true\r\nServerPort=3333\r\nAuthRequired=true\r\nServerPassword=" + clave +
                 "\r\n")
                    .c_str());
    }
    // Both files now exist under APPDATA: config.json's 1111 wins over global.ini's 3333.
    EXPECT_EQ(obs::cliente::leer_config_obs()->puerto, 1111);
    ASSERT_TRUE(QFile::remove(appdata.path() + "/obs-studio/plugin_config/obs-websocket/config.json"));
    // HOME is still unset, so 3333 can come only from global.ini. This read is also what makes the
    // password known to the redactor, so it has to come before the next check.
    EXPECT_EQ(obs::cliente::leer_config_obs(), (obs::AjustesServidorObs{3333, clave}));
    EXPECT_EQ(lib::redactar("conectando con " + clave).find(clave), std::string::npos);
}

}  // namespace

}  // namespace unidad_obs_protocolo_test
