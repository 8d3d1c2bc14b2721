// Text folding, name keys, name fixing and keywords: the matching that every
// rule and every name of OBS goes through.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "decisor/texto.hpp"

namespace unidad_decisor_texto_test {

using decisor::clave_nombre;
using decisor::normalizar;
using decisor::resolver_nombre;

TEST(TextoDecisor, Normalizar) {
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"", ""},
        {"  Hola\t\nMundo  ", "hola mundo"},
        {"ÁRBOL Cámara ÑANDÚ pingüino", "arbol camara nandu pinguino"},
        {"Ça va, São Paulo", "ça va, são paulo"},  // only the listed letters fold
        {"¿Dónde está el vídeo?", "¿donde esta el video?"},
        {"a\u00A0b\u2003c\u3000", "a b c"},       // Unicode white space
        {"-3,5 dB", "-3,5 db"},
    };
    for (const auto& [entrada, salida] : casos) EXPECT_EQ(normalizar(entrada), salida) << entrada;
}

TEST(TextoDecisor, ClaveNombre) {
    EXPECT_EQ(clave_nombre("Juego  (Retro)"), "juego retro");
    EXPECT_EQ(clave_nombre("Cámara_1!"), "camara 1");
    EXPECT_EQ(clave_nombre("¡¿!!"), "");
    EXPECT_EQ(clave_nombre("Starting Soon ✨"), "starting soon");
}

TEST(TextoDecisor, ResolverNombre) {
    const std::vector<std::string> escenas = {"Juego", "Juego Retro", "Charla", "BRB", "TV"};
    struct Caso {
        const char* dicho;
        std::optional<std::string> nombre;
    };
    const std::vector<Caso> casos = {
        {"Juego", "Juego"},                // same bytes
        {"juego retro", "Juego Retro"},    // same key
        {"JUEGO", "Juego"},                // same key, before the substring step sees two
        {"charl", "Charla"},               // one name holds the spoken key
        {"la charla larga", "Charla"},     // the spoken key holds one name
        {"jueg", std::nullopt},            // two names hold it: no guess
        {"la tv", std::nullopt},           // a 2-byte key is never looked for inside what was said
        {"!!", std::nullopt},              // empty key
        {"podcast", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(resolver_nombre(c.dicho, escenas), c.nombre) << c.dicho;
    EXPECT_EQ(resolver_nombre("!!", {"!!"}), "!!");  // byte for byte wins even without a key
}

// A short name is the start or a whole word of OBS's name; the words of a
// message vote, and only a name named the most is meant.
TEST(TextoDecisor, NombresCortos) {
    const std::vector<std::string> obs = {"Charla con el Chat", "Charla Final", "Pausa Café", "Música de Fondo",
                                          "Micrófono", "Créditos"};
    struct Caso {
        const char* dicho;
        std::vector<std::string> nombres;
    };
    const std::vector<Caso> casos = {
        {"charla", {"Charla con el Chat", "Charla Final"}},
        {"la pausa", {}},                    // the spoken key is «la pausa», the start of none
        {"pausa", {"Pausa Café"}},
        {"café", {"Pausa Café"}},            // a whole word
        {"fondo", {"Música de Fondo"}},
        {"MÚSICA", {"Música de Fondo"}},
        {"micro", {"Micrófono"}},            // the start of a word that is the whole name
        {"creditos", {"Créditos"}},
        {"ondo", {}},                        // inside a word is no part of the name
        {"ch", {}},                          // under 3 bytes
    };
    for (const auto& c : casos) EXPECT_EQ(decisor::nombres_por_parte(c.dicho, obs), c.nombres) << c.dicho;
    using V = std::vector<std::string>;
    EXPECT_EQ(decisor::nombres_por_palabras(V{"charla"}, obs), (V{"Charla con el Chat", "Charla Final"}));
    EXPECT_EQ(decisor::nombres_por_palabras(V{"charla", "final"}, obs), V{"Charla Final"});
    EXPECT_EQ(decisor::nombres_por_palabras(V{"hola", "tirones"}, obs), V{});
}

TEST(TextoDecisor, VerbosCorregidos) {
    const std::vector<std::pair<const char*, const char*>> casos = {
        {"ocualta la camra", "oculta la camra"},       // added letter; the name is left as typed
        {"Ocutla la Cámara", "oculta la Cámara"},      // swapped letters
        {"escnde el logo", "esconde el logo"},        // dropped letter
        {"quita el silencio", "quita el silencio"},   // a word of its own, not a slip
        {"pon nuestra escena", "pon nuestra escena"},
        {"muestra el logo", "muestra el logo"},       // already right
        {"pon la charla", "pon la charla"},           // short words are never mended
        {"sube la música ¡ya!", "sube la música ¡ya!"},
    };
    for (const auto& [entrada, salida] : casos) EXPECT_EQ(decisor::verbos_corregidos(entrada), salida) << entrada;
}

// Two spellings of the same spoken words share a key; other words do not.
TEST(TextoDecisor, ComoSuenaYDichoEn) {
    const std::vector<std::pair<const char*, const char*>> iguales = {
        {"no se me olle", "no se me oye"}, {"nose me oye", "no se me oye"}, {"NO SE ME OYEEE", "no se me oye"},
        {"noseme oye", "no se me oye"},    {"hoye", "oye"},                 {"nadie me oie", "nadie me oye"},
        {"escucha", "eskucha"},            {"quiero cinco", "kiero sinko"}, {"voz", "bos"},
        {"ゲーム音", "ゲーム音"},             {"no se me escuxa", "no se me escucha"}};
    for (const auto& [a, b] : iguales) EXPECT_EQ(decisor::como_suena(a), decisor::como_suena(b)) << a;
    const std::vector<std::pair<const char*, const char*>> distintas = {
        {"nos oye", "no se oye"}, {"oyen", "oye"}, {"no se me ocurre", "no se me oye"}, {"micro", "macro"}};
    for (const auto& [a, b] : distintas) EXPECT_NE(decisor::como_suena(a), decisor::como_suena(b)) << a;
    // A phrase's words next to each other, one slip allowed from 5 letters on.
    const auto dicho = [](const char* texto, const char* frase) {
        return decisor::dicho_en(decisor::como_suena(texto), decisor::como_suena(frase));
    };
    EXPECT_TRUE(dicho("oye no se me escuha nada", "no se me escucha"));
    EXPECT_TRUE(dicho("no se olle el jeugo", "juego"));
    EXPECT_FALSE(dicho("no se me ollen", "no se me oye"));
    EXPECT_FALSE(dicho("no me se oye", "no se me oye"));
    EXPECT_FALSE(dicho("no se", "no se me oye"));
}

// Names alike but for case and accents: the one spelt as typed, else the
// one in other capitals, else every one (for the streamer to choose); in a
// message, the longest name first.
TEST(TextoDecisor, ElNombreTalCualSeEscribio) {
    using V = std::vector<std::string>;
    const V camaras = {"Cámara", "Cámara 2", "Camara", "CAMARA"};
    struct Caso {
        const char* nombre;
        const char* escrito;
        V mismos;      // mismos_nombres
        V en_el_texto; // nombres_en_texto
    };
    for (const auto& c : std::vector<Caso>{
             {"los mismos bytes", "Camara", {"Camara"}, {"Camara"}},
             {"con tilde", "cámara", {"Cámara"}, {"Cámara"}},
             {"otras mayúsculas, tildes como se escribieron", "camara", {"Camara", "CAMARA"}, {"Camara", "CAMARA"}},
             {"la tilde en otro sitio: todas", "camará", {"Cámara", "Camara", "CAMARA"}, {"Cámara", "Camara", "CAMARA"}},
             {"el más largo en un mensaje", "pon la cámara 2 arriba", {}, {"Cámara 2"}},
             {"nada", "el micro", {}, {}},
         }) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(decisor::mismos_nombres(c.escrito, camaras), c.mismos);
        EXPECT_EQ(decisor::nombres_en_texto(c.escrito, camaras, c.escrito), c.en_el_texto);
    }
    // Two names named alike long are two things, whatever their spelling.
    EXPECT_EQ(decisor::nombres_en_texto("Abcde fghij", {"Abcde", "Fghij"}, "Abcde fghij"), (V{"Abcde", "Fghij"}));
    // The one spelt as typed, for every caller that takes one name.
    EXPECT_EQ(decisor::mismo_nombre("camara", camaras), "Camara");
    EXPECT_EQ(decisor::resolver_nombre("cámara", camaras), "Cámara");
}

TEST(TextoDecisor, PalabrasDePrisa) {
    EXPECT_EQ(decisor::palabras_de_prisa("la musica sta MUI alta", {}), "la musica esta muy alta");
    EXPECT_EQ(decisor::palabras_de_prisa("pon la scene de juego", {"Juego"}), "pon la escena de juego");
    // A word of one of OBS's names stays as typed.
    EXPECT_EQ(decisor::palabras_de_prisa("pon la scene cam", {"Scene Cam"}), "pon la scene cam");
}

TEST(TextoDecisor, PalabrasClave) {
    EXPECT_EQ(decisor::palabras_clave("oye quiero que me pongas la escena del juego juego"),
              (std::vector<std::string>{"pongas", "escena", "juego", "juego"}));
    EXPECT_EQ(decisor::palabras_clave("a de el y ok ya"), std::vector<std::string>{});
    EXPECT_EQ(decisor::palabras_clave("año 2024: ñu"), (std::vector<std::string>{"año", "2024", "ñu"}));
}

TEST(TextoDecisor, MismoNombreYNombreParecido) {
    const std::vector<std::string> fuentes = {"Cámara", "Música", "Micrófono", "Game Capture", "Mic"};
    EXPECT_EQ(decisor::mismo_nombre("musica", fuentes), "Música");
    EXPECT_EQ(decisor::mismo_nombre("MÚSICA", fuentes), "Música");
    EXPECT_EQ(decisor::mismo_nombre("music", fuentes), std::nullopt);  // no guessing from a part
    struct Caso {
        const char* dicho;
        std::optional<std::string> nombre;
    };
    const std::vector<Caso> casos = {
        {"Camera", "Cámara"},              // one letter changed
        {"camra", "Cámara"},               // one dropped
        {"microfonno", "Micrófono"},       // one added
        {"game captura", "Game Capture"},  // 12 letters: two allowed
        {"cámara", std::nullopt},          // the same key is no slip
        {"Mc", std::nullopt},              // too short to guess
        {"logo", std::nullopt},            // nothing that close
    };
    for (const auto& c : casos) EXPECT_EQ(decisor::nombre_parecido(c.dicho, fuentes), c.nombre) << c.dicho;
}

}  // namespace unidad_decisor_texto_test
