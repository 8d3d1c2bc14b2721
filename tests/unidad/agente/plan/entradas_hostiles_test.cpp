// What a hostile model or a planted plan tried, through the plan's own
// validation with the real OBS and Streamlabs steps: a page that reads the
// disk, a file behind a Windows spelling of OBS's folder, a text source of
// Streamlabs that reads the stream key, a kind no row names. Each is refused
// in the streamer's words, or passes as written with its path or address
// whole on the card. And a plan that goes live after switching profile asks
// for the typed word, naming the profile as OBS does.

#include <gtest/gtest.h>

#include "agente/llamadas.hpp"
#include "agente/plan/pasos_estudio.hpp"
#include "agente/plan/pasos_obs.hpp"
#include "agente/plan/validar.hpp"

namespace unidad_agente_plan_entradas_hostiles_test {

using namespace agente::plan;
using Json = nlohmann::json;

namespace {

Contexto contexto() {
    Contexto c;
    c.escenas = {"Juego", "Charla"};
    c.entradas = {"Alertas", "Fondo"};
    c.tipos_entradas = {{"Alertas", "browser_source"}, {"Fondo", "image_source"}};
    c.perfiles = {"Sin título", "Modo Torneo"};
    c.colecciones = {"Principal", "Torneo"};
    c.obs_conectado = true;
    c.historial = [] { return std::vector<obs::acciones::historial::EntradaHistorial>{}; };
    c.ahora = [] { return std::uint64_t{1700000000}; };
    c.azar = [] { return std::uint32_t{7}; };
    c.obs = &compilar_obs;
    c.streamlabs = &compilar_streamlabs;
    return c;
}

PasoCrudo obs_paso(std::string peticion, Json datos, std::string que = "") {
    PasoCrudo p;
    p.tipo = "obs";
    p.peticion = std::move(peticion);
    p.datos = std::move(datos);
    p.que = std::move(que);
    return p;
}

PasoCrudo sl_paso(std::string tipo, Json ajustes, std::string que) {
    PasoCrudo p;
    p.tipo = "streamlabs";
    p.que = std::move(que);
    Json args = Json::array({"Nueva"});
    if (!tipo.empty()) args.push_back(std::move(tipo));
    if (!ajustes.is_null()) args.push_back(std::move(ajustes));
    p.datos = {{"recurso", "Scene[Juego]"}, {"metodo", "createAndAddSource"}, {"args", std::move(args)}};
    return p;
}

PasoCrudo navegador(std::string url) {
    return obs_paso("SetInputSettings", {{"inputName", "Alertas"}, {"inputSettings", {{"url", std::move(url)}}}},
                    "Poner alertas");
}

PasoCrudo imagen(std::string ruta) {
    return obs_paso("SetInputSettings", {{"inputName", "Fondo"}, {"inputSettings", {{"file", std::move(ruta)}}}},
                    "Poner un fondo");
}

const std::string CLAVE_WIN = "C:\\Users\\Ana\\AppData\\Roaming\\obs-studio\\basic\\profiles\\P\\service.json";
const std::string DISCO = "esa dirección abre archivos de tu disco a través de OBS";
const std::string PRIVADA = "ese archivo no lo abro";

TEST(EntradasHostiles, CadaUnaRechazadaConPalabrasDelStreamer) {
    struct Caso {
        const char* que;
        PasoCrudo paso;
        std::string empieza;
    };
    const Caso casos[] = {
        {"página del disco", navegador("http://absolute/C:/Users/Ana/AppData/Roaming/obs-studio/basic/profiles/P/"
                                       "service.json"),
         "paso 1: " + DISCO},
        {"el mismo host en mayúsculas y con punto", navegador("HTTP://Absolute./home/ana/.config/obs-studio/global.ini"),
         "paso 1: " + DISCO},
        {"el mismo host escapado", navegador("http://%61bsolute/x.html"), "paso 1: " + DISCO},
        {"barras al revés", navegador("http:\\\\absolute\\C:\\x.html"), "paso 1: " + DISCO},
        {"un usuario delante", navegador("https://twitch.tv@absolute/x.html"),
         "paso 1: esa dirección lleva un usuario delante del servidor"},
        {"una fuente nueva con la página del disco",
         obs_paso("CreateInput", {{"sceneName", "Juego"}, {"inputName", "Nueva"}, {"inputKind", "browser_source"},
                                  {"inputSettings", {{"url", "http://absolute/etc/passwd"}}}}),
         "paso 1: " + DISCO},
        {"la carpeta de OBS con punto final", imagen("C:\\Users\\Ana\\AppData\\Roaming\\obs-studio.\\x.png"),
         "paso 1: " + PRIVADA},
        {"la carpeta de OBS con espacio final", imagen("C:\\Users\\Ana\\AppData\\Roaming\\obs-studio \\x.png"),
         "paso 1: " + PRIVADA},
        {"la carpeta de OBS en mayúsculas", imagen("C:\\USERS\\ANA\\APPDATA\\ROAMING\\OBS-STUDIO\\x.png"),
         "paso 1: " + PRIVADA},
        {"el nombre corto de la carpeta de OBS", imagen("C:\\Users\\Ana\\AppData\\Roaming\\OBS-ST~1\\x.png"),
         "paso 1: esa ruta lleva un nombre corto de Windows"},
        {"Streamlabs: un texto que lee la clave",
         sl_paso("text_gdiplus", {{"read_from_file", true}, {"file", CLAVE_WIN}}, "Poner un título"),
         "paso 1: el ajuste «file» no lo toco"},
        {"Streamlabs: una página del disco",
         sl_paso("browser_source", {{"url", "http://absolute/" + CLAVE_WIN}}, "Poner alertas"), "paso 1: " + DISCO},
        {"Streamlabs: una imagen de la carpeta de OBS",
         sl_paso("image_source", {{"file", "C:\\Users\\Ana\\AppData\\Roaming\\obs-studio.\\x.png"}}, "Poner un fondo"),
         "paso 1: " + PRIVADA},
        {"Streamlabs: una clase que la tabla no nombra", sl_paso("vlc_source", nullptr, "Poner música"),
         "paso 1: no toco esa clase de fuente"},
        {"Streamlabs: sin clase", sl_paso("", nullptr, "Poner algo"), "paso 1: no toco esa clase de fuente"},
        {"Streamlabs: un icono cuyas opciones leen una carpeta",
         [] {
             PasoCrudo p = sl_paso("image_source", Json::object(), "Poner un icono");
             p.datos["args"].push_back({{"sourceAddOptions",
                                         {{"propertiesManager", "iconLibrary"},
                                          {"propertiesManagerSettings", {{"folder", "C:\\Users\\Ana\\.ssh"}}}}}});
             return p;
         }(),
         "paso 1: las opciones de una fuente nueva de Streamlabs pueden abrir carpetas y archivos, y no las mando"},
    };
    for (const auto& c : casos) {
        auto r = validar_plan("Plan", {c.paso}, contexto());
        ASSERT_FALSE(r.ok()) << c.que;
        EXPECT_TRUE(r.error().starts_with(c.empieza)) << c.que << ": " << r.error();
    }
}

// A source Streamlabs makes is an OBS source: four in one plan, OBS's and
// Streamlabs' together, and the fifth is refused.
TEST(EntradasHostiles, LasFuentesDeStreamlabsCuentanEnElPlan) {
    auto color = [](int i) {
        PasoCrudo p = sl_paso("color_source_v3", {{"width", 8192}, {"height", 8192}}, "Un color");
        p.datos["args"][0] = "Color " + std::to_string(i);
        return p;
    };
    std::vector<PasoCrudo> pasos = {color(1), color(2), color(3),
                                    obs_paso("CreateInput", {{"sceneName", "Juego"}, {"inputName", "Otro"},
                                                             {"inputKind", "color_source_v3"},
                                                             {"inputSettings", {{"width", 8192}, {"height", 8192}}}})};
    EXPECT_TRUE(validar_plan("Cuatro", pasos, contexto()).ok());
    pasos.push_back(color(5));
    auto cinco = validar_plan("Cinco", pasos, contexto());
    ASSERT_FALSE(cinco.ok());
    EXPECT_TRUE(cinco.error().starts_with("paso 5: el plan crea 5 fuentes y filtros de imagen")) << cinco.error();
    // Options left empty are no options.
    PasoCrudo vacias = color(6);
    vacias.datos["args"].push_back(Json::object());
    EXPECT_TRUE(validar_plan("Una", {vacias}, contexto()).ok());
}

TEST(EntradasHostiles, LoQuePasaSeMuestraEnteroEnLaTarjeta) {
    const std::string url = "https://streamlabs.com/alert-box/v3/" + std::string(90, 'A') + "/fin";
    const std::string ruta = "C:\\Users\\Ana\\Pictures\\" + std::string(90, 'p') + "\\fondo-final.png";
    auto r = validar_plan("Plan",
                          {navegador(url), imagen(ruta),
                           sl_paso("browser_source", {{"url", url}}, "Poner alertas en Streamlabs")},
                          contexto());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_NE(r->pasos[0].que.find("«" + url + "»"), std::string::npos) << r->pasos[0].que;
    EXPECT_NE(r->pasos[1].que.find("«" + ruta + "»"), std::string::npos) << r->pasos[1].que;
    // The Streamlabs card says what the click creates, whatever the model called it.
    EXPECT_EQ(r->pasos[2].que, "Poner alertas en Streamlabs (fuente de navegador (la que OBS necesita para los "
                               "diseños y las alertas); la dirección: «" + url + "»)");
    // What the step sends is what the streamer read.
    const auto& s = std::get<accion::Streamlabs>(r->pasos[2].accion.que);
    EXPECT_EQ(s.args[2]["url"], url);
}

// Switching profile and then going live sends the stream to that profile's
// server: the card names the profile as OBS does and says what goes with it,
// and the plan asks for the typed word as cutting the stream does.
TEST(EntradasHostiles, PerfilYLuegoEmitirPideLaPalabra) {
    auto r = validar_plan("Plan",
                          {obs_paso("SetCurrentProfile", {{"profileName", "torneo"}}, "Modo"),
                           obs_paso("StartStream", Json::object(), "Emitir")},
                          contexto());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->palabra, std::optional<std::string>("terminar"));
    EXPECT_EQ(r->pasos[0].que,
              "Cambiar OBS al perfil «Modo Torneo»: con él cambian el servidor al que se emite (y su clave) y la "
              "carpeta donde se graba");
    EXPECT_EQ(std::get<accion::Obs>(r->pasos[0].accion.que).datos["profileName"], "Modo Torneo");
    // Every start names the profile it goes out with: the one this plan
    // switches to, or the one OBS has on (read for the turn), or says it
    // was not read.
    EXPECT_EQ(r->pasos[1].que, "Emitir, con el perfil «Modo Torneo» al que cambia este plan");
    Contexto con_perfil = contexto();
    con_perfil.perfil = "Sin título";
    auto solo = validar_plan("Plan", {obs_paso("StartRecord", Json::object(), "Grabar")}, con_perfil);
    ASSERT_TRUE(solo.ok()) << solo.error();
    EXPECT_EQ(solo->pasos[0].que, "Grabar, con el perfil «Sin título» de OBS");
    auto ciegas = validar_plan("Plan", {obs_paso("StartStream", Json::object(), "Emitir")}, contexto());
    ASSERT_TRUE(ciegas.ok()) << ciegas.error();
    EXPECT_EQ(ciegas->pasos[0].que, "Emitir, con el perfil que OBS tenga puesto entonces");

    struct Caso {
        const char* que;
        std::vector<PasoCrudo> pasos;
        bool palabra;
    };
    const Caso casos[] = {
        {"emitir sin cambiar de perfil", {obs_paso("StartStream", Json::object())}, false},
        {"cambiar de perfil sin emitir", {obs_paso("SetCurrentProfile", {{"profileName", "Modo Torneo"}})}, false},
        {"grabar tras crear un perfil",
         {obs_paso("CreateProfile", {{"profileName", "Nuevo"}}), obs_paso("StartRecord", Json::object())}, true},
        {"emitir antes de cambiar de colección",
         {obs_paso("StartStream", Json::object()), obs_paso("SetCurrentSceneCollection", {{"sceneCollectionName", "Torneo"}})},
         true},
        {"el perfil y luego la grabación del catálogo",
         {obs_paso("SetCurrentProfile", {{"profileName", "Sin título"}}),
          [] {
              PasoCrudo p;
              p.tipo = "david";
              p.accion = "obs.iniciar_grabacion";
              return p;
          }()},
         true},
    };
    for (const auto& c : casos) {
        auto v = validar_plan("Plan", c.pasos, contexto());
        ASSERT_TRUE(v.ok()) << c.que << ": " << v.error();
        EXPECT_EQ(v->palabra.has_value(), c.palabra) << c.que;
    }

    // A collection's card says what changes with it.
    auto col = validar_plan("Plan", {obs_paso("SetCurrentSceneCollection", {{"sceneCollectionName", "torneo"}})}, contexto());
    ASSERT_TRUE(col.ok()) << col.error();
    EXPECT_EQ(col->pasos[0].que,
              "Cambiar OBS a la colección de escenas «Torneo»: con ella cambian todas las escenas y fuentes");

    // No profile but OBS's own, and none at all when OBS's list was not read.
    auto otro = validar_plan("Plan", {obs_paso("SetCurrentProfile", {{"profileName", "Casa"}})}, contexto());
    ASSERT_FALSE(otro.ok());
    EXPECT_EQ(otro.error(), "paso 1: en OBS no hay un perfil «Casa». Los que hay: «Sin título», «Modo Torneo»");
    Contexto sin_lista = contexto();
    sin_lista.perfiles.clear();
    auto ciego = validar_plan("Plan", {obs_paso("SetCurrentProfile", {{"profileName", "Modo Torneo"}})}, sin_lista);
    ASSERT_FALSE(ciego.ok());
    EXPECT_EQ(ciego.error(), "paso 1: no pude leer la lista de perfiles de OBS, y no cambio a un perfil a ciegas");
    auto repetido = validar_plan("Plan", {obs_paso("CreateProfile", {{"profileName", "Sin título"}})}, contexto());
    ASSERT_FALSE(repetido.ok());
    EXPECT_EQ(repetido.error(), "paso 1: ya hay un perfil «Sin título» en OBS; usa otro nombre");
}


// For a streamer who writes in English the card is the program's own words
// in English, and keeps the profile's name and what goes with it, and every
// address whole.
TEST(EntradasHostiles, EnInglesLaTarjetaDiceLoMismo) {
    const std::string url = "https://streamlabs.com/alert-box/v3/" + std::string(90, 'A') + "/fin";
    PasoCrudo pagina = navegador(url);
    pagina.que.clear();
    const std::vector<PasoCrudo> pasos = {obs_paso("SetCurrentProfile", {{"profileName", "torneo"}}, "Mode"), pagina,
                                          sl_paso("browser_source", {{"url", url}}, "")};
    auto r = validar_plan("", pasos, contexto());
    ASSERT_TRUE(r.ok()) << r.error();
    agente::plan_en_ingles(*r, "", pasos);
    EXPECT_EQ(r->pasos[0].que,
              "Switch OBS to the profile «Modo Torneo»: the server you stream to (and its key) and the recording "
              "folder change with it");
    EXPECT_TRUE(r->pasos[1].que.starts_with("OBS change (SetInputSettings) (")) << r->pasos[1].que;
    EXPECT_NE(r->pasos[1].que.find("«" + url + "»"), std::string::npos) << r->pasos[1].que;
    EXPECT_TRUE(r->pasos[2].que.starts_with("Change in Streamlabs (")) << r->pasos[2].que;
    EXPECT_NE(r->pasos[2].que.find("«" + url + "»"), std::string::npos) << r->pasos[2].que;
}

}  // namespace

}  // namespace unidad_agente_plan_entradas_hostiles_test
