// The decision frame: names fixed against OBS's, the scene rule and where it
// stops, the answer's exact JSON, the two logs, and the OBS read with its
// 2-second limit on a fake clock.

#include <gtest/gtest.h>

#include <tuple>

#include "chat/comandos.hpp"
#include "chat/decidir.hpp"
#include "decisor/bitacora.hpp"
#include "fakes/obs_falso.hpp"
#include "json/escritor.hpp"
#include "lib/despacho.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/peticion.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"
#include "soporte/variable_entorno.hpp"

namespace unidad_chat_decidir_test {

using Json = nlohmann::json;
using chat::ContextoObs;

namespace {

const ContextoObs OBS_TIPICO{{"Juego Retro", "Juego", "Charla", "TV"}, {"Micro", "Camara Frontal", "Game Capture"}};

struct Resuelto {
    std::optional<std::string> accion;
    Json argumentos;
    std::string razon;
};

const char* simulado_no_lo_se() {
    static const std::string texto(decisor::simulado::NO_LO_SE);
    return texto.c_str();
}

Resuelto resolver(const char* mensaje, const ContextoObs& ctx) {
    auto p = decisor::simulado::decidir(mensaje, ctx.escenas, ctx.fuentes);
    chat::resolver_nombres(p, mensaje, ctx);
    Json a = Json::object();
    for (const auto& [k, v] : p.argumentos) a[k] = v;
    return {p.accion, a, p.razon};
}

}  // namespace

TEST(ResolverNombres, Tabla) {
    const ContextoObs vacio;
    struct Caso {
        const char* nombre;
        const char* mensaje;
        const ContextoObs* ctx;
        std::optional<std::string> accion;
        Json argumentos;
        const char* razon;  // nullptr: the decider's own
    };
    const ContextoObs gameplay{{"GAMEPLAY", "Charla"}, {}};
    const ContextoObs iguales{{"Abcde", "Fghij"}, {}};
    const std::vector<Caso> casos = {
        {"sin OBS nada cambia", "ponme la escena de juego", &vacio, "obs.cambiar_escena", {{"escena", "Gameplay"}},
         nullptr},
        {"el comodín nombra una escena", "vamos con charla ya", &OBS_TIPICO, "obs.cambiar_escena",
         {{"escena", "Charla"}}, "Pongo «Charla» al aire."},
        {"la clave más larga gana", "quiero juego retro ahora", &OBS_TIPICO, "obs.cambiar_escena",
         {{"escena", "Juego Retro"}}, "Pongo «Juego Retro» al aire."},
        {"dos nombradas igual de largo: ninguna", "abcde fghij", &iguales, std::nullopt, Json::object(), nullptr},
        {"solo palabras enteras", "mis juegos favoritos", &OBS_TIPICO, std::nullopt, Json::object(), nullptr},
        {"clave de menos de 3 bytes", "mira la tv", &OBS_TIPICO, std::nullopt, Json::object(), nullptr},
        {"una negativa con motivo sigue siendo negativa", "borra la carpeta de la escena Juego", &OBS_TIPICO,
         std::nullopt, Json::object(), nullptr},
        {"el nombre del decisor se corrige", "ponme la escena de juego", &gameplay, "obs.cambiar_escena",
         {{"escena", "GAMEPLAY"}}, "Pongo al aire «GAMEPLAY»."},
        {"nombre desconocido, escena en el mensaje", "ponme la escena brb, la de charla", &OBS_TIPICO,
         "obs.cambiar_escena", {{"escena", "Charla"}}, "Pongo al aire «BRB»."},
        {"la palabra del streamer gana al alias", "ponme la escena de juego", &OBS_TIPICO, "obs.cambiar_escena",
         {{"escena", "Juego"}}, "Pongo al aire «Juego»."},
        {"otra acción: solo se resuelven sus nombres", "quita la webcam de charla", &OBS_TIPICO, "obs.ver_fuente",
         {{"fuente", "Camera"}, {"visible", false}}, nullptr},
        {"escena y fuente resueltas", "borra la fuente micro de la escena juego retro", &OBS_TIPICO,
         "obs.borrar_fuente", {{"fuente", "Micro"}, {"escena", "Juego Retro"}}, nullptr},
        {"audio: el nombre de OBS, también para una palabra del mezclador", "silencia el micro", &OBS_TIPICO,
         "audio.silenciar_fuente", {{"fuente", "Micro"}, {"silenciar", true}}, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto r = resolver(c.mensaje, *c.ctx);
        EXPECT_EQ(r.accion, c.accion);
        EXPECT_EQ(r.argumentos, c.argumentos);
        if (c.razon) {
            EXPECT_EQ(r.razon, c.razon);
        }
    }
}

namespace {

class Decidir : public unidad::CarpetaTemporal {
protected:
    chat::Anotador anotador() {
        return {dir / "david" / "respaldos", [] { return std::uint64_t{1700000000}; }};
    }
    std::string decidir(const char* mensaje, const ContextoObs& ctx = {}) {
        return json::compacto(chat::eleccion_en_json(chat::decidir(mensaje, ctx, anotador())));
    }
    // The durations vary; everything else is pinned.
    static std::string sin_ms(std::string s) {
        for (auto p = s.find("\"ms\":"); p != std::string::npos; p = s.find("\"ms\":", p + 5)) {
            auto fin = s.find('}', p);
            s.replace(p + 5, fin - p - 5, "0");
        }
        return s;
    }
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("DAVID_TELEMETRIA", std::nullopt);
    }
};

}  // namespace

TEST_F(Decidir, PlanConSuFormaExacta) {
    EXPECT_EQ(sin_ms(decidir("Pon el bitrate a 6000")),
              "{\"tipo\":\"plan\",\"accion\":\"obs.cambiar_bitrate\",\"titulo\":\"" +
                  std::string(obs::acciones::catalogo::buscar("obs.cambiar_bitrate")->titulo) +
                  "\",\"agente\":\"cuadro\",\"razon\":\"Pongo el bitrate en 6000 kbps.\",\"argumentos\":{\"kbps\":6000.0},"
                  "\"confirmacion\":\"" +
                  std::string(obs::acciones::catalogo::nombre(obs::acciones::catalogo::buscar("obs.cambiar_bitrate")->confirmacion)) +
                  "\",\"efecto\":\"modifica\",\"reversible\":true,\"ejecutable\":false,\"pasos\":["
                  "{\"titulo\":\"Entender lo que pediste\",\"detalle\":\"5 palabras\",\"ok\":true,\"ms\":0},"
                  "{\"titulo\":\"Elegir una acción\",\"detalle\":\"obs.cambiar_bitrate\",\"ok\":true,\"ms\":0},"
                  "{\"titulo\":\"Comprobar los argumentos\",\"detalle\":\"1 comprobado\",\"ok\":true,\"ms\":0}]}");
    // Sorted arguments; a plan without arguments has an empty object.
    const auto salida = Json::parse(decidir("Pon 1440 a 144 fps"));
    EXPECT_EQ(salida["argumentos"].dump(), "{\"alto\":1440.0,\"ancho\":2560.0,\"fps\":144.0}");
    const auto s = decidir("respalda todo");
    EXPECT_NE(s.find("\"argumentos\":{},"), std::string::npos);
    EXPECT_NE(s.find("\"detalle\":\"no hacen falta\""), std::string::npos);
    auto eventos = decisor::leer_eventos(*anotador().carpeta);
    ASSERT_EQ(eventos.size(), 3u);
    EXPECT_EQ(eventos[0], (decisor::Evento{1700000000, "eleccion", "obs.cambiar_bitrate", true, eventos[0].ms,
                                           "simulado", "0.3.7"}));
    EXPECT_TRUE(decisor::leer_pedidos(*anotador().carpeta).empty());
}

TEST_F(Decidir, NegativaVaciaYPedidoNoCubierto) {
    EXPECT_EQ(sin_ms(decidir("")),
              "{\"tipo\":\"negativa\",\"mensaje\":\"Eso no está en lo que sé hacer todavía. Puedo arreglar cosas de "
              "OBS, mirar cómo va tu emisión y decirte por qué va mal.\",\"enCambio\":[],\"pasos\":["
              "{\"titulo\":\"Entender lo que pediste\",\"detalle\":\"0 palabras\",\"ok\":true,\"ms\":0},"
              "{\"titulo\":\"Elegir una acción\",\"detalle\":\"ninguna encaja\",\"ok\":false,\"ms\":0},"
              "{\"titulo\":\"Comprobar los argumentos\",\"detalle\":\"no pasan\",\"ok\":false,\"ms\":0}]}");
    const auto no = Json::parse(decidir("quiero  grabar   una escena bonita"));
    EXPECT_EQ(no["tipo"], "negativa");
    EXPECT_EQ(no["pasos"][0]["detalle"], "5 palabras");
    ASSERT_FALSE(no["enCambio"].empty());
    EXPECT_LE(no["enCambio"].size(), 3u);
    const auto pedidos = decisor::leer_pedidos(*anotador().carpeta);
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].mensaje, "quiero  grabar   una escena bonita");  // as typed
    const auto eventos = decisor::leer_eventos(*anotador().carpeta);
    ASSERT_EQ(eventos.size(), 2u);
    EXPECT_EQ(eventos[0].tipo, "sin_accion");
    EXPECT_EQ(eventos[0].ok, false);
    EXPECT_FALSE(eventos[0].accion.has_value());
}

// A password typed in two messages of one chat is hidden in both lines of
// the unserved-request log; the second message read alone, or after a
// message of another chat, keeps its words.
TEST_F(Decidir, UnSecretoEnDosMensajesDelMismoChatNoQuedaEnLosPedidos) {
    const char* mitad = "la primera mitad de mi clave es gato azul c";
    const char* otra = "y la otra mitad: on sombrero";
    auto en = [this](const char* conversacion, const char* mensaje) {
        chat::Anotador a = anotador();
        a.conversacion = conversacion;
        (void)chat::decidir(mensaje, {}, a);
    };
    en("prueba.pedidos.uno", mitad);
    en("prueba.pedidos.dos", "quiero grabar una escena bonita");
    en("prueba.pedidos.uno", otra);
    en("prueba.pedidos.dos", otra);
    (void)chat::decidir(otra, {}, anotador());
    const auto pedidos = decisor::leer_pedidos(*anotador().carpeta);
    ASSERT_EQ(pedidos.size(), 5u);
    EXPECT_EQ(pedidos[0].mensaje.find("gato"), std::string::npos) << pedidos[0].mensaje;
    EXPECT_EQ(pedidos[2].mensaje, "y la otra mitad: [oculto] [oculto]");
    EXPECT_EQ(pedidos[3].mensaje, otra);
    EXPECT_EQ(pedidos[4].mensaje, otra);
}

TEST_F(Decidir, FallaDeArgumentoNoEsPedidoNoCubierto) {
    // The bitrate rule proposes its action without the figure: the check says what is missing.
    const auto no = Json::parse(decidir("sube el bitrate"));
    EXPECT_EQ(no["tipo"], "negativa");
    EXPECT_EQ(no["mensaje"].get<std::string>().rfind("Me falta un dato para hacerlo: Bitrate en kilobits", 0), 0u);
    EXPECT_EQ(no["pasos"][1]["detalle"], "obs.cambiar_bitrate");
    EXPECT_EQ(no["pasos"][1]["ok"], true);
    EXPECT_TRUE(decisor::leer_pedidos(*anotador().carpeta).empty());
    EXPECT_EQ(decisor::leer_eventos(*anotador().carpeta).at(0).tipo, "sin_accion");
    // The scene named in a message that the decider cannot place: a plan, no unmet request.
    const auto si = Json::parse(decidir("vamos con charla", OBS_TIPICO));
    EXPECT_EQ(si["tipo"], "plan");
    EXPECT_EQ(si["razon"], "Pongo «Charla» al aire.");
    EXPECT_EQ(si["argumentos"]["escena"], "Charla");
    EXPECT_TRUE(decisor::leer_pedidos(*anotador().carpeta).empty());
}

// A raise with no source named is a card that asks for the source (its
// picker is OBS's mixer), saying what it will do; the rest of what was said
// is still checked.
TEST_F(Decidir, VolumenSinFuenteEsUnaTarjetaQuePideLaFuente) {
    const auto sube = Json::parse(decidir("sube el volumen", OBS_TIPICO));
    EXPECT_EQ(sube["tipo"], "plan") << sube.dump();
    EXPECT_EQ(sube["argumentos"], (Json{{"paso", 3.0}}));
    EXPECT_EQ(sube["razon"], "Subo 3 dB la fuente de sonido que elijas aquí, desde el volumen que tiene.");
    EXPECT_EQ(sube["pasos"][2]["detalle"], "1 comprobado; la fuente se elige en la tarjeta");
    EXPECT_EQ(Json::parse(decidir("baja el volumen", OBS_TIPICO))["razon"],
              "Bajo 3 dB la fuente de sonido que elijas aquí, desde el volumen que tiene.");
    EXPECT_EQ(decisor::leer_eventos(*anotador().carpeta).at(0).tipo, "eleccion");
    // A level out of range is not made into a card.
    EXPECT_EQ(Json::parse(decidir("pon el volumen a 20", OBS_TIPICO))["tipo"], "negativa");
}

// Figures out of range are refused by saying so, a figure that is no number
// leaves the card asking, and none is replaced by a default.
TEST_F(Decidir, CifrasQueNoCabenSeDicen) {
    const std::pair<const char*, const char*> casos[] = {
        {"pon la salida a 1280x720 a 1e400 fps", "Me falta un dato para hacerlo: Fotogramas por segundo, normalmente 30 o 60."},
        {"pon la salida a 1280x720 a -0 fps", "0 está fuera de lo que admite la cantidad de fotogramas por segundo: tiene que estar entre 10 y 240."},
        {"pon la salida a 4294967296x720", "4294967296 está fuera de lo que admite el ancho: tiene que estar entre 320 y 4096."},
        {"sube el micro 4294967296 dB", "4294967296 está fuera de lo que admite el volumen: tiene que estar entre -60 y 0."},
    };
    for (const auto& [mensaje, texto] : casos) {
        const auto no = Json::parse(decidir(mensaje, OBS_TIPICO));
        EXPECT_EQ(no["tipo"], "negativa") << mensaje;
        EXPECT_EQ(no["mensaje"], texto) << mensaje;
    }
    const auto si = Json::parse(decidir("pon la salida a 1280x720 a 30 fps", OBS_TIPICO));
    EXPECT_EQ(si["tipo"], "plan");
    EXPECT_EQ(si["argumentos"], (Json{{"ancho", 1280.0}, {"alto", 720.0}, {"fps", 30.0}}));
}

// A streamer's own collection, Spanish names with accents, and the messages
// that went wrong with it: the English aliases took over the streamer's
// words, accents kept «musica» from «Música», and a message about a source
// fell through to putting a scene on air.
TEST_F(Decidir, ColeccionDelStreamer) {
    // OBS's default scene "Escena" is still there, as in most collections.
    const ContextoObs suya{{"Escena", "Inicio", "Juego", "Charla", "Pausa"},
                           {"Cámara", "Música", "Micrófono", "Logo", "Game Capture", "Audio del escritorio"}};
    struct Caso {
        const char* mensaje;
        const char* tipo;
        const char* accion;  // plan: its action; refusal: the action of «¿Querías decir…?», or nullptr
        Json argumentos;     // the plan's, or those of «¿Querías decir…?»
        const char* mensaje_negativa = nullptr;
    };
    const std::vector<Caso> casos = {
        // «la escena de X» is a scene, whatever the verb, even beside a
        // source named after it («Captura de juego»).
        {"pon la escena de juego", "plan", "obs.cambiar_escena", {{"escena", "Juego"}}},
        {"ponme la pausa", "plan", "obs.cambiar_escena", {{"escena", "Pausa"}}},
        // "escena" is the word that says what is asked for, not the scene.
        {"ponme la escena de pausa", "plan", "obs.cambiar_escena", {{"escena", "Pausa"}}},
        {"cambia a la escena charla", "plan", "obs.cambiar_escena", {{"escena", "Charla"}}},
        {"vamos con la escena inicio", "plan", "obs.cambiar_escena", {{"escena", "Inicio"}}},
        // A scene OBS does not have: no card whose button would fail, the
        // refusal names what was looked for.
        {"ponme la escena brb", "negativa", nullptr, Json::object(), "En OBS no hay ninguna escena que se llame «BRB»."},
        {"pon la escena escena", "plan", "obs.cambiar_escena", {{"escena", "Escena"}}},
        {"pon la escena", "negativa", nullptr, Json::object(), simulado_no_lo_se()},
        // A scene the message names is the one the action uses.
        {"quita la cámara de la escena juego", "plan", "obs.ver_fuente",
         {{"escena", "Juego"}, {"fuente", "Cámara"}, {"visible", false}}},
        // A source OBS has, as the streamer writes it, beyond the alias table.
        {"oculta el logo", "plan", "obs.ver_fuente", {{"fuente", "Logo"}, {"visible", false}}},
        {"esconde el logo", "plan", "obs.ver_fuente", {{"fuente", "Logo"}, {"visible", false}}},
        {"muestra el logo", "plan", "obs.ver_fuente", {{"fuente", "Logo"}, {"visible", true}}},
        {"oculta el logo en juego", "plan", "obs.ver_fuente", {{"escena", "Juego"}, {"fuente", "Logo"}, {"visible", false}}},
        {"esconde la camara", "plan", "obs.ver_fuente", {{"fuente", "Cámara"}, {"visible", false}}},
        {"silencia la musica", "plan", "audio.silenciar_fuente", {{"fuente", "Música"}, {"silenciar", true}}},
        {"baja el volumen de la MUSICA a -10 dB", "plan", "audio.ajustar_volumen",
         {{"db", -10.0}, {"fuente", "Música"}}},
        {"súbele a la música", "plan", "audio.ajustar_volumen", {{"fuente", "Música"}, {"paso", 3.0}}},
        {"baja el volumen del micro", "plan", "audio.ajustar_volumen", {{"fuente", "Micrófono"}, {"paso", -3.0}}},
        // No source named: a card that asks which, never «Me falta un dato».
        {"sube el volumen", "plan", "audio.ajustar_volumen", {{"paso", 3.0}}},
        // A mixer word that is the start of one name is that name.
        {"silencia el micro", "plan", "audio.silenciar_fuente", {{"fuente", "Micrófono"}, {"silenciar", true}}},
        {"vamos con charla", "plan", "obs.cambiar_escena", {{"escena", "Charla"}}},
        // Another verb never puts a scene on air.
        {"oculta el logo en pausa", "plan", "obs.ver_fuente", {{"escena", "Pausa"}, {"fuente", "Logo"}, {"visible", false}}},
        // A widget, a design or a theme is never a scene put on air.
        {"pon un reloj en juego", "plan", "estudio.reloj", {{"escena", "Juego"}}},
        // A move to a place said in words: OBS's source, the place as a word.
        {"mueve el logo a la esquina de arriba a la derecha", "plan", "obs.mover_fuente",
         {{"fuente", "Logo"}, {"posicion", "arriba_derecha"}}},
        {"¿estoy en directo?", "plan", "obs.ver_salud", Json::object()},
        {"sube un poco la música", "plan", "audio.ajustar_volumen", {{"fuente", "Música"}, {"paso", 3.0}}},
        // Two requests in one message: the card does the first (and says so below).
        {"pon la de juego y silencia la música", "plan", "obs.cambiar_escena", {{"escena", "Juego"}}},
        {"oculta la escena pausa", "negativa", nullptr, Json::object(), simulado_no_lo_se()},
        {"sube el logo en juego", "negativa", nullptr, Json::object(), simulado_no_lo_se()},
        // A name spelt almost like OBS's: the alternative runs with OBS's name.
        {"pon la webcam", "negativa", "obs.ver_fuente", {{"fuente", "Cámara"}, {"visible", true}},
         "En OBS no hay ninguna fuente que se llame «Camera»."},
        {"borra la fuente camra", "negativa", "obs.borrar_fuente", {{"fuente", "Cámara"}},
         "En OBS no hay ninguna fuente que se llame «camra»."},
        {"borrame la escena chrla", "negativa", "obs.borrar_escena", {{"escena", "Charla"}},
         "En OBS no hay ninguna escena que se llame «chrla»."},
        {"silencia la musca", "negativa", "audio.silenciar_fuente", {{"fuente", "Música"}, {"silenciar", true}},
         "En OBS no hay ninguna fuente que se llame «musca»."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensaje);
        const auto r = Json::parse(decidir(c.mensaje, suya));
        ASSERT_EQ(r["tipo"], c.tipo) << r.dump();
        if (std::string(c.tipo) == "plan") {
            EXPECT_EQ(r["accion"], c.accion);
            EXPECT_EQ(r["argumentos"], c.argumentos);
            continue;
        }
        EXPECT_EQ(r["mensaje"], c.mensaje_negativa);
        EXPECT_LE(r["enCambio"].size(), 3u);
        if (!c.accion) {
            for (const auto& a : r["enCambio"]) EXPECT_FALSE(a.contains("argumentos")) << a;
            EXPECT_FALSE(r["enCambio"].empty());
            continue;
        }
        ASSERT_FALSE(r["enCambio"].empty());
        const auto& q = r["enCambio"][0];
        EXPECT_EQ(q["accion"], c.accion);
        EXPECT_EQ(q["titulo"], "¿Querías decir «" + (c.argumentos.contains("fuente") ? c.argumentos["fuente"] : c.argumentos["escena"]).get<std::string>() + "»?");
        EXPECT_EQ(q["argumentos"], c.argumentos);
        for (std::size_t i = 1; i < r["enCambio"].size(); ++i) EXPECT_NE(r["enCambio"][i]["accion"], c.accion);
    }
    // «la escena de X» is a scene whatever the verb, even beside a source
    // named after it.
    const ContextoObs con_captura{{"Inicio", "Juego"}, {"Cámara", "Captura de juego"}};
    for (const char* m : {"pon la escena de juego", "ponme la escena de juego"}) {
        const auto r = Json::parse(decidir(m, con_captura));
        EXPECT_EQ(r["accion"], "obs.cambiar_escena") << m << r.dump();
        EXPECT_EQ(r["argumentos"], (Json{{"escena", "Juego"}})) << m;
    }
    // Only requests nothing serves are unmet; a name spelt wrong was understood.
    for (const auto& p : decisor::leer_pedidos(*anotador().carpeta)) {
        const std::string m(p.mensaje);
        EXPECT_TRUE(m.find("oculta") == 0 || m.find("sube") == 0 || m == "pon la escena" || m == "pon un reloj en juego")
            << m;
    }
}

// Two scenes whose names differ only in case: the one written wins, and the
// card that deletes names it exactly.
TEST_F(Decidir, LaEscenaEscritaGanaEntreMayusculasYMinusculas) {
    const ContextoObs dos{{"juego", "JUEGO", "Charla"}, {"Música"}};
    for (const auto& [mensaje, accion, escena] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"borra la escena JUEGO", "obs.borrar_escena", "JUEGO"},
             {"borra la escena juego", "obs.borrar_escena", "juego"},
             {"pon la escena JUEGO", "obs.cambiar_escena", "JUEGO"},
             {"pon la escena juego", "obs.cambiar_escena", "juego"},
         }) {
        SCOPED_TRACE(mensaje);
        const auto r = Json::parse(decidir(mensaje, dos));
        ASSERT_EQ(r["tipo"], "plan") << r.dump();
        EXPECT_EQ(r["accion"], accion);
        EXPECT_EQ(r["argumentos"]["escena"], escena);
    }
    // A scene OBS does not have is refused in the streamer's spelling, not the folded one.
    EXPECT_EQ(Json::parse(decidir("borra la escena Vieja Final", dos))["mensaje"],
              "En OBS no hay ninguna escena que se llame «Vieja Final».");
}

TEST_F(Decidir, DosPeticionesEnUnMensajeDicenCualNoSeHace) {
    const ContextoObs suya{{"Juego", "Charla"}, {"Música", "Cámara"}};
    // The card is the first request's, whatever the whole message reads as.
    auto r = Json::parse(decidir("pon la de juego y silencia la música", suya));
    ASSERT_EQ(r["tipo"], "plan") << r.dump();
    EXPECT_EQ(r["accion"], "obs.cambiar_escena");
    EXPECT_NE(r["razon"].get<std::string>().find("«silencia la música» no entra en esta, pídemelo aparte."),
              std::string::npos)
        << r["razon"];
    // One request said twice, or with a part that asks nothing, is no second request.
    for (const char* m : {"silencia la música y silencia la música", "vale y silencia la música"}) {
        r = Json::parse(decidir(m, suya));
        EXPECT_EQ(r["razon"].get<std::string>().find("no entra en esta"), std::string::npos) << m << r.dump();
    }
}

TEST_F(Decidir, UnaPeticionFueraDelCatalogoOfreceLoQueSirve) {
    const ContextoObs suya{{"Juego"}, {"Cámara"}};
    const auto r = Json::parse(decidir("pon la cámara más pequeña", suya));
    ASSERT_EQ(r["tipo"], "negativa") << r.dump();
    ASSERT_EQ(r["enCambio"].size(), 2u) << r.dump();
    EXPECT_EQ(r["enCambio"][0]["accion"], "obs.mover_fuente");
    EXPECT_EQ(r["enCambio"][1]["accion"], "obs.ver_fuente");
}

TEST_F(Decidir, QueriasDecirConSuFormaExacta) {
    const ContextoObs obs{{"Juego"}, {"Cámara"}};
    const auto s = decidir("borra la fuente camra", obs);
    EXPECT_NE(s.find("\"enCambio\":[{\"accion\":\"obs.borrar_fuente\",\"titulo\":\"¿Querías decir «Cámara»?\","
                     "\"argumentos\":{\"fuente\":\"Cámara\"}}"),
              std::string::npos)
        << s;
    const auto r = Json::parse(s);
    EXPECT_EQ(r["pasos"][1]["detalle"], "obs.borrar_fuente");
    EXPECT_EQ(r["pasos"][2]["detalle"], "no pasan");
    EXPECT_EQ(decisor::leer_eventos(*anotador().carpeta).at(0).tipo, "sin_accion");
    // Without OBS's names there is nothing to check the name against: no card.
    EXPECT_EQ(Json::parse(decidir("borra la fuente camra"))["tipo"], "negativa");
}

// The streamer's own names, with accents, capitals and several words, said
// short and in colloquial Spanish: a part of one name means that name, and a
// part of several leaves the card to offer those.
TEST_F(Decidir, NombresCortosYColoquiales) {
    const ContextoObs suya{{"Inicio", "Juego", "Charla con el Chat", "Pausa Café", "Créditos"},
                           {"Cámara", "Micrófono", "Música de Fondo", "Logo"}};
    struct Caso {
        const char* mensaje;
        const char* accion;
        Json argumentos;
    };
    const std::vector<Caso> casos = {
        {"ponme la escena de charla (porfa)", "obs.cambiar_escena", {{"escena", "Charla con el Chat"}}},
        {"pon la charla", "obs.cambiar_escena", {{"escena", "Charla con el Chat"}}},
        {"ponme la pausa", "obs.cambiar_escena", {{"escena", "Pausa Café"}}},
        {"pon los creditos", "obs.cambiar_escena", {{"escena", "Créditos"}}},
        {"sube un poco la música", "audio.ajustar_volumen", {{"fuente", "Música de Fondo"}, {"paso", 3.0}}},
        {"silencia la música", "audio.silenciar_fuente", {{"fuente", "Música de Fondo"}, {"silenciar", true}}},
        {"baja el micro a -6", "audio.ajustar_volumen", {{"fuente", "Micrófono"}, {"db", -6.0}}},
        {"baja el micrófono a -6", "audio.ajustar_volumen", {{"fuente", "Micrófono"}, {"db", -6.0}}},
        {"quitale el mute al micro porfa", "audio.silenciar_fuente", {{"fuente", "Micrófono"}, {"silenciar", false}}},
        {"oculta la cam", "obs.ver_fuente", {{"fuente", "Cámara"}, {"visible", false}}},
        {"muestra el logo en la pausa", "obs.ver_fuente", {{"escena", "Pausa Café"}, {"fuente", "Logo"}, {"visible", true}}},
        {"hola, por qué se me ven tirones?", "obs.diagnosticar", Json::object()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensaje);
        const auto r = Json::parse(decidir(c.mensaje, suya));
        ASSERT_EQ(r["tipo"], "plan") << r.dump();
        EXPECT_EQ(r["accion"], c.accion);
        EXPECT_EQ(r["argumentos"], c.argumentos);
        EXPECT_FALSE(r.contains("opciones"));
    }
    // A slip in the verb and in the name: OBS's name is offered, ready to run.
    const auto camra = Json::parse(decidir("ocualta la camra", suya));
    ASSERT_EQ(camra["tipo"], "negativa") << camra.dump();
    EXPECT_EQ(camra["mensaje"], "En OBS no hay ninguna fuente que se llame «camra».");
    ASSERT_FALSE(camra["enCambio"].empty());
    EXPECT_EQ(camra["enCambio"][0]["titulo"], "¿Querías decir «Cámara»?");
    EXPECT_EQ(camra["enCambio"][0]["argumentos"], (Json{{"fuente", "Cámara"}, {"visible", false}}));

    // Several names a short one may mean: the card offers those, and the
    // check says what is picked on it.
    const ContextoObs dobles{{"Charla con el Chat", "Charla Final", "Juego"}, {"Música de Fondo", "Música Alerta"}};
    struct Doble {
        const char* mensaje;
        const char* accion;
        Json argumentos;
        Json opciones;
    };
    const Json charlas = {{"escena", {"Charla con el Chat", "Charla Final"}}};
    const Json musicas = {{"fuente", {"Música de Fondo", "Música Alerta"}}};
    for (const auto& c : std::vector<Doble>{
             {"pon la charla", "obs.cambiar_escena", Json::object(), charlas},
             {"ponme la escena de charla", "obs.cambiar_escena", Json::object(), charlas},
             {"silencia la música", "audio.silenciar_fuente", {{"silenciar", true}}, musicas},
             {"sube un poco la música", "audio.ajustar_volumen", {{"paso", 3.0}}, musicas},
             {"oculta la musica", "obs.ver_fuente", {{"visible", false}}, musicas},
         }) {
        SCOPED_TRACE(c.mensaje);
        const auto r = Json::parse(decidir(c.mensaje, dobles));
        ASSERT_EQ(r["tipo"], "plan") << r.dump();
        EXPECT_EQ(r["accion"], c.accion);
        EXPECT_EQ(r["argumentos"], c.argumentos);
        EXPECT_EQ(r["opciones"], c.opciones);
        EXPECT_NE(r["pasos"][2]["detalle"].get<std::string>().find("se elige en la tarjeta"), std::string::npos);
    }
    // The words that name one of them the most pick it.
    EXPECT_EQ(Json::parse(decidir("pon la charla final", dobles))["argumentos"], (Json{{"escena", "Charla Final"}}));
    // The picker's member comes last, after the steps.
    const std::string s = decidir("pon la charla", dobles);
    EXPECT_NE(s.find("}],\"opciones\":{\"escena\":[\"Charla con el Chat\",\"Charla Final\"]}}"), std::string::npos) << s;
}

// A collection with a group («Redes», holding «Texto Redes») and a nested
// scene («Capa Alertas», holding «Alerta Sub») in the scene on air, typed as
// a streamer types late in a stream: a group and a nested scene are sources
// by their own names, loud and quiet in words are volume steps on the
// source named, and a slip in a scene's name is offered as OBS spells it.
TEST_F(Decidir, GruposEscenasAnidadasYPalabrasDeLaQuintaHora) {
    ContextoObs suya{{"Directo Principal", "Entrevista", "Pantalla Compartida", "Capa Alertas"},
                     {"Cámara Facecam", "Micro Rode", "Música Lofi", "Texto Redes", "Alerta Sub", "Audio del escritorio"}};
    suya.grupos = {"Redes"};
    suya.anidadas = {"Capa Alertas"};
    struct Caso {
        const char* mensaje;
        const char* accion;
        Json argumentos;
    };
    const Json oculta_redes = {{"fuente", "Redes"}, {"visible", false}};
    for (const auto& c : std::vector<Caso>{
             {"esconde las redes", "obs.ver_fuente", oculta_redes},
             {"oculta Redes", "obs.ver_fuente", oculta_redes},
             {"oculta el texto de redes", "obs.ver_fuente", {{"fuente", "Texto Redes"}, {"visible", false}}},
             {"esconde la alerta del sub", "obs.ver_fuente", {{"fuente", "Alerta Sub"}, {"visible", false}}},
             {"quita las alertas", "obs.ver_fuente", {{"fuente", "Capa Alertas"}, {"visible", false}}},
             {"oculta el texto de redes en capa alertas", "obs.ver_fuente",
              {{"escena", "Capa Alertas"}, {"fuente", "Texto Redes"}, {"visible", false}}},
             {"vuelve a poner la camara", "obs.ver_fuente", {{"fuente", "Cámara Facecam"}, {"visible", true}}},
             {"el micro se oye muy alto bajalo un poco", "audio.ajustar_volumen", {{"fuente", "Micro Rode"}, {"paso", -3.0}}},
             {"la musica se oye muy alta bajala un poco", "audio.ajustar_volumen",
              {{"fuente", "Música Lofi"}, {"paso", -3.0}}},
             {"la musica esta muy alta, bajala bastante", "audio.ajustar_volumen",
              {{"fuente", "Música Lofi"}, {"paso", -6.0}}},
             {"el micro se oye muy bajo", "audio.ajustar_volumen", {{"fuente", "Micro Rode"}, {"paso", 3.0}}},
             {"sube un pelin la lofi", "audio.ajustar_volumen", {{"fuente", "Música Lofi"}, {"paso", 3.0}}},
             {"baja el escritorio", "audio.ajustar_volumen", {{"fuente", "Audio del escritorio"}, {"paso", -3.0}}},
             {"pon la facecam arriba a la derecha", "obs.mover_fuente",
              {{"fuente", "Cámara Facecam"}, {"posicion", "arriba_derecha"}}},
             {"vuelve a la principal", "obs.cambiar_escena", {{"escena", "Directo Principal"}}},
             {"va bien el directo?", "obs.ver_salud", Json::object()},
             {"¿va bien el directo?", "obs.ver_salud", Json::object()},
         }) {
        SCOPED_TRACE(c.mensaje);
        const auto r = Json::parse(decidir(c.mensaje, suya));
        ASSERT_EQ(r["tipo"], "plan") << r.dump();
        EXPECT_EQ(r["accion"], c.accion);
        EXPECT_EQ(r["argumentos"], c.argumentos);
        EXPECT_EQ(r["razon"].get<std::string>().find("no entra en esta"), std::string::npos) << r["razon"];
    }
    // The step a complaint takes is the one the card says.
    EXPECT_EQ(Json::parse(decidir("la musica esta muy alta, bajala bastante", suya))["razon"],
              "Bajo esa fuente 6 dB desde el volumen que tiene; si quieres otra cifra, dímela.");

    // Two requests: the first one's card, and a line that names the other as written.
    struct Dos {
        const char* mensaje;
        const char* accion;
        Json argumentos;
        const char* fuera;
    };
    for (const auto& c : std::vector<Dos>{
             {"pon pantalla compartida y baja el escritorio", "obs.cambiar_escena",
              {{"escena", "Pantalla Compartida"}}, "«baja el escritorio» no entra en esta, pídemelo aparte."},
             {"enseña otra vez las redes y las alertas", "obs.ver_fuente", {{"fuente", "Redes"}, {"visible", true}},
              "«las alertas» no entra en esta, pídemelo aparte."},
         }) {
        SCOPED_TRACE(c.mensaje);
        const auto r = Json::parse(decidir(c.mensaje, suya));
        ASSERT_EQ(r["tipo"], "plan") << r.dump();
        EXPECT_EQ(r["accion"], c.accion);
        EXPECT_EQ(r["argumentos"], c.argumentos);
        EXPECT_NE(r["razon"].get<std::string>().find(c.fuera), std::string::npos) << r["razon"];
    }

    // A move with no place asks for the place in words, never for coordinates.
    const auto sin_sitio = Json::parse(decidir("mueve la facecam", suya));
    ASSERT_EQ(sin_sitio["tipo"], "negativa") << sin_sitio.dump();
    EXPECT_EQ(sin_sitio["mensaje"],
              "Dime a qué sitio la muevo: arriba, abajo, a la izquierda, a la derecha, en una esquina o en el centro "
              "(por ejemplo «mueve la cámara arriba a la derecha»).");

    // A slip in a scene's name: nothing runs on a guess; OBS's name is offered.
    const auto entrevista = Json::parse(decidir("cambia a la entrevsita porfa", suya));
    ASSERT_EQ(entrevista["tipo"], "negativa") << entrevista.dump();
    EXPECT_EQ(entrevista["mensaje"], "En OBS no hay ninguna escena que se llame «entrevsita».");
    ASSERT_FALSE(entrevista["enCambio"].empty());
    EXPECT_EQ(entrevista["enCambio"][0]["titulo"], "¿Querías decir «Entrevista»?");
    EXPECT_EQ(entrevista["enCambio"][0]["argumentos"], (Json{{"escena", "Entrevista"}}));
}

// A refusal never offers what deletes, nor what the present state makes
// wrong: starting a stream while live, stopping a recording that is not on.
TEST_F(Decidir, LoQueSeOfreceNoBorraNiContradiceElEstado) {
    ContextoObs suya{{"Directo Principal", "Entrevista"}, {"Cámara Facecam"}};
    suya.emitiendo = true;
    suya.grabando = false;
    for (const char* m : {"quiero la escena más bonita del directo", "borra la carpeta de la escena Entrevista",
                          "el directo y la grabacion", "escena emision grabacion directo", "no me va el stream de la escena"}) {
        SCOPED_TRACE(m);
        const auto r = Json::parse(decidir(m, suya));
        if (r["tipo"] != "negativa") continue;
        for (const auto& o : r["enCambio"]) {
            const std::string id = o["accion"];
            EXPECT_FALSE(id.starts_with("obs.borrar_")) << r.dump();
            EXPECT_NE(id, "obs.iniciar_emision") << r.dump();
            EXPECT_NE(id, "obs.detener_grabacion") << r.dump();
            EXPECT_NE(id, "obs.detener_emision") << r.dump();
        }
    }
}

// Without OBS's lists a request that needs one of its names is not guessed
// from a typical collection: it says why, and how to connect.
TEST_F(Decidir, SinObsLoQueNecesitaSusNombresDiceComoConectar) {
    const ContextoObs sin_conexion{{}, {}, true};
    const std::string conectar =
        "david no está conectado a OBS todavía, así que no sé qué escenas ni fuentes tienes. Abre OBS, pulsa "
        "«Conectar» en la pestaña «OBS» de david y vuelve a pedírmelo.";
    for (const char* m : {"ponme la escena de juego", "pon la de juego", "ponme la escena de charla", "silencia la música",
                          "sube el volumen", "oculta la cámara"}) {
        SCOPED_TRACE(m);
        const auto r = Json::parse(decidir(m, sin_conexion));
        ASSERT_EQ(r["tipo"], "negativa") << r.dump();
        EXPECT_EQ(r["mensaje"], conectar);
        EXPECT_EQ(r["enCambio"], Json::array());
    }
    // What needs no name still goes; a message about nothing of OBS's still says so.
    EXPECT_EQ(Json::parse(decidir("empieza a grabar", sin_conexion))["tipo"], "plan");
    EXPECT_EQ(Json::parse(decidir("quiero grabar una escena bonita", sin_conexion))["mensaje"], simulado_no_lo_se());
    // Understood, so no unmet request.
    for (const auto& p : decisor::leer_pedidos(*anotador().carpeta))
        EXPECT_EQ(p.mensaje, "quiero grabar una escena bonita");
    // The link OBS had is lost and the page is trying again: said so.
    ContextoObs perdida{{}, {}, true};
    perdida.perdida = true;
    for (const char* m : {"pon la de descanso", "silencia la música"})
        EXPECT_EQ(Json::parse(decidir(m, perdida))["mensaje"],
                  "OBS no está conectado: se perdió la conexión con él (se cerró o dejó de contestar), y david lo está "
                  "intentando de nuevo cada segundo. Mientras, no sé qué escenas ni fuentes tienes: en cuanto vuelva, "
                  "pídemelo otra vez.")
            << m;
    // Connected but too busy to answer in time: ask again, nothing about connecting.
    const auto ocupado = Json::parse(decidir("ponme la escena de juego", ContextoObs{}));
    EXPECT_EQ(ocupado["mensaje"],
              "OBS no me ha dicho a tiempo qué escenas y fuentes tienes, así que no sé a cuál te refieres. Vuelve a "
              "pedírmelo en un momento.");
}

// The sixth hour's dead ends, on that streamer's collection: a group «Redes
// Sociales» (hidden) holding «Texto Redes», two logos, the game's picture
// and its sound.
TEST_F(Decidir, LosCallejonesDeLaSextaHora) {
    ContextoObs suya{{"Juego Principal", "Charla Tranquila", "Descanso"},
                     {"Micrófono Shure", "Captura del Juego", "Audio del Juego", "Música Lofi", "Texto Redes",
                      "Logo Twitch", "Logo Instagram", "Capa Avisos"}};
    suya.grupos = {"Redes Sociales"};
    suya.al_aire = "Juego Principal";
    suya.visibles = {{"Redes Sociales", false}, {"Texto Redes", true}, {"Logo Twitch", true}, {"Logo Instagram", true},
                     {"Captura del Juego", true}};
    const std::string replay =
        "Apagar la repetición instantánea no está entre lo que sé hacer. En OBS se apaga con el botón «Detener el "
        "Búfer de Repetición», en el panel «Controles».";
    struct Caso {
        const char* mensaje;
        const char* accion;  // none: a refusal that offers nothing
        Json argumentos;
    };
    const std::vector<Caso> casos = {
        {"el juego no se oye casi, subelo", "audio.ajustar_volumen", {{"fuente", "Audio del Juego"}, {"paso", 3.0}}},
        {"sube la musica q es la ultima cancion", "audio.ajustar_volumen", {{"fuente", "Música Lofi"}, {"paso", 3.0}}},
        {"baja la música que es muy cañera", "audio.ajustar_volumen", {{"fuente", "Música Lofi"}, {"paso", -3.0}}},
        {"silencia la musica porque tiene copyright", "audio.silenciar_fuente",
         {{"fuente", "Música Lofi"}, {"silenciar", true}}},
        {"pon el texto de las redes a la derecha del todo", "obs.mover_fuente",
         {{"fuente", "Texto Redes"}, {"posicion", "derecha"}}},
        {"oculta el logo de insta", "obs.ver_fuente", {{"fuente", "Logo Instagram"}, {"visible", false}}},
        // Of the two names the words fit, the one not yet as asked.
        {"vuelve a enseñar las redes", "obs.ver_fuente", {{"fuente", "Redes Sociales"}, {"visible", true}}},
        {"esconde las redes", "obs.ver_fuente", {{"fuente", "Texto Redes"}, {"visible", false}}},
        {"apaga el replay", nullptr, replay},
        {"desactiva la repetición instantánea", nullptr, replay},
        {"para el buffer de repeticion", nullptr, replay},
        {"pausa la grabación un momento", nullptr,
         "Pausar la grabación no está entre lo que sé hacer. En OBS se hace con el botón «Pausar Grabación», junto a "
         "«Detener Grabación» en el panel «Controles»."},
        {"activa el modo estudio", nullptr,
         "El modo estudio no está entre lo que sé hacer. En OBS se pone y se quita con el botón «Modo Estudio», en el "
         "panel «Controles»."},
        // Turning it on and saving are still what they were.
        {"enciende el replay", "obs.activar_clips", Json::object()},
        {"guarda el replay", "obs.guardar_clip", Json::object()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensaje);
        const auto r = Json::parse(decidir(c.mensaje, suya));
        if (!c.accion) {
            ASSERT_EQ(r["tipo"], "negativa") << r.dump();
            EXPECT_EQ(r["mensaje"], c.argumentos);
            EXPECT_EQ(r["enCambio"], Json::array());
            continue;
        }
        ASSERT_EQ(r["tipo"], "plan") << r.dump();
        EXPECT_EQ(r["accion"], c.accion);
        EXPECT_EQ(r["argumentos"], c.argumentos);
    }
    // Both shown, or the scene said is not the one on air: the words alone
    // decide, and the card asks.
    suya.visibles["Redes Sociales"] = true;
    EXPECT_EQ(Json::parse(decidir("vuelve a enseñar las redes", suya))["opciones"]["fuente"],
              (Json{"Texto Redes", "Redes Sociales"}));
    // A card never carries a name OBS lacks: the refusal says so.
    const auto nadie = Json::parse(decidir("sube el volumen del ventilador", suya));
    EXPECT_EQ(nadie["tipo"], "negativa") << nadie.dump();
    EXPECT_EQ(nadie["mensaje"], "En OBS no hay ninguna fuente que se llame «ventilador».");
}

// The seventh hour's dead ends, on a collection «Torneo» with a source of
// Japanese name and the mic muted: each phrasing reaches what mends it, or a
// refusal that says where it is done (and names nothing else to click).
TEST_F(Decidir, LosCallejonesDeLaSeptimaHora) {
    using chat::sonido::Entrada;
    ContextoObs torneo{{"Juego", "Pausa"}, {"Micro Rode", "Música Lofi", "ゲーム音", "Cámara", "Título"}};
    torneo.al_aire = "Juego";
    torneo.coleccion = "Torneo";
    torneo.colecciones = {"Quinta", "Torneo"};
    torneo.sonido = chat::sonido::EstadoSonido{
        "Juego",
        {Entrada{"Micro Rode", "pulse_input_capture", true, 0.0, "", Entrada::Donde::al_aire, "", ""},
         Entrada{"Música Lofi", "pulse_output_capture", false, 0.0, "", Entrada::Donde::al_aire, "", ""},
         Entrada{"ゲーム音", "pulse_output_capture", false, 0.0, "", Entrada::Donde::al_aire, "", ""}}};
    const Json con_sonido = {{"fuente", "Micro Rode"}, {"silenciar", false}};
    const std::string texto =
        "Cambiar lo que dice un texto de OBS (un título, un letrero) no lo hago desde aquí. En OBS se cambia con "
        "doble clic en su fuente de texto, en la casilla «Texto».";
    const std::string croma =
        "Poner una clave de croma no lo hago desde aquí. En OBS: clic derecho en la fuente → «Filtros»; en «Filtros "
        "de efectos», el «+» → «Clave de croma».";
    const std::string conversacion =
        " Pídemelo en «Conversación»: allí te lo preparo en un plan y lo ves antes de que se haga.";
    struct Caso {
        const char* mensaje;
        bool con_ia;
        const char* accion;  // none: a refusal
        Json argumentos;     // a refusal: its text, or a piece of it
        std::vector<std::string> ofrece;
    };
    const std::vector<Caso> casos = {
        // Typed in a hurry, with the mic muted: the same mend as «no se me oye».
        {"nose me oye", false, "audio.silenciar_fuente", con_sonido, {}},
        {"no se me olle", false, "audio.silenciar_fuente", con_sonido, {}},
        {"no se me escuha nada", false, "audio.silenciar_fuente", con_sonido, {}},
        // A source of no Latin letter is the volume's, never the picture's.
        {"baja ゲーム音", false, "audio.ajustar_volumen", {{"fuente", "ゲーム音"}, {"paso", -3.0}}, {}},
        {"sube un poco ゲーム音", false, "audio.ajustar_volumen", {{"fuente", "ゲーム音"}, {"paso", 3.0}}, {}},
        // What covers the voice goes down a large step.
        {"la música tapa mi voz", false, "audio.ajustar_volumen", {{"fuente", "Música Lofi"}, {"paso", -6.0}}, {}},
        {"la lofi se come mi voz", false, "audio.ajustar_volumen", {{"fuente", "Música Lofi"}, {"paso", -6.0}}, {}},
        // «código» in a title is words to show.
        {"pon el codigo del sorteo en el titulo", false, nullptr, texto, {}},
        {"pon el codigo del sorteo en el titulo", true, nullptr,
         texto.substr(0, texto.find(" En OBS")) + conversacion + texto.substr(texto.find(" En OBS")), {}},
        {"escribeme un codigo en python", false, nullptr,
         "Eso no está en mi librería: yo no escribo ni ejecuto código. Puedo arreglar cosas de OBS y mirar cómo va tu "
         "emisión.",
         {}},
        // A picture filter: OBS's «Filtros», and «Conversación» where it works.
        {"ponle una clave de croma a la camara", false, nullptr, croma, {}},
        {"ponle una clave de croma a la camara", true, nullptr,
         croma.substr(0, croma.find(" En OBS")) + conversacion + croma.substr(croma.find(" En OBS")), {}},
        // A scene this collection lacks, said of it, with the other named.
        {"pon la charla", false, nullptr,
         "En OBS no hay ninguna escena «charla» en esta colección de escenas, «Torneo». Si está en tu otra colección, "
         "«Quinta», cámbiala en OBS en el menú «Colección de escenas»: el cambio de colección no lo hago yo.",
         {"obs.listar_escenas"}},
        // Echo and a robotic voice: what helps, in words.
        {"se oye eco", false, nullptr, "Monitorización desactivada", {"audio.silenciar_fuente"}},
        {"suena robotico el micro", false, nullptr, "«Frecuencia de muestreo»", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.mensaje) + (c.con_ia ? " (con IA)" : ""));
        torneo.con_ia = c.con_ia;
        const auto r = Json::parse(decidir(c.mensaje, torneo));
        if (!c.accion) {
            ASSERT_EQ(r["tipo"], "negativa") << r.dump();
            EXPECT_NE(r["mensaje"].get<std::string>().find(c.argumentos.get<std::string>()), std::string::npos)
                << r.dump();
            std::vector<std::string> ofrece;
            for (const auto& a : r["enCambio"]) ofrece.push_back(a["accion"]);
            EXPECT_EQ(ofrece, c.ofrece) << r.dump();
            continue;
        }
        ASSERT_EQ(r["tipo"], "plan") << r.dump();
        EXPECT_EQ(r["accion"], c.accion);
        EXPECT_EQ(r["argumentos"], c.argumentos);
    }
    // Without the collections read, the scene is still said to be missing.
    torneo.coleccion.clear();
    torneo.colecciones.clear();
    EXPECT_EQ(Json::parse(decidir("pon la charla", torneo))["mensaje"], "En OBS no hay ninguna escena «charla».");
    EXPECT_EQ(chat::escena_que_falta("pon la pausa", torneo), std::nullopt);
    EXPECT_EQ(chat::escena_que_falta("pon el directo", torneo), std::nullopt);
    EXPECT_EQ(chat::escena_que_falta("quita la charla", torneo), std::nullopt);
    EXPECT_EQ(chat::escena_que_falta("pon la Charla", torneo), "Charla");
}

// The eighth hour's collection: cameras that differ by an accent or a
// number («Camara» alone in «Charla», the scene on air), the game's scene
// and its sound, music, a track, a logo in two scenes off air, and the mic
// sent to the monitor as well as the stream. Each message acts on what it
// names without doubt, or asks; a complaint or a question changes nothing
// it does not name, and a card says the scene it acts in.
TEST_F(Decidir, LaOctavaHoraCambiaSoloLoNombrado) {
    using chat::sonido::Entrada;
    ContextoObs suya{{"Directo", "Juego", "Charla"},
                     {"Cámara", "Cámara 2", "Camara", "Audio Juego", "Música", "Pista A", "Micro", "Logo"}};
    suya.al_aire = "Charla";
    suya.items = {{"Directo", {"Cámara", "Cámara 2", "Audio Juego", "Música", "Pista A", "Micro", "Logo"}},
                  {"Juego", {"Audio Juego", "Micro", "Logo"}},
                  {"Charla", {"Camara", "Micro", "Música"}}};
    suya.visibles = {{"Camara", true}, {"Micro", true}, {"Música", true}};
    const auto entrada = [](const char* nombre, const char* tipo, const char* monitor, Entrada::Donde donde) {
        return Entrada{nombre, tipo, false, 0.0, monitor, donde, "", ""};
    };
    suya.sonido = chat::sonido::EstadoSonido{
        "Charla",
        {entrada("Micro", "wasapi_input_capture", "OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT", Entrada::Donde::al_aire),
         entrada("Audio Juego", "wasapi_process_output_capture", "", Entrada::Donde::fuera),
         entrada("Música", "ffmpeg_source", "", Entrada::Donde::al_aire),
         entrada("Pista A", "ffmpeg_source", "", Entrada::Donde::fuera)}};
    const std::string monitor =
        "«Micro» está en «Monitorización y salida» en OBS: tu voz sale también por tus altavoces o cascos, y si el "
        "micro o el audio del escritorio la vuelven a coger, se oye doble. Eso no lo cambio yo: en OBS, en el menú "
        "«Editar» → «Propiedades de audio avanzadas», pon su «Monitorización de audio» en «Monitorización "
        "desactivada».";
    const std::string micro_bien = "En OBS «Micro» suena: tiene sonido, está a 0,0 dB, sale en el directo";
    struct Caso {
        const char* nombre;
        const char* mensaje;
        const char* accion;  // none: a refusal
        Json argumentos;     // a refusal: none
        std::string texto;   // the card's sentence, or the start of the refusal
        Json opciones = nullptr;
    };
    const std::vector<Caso> casos = {
        {"una queja del sonido del juego baja su sonido, no pone la escena", "el audio del juego esta re fuerte",
         "audio.ajustar_volumen", {{"fuente", "Audio Juego"}, {"paso", -3.0}},
         "Bajo esa fuente 3 dB desde el volumen que tiene; si quieres otra cifra, dímela."},
        {"lo que no deja oírse baja, y se dice qué oye quién", "el juego no me deja oirme", "audio.ajustar_volumen",
         {{"fuente", "Audio Juego"}, {"paso", -6.0}},
         "Bajo esa fuente 6 dB desde el volumen que tiene, para que tu voz quede por encima; si aún la tapa, dímelo "
         "otra vez. Esto cambia lo que oyen tus espectadores; si eres tú quien no se oye en los cascos, baja el juego "
         "en el propio juego o en el mezclador de volumen de Windows."},
        {"una pregunta que nombra una escena no la pone", "¿la escena de juego se ve bien?", nullptr, nullptr, ""},
        {"el nombre tal cual, tildes incluidas, gana", "oculta la Camara", "obs.ver_fuente",
         {{"fuente", "Camara"}, {"visible", false}, {"escena", "Charla"}}, "Oculto «Camara» en «Charla»."},
        {"con tilde es la otra, y la tarjeta dice su escena", "oculta la cámara", "obs.ver_fuente",
         {{"fuente", "Cámara"}, {"visible", false}, {"escena", "Directo"}}, "Oculto «Cámara» en «Directo»."},
        {"en otras mayúsculas, la de esas letras", "oculta la CAMARA", "obs.ver_fuente",
         {{"fuente", "Camara"}, {"visible", false}, {"escena", "Charla"}}, "Oculto «Camara» en «Charla»."},
        {"si la escritura no decide, pregunta nombrando las dos", "oculta la camára", "obs.ver_fuente",
         {{"visible", false}}, "Más de una fuente puede ser la que dices («Cámara» y «Camara»): elige aquí cuál oculto.",
         {{"fuente", {"Cámara", "Camara"}}}},
        {"el nombre más largo gana al mostrar", "muestra la cámara 2", "obs.ver_fuente",
         {{"fuente", "Cámara 2"}, {"visible", true}, {"escena", "Directo"}}, "Muestro «Cámara 2» en «Directo»."},
        {"y al mover, igual que al mostrar", "pon la cámara 2 arriba a la izquierda", "obs.mover_fuente",
         {{"fuente", "Cámara 2"}, {"posicion", "arriba_izquierda"}, {"escena", "Directo"}},
         "Muevo «Cámara 2» de «Directo» arriba a la izquierda."},
        {"en dos escenas fuera del aire, pregunta en cuál", "oculta el logo", nullptr, nullptr,
         "«Logo» no está en la escena al aire «Charla»: está en «Directo» y «Juego». Dime en cuál (por ejemplo "
         "«oculta Logo en Directo»)."},
        {"scene en inglés es la escena", "pon la scene de juego", "obs.cambiar_escena", {{"escena", "Juego"}},
         "Pongo «Juego» al aire."},
        {"el eco lee la monitorización del micro", "tengo eco", nullptr, nullptr, monitor},
        {"oírse doble es el mismo eco", "me oigo doble", nullptr, nullptr, monitor},
        {"un micro que no va se mira en OBS", "mi micro no va", nullptr, nullptr, micro_bien},
        {"escrito con prisa, se lee por cómo suena", "no se me escuxa", nullptr, nullptr, micro_bien},
        {"la música muy alta, con prisa, baja un paso", "la musica sta mui alta", "audio.ajustar_volumen",
         {{"fuente", "Música"}, {"paso", -3.0}}, "Bajo esa fuente 3 dB desde el volumen que tiene; si quieres otra cifra, dímela."},
        {"los filtros del micro, para el que se nombra", "ponle filtros al micro", "audio.preparar_micro",
         {{"entrada", "Micro"}},
         "Le pongo la cadena de filtros que usan las guías: quitar ruido, puerta, compresor y limitador."},
        {"una pista se baja por su volumen", "baja la pista a", "audio.ajustar_volumen",
         {{"fuente", "Pista A"}, {"paso", -3.0}}, "Bajo esa fuente 3 dB desde el volumen que tiene; si quieres otra cifra, dímela."},
    };
    // Each row on its own: one row's wrong kind of answer leaves the others judged.
    const auto comprobar = [&](const Caso& c) {
        const auto r = Json::parse(decidir(c.mensaje, suya));
        if (!c.accion) {
            ASSERT_EQ(r["tipo"], "negativa") << r.dump();
            EXPECT_EQ(r["mensaje"].get<std::string>().rfind(c.texto, 0), 0u) << r.dump();
            for (const auto& o : r["enCambio"]) EXPECT_NE(o["accion"], "obs.cambiar_escena") << r.dump();
            return;
        }
        ASSERT_EQ(r["tipo"], "plan") << r.dump();
        EXPECT_EQ(r["accion"], c.accion);
        EXPECT_EQ(r["argumentos"], c.argumentos);
        EXPECT_EQ(r["razon"], c.texto);
        EXPECT_EQ(r.value("opciones", Json(nullptr)), c.opciones);
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        comprobar(c);
    }
    // The echo's answer offers nothing: OBS changes the monitoring by hand.
    EXPECT_EQ(Json::parse(decidir("tengo eco", suya))["enCambio"], Json::array());
    // With the mic's monitoring off, that is said before what else helps.
    suya.sonido->entradas[0].monitor = "OBS_MONITORING_TYPE_NONE";
    EXPECT_EQ(Json::parse(decidir("tengo eco", suya))["mensaje"].get<std::string>().rfind(
                  "En OBS «Micro» tiene la monitorización desactivada: el eco no viene de ahí. El eco casi siempre", 0),
              0u);
}

TEST_F(Decidir, TextosEscapados) {
    chat::Negativa n{"dice \"hola\"\ny «adiós»", {}, {}};
    EXPECT_EQ(json::compacto(chat::eleccion_en_json(n)),
              "{\"tipo\":\"negativa\",\"mensaje\":\"dice \\\"hola\\\"\\ny «adiós»\",\"enCambio\":[],\"pasos\":[]}");
}

// ---- the OBS read ----------------------------------------------------------

namespace {

class LecturaContexto : public ::testing::Test {
protected:
    std::shared_ptr<obs::EstadoObs> estado = std::make_shared<obs::EstadoObs>();
    std::shared_ptr<plataforma::RelojFalso> reloj = std::make_shared<plataforma::RelojFalso>();

    void SetUp() override { prueba::asegurar_aplicacion(); }

    void conectar(prueba::ObsFalso& f, std::shared_ptr<plataforma::Reloj> r = nullptr) {
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt, r ? r : plataforma::reloj_sistema()));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        auto acceso = estado->conexion->intentar();
        ASSERT_TRUE(acceso.has_value());
        (**acceso).emplace(std::move(c).valor());
    }
    static void escenas_y_entradas(prueba::ObsFalso& f, std::chrono::milliseconds demora = {}) {
        f.al_pedir("GetSceneList", [demora](prueba::SesionFalsa&, const prueba::Pedido&) {
            auto r = prueba::Respuesta::ok(
                {{"currentProgramSceneName", "A"},
                 {"scenes", Json::array({{{"sceneName", "B"}, {"sceneIndex", 0}}, {{"sceneName", "A"}, {"sceneIndex", 1}}})}});
            r.demora = demora;
            return r;
        });
        f.responder("GetInputList", {{"inputs", Json::array({{{"inputName", "Mic"}}, 7, {{"inputName", 3}},
                                                             {{"inputName", "Cam"}, {"inputKind", "v4l2"}}})}});
        f.responder("GetStreamStatus", {{"outputActive", true}});
        f.responder("GetRecordStatus", {{"outputActive", false}});
        // «A» holds a group and the scene «B»; «B» an input. Odd items are skipped.
        f.al_pedir("GetSceneItemList", [](prueba::SesionFalsa&, const prueba::Pedido& p) {
            if (p.datos && p.datos->value("sceneName", "") == "A")
                return prueba::Respuesta::ok({{"sceneItems", Json::array({{{"sourceName", "Redes"}, {"isGroup", true}},
                                                                          {{"sourceName", "B"}, {"isGroup", false}},
                                                                          {{"sourceName", "B"}, {"isGroup", nullptr}},
                                                                          {{"isGroup", true}}, 5})}});
            return prueba::Respuesta::ok({{"sceneItems", Json::array({{{"sourceName", "Mic"}, {"isGroup", false}}})}});
        });
        // Inside the group, a hidden text.
        f.responder("GetGroupSceneItemList",
                    {{"sceneItems", Json::array({{{"sourceName", "Texto"}, {"sceneItemEnabled", false}}})}});
    }
    // The context read while the fake clock runs out the 2 seconds once
    // `lotes` batches are on their way (their answers come later).
    ContextoObs leer_tarde(prueba::ObsFalso& f, std::size_t lotes) {
        std::optional<ContextoObs> leido;
        auto tarea = [](std::shared_ptr<obs::EstadoObs> e, std::optional<ContextoObs>* out) -> QCoro::Task<void> {
            *out = co_await chat::contexto_obs(std::move(e));
        }(estado, &leido);
        prueba::hasta([&] { return f.lotes().size() == lotes; });
        reloj->avanzar(std::chrono::milliseconds(2000));
        prueba::hasta([&] { return leido.has_value(); });
        return leido.value_or(ContextoObs{{"sin respuesta"}, {}});
    }
    static ContextoObs leido(std::vector<std::string> fuentes) {
        ContextoObs c{{"A", "B"}, std::move(fuentes)};
        c.grupos = {"Redes"};
        c.anidadas = {"B"};
        c.emitiendo = true;
        c.grabando = false;
        // «A» is on air: what shows there and in its group.
        c.al_aire = "A";
        c.visibles = {{"Redes", true}, {"B", true}, {"Texto", false}};
        // Every scene's and group's items as listed, for a card to say where
        // a source is.
        c.items = {{"A", {"Redes", "B", "B"}}, {"B", {"Mic"}}, {"Redes", {"Texto"}}};
        return c;
    }
};

}  // namespace

TEST_F(LecturaContexto, SinConexionListasVacias) {
    const ContextoObs sin_conexion{{}, {}, true};
    EXPECT_EQ(prueba::correr(chat::contexto_obs(nullptr)), sin_conexion);
    EXPECT_EQ(prueba::correr(chat::contexto_obs(estado)), sin_conexion);
    EXPECT_FALSE(estado->conexion->cerrojo().tomado());
}

TEST_F(LecturaContexto, LeeEscenasYEntradasEnUnLote) {
    prueba::ObsFalso f;
    escenas_y_entradas(f);
    conectar(f);
    EXPECT_EQ(prueba::correr(chat::contexto_obs(estado)), leido({"Mic", "Cam"}));
    // The lists and the states in one batch, every scene's items in a
    // second, the groups' items in a third.
    EXPECT_EQ(f.lotes().size(), 3u);
    EXPECT_FALSE(estado->conexion->cerrojo().tomado());
    // A refused read leaves its list empty; the others still count.
    f.rechazar("GetInputList", 600, "no");
    EXPECT_EQ(prueba::correr(chat::contexto_obs(estado)), leido({}));
    f.rechazar("GetSceneItemList", 600, "no");
    ContextoObs sin_items{{"A", "B"}, {}, false, {}, {}, true, false};
    sin_items.al_aire = "A";
    EXPECT_EQ(prueba::correr(chat::contexto_obs(estado)), sin_items);
}

// A complaint about sound reads every input's mute, level and monitor type
// and the global devices in one more batch: an input without sound (its
// mute refused) is left out, a fader at the bottom is −∞.
// OBS's scene collections are read only for a message that puts on a scene
// by words nothing here names, in a batch of their own after the rest.
TEST_F(LecturaContexto, LasColeccionesSoloParaUnaEscenaQueNoEsta) {
    prueba::ObsFalso f;
    escenas_y_entradas(f);
    f.responder("GetSceneCollectionList", {{"currentSceneCollectionName", "Torneo"},
                                           {"sceneCollections", Json::array({"Quinta", "Torneo", 4})}});
    conectar(f);
    ContextoObs esperado = leido({"Mic", "Cam"});
    EXPECT_EQ(prueba::correr(chat::contexto_para(estado, "pon la b")), esperado);
    const auto tipos = f.tipos_pedidos();
    EXPECT_EQ(std::count(tipos.begin(), tipos.end(), "GetSceneCollectionList"), 0);
    esperado.coleccion = "Torneo";
    esperado.colecciones = {"Quinta", "Torneo"};
    EXPECT_EQ(prueba::correr(chat::contexto_para(estado, "pon la charla")), esperado);
    EXPECT_EQ(f.lotes().back()["d"]["requests"].size(), 1u);
    EXPECT_FALSE(estado->conexion->cerrojo().tomado());
}

TEST_F(LecturaContexto, ConSonidoLeeCadaEntradaYLosDispositivosGlobales) {
    prueba::ObsFalso f;
    escenas_y_entradas(f);
    f.responder("GetSpecialInputs", {{"desktop1", nullptr}, {"mic1", "Mic"}});
    f.al_pedir("GetInputMute", [](prueba::SesionFalsa&, const prueba::Pedido& p) {
        if (p.datos && p.datos->value("inputName", "") == "Cam") return prueba::Respuesta::rechazo(606, "sin sonido");
        return prueba::Respuesta::ok({{"inputMuted", true}});
    });
    f.responder("GetInputVolume", {{"inputVolumeMul", 0.0}, {"inputVolumeDb", nullptr}});
    f.responder("GetInputAudioMonitorType", {{"monitorType", "OBS_MONITORING_TYPE_MONITOR_ONLY"}});
    conectar(f);
    const ContextoObs c = prueba::correr(chat::contexto_obs(estado, true));
    ASSERT_TRUE(c.sonido.has_value());
    chat::sonido::Entrada mic;
    mic.nombre = "Mic";
    mic.silenciada = true;
    mic.db = std::nullopt;
    mic.monitor = "OBS_MONITORING_TYPE_MONITOR_ONLY";
    mic.donde = chat::sonido::Entrada::Donde::global;
    EXPECT_EQ(*c.sonido, (chat::sonido::EstadoSonido{"A", {mic}}));
    EXPECT_EQ(f.lotes().size(), 4u);
    // Without a complaint nothing of the sound is asked (the scenes' items
    // ride with the first batch, the scenes being known by now).
    EXPECT_FALSE(prueba::correr(chat::contexto_obs(estado)).sonido.has_value());
    EXPECT_EQ(f.lotes().size(), 6u);
}

// The scenes the last reading on this connection listed have their items
// asked for in the first batch. A scene added since is read in a batch of
// its own, one removed since is left out, and a new connection starts from
// nothing.
TEST_F(LecturaContexto, LasEscenasYaVistasLeenSusElementosEnElPrimerLote) {
    prueba::ObsFalso f;
    escenas_y_entradas(f);
    conectar(f);
    const auto peticiones = [&f](std::size_t lote) { return f.lotes().at(lote)["d"]["requests"].size(); };
    EXPECT_EQ(prueba::correr(chat::contexto_obs(estado)), leido({"Mic", "Cam"}));
    ASSERT_EQ(f.lotes().size(), 3u);
    EXPECT_EQ(peticiones(0), 4u);
    EXPECT_EQ(prueba::correr(chat::contexto_obs(estado)), leido({"Mic", "Cam"}));
    ASSERT_EQ(f.lotes().size(), 5u);
    EXPECT_EQ(peticiones(3), 6u);

    const auto escenas = [&f](Json lista) {
        f.al_pedir("GetSceneList", [lista](prueba::SesionFalsa&, const prueba::Pedido&) {
            return prueba::Respuesta::ok({{"currentProgramSceneName", "A"}, {"scenes", lista}});
        });
    };
    escenas(Json::array({{{"sceneName", "C"}, {"sceneIndex", 0}}, {{"sceneName", "A"}, {"sceneIndex", 1}}}));
    ContextoObs otra = prueba::correr(chat::contexto_obs(estado));
    ASSERT_EQ(f.lotes().size(), 8u);
    EXPECT_EQ(peticiones(5), 6u);
    EXPECT_EQ(peticiones(6), 1u);
    EXPECT_EQ(f.lotes().at(6)["d"]["requests"][0]["requestData"]["sceneName"], "C");
    EXPECT_EQ(otra.escenas, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(otra.items.count("B"), 0u);
    EXPECT_EQ(otra.items["C"], std::vector<std::string>{"Mic"});

    conectar(f);
    (void)prueba::correr(chat::contexto_obs(estado));
    ASSERT_EQ(f.lotes().size(), 11u);
    EXPECT_EQ(peticiones(8), 4u);
}

// OBS closed the link (closed or killed): the context says it is lost, not
// too busy, and asks nothing of the dead socket.
TEST_F(LecturaContexto, UnaConexionQueObsCerroEsPerdida) {
    prueba::ObsFalso f;
    escenas_y_entradas(f);
    conectar(f);
    f.sesion()->cortar();
    prueba::hasta([&] {
        auto acceso = estado->conexion->intentar();
        return acceso && (**acceso)->cerrada().has_value();
    });
    const ContextoObs c = prueba::correr(chat::contexto_obs(estado));
    EXPECT_TRUE(c.sin_conexion);
    EXPECT_TRUE(c.perdida);
    EXPECT_TRUE(c.escenas.empty());
    EXPECT_TRUE(f.lotes().empty());
}

TEST_F(LecturaContexto, CerrojoOcupadoMasDeDosSegundos) {
    estado->reloj = reloj;
    prueba::ObsFalso f;
    escenas_y_entradas(f);
    conectar(f);
    auto ocupado = estado->conexion->intentar();
    ASSERT_TRUE(ocupado.has_value());
    std::optional<ContextoObs> leido;
    auto tarea = [](std::shared_ptr<obs::EstadoObs> e, std::optional<ContextoObs>* out) -> QCoro::Task<void> {
        *out = co_await chat::contexto_obs(std::move(e));
    }(estado, &leido);
    prueba::vaciar_eventos();
    EXPECT_FALSE(leido.has_value());
    reloj->avanzar(std::chrono::milliseconds(1999));
    prueba::vaciar_eventos();
    EXPECT_FALSE(leido.has_value());
    reloj->avanzar(std::chrono::milliseconds(1));
    prueba::hasta([&] { return leido.has_value(); });
    EXPECT_EQ(*leido, ContextoObs{});
    EXPECT_EQ(estado->conexion->cerrojo().en_espera(), 0u);  // it left the queue
    EXPECT_TRUE(f.lotes().empty());
    ocupado->soltar();
    EXPECT_FALSE(estado->conexion->cerrojo().tomado());
}

TEST_F(LecturaContexto, ObsLentoSeAbandonaYLaConexionSigueSirviendo) {
    estado->reloj = reloj;
    prueba::ObsFalso f;
    escenas_y_entradas(f, std::chrono::milliseconds(300));  // wall clock: answers after the fake 2 s
    conectar(f, reloj);
    // The scenes that may have come are dropped.
    EXPECT_EQ(leer_tarde(f, 1), ContextoObs{});
    EXPECT_FALSE(estado->conexion->cerrojo().tomado());
    // The late batch answer arrives on the wire and is skipped by the next request.
    f.responder("GetVersion", {{"obsVersion", "29"}});
    auto acceso = estado->conexion->intentar();
    ASSERT_TRUE(acceso.has_value());
    auto r = prueba::correr(obs::protocolo::peticion(***acceso, "GetVersion"));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ((*r)["obsVersion"], "29");
}

// Out of time while the scenes' items are on their way: the names of the
// first batch go too, as when that one is late.
TEST_F(LecturaContexto, ItemsLentosSeAbandonanConTodoLoLeido) {
    estado->reloj = reloj;
    prueba::ObsFalso f;
    escenas_y_entradas(f);
    f.al_pedir("GetSceneItemList", [](prueba::SesionFalsa&, const prueba::Pedido&) {
        auto r = prueba::Respuesta::ok({{"sceneItems", Json::array()}});
        r.demora = std::chrono::milliseconds(300);  // wall clock: answers after the fake 2 s
        return r;
    });
    conectar(f, reloj);
    EXPECT_EQ(leer_tarde(f, 2), ContextoObs{});
    EXPECT_FALSE(estado->conexion->cerrojo().tomado());
}

TEST(DavidDecidir, SinConexionDecideIgual) {
    prueba::asegurar_aplicacion();
    lib::Tabla tabla;
    lib::Estados estados;
    chat::registrar(tabla, estados);
    const auto* c = tabla.buscar("david_decidir");
    ASSERT_NE(c, nullptr);
    prueba::VariableEntorno apagada("DAVID_TELEMETRIA", "0");
    auto r = prueba::correr(c->asincrono(lib::Llamada{"david_decidir", {{"mensaje", "empieza a grabar"}}, &estados}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)["tipo"], "plan");
    EXPECT_EQ((*r)["accion"], "obs.iniciar_grabacion");
    EXPECT_EQ((*r)["ejecutable"], false);
}

}  // namespace unidad_chat_decidir_test
