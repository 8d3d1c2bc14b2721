// Writing design pages: the seven pages of a theme and the record of the
// choice, the writer behind the write command, reusing a complete set, the
// extra page of one scene, and the chat's create action.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "estudio/disenos/crear.hpp"
#include "estudio/disenos/escritura.hpp"
#include "estudio/disenos/pagina.hpp"
#include "estudio/disenos/tema.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_estudio_disenos_escritura_test {

namespace fs = std::filesystem;
using namespace estudio::disenos;

namespace {

class Escritura : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
    }
    fs::path disenos() const { return carpeta_disenos(); }

    // Every name in a folder, sorted: a temporary file left behind shows here.
    static std::vector<std::string> nombres(const fs::path& carpeta) {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(carpeta)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
    static std::vector<std::string> paginas() {
        std::vector<std::string> n;
        for (Pieza p : kPiezas) n.push_back(std::string(id_pieza(p)) + ".html");
        std::sort(n.begin(), n.end());
        return n;
    }
    // A complete set of placeholder pages for a theme, as an older write left it.
    void set_viejo(const std::string& tema) {
        for (Pieza p : kPiezas) escribir(disenos() / tema / (std::string(id_pieza(p)) + ".html"), "viejo");
    }
    static Datos datos_de_prueba() {
        Datos d;
        d.nombre = "Luna";
        d.titulo = "Hoy <b>jugamos</b>";
        d.minutos = 5;
        d.redes = {"@luna"};
        d.mensajes = {"Hola", "Adiós"};
        return d;
    }
    static Tema fila(std::string_view id) { return *tema_por_id(id); }
};

TEST_F(Escritura, SietePaginasEnLaCarpetaDelTemaYLaEleccionEnUltimo) {
    const Datos datos = datos_de_prueba();
    const Tema neon = fila("neon");
    auto r = escribir_disenos(disenos(), neon, datos);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 7u);
    for (std::size_t i = 0; i < kPiezas.size(); ++i) {
        const auto& [pieza, ruta] = (*r)[i];
        EXPECT_EQ(pieza, kPiezas[i]);
        EXPECT_EQ(ruta, disenos() / "neon" / (std::string(id_pieza(pieza)) + ".html"));
        // The page as it is built, with its script; the user's file alone.
        EXPECT_EQ(leer(ruta), html_diseno(pieza, neon, datos, true)) << ruta;
        struct stat st {};
        ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << ruta;
    }
    // Nothing else in the folder: no temporary file stays behind.
    EXPECT_EQ(nombres(disenos() / "neon"), paginas());
    EXPECT_EQ(leer(disenos() / "ultimo.json"), escribir_ultimo(Ultimo{"neon", datos}));
    EXPECT_EQ(leer_ultimo(disenos()), (Ultimo{"neon", datos}));

    // Writing again replaces every page whole.
    Datos otra = datos;
    otra.nombre = "Sol";
    ASSERT_TRUE(escribir_disenos(disenos(), neon, otra));
    EXPECT_EQ(leer(disenos() / "neon" / "banner.html"), html_diseno(Pieza::Banner, neon, otra, true));
    EXPECT_EQ(nombres(disenos() / "neon"), paginas());
    EXPECT_EQ(leer_ultimo(disenos())->datos.nombre, "Sol");
}

TEST_F(Escritura, UnTemaDerivadoVaASuPropiaCarpeta) {
    auto tema = tema_de_peticion(disenos(), "", "#8b5cf6", "");
    ASSERT_TRUE(tema) << tema.error();
    auto r = escribir_disenos(disenos(), *tema, Datos{});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->front().second, disenos() / "a_medida" / "empezamos.html");
    EXPECT_EQ(nombres(disenos() / "a_medida"), paginas());
    EXPECT_EQ(leer_ultimo(disenos())->tema, "a_medida");
}

TEST_F(Escritura, UnaPaginaQueNoSePuedeEscribirParaYNoAnotaLaEleccion) {
    // A folder where the pausa page goes: the first page is written, the
    // second is refused with the system's words, the rest are not tried.
    fs::create_directories(disenos() / "lima" / "pausa.html");
    auto r = escribir_disenos(disenos(), fila("lima"), Datos{});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
    EXPECT_TRUE(fs::is_regular_file(disenos() / "lima" / "empezamos.html"));
    EXPECT_FALSE(fs::exists(disenos() / "lima" / "final.html"));
    EXPECT_FALSE(fs::exists(disenos() / "ultimo.json"));
    EXPECT_EQ(nombres(disenos() / "lima"), (std::vector<std::string>{"empezamos.html", "pausa.html"}));

    // The theme's folder itself cannot be made: a file holds its name.
    escribir(disenos() / "retro", "no soy una carpeta");
    auto c = escribir_disenos(disenos(), fila("retro"), Datos{});
    ASSERT_FALSE(c);
    EXPECT_NE(c.error().find("(os error "), std::string::npos) << c.error();
    EXPECT_FALSE(fs::exists(disenos() / "ultimo.json"));

    // Through the writer for a theme id the same failure reads as a sentence.
    auto p = escribir_para_tema("retro", Datos{});
    ASSERT_FALSE(p);
    EXPECT_TRUE(p.error().starts_with("No se pudieron escribir los diseños: ")) << p.error();
}

// A page cut short while it is written (here the file-size limit stops the
// write after 64 bytes) never reaches OBS: the older page stays whole and
// nothing half-written is left beside it.
TEST_F(Escritura, UnaPaginaCortadaAMedioEscribirNoSustituyeALaAnterior) {
    set_viejo("neon");
    auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit antes{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
    rlimit corto = antes;
    corto.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &corto), 0);
    auto r = escribir_disenos(disenos(), fila("neon"), Datos{});
    ::setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, senal);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("(os error 27)"), std::string::npos) << r.error();
    for (Pieza p : kPiezas) EXPECT_EQ(leer(disenos() / "neon" / (std::string(id_pieza(p)) + ".html")), "viejo");
    EXPECT_EQ(nombres(disenos() / "neon"), paginas());
    EXPECT_FALSE(fs::exists(disenos() / "ultimo.json"));
}

TEST_F(Escritura, UnUltimoQueNoSePuedeEscribirNoImpideLasPaginas) {
    fs::create_directories(disenos() / "ultimo.json");
    auto r = escribir_disenos(disenos(), fila("minimal"), Datos{});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->size(), 7u);
    EXPECT_FALSE(leer_ultimo(disenos()));
}

TEST_F(Escritura, ElEscritorDeUnTemaSoloConoceLosTemasDeSerieYElKit) {
    struct Caso {
        const char* tema;
        const char* error;
    };
    for (const Caso& c : std::vector<Caso>{{"Lima", "No hay ningún tema «Lima»"},
                                           {"a_medida", "No hay ningún tema «a_medida»"},
                                           {" lima", "No hay ningún tema « lima»"},
                                           {"kit", "Todavía no hay un kit a medida"}}) {
        auto r = escribir_para_tema(c.tema, Datos{});
        ASSERT_FALSE(r) << c.tema;
        EXPECT_EQ(r.error(), c.error);
    }
    EXPECT_FALSE(fs::exists(disenos()));
    auto r = escribir_para_tema("sakura", datos_de_prueba());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(nombres(disenos() / "sakura"), paginas());
    EXPECT_EQ(leer_ultimo(disenos()), (Ultimo{"sakura", datos_de_prueba()}));
}

TEST_F(Escritura, UnConjuntoCompletoSeReusaSalvoQueSePidaAlgoNuevo) {
    set_viejo("lima");
    auto igual = escribir_con_kit(fila("lima"), "  ", "", false);
    ASSERT_TRUE(igual) << igual.error();
    EXPECT_EQ(igual->back().second, disenos() / "lima" / "alertas.html");
    for (const auto& [p, ruta] : *igual) EXPECT_EQ(leer(ruta), "viejo");
    EXPECT_FALSE(fs::exists(disenos() / "ultimo.json"));

    // A name, English or colours write the seven pages anew.
    struct Caso {
        const char* nombre;
        const char* colores;
        bool ingles;
    };
    for (const Caso& c : std::vector<Caso>{{"Luna", "", false}, {"", "", true}, {"", "#8b5cf6", false}}) {
        set_viejo("lima");
        auto r = escribir_con_kit(fila("lima"), c.nombre, c.colores, c.ingles);
        ASSERT_TRUE(r) << r.error();
        for (const auto& [p, ruta] : *r) EXPECT_NE(leer(ruta), "viejo") << c.nombre << c.colores << c.ingles;
        const auto u = leer_ultimo(disenos());
        ASSERT_TRUE(u);
        EXPECT_EQ(u->tema, "lima");
        EXPECT_EQ(u->datos.ingles, c.ingles);
    }
    EXPECT_EQ(leer_ultimo(disenos())->datos.nombre, "Luna") << "the stored name stays when none is given";

    // Six pages of seven are no set: written anew.
    set_viejo("retro");
    fs::remove(disenos() / "retro" / "marco.html");
    auto r = escribir_con_kit(fila("retro"), "", "", false);
    ASSERT_TRUE(r) << r.error();
    EXPECT_NE(leer(disenos() / "retro" / "empezamos.html"), "viejo");
}

// The kit's pages found on disk are handed out as they are only beside a
// saved kit that passes the checks (its own tests): without one, neither
// plain colours nor a name or English get them.
TEST_F(Escritura, LasPaginasDelKitSinUnKitQuePaseNoSeReusan) {
    set_viejo("kit");
    for (auto [nombre, colores, ingles] : std::vector<std::tuple<const char*, const char*, bool>>{
             {"", "#ff0000", false}, {"", "", false}, {"Luna", "", false}, {"", "", true}}) {
        auto n = escribir_con_kit(tema_kit(), nombre, colores, ingles);
        ASSERT_FALSE(n);
        EXPECT_EQ(n.error(), "No encuentro tu kit a medida; pídeme que lo diseñe otra vez.");
    }
}

TEST_F(Escritura, ElTemaDeUnMontajeTomaElKitSiEsLoMasReciente) {
    set_viejo("neon");
    set_viejo("kit");
    auto t = tema_de_la_carpeta(" ", "#8b5cf6", "");
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->id, "kit");
    // A theme named, or the create action, goes by the colours.
    EXPECT_EQ(tema_de_la_carpeta("neon", "#8b5cf6", "")->id, "a_medida");
    EXPECT_EQ(tema_de_la_carpeta("neon", "", "")->id, "neon");
    auto c = crear_disenos("", "", "#8b5cf6", "", "", 1);
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->second.id, "a_medida");
    EXPECT_EQ(c->first.titulo, "Diseños «A medida»");
}

TEST(ParteDelNombre, TituloYMinutos) {
    struct Caso {
        const char* titulo;
        std::optional<std::uint32_t> minutos;
        const char* parte;
    };
    const std::vector<Caso> casos = {
        {"Vuelvo en 5", 10, "vuelvo-en-5-10min"},
        {"¡Sorteo a las 9!", std::nullopt, "sorteo-a-las-9"},
        {"", std::nullopt, "propio"},
        {"", 15, "15min"},
        {"¡¿?! ★", 5, "5min"},
        {"Ñandú", std::nullopt, "nandu"},
        {"  --Hola   mundo--  ", std::nullopt, "hola-mundo"},
        // Cut at 32 characters, which here ends on a "-".
        {"abcdefghijklmnopqrstuvwxyz12345 final", 3, "abcdefghijklmnopqrstuvwxyz12345--3min"},
        {"abcdefghijklmnopqrstuvwxyz1234567890", std::nullopt, "abcdefghijklmnopqrstuvwxyz123456"},
    };
    for (const auto& c : casos) EXPECT_EQ(parte_del_nombre(c.titulo, c.minutos), c.parte) << c.titulo;
}

TEST_F(Escritura, UnaPaginaPropiaVaJuntoALaDelConjuntoSinTocarLa) {
    const Tema lima = fila("lima");
    auto conjunto = escribir_disenos(disenos(), lima, datos_de_prueba());
    ASSERT_TRUE(conjunto) << conjunto.error();
    const std::string pausa = leer(disenos() / "lima" / "pausa.html");
    const std::string ultimo = leer(disenos() / "ultimo.json");

    auto r = escribir_un_diseno(lima, Pieza::Pausa, "", false, "Vuelvo en 5", "", 10u, *conjunto);
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ(**r, disenos() / "lima" / "pausa-vuelvo-en-5-10min.html");
    Datos esperados = datos_de_prueba();
    esperados.titulo = "Vuelvo en 5";
    esperados.minutos = 10;
    EXPECT_EQ(leer(**r), html_diseno(Pieza::Pausa, lima, esperados, true));
    EXPECT_EQ(leer(disenos() / "lima" / "pausa.html"), pausa);
    EXPECT_EQ(leer(disenos() / "ultimo.json"), ultimo);

    auto solo_sub = escribir_un_diseno(lima, Pieza::Pausa, "", false, "", "Ahora vuelvo", std::nullopt, *conjunto);
    ASSERT_TRUE(solo_sub && solo_sub->has_value());
    EXPECT_EQ((*solo_sub)->filename(), "pausa-propio.html");

    // A piece the set lacks: no page and no error.
    ConjuntoDisenos sin_pausa(conjunto->begin(), conjunto->begin() + 1);
    auto nada = escribir_un_diseno(lima, Pieza::Pausa, "", false, "x", "", std::nullopt, sin_pausa);
    ASSERT_TRUE(nada);
    EXPECT_FALSE(nada->has_value());

    // A folder in the page's place: the system's words behind a sentence.
    fs::create_directories(disenos() / "lima" / "final-15min.html");
    auto mal = escribir_un_diseno(lima, Pieza::Final, "", false, "", "", 15u, *conjunto);
    ASSERT_FALSE(mal);
    EXPECT_TRUE(mal.error().starts_with("No se pudo escribir el diseño: ")) << mal.error();

    auto kit = escribir_un_diseno(tema_kit(), Pieza::Pausa, "", false, "x", "", std::nullopt, *conjunto);
    ASSERT_FALSE(kit);
    EXPECT_EQ(kit.error(), "No encuentro tu kit a medida; pídeme que lo diseñe otra vez.");
}

TEST_F(Escritura, CrearDisenosDaSuReciboYSoloEnEsIngles) {
    auto r = crear_disenos("sakura", "Luna", "", "", "es", 1700000000);
    ASSERT_TRUE(r) << r.error();
    const auto& [recibo, tema] = *r;
    EXPECT_EQ(tema.id, "sakura");
    EXPECT_EQ(recibo.accion, "estudio.crear_disenos");
    EXPECT_EQ(recibo.titulo, "Diseños «Sakura»");
    EXPECT_EQ(recibo.antes, "\u2014");
    EXPECT_EQ(recibo.despues, "7 diseños listos en el estudio");
    EXPECT_TRUE(recibo.verificado);
    // The first write of the set has its record too: its undo takes the pages away.
    EXPECT_EQ(recibo.respaldo, "disenos-1700000000.json");
    EXPECT_TRUE(recibo.reversible);
    EXPECT_EQ(recibo.cuando, 1700000000u);
    EXPECT_EQ(leer_ultimo(disenos())->datos.nombre, "Luna");
    EXPECT_FALSE(leer_ultimo(disenos())->datos.ingles);

    // The pages are always written anew, even when the set is complete.
    set_viejo("neon");
    ASSERT_TRUE(crear_disenos("neon", "", "", "", "EN", 1));
    EXPECT_NE(leer(disenos() / "neon" / "final.html"), "viejo");
    EXPECT_FALSE(leer_ultimo(disenos())->datos.ingles) << "only \"en\" is English";
    ASSERT_TRUE(crear_disenos("neon", "", "", "", "en", 1));
    EXPECT_TRUE(leer_ultimo(disenos())->datos.ingles);

    // The theme's own words pass unchanged.
    auto azul = crear_disenos("azul", "", "", "", "", 1);
    ASSERT_FALSE(azul);
    EXPECT_TRUE(azul.error().starts_with("No tengo el tema «azul». Hay: ")) << azul.error();
    auto fff = crear_disenos("", "", "#fff", "", "", 1);
    ASSERT_FALSE(fff);
    EXPECT_EQ(fff.error(), "Dime los colores en hexadecimal, como #8b5cf6");
}

}  // namespace

}  // namespace unidad_estudio_disenos_escritura_test
