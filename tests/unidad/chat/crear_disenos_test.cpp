// The chat's create-designs action on the fake OBS server: pages first, then
// (with OBS) a snapshot and the design sources moved to the new set; and the
// refresh itself, source by source.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chat/comandos.hpp"
#include "chat/deshacer.hpp"
#include "chat/refrescar_disenos.hpp"
#include "estudio/disenos/previas.hpp"
#include "estudio/disenos/escritura.hpp"
#include "estudio/disenos/tema.hpp"
#include "lib/base/archivos.hpp"
#include "fakes/obs_falso.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/comandos_obs_falso.hpp"
#include "soporte/tarea.hpp"

namespace unidad_chat_crear_disenos_test {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using prueba::ObsFalso;
using prueba::Respuesta;

namespace {

struct Fuente {
    std::string nombre;
    std::string archivo;  // local_file
    std::string tipo = "browser_source";
};

// OBS's inputs: the list (whatever filter was asked) and each one's settings.
void con_fuentes(ObsFalso& f, std::vector<Fuente> fuentes) {
    Json lista = Json::array();
    for (const auto& x : fuentes)
        lista.push_back({{"inputName", x.nombre}, {"inputKind", x.tipo}, {"unversionedInputKind", x.tipo}});
    f.responder("GetInputList", {{"inputs", lista}});
    f.al_pedir("GetInputSettings", [fuentes](prueba::SesionFalsa&, const prueba::Pedido& p) {
        for (const auto& x : fuentes)
            if (p.datos && (*p.datos)["inputName"] == x.nombre)
                return Respuesta::ok({{"inputKind", x.tipo}, {"inputSettings", {{"local_file", x.archivo}}}});
        return Respuesta::rechazo(600, "No source was found by the name of `x`.");
    });
    f.responder("SetInputSettings", Json::object());
    f.responder("PressInputPropertiesButton", Json::object());
}

std::vector<std::pair<std::string, Json>> cambios(const ObsFalso& f) {
    std::vector<std::pair<std::string, Json>> r;
    for (const auto& p : f.pedidos())
        if (p.tipo == "SetInputSettings" || p.tipo == "PressInputPropertiesButton")
            r.emplace_back(p.tipo, p.datos.value_or(Json()));
    return r;
}

std::string mayusculas_y_barras_invertidas(std::string s) {
    for (char& c : s) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

class Refrescar : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        disenos = estudio::disenos::carpeta_disenos();
    }
    std::size_t refrescar(ObsFalso& f, std::string carpeta) {
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        EXPECT_TRUE(c.ok());
        if (!c.ok()) return 0;
        auto canal = obs::canal_de(*c);
        return prueba::correr(chat::refrescar_disenos_en_obs(*canal, std::move(carpeta)));
    }
    fs::path disenos;
};

TEST_F(Refrescar, CadaFuenteDeDisenoPasaAlMismoArchivoDelConjuntoNuevo) {
    escribir(disenos / "kit" / "empezamos.html", "k");
    escribir(disenos / "kit" / "pausa.html", "k");
    escribir(disenos / "kit" / "final.html", "k");
    const std::string d = disenos.string();
    ObsFalso f({.estricto = false});
    con_fuentes(f, {
        // Another theme's page, in capitals and with backslashes: switched.
        {"Inicio", mayusculas_y_barras_invertidas(d + "/neon/") + "empezamos.html"},
        // Already the target, compared without case or slash direction: reloaded only.
        {"Pausa", mayusculas_y_barras_invertidas(d + "/kit/") + "pausa.html"},
        // Outside the designs folder, or beside it under a longer name: never touched.
        {"Camara", "/home/luna/Escritorio/empezamos.html"},
        {"Vieja", d + "-viejos/lima/empezamos.html"},
        // A widget page with no counterpart in the set: kept, not reloaded.
        {"Reloj", d + "/widgets/reloj.html"},
        // Not a browser source, although OBS listed it.
        {"Texto", d + "/lima/empezamos.html", "text_ft2_source_v2"},
        // Empty file, and a source whose settings OBS refuses.
        {"Vacia", ""},
    });
    auto r = refrescar(f, "kit");
    EXPECT_EQ(r, 1u);
    const std::string objetivo = (disenos / "kit" / "empezamos.html").string();
    const std::vector<std::pair<std::string, Json>> esperados = {
        {"SetInputSettings",
         {{"inputName", "Inicio"}, {"inputSettings", {{"local_file", objetivo}}}, {"overlay", true}}},
        {"PressInputPropertiesButton", {{"inputName", "Inicio"}, {"propertyName", "refreshnocache"}}},
        {"PressInputPropertiesButton", {{"inputName", "Pausa"}, {"propertyName", "refreshnocache"}}},
    };
    EXPECT_EQ(cambios(f), esperados);
    EXPECT_EQ(f.pedidos().front().tipo, "GetInputList");
    EXPECT_EQ(f.pedidos().front().datos, (Json{{"inputKind", "browser_source"}}));
}

TEST_F(Refrescar, UnaNegativaDeObsNoCuentaPeroLaRecargaSale) {
    escribir(disenos / "lima" / "final.html", "l");
    ObsFalso f({.estricto = false});
    con_fuentes(f, {{"Final", disenos.string() + "/neon/final.html"}, {"Otra", disenos.string() + "/neon/final.html"}});
    f.rechazar("SetInputSettings", 600, "No source was found");
    EXPECT_EQ(refrescar(f, "lima"), 0u);
    EXPECT_EQ(cambios(f).size(), 4u);
    EXPECT_EQ(cambios(f)[1].first, "PressInputPropertiesButton");
}

TEST_F(Refrescar, SinListaDeFuentesNoSePideNadaMas) {
    ObsFalso f({.estricto = false});
    f.rechazar("GetInputList", 500, "");
    EXPECT_EQ(refrescar(f, "lima"), 0u);
    EXPECT_EQ(f.tipos_pedidos(), std::vector<std::string>{"GetInputList"});
}

// Putting sources back: what OBS reads back is judged as the same path in
// OBS's own case and slashes, and a source the streamer pointed elsewhere is
// left alone. (This fake keeps no settings: what it reads back is what it
// showed before.)
TEST_F(Refrescar, DevolverJuzgaLaRutaLeidaComoLaComparaWindows) {
    const std::string d = disenos.string();
    const std::string pausa = d + "/kit/pausa.html";
    ObsFalso f({.estricto = false});
    con_fuentes(f, {
        {"Pausa", mayusculas_y_barras_invertidas(pausa)},
        {"Inicio", d + "/neon/empezamos.html"},
        {"Camara", "/home/luna/Escritorio/empezamos.html"},
    });
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok());
    auto canal = obs::canal_de(*c);
    auto r = prueba::correr(chat::devolver_fuentes(
        *canal, disenos,
        {{"Pausa", pausa}, {"Inicio", d + "/kit/empezamos.html"}, {"Camara", d + "/kit/empezamos.html"}}));
    EXPECT_EQ(r.puestas, std::vector<std::string>{"Pausa"});
    EXPECT_EQ(r.fallidas, (std::vector<std::string>{"Inicio", "Camara"}));
    const std::vector<std::pair<std::string, Json>> esperados = {
        {"PressInputPropertiesButton", {{"inputName", "Pausa"}, {"propertyName", "refreshnocache"}}},
        {"SetInputSettings",
         {{"inputName", "Inicio"}, {"inputSettings", {{"local_file", d + "/kit/empezamos.html"}}}, {"overlay", true}}},
        {"PressInputPropertiesButton", {{"inputName", "Inicio"}, {"propertyName", "refreshnocache"}}},
    };
    EXPECT_EQ(cambios(f), esperados);
}

class CrearDisenos : public prueba::ComandosObsFalso {
protected:
    void registrar() override { chat::registrar(tabla, estados); }
    Json crear(Json argumentos) {
        return llamar("david_ejecutar", {{"accion", "estudio.crear_disenos"}, {"argumentos", std::move(argumentos)}});
    }
    fs::path respaldos() { return *obs::respaldo::carpeta_respaldos(); }
    std::size_t lineas() { return obs::acciones::historial::leer(respaldos()).size(); }
};

// What a snapshot needs from the fake.
void una_coleccion(ObsFalso& f) {
    f.responder("GetSceneList", {{"currentProgramSceneName", "A"},
                                 {"scenes", Json::array({{{"sceneName", "A"}, {"sceneIndex", 0}}})}});
    f.responder("GetSceneItemList", {{"sceneItems", Json::array()}});
    f.responder("GetVideoSettings", {{"baseWidth", 320}, {"baseHeight", 180}, {"outputWidth", 320},
                                     {"outputHeight", 180}, {"fpsNumerator", 10}, {"fpsDenominator", 1}});
    f.responder("GetStreamStatus", {{"outputActive", false}});
}

TEST_F(CrearDisenos, SinObsLasPaginasQuedanYElReciboLoDice) {
    auto r = crear({{"tema", "sakura"}, {"nombre", "Luna"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    const Json& recibo = r["recibo"];
    EXPECT_EQ(recibo["accion"], "estudio.crear_disenos");
    EXPECT_EQ(recibo["titulo"], "Diseños «Sakura»");
    EXPECT_EQ(recibo["antes"], "—");
    // Written, not shown: OBS was not even looked at.
    EXPECT_EQ(recibo["despues"], "7 diseños escritos en «" +
                                     estudio::disenos::texto_de_ruta(estudio::disenos::carpeta_disenos() / "sakura") +
                                     "»; OBS todavía no los muestra (david no pudo mirarlo en OBS). Para verlos, pon en "
                                     "OBS una fuente «Navegador» con «Archivo local» y una de estas páginas");
    EXPECT_EQ(recibo["verificado"], false);
    // A first write too has its record: its undo takes the new pages away.
    EXPECT_TRUE(recibo["respaldo"].get<std::string>().starts_with("disenos-")) << recibo;
    EXPECT_TRUE(fs::is_regular_file(estudio::disenos::carpeta_disenos() / "sakura" / "alertas.html"));
    EXPECT_EQ(lineas(), 1u);
    EXPECT_EQ(obs::acciones::historial::leer(respaldos()).front().accion, "estudio.crear_disenos");
}

TEST_F(CrearDisenos, ConObsLasFuentesPasanAlTemaNuevo) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    const std::string d = estudio::disenos::carpeta_disenos().string();
    con_fuentes(f, {{"Inicio", d + "/lima/empezamos.html"},
                    {"Banner", d + "/lima/banner.html"},
                    {"Reloj", d + "/widgets/reloj.html"}});
    f.responder("GetInputKindList", {{"inputKinds", {"color_source_v3", "browser_source"}}});
    conectar(f);
    auto r = crear({{"tema", "neon"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    // This fake keeps no settings: read back, OBS still shows lima's pages,
    // so the neon ones are not "comprobado en OBS".
    const std::string neon = "7 diseños escritos en «" + estudio::disenos::texto_de_ruta(fs::path(d) / "neon") + "»";
    EXPECT_EQ(r["recibo"]["despues"], neon + "; OBS todavía no los muestra. Para verlos, añade en OBS una fuente "
                                             "«Navegador», marca «Archivo local» y elige una de estas páginas");
    EXPECT_EQ(r["recibo"]["verificado"], false);
    const std::string respaldo = r["recibo"]["respaldo"];
    ASSERT_TRUE(respaldo.starts_with("disenos-")) << respaldo;
    EXPECT_TRUE(fs::is_regular_file(respaldos() / respaldo)) << respaldo;
    EXPECT_EQ(lineas(), 1u);

    // Sources already on the set written (this fake keeps no settings, so
    // they still show lima's pages) are reloaded, not counted: no text is added.
    auto igual = crear({{"tema", "lima"}});
    ASSERT_EQ(igual["tipo"], "hecho") << igual;
    EXPECT_EQ(igual["recibo"]["despues"], "7 diseños escritos en «" +
                                              estudio::disenos::texto_de_ruta(fs::path(d) / "lima") +
                                              "»; OBS los muestra en «Inicio», «Banner»");
    EXPECT_EQ(igual["recibo"]["verificado"], true);

    // An OBS without the browser source is told as one that cannot show them.
    f.responder("GetInputKindList", {{"inputKinds", {"color_source_v3"}}});
    auto sin = crear({{"tema", "lima"}});
    ASSERT_EQ(sin["tipo"], "hecho") << sin;
    EXPECT_NE(sin["recibo"]["despues"].get<std::string>().find(
                  "OBS todavía no los muestra, y este OBS no puede mostrar páginas web: le falta la fuente de navegador"),
              std::string::npos)
        << sin;
    EXPECT_EQ(sin["recibo"]["verificado"], false);
}

// «Ana» → «Beto» on the same theme rewrites the same pages: the receipt
// keeps Ana's, and its undo puts them back on every page (OBS or not).
TEST_F(CrearDisenos, ElDeshacerDelReciboDevuelveLasPaginasDeAntes) {
    ASSERT_EQ(crear({{"tema", "lima"}, {"nombre", "Ana"}})["tipo"], "hecho");
    auto r = crear({{"tema", "lima"}, {"nombre", "Beto"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    const std::string respaldo = r["recibo"]["respaldo"];
    ASSERT_TRUE(respaldo.starts_with("disenos-")) << respaldo;
    const fs::path lima = estudio::disenos::carpeta_disenos() / "lima";
    const auto leer = [](const fs::path& p) { return lib::leer_archivo(p).valor(); };
    ASSERT_NE(leer(lima / "banner.html").find("Beto"), std::string::npos);

    const Json d = llamar("david_deshacer", {{"archivo", respaldo}, {"titulo", "Diseños «Lima»"}});
    ASSERT_EQ(d["tipo"], "hecho") << d;
    EXPECT_EQ(d["informe"]["aplicados"], 7);
    EXPECT_EQ(d["informe"]["fallidos"], 0);
    EXPECT_EQ(d["recibo"]["titulo"], "Deshecho: Diseños «Lima»");
    // Pages on disk are not OBS: nothing was read back from OBS.
    EXPECT_EQ(d["recibo"]["verificado"], false);
    for (auto p : estudio::disenos::kPiezas) {
        const std::string pagina = leer(lima / (std::string(estudio::disenos::id_pieza(p)) + ".html"));
        EXPECT_EQ(pagina.find("Beto"), std::string::npos) << estudio::disenos::id_pieza(p);
    }
    EXPECT_NE(leer(lima / "empezamos.html").find("Ana"), std::string::npos);
}

// With OBS, the record notes the sources the write moved: its undo, from any
// door, moves exactly those back (one the streamer pointed elsewhere since
// stays) and takes away the pages the write created. Nothing else of OBS is
// touched: no snapshot is put back, so a volume changed since stays.
TEST_F(CrearDisenos, ElDeshacerDevuelveLasFuentesQueMovioYNadaMasDeObs) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    const std::string d = estudio::disenos::carpeta_disenos().string();
    ASSERT_EQ(crear({{"tema", "lima"}})["tipo"], "hecho");  // lima's pages exist before OBS shows them
    auto ajustes = std::make_shared<std::map<std::string, std::string>>(std::map<std::string, std::string>{
        {"Inicio", d + "/lima/empezamos.html"}, {"Banner", d + "/lima/banner.html"}, {"Reloj", d + "/widgets/reloj.html"}});
    f.responder("GetInputList", {{"inputs", Json::array({{{"inputName", "Inicio"}, {"inputKind", "browser_source"}},
                                                         {{"inputName", "Banner"}, {"inputKind", "browser_source"}},
                                                         {{"inputName", "Reloj"}, {"inputKind", "browser_source"}}})}});
    f.al_pedir("GetInputSettings", [ajustes](prueba::SesionFalsa&, const prueba::Pedido& p) {
        return Respuesta::ok({{"inputKind", "browser_source"},
                              {"inputSettings", {{"local_file", (*ajustes)[(*p.datos)["inputName"].get<std::string>()]}}}});
    });
    f.al_pedir("SetInputSettings", [ajustes](prueba::SesionFalsa&, const prueba::Pedido& p) {
        (*ajustes)[(*p.datos)["inputName"].get<std::string>()] = (*p.datos)["inputSettings"]["local_file"];
        return Respuesta::ok(Json::object());
    });
    f.responder("PressInputPropertiesButton", Json::object());
    f.responder("GetInputKindList", {{"inputKinds", {"browser_source"}}});
    conectar(f);

    auto r = crear({{"tema", "neon"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    EXPECT_EQ(r["recibo"]["verificado"], true) << r;
    EXPECT_EQ((*ajustes)["Inicio"], d + "/neon/empezamos.html");
    // The streamer points «Banner» at a page of their own meanwhile.
    (*ajustes)["Banner"] = "/home/ana/mio.html";

    const std::size_t antes = f.pedidos().size();
    const Json deshecho = llamar("david_deshacer", {{"archivo", r["recibo"]["respaldo"]}, {"titulo", "Diseños «Neón»"}});
    ASSERT_EQ(deshecho["tipo"], "hecho") << deshecho;
    EXPECT_EQ((*ajustes)["Inicio"], d + "/lima/empezamos.html");
    EXPECT_EQ((*ajustes)["Banner"], "/home/ana/mio.html");
    EXPECT_EQ((*ajustes)["Reloj"], d + "/widgets/reloj.html");
    for (std::size_t i = antes; i < f.pedidos().size(); ++i) {
        const std::string& t = f.pedidos()[i].tipo;
        EXPECT_TRUE(t == "GetInputSettings" || t == "SetInputSettings" || t == "PressInputPropertiesButton") << t;
    }
    // The first neon write created its pages: they go.
    EXPECT_FALSE(fs::exists(fs::path(d) / "neon" / "banner.html"));
    EXPECT_TRUE(fs::exists(fs::path(d) / "lima" / "banner.html"));
    std::vector<std::string> pasos;
    for (const auto& p : deshecho["informe"]["pasos"])
        if (!p["ok"].get<bool>()) pasos.push_back(p["que"]);
    EXPECT_EQ(pasos, std::vector<std::string>{"Devolver «Banner» a su página de antes"});
    EXPECT_EQ(deshecho["recibo"]["accion"], "estudio.restaurar_disenos");
    EXPECT_EQ(deshecho["recibo"]["verificado"], false);  // one source could not go back
    EXPECT_EQ(obs::acciones::historial::leer(respaldos()).front().accion, "estudio.restaurar_disenos");
}

TEST_F(CrearDisenos, UnTemaQueNoExisteFallaSinTocarNada) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    conectar(f);
    const std::size_t antes = f.pedidos().size();
    auto r = crear({{"tema", "azul"}});
    EXPECT_EQ(r["tipo"], "fallo");
    EXPECT_TRUE(r["motivo"].get<std::string>().starts_with("No tengo el tema «azul». Hay: ")) << r;
    EXPECT_EQ(f.pedidos().size(), antes);
    EXPECT_EQ(lineas(), 0u);
}

// OBS's answers with members missing, null or of another type (an input
// listed with "inputKind": null once ended the program): those inputs are
// left out, the rest is read as usual, and both doors answer.
TEST_F(CrearDisenos, MiembrosRarosEnLasRespuestasDeObsSoloDejanFueraSuFuente) {
    ObsFalso f({.estricto = false});
    una_coleccion(f);
    const std::string lima = estudio::disenos::carpeta_disenos().string() + "/lima/";
    f.responder("GetInputKindList", {{"inputKinds", {"browser_source"}}});
    f.responder("GetInputList",
                {{"inputs", Json::array({{{"inputName", "Nulo"}, {"inputKind", nullptr}},
                                         {{"inputName", "Numero"}, {"inputKind", 7}},
                                         {{"inputName", "Lista"}, {"inputKind", Json::array({"browser_source"})}},
                                         {{"inputName", "SinTipo"}},
                                         {{"inputName", nullptr}, {"inputKind", "browser_source"}},
                                         {{"inputName", 3}, {"inputKind", "browser_source"}},
                                         nullptr,
                                         "browser_source",
                                         {{"inputName", "AjustesNulos"}, {"inputKind", "browser_source"}},
                                         {{"inputName", "ArchivoNulo"}, {"inputKind", "browser_source"}},
                                         {{"inputName", "ArchivoNumero"}, {"inputKind", "browser_source"}},
                                         {{"inputName", "Banner"}, {"inputKind", "browser_source"}}})}});
    f.al_pedir("GetInputSettings", [lima](prueba::SesionFalsa&, const prueba::Pedido& p) {
        const Json nombre = p.datos ? p.datos->value("inputName", Json()) : Json();
        if (nombre == "AjustesNulos") return Respuesta::ok({{"inputSettings", nullptr}});
        if (nombre == "ArchivoNulo") return Respuesta::ok({{"inputSettings", {{"local_file", nullptr}}}});
        if (nombre == "ArchivoNumero") return Respuesta::ok({{"inputSettings", {{"local_file", 12}}}});
        if (nombre == "Banner") return Respuesta::ok({{"inputSettings", {{"local_file", lima + "banner.html"}}}});
        return Respuesta::ok(Json::array());
    });
    f.responder("SetInputSettings", Json::object());
    f.responder("PressInputPropertiesButton", Json::object());
    conectar(f);

    auto r = crear({{"tema", "lima"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    EXPECT_TRUE(r["recibo"]["despues"].get<std::string>().ends_with("; OBS los muestra en «Banner»")) << r;
    EXPECT_EQ(llamar("estudio_disenos_en_obs", {{"tema", "lima"}}),
              (Json{{"conectado", true}, {"leido", true}, {"navegador", true}, {"fuentes", {"Banner"}}}));

    // Whole answers of another shape: nothing is shown, nothing breaks.
    const std::vector<std::pair<Json, Json>> raras = {
        {{{"inputKinds", nullptr}}, {{"inputs", Json::array()}}},
        {{{"inputKinds", "browser_source"}}, {{"inputs", Json::array()}}},
        {{{"inputKinds", {"browser_source"}}}, {{"inputs", nullptr}}},
        {{{"inputKinds", {"browser_source"}}}, {{"inputs", {{"inputName", "Banner"}}}}},
        {{{"inputKinds", {"browser_source"}}}, Json::array()},
    };
    for (const auto& [tipos, lista] : raras) {
        f.responder("GetInputKindList", tipos);
        f.responder("GetInputList", lista);
        const Json en_obs = llamar("estudio_disenos_en_obs", {{"tema", "lima"}});
        EXPECT_EQ(en_obs["fuentes"], Json::array()) << tipos << lista;
        EXPECT_EQ(en_obs["leido"], true) << tipos << lista;
        const Json hecho = crear({{"tema", "lima"}});
        EXPECT_EQ(hecho["tipo"], "hecho") << tipos << lista << hecho;
    }
}

}  // namespace

}  // namespace unidad_chat_crear_disenos_test
