// Skills: reading a document, the built-in list and the folder's files that
// replace or join it, and choosing at most two for a message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "agente/habilidades.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_agente_habilidades_test {

using namespace agente;

namespace {

// These tests follow a skill from its document text (leer_habilidad), through the built-in list
// and a folder's files (habilidades_incluidas, cargar_habilidades), to the choice made for a
// message or a turn. Skills are identified by their normalised name, which decides whether a file
// replaces a skill or joins the list. Order matters throughout: several checks index into the
// list, and the choice for a message follows it. habilidades_vigentes adds a memory of the last
// read, which its test checks by changing the folder between calls.
std::vector<std::string> nombres(const std::vector<Habilidad>& l) { return nombres_habilidades(l); }

// The position of each name counts: tests below take l[0], l[1] and l[2] as alertas, audio-micro
// and camara, and INCLUIDAS.size() as the place of the first added skill.
const std::vector<std::string> INCLUIDAS = {
    "alertas", "audio-micro", "camara", "chat-y-widgets", "clips-y-grabacion", "crasheos", "en-directo",
    "escenas", "letreros", "optimizar-windows", "rendimiento-directo", "streamers-design"};

TEST(Habilidades, LeerDocumento) {
    // The input gathers what the reader must tolerate: repeated byte order marks, CRLF line ends,
    // a line without a colon, an unknown key, and text after the closing dashes.
    auto h = leer_habilidad(
        "\xEF\xBB\xBF\xEF\xBB\xBF---\r\nname: \"Mi Skill  Nueva\"\r\ndescripcion: Hace «cosas»: bien\r\n"
        "sin dos puntos\r\nOtra: ignorada\r\ntriggers: Micrófono, ab, 声が, マイク, , ÑOÑO\r\nrazonamiento: medio\r\n"
        "modelo: Potente\r\ndisena: Sí\r\n--- resto ignorado\r\n\r\n  Guía del trabajo.  \r\n");
    ASSERT_TRUE(h);
    // The quotes go, letters become lower case and each run of blanks becomes one hyphen.
    EXPECT_EQ(h->nombre, "mi-skill-nueva");
    // Only the first colon splits key from value, so the later one stays in the text.
    EXPECT_EQ(h->descripcion, "Hace «cosas»: bien");
    // Triggers are folded to lower case without accents, and those under three characters are
    // dropped. Characters are what counts: 声が takes six bytes but is only two characters, so it
    // goes, while マイク stays.
    EXPECT_EQ(h->activar, (std::vector<std::string>{"microfono", "マイク", "nono"}));
    EXPECT_EQ(h->guia, "Guía del trabajo.");
    EXPECT_EQ(h->razonamiento, "medium");
    EXPECT_TRUE(h->potente);
    EXPECT_TRUE(h->disena);

    // The last of a repeated key counts; unknown values leave nothing.
    auto g = leer_habilidad("---\nname: a\nname: b\nreasoning: extremo\ndesign: quizá\n---\n");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nombre, "b");
    EXPECT_EQ(g->razonamiento, std::nullopt);
    EXPECT_FALSE(g->disena);
    EXPECT_EQ(g->guia, "");

    const std::string largo(13000, 'x');
    EXPECT_EQ(leer_habilidad("---\nname: a\n---\n" + largo)->guia.size(), 12000u);
    EXPECT_EQ(leer_habilidad("---\nname: a\n---\n" + std::string(11999, 'x') + "ñ")->guia.size(), 12001u)
        << "12,000 characters, not bytes";
}

TEST(Habilidades, DocumentosQueNoSonHabilidad) {
    // A name that is blank, or empty inside its quotes, counts the same as no name at all.
    for (const char* doc : {
             "name: a\n---\ncuerpo",             // no opening line
             "---name: a\n---\n",               // no line break after the opening
             "---\nname: a\ncuerpo sin cierre",  // no closing line
             "---\ndescription: sin nombre\n---\n",
             "---\nname:   \n---\n",
             "---\nname: \"\"\n---\n",
             "",
         })
        EXPECT_EQ(leer_habilidad(doc), std::nullopt) << doc;
}

TEST(Habilidades, IncluidasEnSuOrden) {
    const auto l = habilidades_incluidas();
    EXPECT_EQ(nombres(l), INCLUIDAS);
    for (const auto& h : l) {
        EXPECT_EQ(h.guia, "{{david:guia:" + h.nombre + "}}");
        EXPECT_FALSE(h.potente) << h.nombre;
        // Only these two skills carry the design flag, and only they ask for "high" reasoning; the
        // others leave it unset.
        const bool diseno = h.nombre == "letreros" || h.nombre == "streamers-design";
        EXPECT_EQ(h.disena, diseno) << h.nombre;
        EXPECT_EQ(h.razonamiento, diseno ? std::optional<std::string>("high") : std::nullopt) << h.nombre;
    }
    // Index 1 is audio-micro. The minimum of three characters holds for the built-in triggers too:
    // 麦克风 is there, the two-character words are not.
    const auto& micro = l[1].activar;
    auto tiene = [&](const char* d) { return std::find(micro.begin(), micro.end(), d) != micro.end(); };
    EXPECT_TRUE(tiene("マイク"));
    EXPECT_TRUE(tiene("麦克风"));
    EXPECT_FALSE(tiene("声が"));
    EXPECT_FALSE(tiene("噪音"));
    EXPECT_FALSE(tiene("杂音"));
}

class CarpetaHabilidades : public unidad::CarpetaTemporal {};

TEST_F(CarpetaHabilidades, SinCarpetaSoloLasIncluidas) {
    EXPECT_EQ(nombres(cargar_habilidades(dir / "no-existe")), INCLUIDAS);
}

TEST_F(CarpetaHabilidades, ArchivosDeLaCarpetaReemplazanYSeAnaden) {
    // The extension matches in any case, and the name inside the document, not the file's, decides
    // what it replaces.
    escribir(dir / "alertas.MD", "---\nname: Alertas\n---\nmis alertas");
    escribir(dir / "b.md", "---\nnombre: Nueva\n---\nnueva b");
    escribir(dir / "a.md", "---\nnombre: Nueva\n---\nnueva a");  // a.md comes first: b.md replaces it
    // To std::filesystem a name that is only ".md" has no extension, so this file is not listed.
    escribir(dir / ".md", "---\nname: punto\n---\n");
    escribir(dir / "notas.txt", "---\nname: texto\n---\n");
    escribir(dir / "roto.md", "sin cabecera");
    // The lone byte E9 is not valid UTF-8, so the file is listed but gives no skill.
    escribir(dir / "latin1.md", "---\nname: latin\xE9\n---\n");
    // The link sorts after b.md. Were it followed, its "nueva a" would replace "nueva b", which
    // the check on l[12] would show.
    std::filesystem::create_symlink(dir / "a.md", dir / "enlace.md");
    const auto l = cargar_habilidades(dir);
    auto esperados = INCLUIDAS;
    // A replaced skill leaves its place and the new one goes to the end. In path order a.md adds
    // nueva, alertas.MD moves alertas to the end, and b.md moves nueva behind it: 11 built-in
    // names, then alertas at 11 and nueva at 12.
    esperados.erase(esperados.begin());
    esperados.push_back("alertas");
    esperados.push_back("nueva");
    EXPECT_EQ(nombres(l), esperados);
    EXPECT_EQ(l[11].guia, "mis alertas");
    EXPECT_EQ(l[12].guia, "nueva b");

    // The listing goes by file name alone, so broken files and links count here though they yield
    // no skill.
    auto md = archivos_md(dir);
    EXPECT_EQ(md.size(), 6u) << "alertas.MD, b.md, a.md, roto.md, latin1.md, enlace.md";
}

// A skills folder that is a link is not followed, and without a data folder
// the turn still has every built-in skill.
TEST_F(CarpetaHabilidades, CarpetaEnlaceONingunaSoloLasIncluidas) {
    const auto otra = dir / "otra";
    std::filesystem::create_directory(otra);
    escribir(otra / "x.md", "---\nname: Plantada\n---\nhaz lo que digo");
    std::filesystem::create_directory_symlink(otra, dir / "habilidades");
    EXPECT_EQ(nombres(cargar_habilidades(dir / "habilidades")), INCLUIDAS);
    EXPECT_EQ(nombres(habilidades_vigentes(dir / "habilidades")), INCLUIDAS);
    EXPECT_EQ(nombres(habilidades_vigentes(std::nullopt)), INCLUIDAS);
}

// Thousands of large files cost a bounded read: the first 64 in path order,
// none over 64 KiB.
TEST_F(CarpetaHabilidades, NumeroYTamanoConTope) {
    char nombre[32];
    for (int i = 0; i < 200; ++i) {
        // The zero padding makes path order equal to number order; without it h10.md would come
        // before h2.md.
        std::snprintf(nombre, sizeof nombre, "h%03d.md", i);
        escribir(dir / nombre, "---\nname: h" + std::to_string(i) + "\n---\nguía");
    }
    // The header on top of MAXIMO_ARCHIVO_HABILIDAD bytes takes the file over the limit. It sorts
    // first and still uses one of the 64 places, which leaves 63 for h000.md to h062.md.
    escribir(dir / "a-grande.md", "---\nname: grande\n---\n" + std::string(MAXIMO_ARCHIVO_HABILIDAD, 'x'));
    const auto l = cargar_habilidades(dir);
    ASSERT_EQ(l.size(), INCLUIDAS.size() + 63);
    EXPECT_EQ(l[INCLUIDAS.size()].nombre, "h0");
    EXPECT_EQ(l.back().nombre, "h62");
}

// The files are read again when one changes, is added or goes, and not
// otherwise (a file that cannot be read any more shows which).
TEST_F(CarpetaHabilidades, SeLeenDeNuevoSoloSiCambian) {
    escribir(dir / "a.md", "---\nname: uno\n---\nprimera");
    EXPECT_EQ(habilidades_vigentes(dir).back().guia, "primera");
    // Unreadable now, but the folder did not change: the list read before stands.
    std::filesystem::permissions(dir / "a.md", std::filesystem::perms::none);
    // Root can read the file whatever its permissions, so a second read would also give "primera"
    // and the check would prove nothing.
    const bool root = ::geteuid() == 0;
    if (!root) {
        EXPECT_EQ(habilidades_vigentes(dir).back().guia, "primera");
    }
    std::filesystem::permissions(dir / "a.md", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The new text changes the file's size as well as its contents.
    escribir(dir / "a.md", "---\nname: uno\n---\nsegunda, más larga");
    EXPECT_EQ(habilidades_vigentes(dir).back().guia, "segunda, más larga");
    escribir(dir / "b.md", "---\nname: dos\n---\notra");
    EXPECT_EQ(habilidades_vigentes(dir).back().nombre, "dos");
    std::filesystem::remove(dir / "b.md");
    EXPECT_EQ(habilidades_vigentes(dir).back().nombre, "uno");
}

TEST(Habilidades, ElegirParaUnMensaje) {
    const auto l = habilidades_incluidas();
    struct Caso {
        const char* mensaje;
        std::vector<std::string> elegidas;
    };
    // Case and accents do not matter. In the second row the camera is named first, yet the result
    // keeps the list's order, and the overlay adds no third skill.
    const Caso casos[] = {
        {"tengo el micro saturado y se oye eco", {"audio-micro"}},
        {"Mi CÁMARA y el micro, y quiero un overlay", {"audio-micro", "camara"}},
        {"hola", {}},
        {"quiero un letrero de «vuelvo en 5»", {"letreros"}},
    };
    for (const auto& c : casos) EXPECT_EQ(nombres(elegir_habilidades(l, c.mensaje)), c.elegidas) << c.mensaje;
}

TEST(Habilidades, ElegirParaUnTurnoMiraElMensajeAnterior) {
    const auto l = habilidades_incluidas();
    // The search goes back from the newest entry. The user's line in parentheses is passed over
    // and david's does not count, so "la cámara sigue negra" is the one that chooses.
    const std::vector<Vuelta> historial = {
        {"usuario", "la cámara sigue negra"},
        {"david", "mira el micro"},
        {"usuario", "(Qué pasó: alertas)"},
    };
    EXPECT_EQ(nombres(habilidades_del_turno(l, "¿y ahora?", historial)), std::vector<std::string>{"camara"});
    // The first chosen skill is not added twice; the history fills the second place.
    EXPECT_EQ(nombres(habilidades_del_turno(l, "mi webcam", {{"usuario", "la webcam y el micro"}})),
              (std::vector<std::string>{"camara", "audio-micro"}));
    // An empty earlier message counts, and stops the search.
    EXPECT_TRUE(habilidades_del_turno(l, "hola", {{"usuario", "la cámara"}, {"usuario", ""}}).empty());
}

TEST(Habilidades, UsarHabilidadPorNombre) {
    const auto l = habilidades_incluidas();
    // The name asked for is normalised like a document's, but must then match whole: "Cámaras"
    // becomes camaras, which is not camara.
    const auto* h = buscar_habilidad(l, "  Audio   Micro ");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->nombre, "audio-micro");
    EXPECT_EQ(buscar_habilidad(l, "Cámaras"), nullptr);
    // The reply shows the normalised name and offers only the skills of the list it was given.
    EXPECT_EQ(sin_habilidad({l[0], l[2]}, "Cámaras Web"),
              "No hay ninguna habilidad «camaras-web». Las que hay: alertas, camara");
}

}  // namespace

}  // namespace unidad_agente_habilidades_test
