// The pure parts of a turn: the message's language, the phrases that ask for
// the check before going live, and the cleaning of the model's answer.

#include "agente/idioma.hpp"
#include "agente/respuesta.hpp"

#include <gtest/gtest.h>

#include <string>

namespace unidad_agente_respuesta_test {

namespace {

using namespace agente;

// Spanish is the fallback: no listed word, a tie, or accepted accented letters alone all give
// "es". One Cyrillic letter is enough for "otro", but signs such as ½, ², º or ٣ must not count as
// foreign letters, or a Spanish message with a figure in it would change language.
TEST(IdiomaDelMensaje, PorPalabrasYLetras) {
    struct Caso {
        const char* mensaje;
        const char* idioma;
    };
    const Caso casos[] = {
        {"please fix my mic, the sound is bad", "en"},
        {"pon la escena de juego y quita el micro", "es"},
        {"você pode coloca a minha cena, obrigado", "otro"},
        {"ich bitte mach mein mikrofon", "otro"},
        {"д", "otro"},                      // one Cyrillic letter decides at once
        {"xyz 123", "es"},                   // no listed word
        {"the la", "es"},                    // a tie
        {"não á ã", "es"},                   // accepted accented letters alone
        {"I'm ready, can you start it", "en"},
        {"マイク", "otro"},
        {"sube el micro ½ punto y pon la escena a 1080²", "es"},  // numbers are no letters
        {"es mi 1.º directo con la 2.ª cámara", "es"},
        {"pon la escena ٣", "es"},
    };
    for (const auto& c : casos) EXPECT_EQ(idioma_del_mensaje(c.mensaje), c.idioma) << c.mensaje;
}

TEST(IdiomaDelMensaje, FrasesDeRevisionPrevia) {
    // Capitals, a doubled space and a question mark inside the phrase must not hide it, so the
    // match cannot run on the raw text.
    EXPECT_TRUE(pide_revision_previa("¿Estoy  LISTO? para hoy"));
    EXPECT_TRUE(pide_revision_previa("am I ready to stream tonight"));
    EXPECT_TRUE(pide_revision_previa("Revisión antes de salir, porfa"));
    EXPECT_FALSE(pide_revision_previa("pon la escena de juego"));
}

TEST(RespuestaLimpia, Limpieza) {
    struct Caso {
        std::string entrada;
        std::string salida;
    };
    // Longer than a reply may be: the last row expects 880 letters and then one "…" that marks the
    // cut.
    const std::string largo(1000, 'a');
    // A bracketed line goes whole, while a bracket opened mid-line takes the rest of that line
    // too. A reply that is nothing but a code block would end up empty, so FUERA_DE_LO_MIO stands
    // in. The space after "código" is what removing "()" leaves behind.
    const Caso casos[] = {
        {"  Hola.\n[nota interna]\n(Qué pasó: nada)\nAdiós  ", "Hola.\nAdiós"},
        {"Cambio hecho. [Propuse un plan] resto", "Cambio hecho."},
        {"Usa obs.cambiar_escena ahora", "Usa eso ahora"},
        {"Tu wasapi_input_capture, suena", "Tu eso suena"},
        {"Pon rnnoise y speex", "Pon RNNoise y Speex"},
        {"```json\n{\"a\":1}\n```", std::string(FUERA_DE_LO_MIO)},
        {"Mira esto con calma:\n```\ncode\n```", "Mira esto con calma:"},
        {"## Título\n**negrita** y `código` ()", "Título\nnegrita y código "},
        {"Versión 1.5 de obs.studio", "Versión 1.5 de obs.studio"},
        // Levels read with a decimal comma; code keeps what it says.
        {"Tu micro está a 0.0 dB; déjalo en -6.5dB. Con `-3.0 dB` también vale.",
         "Tu micro está a 0,0 dB; déjalo en -6,5dB. Con -3.0 dB también vale."},
        {largo, std::string(880, 'a') + "…"},
    };
    for (const auto& c : casos) EXPECT_EQ(limpiar_respuesta(c.entrada), c.salida) << c.entrada;
}

TEST(RespuestaLimpia, IdentificadoresInternos) {
    for (const char* si : {"obs.cambiar_escena", "audio.preparar_micro", "foo.bar_baz", "noise_suppress_filter",
                           "color_source_v3", "wasapi_input_capture", "dshow_input_v2_x"})
        EXPECT_TRUE(es_identificador_interno(si)) << si;
    // Near misses: no underscore after the dot, an underscore but no dot, a capital first letter.
    // Accepting "mi_escena" would hide a name the streamer may have chosen.
    for (const char* no : {"obs.studio", "hola", "a.b.c", "mi_escena", "Obs.cambiar_escena", "input_x"})
        EXPECT_FALSE(es_identificador_interno(no)) << no;
}

TEST(RespuestaLimpia, TitulosMarkdown) {
    // Repeated marks go, spaced or not, but only at the start of a line, so "d #" stays whole.
    EXPECT_EQ(quitar_titulos_markdown("### ### a\n## b\n# # c\nd #"), "a\nb\nc\nd #");
}

}  // namespace

}  // namespace unidad_agente_respuesta_test
