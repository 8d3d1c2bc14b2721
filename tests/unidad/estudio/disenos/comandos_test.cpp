// The designer's commands as the front end calls them: arguments read by the
// command's own readers first, answers in their written key order.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "estudio/a_medida/guardar.hpp"
#include "estudio/a_medida/kit.hpp"
#include "estudio/comandos.hpp"
#include "estudio/disenos/escritura.hpp"
#include "estudio/disenos/pagina.hpp"
#include "estudio/disenos/previas.hpp"
#include "estudio/disenos/tema.hpp"
#include "fakes/modelo/kit_guion.hpp"
#include "json/escritor.hpp"
#include "lib/base/archivos.hpp"
#include "lib/despacho.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/firma.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_estudio_disenos_comandos_test {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace estudio::disenos;

namespace {

// Each test starts with a temporary folder, with both data variables pointing at it, and a freshly
// filled command table. The tests go in through llamar and check both the answer text and the
// files left under dir/david, so they depend on the commands resolving their folder from these
// variables.
class ComandosDisenos : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        // Both variables get the same folder, so the expected paths start at dir whichever one is
        // read. They must be set before a command runs, or the writes would land outside the
        // temporary folder.
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        estudio::registrar(tabla);
    }

    // The answer as the page receives it: the written form when there is one.
    lib::Resultado<std::string> llamar(const std::string& comando, Json args = Json::object()) {
        const auto* c = tabla.buscar(comando);
        EXPECT_NE(c, nullptr) << comando;
        // EXPECT_NE records the failure but lets the function go on, so this return is what keeps
        // a null command from being dereferenced below.
        if (!c) return lib::falla(std::string("sin comando"));
        // The command's own readers go first and a refusal returns here, before sincrono is
        // reached. That is how the tests on bad arguments can tell a reader's refusal from an
        // error of the body.
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, args});
        if (!leidos) return lib::falla(leidos.error());
        auto r = c->sincrono(lib::Llamada{comando, *leidos, nullptr});
        if (!r.ok()) return lib::falla(r.error().get<std::string>());
        // The written form keeps the order in which the command put its keys. The plain Json value
        // sorts keys by name, so taking it first would lose the order that the tests compare as
        // text.
        return r.escrita() ? json::compacto(*r.escrita()) : json::compacto(*r);
    }

    // Google Test builds a new fixture object for each test, so SetUp registers the commands into
    // an empty table every time.
    lib::Tabla tabla;
};

TEST_F(ComandosDisenos, ElCatalogoListaTemasPiezasAlertasYCarpeta) {
    auto r = llamar("estudio_catalogo");
    ASSERT_TRUE(r) << r.error();
    // ordered_json keeps the keys as they appear in the text. Parsed as Json, they would come out
    // sorted, with "carpeta" first, and the order check below would fail.
    const auto c = nlohmann::ordered_json::parse(*r);
    std::vector<std::string> claves;
    for (auto it = c.begin(); it != c.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"temas", "disenos", "tiposAlerta", "carpeta"}));

    // Without a saved kit, the five stock rows in their order and shape.
    ASSERT_EQ(c["temas"].size(), 5u);
    // Comparing the dumped text pins key order, names and values at once: adding, renaming or
    // moving a field in a theme row breaks this check.
    EXPECT_EQ(c["temas"][0].dump(),
              "{\"id\":\"lima\",\"nombre\":\"Lima\",\"estilo\":\"lima\",\"fondo\":\"#0b0c0e\",\"superficie\":\"#1b1e23\","
              "\"acento\":\"#c8fa4b\",\"acento2\":\"#4bd6fa\",\"texto\":\"#f4f5f3\",\"texto2\":\"#a3a8b0\","
              "\"sobreAcento\":\"#0b0c0e\",\"fuente\":\"'Segoe UI Variable Display', 'Segoe UI', system-ui, "
              "sans-serif\",\"radioPx\":18}");
    std::vector<std::string> ids;
    for (const auto& t : c["temas"]) ids.push_back(t["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"lima", "neon", "minimal", "retro", "sakura"}));

    ASSERT_EQ(c["disenos"].size(), 7u);
    // Two rows stand for the seven: "marco" at index 5 is a layer of 640 by 360, and "empezamos"
    // at index 0 is a full 1920 by 1080 page with capa false. The indexes also fix their place in
    // the list.
    EXPECT_EQ(c["disenos"][5].dump(),
              "{\"id\":\"marco\",\"nombre\":\"Marco de cámara\",\"ancho\":640,\"alto\":360,\"capa\":true}");
    EXPECT_EQ(c["disenos"][0].dump(),
              "{\"id\":\"empezamos\",\"nombre\":\"Empezamos pronto\",\"ancho\":1920,\"alto\":1080,\"capa\":false}");
    EXPECT_EQ(c["tiposAlerta"].dump(),
              "[\"seguidor\",\"sub\",\"resub\",\"regalo\",\"raid\",\"bits\",\"donacion\",\"clip\"]");
    EXPECT_EQ(c["carpeta"], (dir / "david" / "disenos").string());
    // Looking creates nothing.
    EXPECT_FALSE(fs::exists(dir / "david" / "disenos"));
}

TEST_F(ComandosDisenos, LaVistaPreviaEsLaPaginaSinScriptYNoEscribeNada) {
    // The name carries a script tag on purpose. The search for "<script" further down therefore
    // covers two things: the page's own script, left out of a preview, and user text, which must
    // not reach the page as a tag.
    const Json datos = {{"nombre", "Luna <script>alert(1)</script>"}, {"mensajes", {"hola"}}};
    auto r = llamar("estudio_vista_previa", {{"diseno", "alertas"}, {"tema", "lima"}, {"datos", datos}});
    ASSERT_TRUE(r) << r.error();
    // The answer is a JSON string holding the whole page, so it is parsed once to undo the quoting
    // before it is compared with the HTML.
    const std::string pagina = Json::parse(*r).get<std::string>();
    // The final false asks for the page without its script. The preview must equal what the page
    // builder gives for the same piece, theme and data, byte for byte.
    EXPECT_EQ(pagina, html_diseno(Pieza::Alertas, *tema_por_id("lima"), *datos_de_json(datos), false));
    EXPECT_TRUE(pagina.ends_with("</body>\n</html>\n"));
    EXPECT_EQ(pagina.find("<script"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "david"));

    struct Caso {
        const char* tema;
        const char* error;
    };
    // Theme ids match exactly: "lima" works above, while "Lima" is an unknown theme. "kit" is a
    // known id with nothing saved behind it here, so it gets its own sentence instead of the
    // unknown-theme one.
    for (const Caso& c : std::vector<Caso>{{"kit", "Todavía no hay un kit a medida"},
                                           {"Lima", "No hay ningún tema «Lima»"},
                                           {"a_medida", "No hay ningún tema «a_medida»"}}) {
        auto e = llamar("estudio_vista_previa", {{"diseno", "pausa"}, {"tema", c.tema}, {"datos", Json::object()}});
        ASSERT_FALSE(e) << c.tema;
        EXPECT_EQ(e.error(), c.error);
    }
}

TEST_F(ComandosDisenos, UnArgumentoMalLoRechazaElShellNombrandoloSinCorrerElCuerpo) {
    struct Caso {
        const char* comando;
        Json args;
        // The argument that the error has to name; it is the one that is wrong or absent in args.
        const char* clave;
    };
    // The rows cover an unknown design, a number where text goes, an absent theme, negative
    // minutes, a null list, text in place of an object, and absent data. The other arguments in
    // each row are valid, so the refusal can only come from the one named in clave.
    const std::vector<Caso> casos = {
        {"estudio_vista_previa", {{"diseno", "foto"}, {"tema", "lima"}, {"datos", Json::object()}}, "diseno"},
        {"estudio_vista_previa", {{"diseno", 3}, {"tema", "lima"}, {"datos", Json::object()}}, "diseno"},
        {"estudio_vista_previa", {{"diseno", "pausa"}, {"datos", Json::object()}}, "tema"},
        {"estudio_escribir", {{"tema", "lima"}, {"datos", {{"minutos", -1}}}}, "datos"},
        {"estudio_escribir", {{"tema", "lima"}, {"datos", {{"redes", nullptr}}}}, "datos"},
        {"estudio_escribir", {{"tema", "lima"}, {"datos", "Luna"}}, "datos"},
        {"estudio_escribir", {{"tema", "lima"}}, "datos"},
    };
    for (const auto& c : casos) {
        auto r = llamar(c.comando, c.args);
        ASSERT_FALSE(r) << c.args;
        // Only the fixed start is compared, such as "invalid args `diseno` for command
        // `estudio_vista_previa`: ". What follows is the reader's own explanation and may change
        // without breaking this test.
        EXPECT_TRUE(r.error().starts_with(std::string("invalid args `") + c.clave + "` for command `" + c.comando +
                                          "`: "))
            << r.error();
    }
    // Four of the rows call estudio_escribir with the valid theme "lima", so a body that ran
    // despite the refusal could leave this folder behind.
    EXPECT_FALSE(fs::exists(dir / "david" / "disenos"));
}

TEST_F(ComandosDisenos, EscribirContestaLasSieteRutasYUltimoLaEleccion) {
    auto vacio = llamar("estudio_ultimo");
    ASSERT_TRUE(vacio) << vacio.error();
    // Having no stored choice is a normal answer, JSON null, and not an error.
    EXPECT_EQ(*vacio, "null");

    const Json datos = {{"nombre", "Luna"}, {"minutos", 10}, {"redes", {"@luna"}}};
    auto r = llamar("estudio_escribir", {{"tema", "retro"}, {"datos", datos}});
    ASSERT_TRUE(r) << r.error();
    const fs::path carpeta = dir / "david" / "disenos" / "retro";
    std::string esperado = "{\"escritos\":[";
    for (Pieza p : kPiezas) {
        // The text ends with "[" only before the first entry; after that it ends with "}", so a
        // comma goes in front of each later one. Looping over kPiezas also fixes the order of the
        // routes.
        if (!esperado.ends_with("[")) esperado += ",";
        // The path is pasted without JSON escaping, so the comparison holds only while the
        // temporary path has no quotes or backslashes.
        esperado += "{\"diseno\":\"" + std::string(id_pieza(p)) + "\",\"ruta\":\"" +
                    (carpeta / (std::string(id_pieza(p)) + ".html")).string() + "\"}";
    }
    // Even the first write of a set keeps a record: its undo takes away what
    // the write created.
    const std::string registro = Json::parse(*r)["respaldo"];
    // The record's name is not known beforehand, so it is taken from the answer, checked for its
    // form, and then put back into the expected text for the exact comparison.
    EXPECT_TRUE(es_nombre_de_previas(registro)) << *r;
    EXPECT_EQ(*r, esperado + "],\"respaldo\":\"" + registro + "\"}");

    auto u = llamar("estudio_ultimo");
    ASSERT_TRUE(u) << u.error();
    // Fields that the caller left out come back filled in: null for the texts, empty for the lists
    // and false for the flags. Only nombre, minutos and redes were sent.
    EXPECT_EQ(*u,
              "{\"tema\":\"retro\",\"datos\":{\"nombre\":\"Luna\",\"titulo\":null,\"subtitulo\":null,\"minutos\":10,"
              "\"redes\":[\"@luna\"],\"mensajes\":[],\"sinSonido\":false,\"ingles\":false}}");

    auto e = llamar("estudio_escribir", {{"tema", "kit"}, {"datos", datos}});
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error(), "Todavía no hay un kit a medida");

    // A broken record answers null, not an error.
    {
        // The file starts with a valid object and goes on with loose words, so a reader that
        // stopped at the closing brace would miss the damage. The temporary stream closes at the
        // end of this statement, before the command reads the file.
        std::ofstream(dir / "david" / "disenos" / "ultimo.json") << "{\"tema\":\"neon\"} y más";
    }
    EXPECT_EQ(*llamar("estudio_ultimo"), "null");
}

// «Ana» then «Beto» on the same theme: the second write keeps Ana's pages,
// and putting them back leaves no «Beto» on any page.
TEST_F(ComandosDisenos, EscribirEncimaGuardaLasPaginasDeAntesParaDeshacer) {
    ASSERT_TRUE(llamar("estudio_escribir", {{"tema", "retro"}, {"datos", {{"nombre", "Ana"}}}}));
    auto r = llamar("estudio_escribir", {{"tema", "retro"}, {"datos", {{"nombre", "Beto"}}}});
    ASSERT_TRUE(r) << r.error();
    const std::string respaldo = Json::parse(*r)["respaldo"];
    ASSERT_TRUE(es_nombre_de_previas(respaldo)) << respaldo;
    const fs::path carpeta = carpeta_disenos() / "retro";
    const auto leer = [](const fs::path& p) { return lib::leer_archivo(p).valor(); };
    EXPECT_NE(leer(carpeta / "pausa.html").find("Beto"), std::string::npos);

    auto d = devolver_previas(*obs::respaldo::carpeta_respaldos(), carpeta_disenos(), respaldo, std::nullopt);
    ASSERT_TRUE(d) << d.error().texto;
    // puestas counts pages that got their earlier content back. All seven existed from Ana's
    // write, so none had to be removed.
    EXPECT_EQ(d->puestas.size(), 7u);
    EXPECT_TRUE(d->respaldo.empty());
    for (Pieza p : kPiezas) {
        const std::string pagina = leer(carpeta / (std::string(id_pieza(p)) + ".html"));
        EXPECT_EQ(pagina.find("Beto"), std::string::npos) << id_pieza(p);
    }
    EXPECT_NE(leer(carpeta / "empezamos.html").find("Ana"), std::string::npos);
    // The undo also puts ultimo.json back, so the remembered choice matches the pages again.
    EXPECT_EQ(leer_ultimo(carpeta_disenos())->datos.nombre, "Ana");
}

// The tab's write is a line of the history, undone by its record whatever
// undo finds it: a first write takes its seven pages and ultimo.json away
// again, and leaves another theme's pages alone.
TEST_F(ComandosDisenos, LaEscrituraDeLaPestanaQuedaEnElHistorialYSuPrimeraVezSeDeshaceEntera) {
    ASSERT_TRUE(llamar("estudio_escribir", {{"tema", "lima"}, {"datos", {{"nombre", "Ana"}}}}));
    // The "lima" write comes first so that ultimo.json already holds something. The "neon" write
    // replaces it, and the undo must bring back exactly this text instead of deleting the file.
    const std::string ultimo_lima = lib::leer_archivo(carpeta_disenos() / "ultimo.json").valor();
    auto r = llamar("estudio_escribir", {{"tema", "neon"}, {"datos", {{"nombre", "Ana"}}}});
    ASSERT_TRUE(r) << r.error();
    const std::string registro = Json::parse(*r)["respaldo"];

    const fs::path respaldos = *obs::respaldo::carpeta_respaldos();
    const auto lineas = obs::acciones::historial::leer(respaldos);
    ASSERT_EQ(lineas.size(), 2u);
    // The history is read newest first: index 0 is the "neon" write and index 1 the "lima" one.
    EXPECT_EQ(lineas[0].accion, "estudio.escribir_disenos");
    EXPECT_EQ(lineas[0].titulo, "Diseños «Neón»");
    EXPECT_EQ(lineas[0].respaldo, registro);
    EXPECT_TRUE(lineas[0].reversible);
    EXPECT_FALSE(lineas[0].verificado);  // files written are not OBS showing them
    EXPECT_EQ(lineas[0].despues, "7 diseños escritos en «" + (carpeta_disenos() / "neon").string() + "»");

    auto d = devolver_previas(respaldos, carpeta_disenos(), registro, std::nullopt);
    ASSERT_TRUE(d) << d.error().texto;
    // Before this write "neon" had no pages, so there is no earlier content to put back and all
    // seven count as removed.
    EXPECT_TRUE(d->puestas.empty());
    EXPECT_EQ(d->quitadas.size(), 7u);
    EXPECT_TRUE(d->fallidas.empty());
    for (Pieza p : kPiezas) {
        EXPECT_FALSE(fs::exists(carpeta_disenos() / "neon" / (std::string(id_pieza(p)) + ".html"))) << id_pieza(p);
        EXPECT_TRUE(fs::exists(carpeta_disenos() / "lima" / (std::string(id_pieza(p)) + ".html"))) << id_pieza(p);
    }
    EXPECT_EQ(lib::leer_archivo(carpeta_disenos() / "ultimo.json").valor(), ultimo_lima);
}

// Neón, then Sakura, then Neón rewritten; undoing the first Neón write puts
// back only what still holds what it wrote: Sakura's choice in ultimo.json
// and Neón's rewritten pages are newer, and stay. Undoing the newest first
// (as a chain of undoes does) puts back each write's own.
TEST_F(ComandosDisenos, DeshacerUnaEscrituraViejaNoTiraLasNuevas) {
    auto neon = llamar("estudio_escribir", {{"tema", "neon"}, {"datos", {{"nombre", "Ana"}}}});
    ASSERT_TRUE(neon) << neon.error();
    const std::string registro_neon = Json::parse(*neon)["respaldo"];
    auto sakura = llamar("estudio_escribir", {{"tema", "sakura"}, {"datos", {{"nombre", "Canal de Ana"}}}});
    ASSERT_TRUE(sakura) << sakura.error();
    const std::string registro_sakura = Json::parse(*sakura)["respaldo"];
    const fs::path respaldos = *obs::respaldo::carpeta_respaldos();
    const fs::path ultimo = carpeta_disenos() / "ultimo.json";
    const std::string ultimo_sakura = lib::leer_archivo(ultimo).valor();
    const auto pagina = [](std::string_view tema, Pieza p) {
        return carpeta_disenos() / std::string(tema) / (std::string(id_pieza(p)) + ".html");
    };

    auto d = devolver_previas(respaldos, carpeta_disenos(), registro_neon, std::nullopt);
    ASSERT_TRUE(d) << d.error().texto;
    EXPECT_EQ(d->quitadas.size(), 7u);
    // By now ultimo.json holds Sakura's choice, which is not what the first Neón write left there,
    // so the undo leaves it as it is.
    EXPECT_TRUE(d->ultimo_conservado);
    EXPECT_EQ(lib::leer_archivo(ultimo).valor(), ultimo_sakura);
    for (Pieza p : kPiezas) {
        EXPECT_FALSE(fs::exists(pagina("neon", p))) << id_pieza(p);
        EXPECT_TRUE(fs::exists(pagina("sakura", p))) << id_pieza(p);
    }

    // Neón again over nothing, then over itself: the older record leaves the newer pages.
    ASSERT_TRUE(llamar("estudio_escribir", {{"tema", "neon"}, {"datos", {{"nombre", "Ana"}}}}));
    // The name has to change here. With "Ana" again the pages would match what the first Neón
    // record says it wrote, and the undo below would take them for its own.
    auto encima = llamar("estudio_escribir", {{"tema", "neon"}, {"datos", {{"nombre", "Beto"}}}});
    ASSERT_TRUE(encima) << encima.error();
    // The same record is used a second time. Its seven paths exist again but hold Beto's pages, so
    // they are reported as kept and none is removed.
    d = devolver_previas(respaldos, carpeta_disenos(), registro_neon, std::nullopt);
    ASSERT_TRUE(d) << d.error().texto;
    EXPECT_EQ(d->conservadas.size(), 7u);
    EXPECT_TRUE(d->quitadas.empty());
    EXPECT_NE(lib::leer_archivo(pagina("neon", Pieza::Empezamos)).valor().find("Beto"), std::string::npos);

    // Newest first: each undo finds what its own write left.
    const std::string registro_encima = Json::parse(*encima)["respaldo"];
    ASSERT_TRUE(devolver_previas(respaldos, carpeta_disenos(), registro_encima, std::nullopt));
    EXPECT_NE(lib::leer_archivo(pagina("neon", Pieza::Empezamos)).valor().find("Ana"), std::string::npos);
    // Sakura's pages go; the last choice is the Neón write that still stands.
    d = devolver_previas(respaldos, carpeta_disenos(), registro_sakura, std::nullopt);
    ASSERT_TRUE(d) << d.error().texto;
    EXPECT_EQ(d->quitadas.size(), 7u);
    // Undoing the "Beto" write brought back the choice of the Neón write before it. Sakura's
    // record does not find its own text in ultimo.json, so it removes its pages and leaves that
    // file alone.
    EXPECT_TRUE(d->ultimo_conservado);
}

// A record is trusted only with its tag, and names pages only by theme and
// design: a signed one that names another folder writes nothing.
TEST_F(ComandosDisenos, UnRegistroDePaginasAjenoOQueSaleDeLaCarpetaNoSeUsa) {
    ASSERT_TRUE(llamar("estudio_escribir", {{"tema", "retro"}, {"datos", {{"nombre", "Ana"}}}}));
    auto r = llamar("estudio_escribir", {{"tema", "retro"}, {"datos", {{"nombre", "Beto"}}}});
    ASSERT_TRUE(r) << r.error();
    const std::string respaldo = Json::parse(*r)["respaldo"];
    const fs::path respaldos = *obs::respaldo::carpeta_respaldos();
    std::string texto = lib::leer_archivo(respaldos / respaldo).valor();
    const std::string retro = "\"tema\": \"retro\"";
    // The search text includes the space after the colon, as the record is stored. If the format
    // changed, find would give npos and replace would throw, so the test stops here and shows the
    // start of the record.
    ASSERT_NE(texto.find(retro), std::string::npos) << texto.substr(0, 80);

    // Edited without its tag: refused, with the question by name.
    std::string editado = texto;
    editado.replace(editado.find(retro), retro.size(), "\"tema\": \"lima\"");
    // A plain write does not renew the tag, so the changed text no longer agrees with it. ajeno is
    // what sets this refusal apart from the others.
    ASSERT_TRUE(lib::escribir_archivo_atomico(respaldos / respaldo, editado));
    auto d = devolver_previas(respaldos, carpeta_disenos(), respaldo, std::nullopt);
    ASSERT_FALSE(d);
    EXPECT_TRUE(d.error().ajeno);
    EXPECT_FALSE(fs::exists(carpeta_disenos() / "lima"));

    // Signed, but naming a folder that is no set of pages.
    for (const char* fuera : {"../fuera", "widgets", ""}) {
        // Each round starts again from the untouched text, because after one replacement the
        // "retro" entry is gone and could not be found again.
        editado = texto;
        editado.replace(editado.find(retro), retro.size(), "\"tema\": \"" + std::string(fuera) + "\"");
        // Signing the edited text gets it past the tag check, so the refusal has to come from the
        // theme name itself, and ajeno stays false.
        ASSERT_TRUE(obs::respaldo::escribir_firmado(respaldos / respaldo, editado));
        d = devolver_previas(respaldos, carpeta_disenos(), respaldo, std::nullopt);
        ASSERT_FALSE(d) << fuera;
        EXPECT_FALSE(d.error().ajeno);
    }
    // "../fuera" would resolve to a sibling of the designs folder, so that is where a stray write
    // would show up.
    EXPECT_FALSE(fs::exists(carpeta_disenos().parent_path() / "fuera"));
    EXPECT_FALSE(fs::exists(carpeta_disenos() / "widgets" / "pausa.html"));
}

TEST_F(ComandosDisenos, ConUnKitGuardado) {
    // The fake model's kit, which passes every check.
    using namespace prueba::kit_guion;
    auto leido = estudio::a_medida::leer_kit_json(kSistema + kAperturas + kCierres + kCapas, nullptr, {}, "");
    ASSERT_TRUE(leido);
    estudio::a_medida::Kit kit = *leido;
    kit.json.nombre = "Luna";
    // The kit is saved directly because estudio_escribir refuses "kit" until one exists. This also
    // puts its pages on disk, which the last part of the test relies on.
    ASSERT_TRUE(estudio::a_medida::escribir_kit(carpeta_disenos(), kit, Datos{}, {}, estudio::a_medida::Anterior::Guardar));

    auto r = llamar("estudio_catalogo");
    ASSERT_TRUE(r) << r.error();
    const auto c = Json::parse(*r);
    // The saved kit is added after the five stock themes, at index 5, so their positions do not
    // move. Its row shows the fixed name "A medida", not the "Luna" set in the kit.
    ASSERT_EQ(c["temas"].size(), 6u);
    EXPECT_EQ(c["temas"][5]["id"], "kit");
    EXPECT_EQ(c["temas"][5]["nombre"], "A medida");

    auto v = llamar("estudio_vista_previa", {{"diseno", "marco"}, {"tema", "kit"}, {"datos", Json::object()}});
    ASSERT_TRUE(v) << v.error();
    const auto pagina = Json::parse(*v).get<std::string>();
    // The page must end with the kit's own drawing for this piece, followed directly by the
    // closing tags. On failure only the last 80 characters are printed, which is the part being
    // compared.
    EXPECT_TRUE(pagina.ends_with("<rect width=\"10\" height=\"10\" fill=\"#0cf\"/></svg></div>\n</body>\n</html>\n"))
        << pagina.substr(pagina.size() - 80);
    EXPECT_EQ(pagina.find("<script"), std::string::npos);

    auto e = llamar("estudio_escribir", {{"tema", "kit"}, {"datos", {{"nombre", "Otra"}}}});
    ASSERT_TRUE(e) << e.error();
    EXPECT_NE(e->find("kit/alertas.html"), std::string::npos);
    // The kit's pages were there: they are kept for the undo.
    EXPECT_TRUE(es_nombre_de_previas(Json::parse(*e)["respaldo"].get<std::string>())) << *e;
    // Unlike a stock theme, writing the kit does not record a choice in ultimo.json, even though
    // the write succeeds and keeps an undo record.
    EXPECT_FALSE(fs::exists(carpeta_disenos() / "ultimo.json"));
}

}  // namespace

}  // namespace unidad_estudio_disenos_comandos_test
