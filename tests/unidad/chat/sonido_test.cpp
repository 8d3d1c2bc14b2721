// A complaint that something is not heard: which messages are one, what OBS
// says of that sound (muted, −∞, very low, monitor only, hidden or missing in
// the scene on air) and the card that mends it, and the fallback when it is
// all fine, which never blames the picture or the encoder.

#include <gtest/gtest.h>

#include "chat/decidir.hpp"
#include "chat/sonido.hpp"

namespace unidad_chat_sonido_test {

using Json = nlohmann::json;
using chat::sonido::Entrada;
using chat::sonido::Que;
using Donde = chat::sonido::Entrada::Donde;

namespace {

Entrada entrada(std::string nombre, std::string tipo, Donde donde = Donde::al_aire) {
    Entrada e;
    e.nombre = std::move(nombre);
    e.tipo = std::move(tipo);
    e.db = 0.0;
    e.donde = donde;
    return e;
}

// The streamer's collection: a mic, the game's sound, music, and a global
// desktop device, all fine.
chat::sonido::EstadoSonido bien() {
    return {"Juego Principal",
            {entrada("Micrófono Shure", "wasapi_input_capture"), entrada("Audio del Juego", "wasapi_process_output_capture"),
             entrada("Música Lofi", "ffmpeg_source"), entrada("Audio del escritorio", "wasapi_output_capture", Donde::global)}};
}

Entrada& de(chat::sonido::EstadoSonido& e, std::string_view nombre) {
    for (auto& x : e.entradas)
        if (x.nombre == nombre) return x;
    throw std::logic_error("no such input");
}

Json decidir(const char* mensaje, const chat::ContextoObs& c) {
    return Json(chat::eleccion_en_json(chat::decidir(mensaje, c, chat::Anotador{})));
}

chat::ContextoObs contexto(chat::sonido::EstadoSonido sonido) {
    chat::ContextoObs c{{"Juego Principal", "Descanso"}, {}};
    for (const auto& e : sonido.entradas) c.fuentes.push_back(e.nombre);
    c.fuentes.push_back("Captura del Juego");
    c.grupos = {"Sonidos"};
    c.al_aire = sonido.escena;
    c.sonido = std::move(sonido);
    return c;
}

}  // namespace

TEST(Sonido, QuejasDeQueNoSeOye) {
    const std::vector<std::pair<const char*, std::optional<Que>>> casos = {
        {"no se me oye!! q pasa", Que::voz},
        {"NO SE ME ESCUCHA", Que::voz},
        {"nadie me oye en el stream", Que::voz},
        {"no me oyen", Que::voz},
        {"el micro no suena", Que::voz},
        {"no se oye el juego", Que::juego},
        {"el juego no se oye casi, subelo", Que::juego},
        {"no suena la música", Que::musica},
        {"no se escucha la cancion", Que::musica},
        {"no se oye nada", Que::todo},
        {"no hay sonido en el directo", Que::todo},
        // Typed in a hurry: read by how it sounds, and one slip in a long word.
        {"nose me oye", Que::voz},
        {"no se me olle", Que::voz},
        {"no se me escuha nada", Que::voz},
        {"nadie me oie", Que::voz},
        {"NOSE ME OYEEE", Que::voz},
        {"no se olle el jeugo", Que::juego},
        {"no suena la musika", Que::musica},
        // Loud, badly or well heard is no «not heard».
        {"el micro se oye muy alto", std::nullopt},
        {"se me escucha mal", std::nullopt},
        {"la música suena bien", std::nullopt},
        {"sube la música", std::nullopt},
        {"nose que pasa con la camara", std::nullopt},
        {"no se me ocurre nada", std::nullopt},
    };
    for (const auto& [m, que] : casos) EXPECT_EQ(chat::sonido::queja(m), que) << m;
}

TEST(Sonido, CadaFalloConLoQueLoArregla) {
    struct Caso {
        const char* nombre;
        const char* mensaje;
        std::function<void(chat::sonido::EstadoSonido&)> romper;
        std::optional<std::string> accion;
        Json argumentos;
        std::string dice;
    };
    const std::vector<Caso> casos = {
        {"silenciado", "no se me oye!! q pasa", [](auto& e) { de(e, "Micrófono Shure").silenciada = true; },
         "audio.silenciar_fuente", {{"fuente", "Micrófono Shure"}, {"silenciar", false}},
         "«Micrófono Shure» está silenciada en OBS"},
        {"a −∞", "no se oye el juego", [](auto& e) { de(e, "Audio del Juego").db.reset(); }, "audio.ajustar_volumen",
         {{"fuente", "Audio del Juego"}, {"db", -10.0}}, "(−∞)"},
        {"muy baja", "no suena la música", [](auto& e) { de(e, "Música Lofi").db = -42.04; }, "audio.ajustar_volumen",
         {{"fuente", "Música Lofi"}, {"db", -10.0}}, "a -42,0 dB"},
        {"solo monitor", "no se me oye",
         [](auto& e) { de(e, "Micrófono Shure").monitor = "OBS_MONITORING_TYPE_MONITOR_ONLY"; }, std::nullopt,
         Json::object(), "«Solo monitorización (salida silenciada)»"},
        {"oculta en la escena", "no se me oye", [](auto& e) { de(e, "Micrófono Shure").donde = Donde::oculta;
                                                               de(e, "Micrófono Shure").mostrar = "Micrófono Shure";
                                                               de(e, "Micrófono Shure").en = "Juego Principal"; },
         "obs.ver_fuente", {{"fuente", "Micrófono Shure"}, {"visible", true}, {"escena", "Juego Principal"}},
         "oculta en la escena al aire «Juego Principal»"},
        {"su grupo oculto", "no se oye la lofi", [](auto& e) { de(e, "Música Lofi").donde = Donde::oculta;
                                                               de(e, "Música Lofi").mostrar = "Sonidos";
                                                               de(e, "Música Lofi").en = "Juego Principal"; },
         "obs.ver_fuente", {{"fuente", "Sonidos"}, {"visible", true}, {"escena", "Juego Principal"}},
         "dentro de «Sonidos», que está oculto"},
        {"fuera de la escena", "no se oye el juego", [](auto& e) { de(e, "Audio del Juego").donde = Donde::fuera; },
         std::nullopt, Json::object(), "no está en la escena al aire «Juego Principal»"},
            {"la voz, aunque nombre el juego", "no se me oye por encima del juego",
         [](auto& e) { de(e, "Micrófono Shure").silenciada = true; }, "audio.silenciar_fuente",
         {{"fuente", "Micrófono Shure"}, {"silenciar", false}}, "silenciada"},
        // Muted beats everything else it may have.
        {"silenciado y bajo", "no se me oye",
         [](auto& e) {
             de(e, "Micrófono Shure").silenciada = true;
             de(e, "Micrófono Shure").db = -50.0;
         },
         "audio.silenciar_fuente", {{"fuente", "Micrófono Shure"}, {"silenciar", false}}, "silenciada"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto estado = bien();
        c.romper(estado);
        const auto r = decidir(c.mensaje, contexto(estado));
        const std::string texto = r.value("razon", r.value("mensaje", ""));
        EXPECT_NE(texto.find(c.dice), std::string::npos) << r.dump();
        if (c.accion) {
            ASSERT_EQ(r["tipo"], "plan") << r.dump();
            EXPECT_EQ(r["accion"], *c.accion);
            EXPECT_EQ(r["argumentos"], c.argumentos);
        } else {
            // Done in OBS by hand: said where, nothing unrelated offered.
            ASSERT_EQ(r["tipo"], "negativa") << r.dump();
            EXPECT_EQ(r["enCambio"], Json::array()) << r.dump();
            EXPECT_NE(texto.find("OBS"), std::string::npos) << texto;
        }
    }
}

// All fine: it says what it checked and goes on as the rules read the
// message; a sound complaint never gets the diagnosis of dropped frames, the
// resolution or the bitrate.
TEST(Sonido, TodoBienSeDiceYNoCulpaAlCodificador) {
    const auto r = decidir("no se me oye!! q pasa", contexto(bien()));
    ASSERT_EQ(r["tipo"], "negativa") << r.dump();
    EXPECT_EQ(r["mensaje"].get<std::string>().rfind("En OBS «Micrófono Shure» suena: tiene sonido, está a 0,0 dB", 0), 0u)
        << r.dump();
    for (const auto& a : r["enCambio"])
        for (const char* nunca : {"obs.diagnosticar", "obs.cambiar_salida", "obs.cambiar_bitrate"})
            EXPECT_NE(a["accion"], nunca) << r.dump();
    // Without the sound read (an OBS too slow), the same filter on the offers.
    auto sin = contexto(bien());
    sin.sonido.reset();
    auto sin_lectura = decidir("no se me oye!! q pasa", sin);
    for (const auto& a : sin_lectura["enCambio"]) EXPECT_NE(a["accion"], "obs.diagnosticar");
    // One of two mics fine: OBS is not what keeps it quiet.
    auto dos = bien();
    dos.entradas.push_back(entrada("Micro de reserva", "wasapi_input_capture"));
    de(dos, "Micro de reserva").silenciada = true;
    EXPECT_EQ(chat::sonido::revisar(Que::voz, "no se me oye", dos).arreglo, std::nullopt);
    // No mic at all, or nothing with sound: said so, with where OBS adds one.
    auto sin_micro = bien();
    sin_micro.entradas.erase(sin_micro.entradas.begin());
    const auto r2 = decidir("no se me oye", contexto(sin_micro));
    EXPECT_EQ(r2["mensaje"].get<std::string>().rfind("En OBS no hay ninguna fuente de micro", 0), 0u) << r2.dump();
    EXPECT_EQ(r2["enCambio"], Json::array());
    EXPECT_EQ(chat::sonido::revisar(Que::todo, "no se oye nada", {"Juego Principal", {}}).arreglo->razon.rfind(
                  "En OBS no hay ninguna fuente con sonido", 0),
              0u);
    // A louder request about a fine source keeps its volume step.
    const auto sube = decidir("el juego no se oye casi, subelo", contexto(bien()));
    EXPECT_EQ(sube["accion"], "audio.ajustar_volumen") << sube.dump();
    EXPECT_EQ(sube["argumentos"], (Json{{"fuente", "Audio del Juego"}, {"paso", 3.0}}));
}

// Where each input is heard from: the scene on air, inside its visible or
// hidden groups and nested scenes, or not at all; global devices always.
TEST(Sonido, SituarMiraGruposYEscenasAnidadas) {
    using chat::sonido::Item;
    const chat::sonido::ItemsPorEscena items = {
        {"Directo", {{"Micro", true, false}, {"Sonidos", false, true}, {"Capa", true, false}, {"Oculto", false, false}}},
        {"Sonidos", {{"Lofi", true, false}}},
        {"Capa", {{"Alerta", false, false}, {"Voz IA", true, false}}},
        {"Otra", {{"Juego", true, false}}},
    };
    std::vector<Entrada> entradas;
    for (const char* n : {"Micro", "Lofi", "Alerta", "Voz IA", "Juego", "Oculto", "Escritorio"})
        entradas.push_back(entrada(n, ""));
    const auto e = chat::sonido::situar("Directo", items, {"Escritorio"}, entradas);
    const auto donde = [&](std::string_view n) {
        for (const auto& x : e.entradas)
            if (x.nombre == n) return std::tuple{x.donde, x.mostrar, x.en};
        return std::tuple{Donde::fuera, std::string("?"), std::string("?")};
    };
    EXPECT_EQ(donde("Micro"), std::tuple(Donde::al_aire, std::string(), std::string()));
    EXPECT_EQ(donde("Lofi"), std::tuple(Donde::oculta, std::string("Sonidos"), std::string("Directo")));
    EXPECT_EQ(donde("Alerta"), std::tuple(Donde::oculta, std::string("Alerta"), std::string("Capa")));
    EXPECT_EQ(donde("Voz IA"), std::tuple(Donde::al_aire, std::string(), std::string()));
    EXPECT_EQ(donde("Juego"), std::tuple(Donde::fuera, std::string(), std::string()));
    EXPECT_EQ(donde("Oculto"), std::tuple(Donde::oculta, std::string("Oculto"), std::string("Directo")));
    EXPECT_EQ(donde("Escritorio"), std::tuple(Donde::global, std::string(), std::string()));
}

}  // namespace unidad_chat_sonido_test
