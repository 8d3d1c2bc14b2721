// Device steps against the fakes of the light, the GoXLR Utility, the
// VoiceMeeter library and Streamlabs Desktop: what each step sends and the
// pair it keeps, each pair applied back, a value before that could not be read
// never guessed, and whole plans of device steps run and undone with every
// peer as it was, also when a peer stalls or dies half-way.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "agente/aparatos/aparatos.hpp"
#include "agente/plan/deshacer.hpp"
#include "agente/plan/diario.hpp"
#include "agente/plan/ejecutar.hpp"
#include "estudio/elgato/luces.hpp"
#include "estudio/goxlr/goxlr.hpp"
#include "estudio/voicemeeter/cambios.hpp"
#include "estudio/voicemeeter/estado.hpp"
#include "estudio/voicemeeter_dll/dll.hpp"
#include "fakes/estudio/goxlr_falso.hpp"
#include "fakes/estudio/luz_falsa.hpp"
#include "fakes/estudio/streamlabs_falso.hpp"
#include "json/escritor.hpp"
#include "plataforma/biblioteca.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "unidad/estudio/llamar.hpp"
#include "soporte/rutas.hpp"
#include "soporte/tarea.hpp"
#include "streamlabs/acciones.hpp"

namespace unidad_agente_aparatos_aparatos_test {

namespace ap = agente::aparatos;
namespace pl = agente::plan;
namespace vm = estudio::voicemeeter;
namespace dll = estudio::voicemeeter_dll;
using Json = nlohmann::json;

namespace {

// Serial under which the fake Utility keeps its mixer; a change that names another one is refused.
constexpr const char* kSerie = "S220202153DI7";

// The suffix is joined without a separator, so the configured path has to end where "bueno" can
// follow directly. SetUp writes this same folder into the fake registry.
std::string carpeta_falsa() { return std::string(prueba::ruta_voicemeeter_falso()) + "bueno"; }

// The fake library's own controls, in the copy the loader loads.
struct Mando {
    // Stays null when the load fails, which the constructor reports as a test failure. Nothing
    // here unloads the library.
    void* h = nullptr;
    Mando() {
        auto r = plataforma::cargar_biblioteca(carpeta_falsa() + "/VoicemeeterRemote64.dll");
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        if (r) h = *r;
    }
    // The cast is unchecked: F has to match the exported function's real signature, since neither
    // compiler nor loader would notice a difference.
    template <class F>
    F fn(const char* n) const { return reinterpret_cast<F>(plataforma::simbolo_biblioteca(h, n)); }
    void reiniciar() const { fn<void (*)()>("vmf_reiniciar")(); }
    void asentar_tras(int n) const { fn<void (*)(int)>("vmf_asentar_tras")(n); }
    void fijar(const char* n, float v) const { fn<void (*)(const char*, float)>("vmf_fijar")(n, v); }
    float valor(const char* n) const { return fn<float (*)(const char*)>("vmf_valor")(n); }
    void fallar(const char* n, int que, int codigo = -3) const {
        fn<void (*)(const char*, int, int)>("vmf_fallar")(n, que, codigo);
    }
};

// Flattens a result into one line so a single comparison covers both the message and the undo
// pair: "detail | device {json}", with "error: " in front on failure and no bar when no pair was
// kept. The JSON library sorts object keys, which is why expected strings list them alphabetically
// whatever order the change used.
std::string texto(const ap::Resultado& r) {
    if (!r) {
        return "error: " + r.error().texto +
               (r.error().inverso ? " | " + r.error().inverso->first + " " + json::compacto(r.error().inverso->second) : "");
    }
    return r->detalle + (r->inverso ? " | " + r->inverso->first + " " + json::compacto(r->inverso->second) : "");
}

// Joins every device hook of ap::Entorno to a fake held by the fixture. The hooks capture `this`,
// so entorno must not be used after the fixture is gone; it is declared last and therefore
// destroyed first.
class Aparatos : public unidad::CarpetaTemporal {
protected:
    plataforma::RelojFalso reloj;
    // Holds the clock replacement from SetUp until TearDown resets it. Declared after reloj, which
    // it refers to, so it can never outlive it.
    std::optional<plataforma::RelojCambiado> cambio;
    prueba::LuzFalsa luz;
    prueba::GoxlrFalso goxlr;
    Mando mando;
    std::optional<plataforma::RegistroEnArchivo> registro;
    // Shared by all the VoiceMeeter jobs of one test, while each test gets a new one.
    dll::Ranura ranura;
    ap::Entorno entorno;

    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        // Both variables point into the test's own folder and are set before the settings file and
        // the registry store are used. configurar_luz writes below the folder APPDATA names.
        fijar_entorno("XDG_CONFIG_HOME", (dir / "config").string());
        fijar_entorno("APPDATA", dir.string());
        cambio.emplace(reloj);
        configurar_luz("192.168.1.50");
        registro.emplace(*plataforma::ruta_almacen_registro());
        // dll::cargar receives nothing but this registry, so the uninstall entry is its way to the
        // fake library: the folder of the quoted uninstall.exe path is the one Mando loaded from.
        // The key is created before the value is written in it.
        ASSERT_TRUE(registro->crear_clave(plataforma::Raiz::Maquina, dll::kClaveDesinstalar).ok());
        ASSERT_TRUE(registro
                        ->escribir(plataforma::Raiz::Maquina, dll::kClaveDesinstalar, "UninstallString",
                                   plataforma::ValorRegistro::sz("\"" + carpeta_falsa() + "/uninstall.exe\""))
                        .ok());
        // The loaded library keeps its values between tests of one process, so the reset comes
        // first and the starting gain of -6.3 is set after it.
        mando.reiniciar();
        mando.asentar_tras(1);
        mando.fijar("Strip[0].Gain", -6.3f);
        // Ignores the configured address: the settings hold a plausible local one that passes the
        // address check, and the traffic still ends at the fake.
        entorno.url_luz = [this](const std::string&) { return luz.url(); };
        // Room for a loaded machine: a light that answers must never run out
        // of time. The cases where it falls silent wait for callar().
        entorno.limite_luz = std::chrono::seconds(60);
        entorno.base_goxlr = [this] { return goxlr.base(); };
        // The job runs through the real con_voicemeeter code; only the loader differs, as it reads
        // the fixture's registry.
        entorno.voicemeeter = [this](vm::Trabajo t) {
            return vm::con_voicemeeter(std::move(t), ranura, [this] { return dll::cargar(*registro); });
        };
    }
    void TearDown() override {
        cambio.reset();
        CarpetaTemporal::TearDown();
    }
    // Rewrites the whole settings file. With nullopt the "luz" key is left out altogether, which
    // is how a streamer who never chose a light looks.
    void configurar_luz(std::optional<std::string> direccion) {
        Json j = {{"encendido", false}, {"token", ""}};
        if (direccion) j["luz"] = *direccion;
        escribir(dir / "david" / "streamdeck.json", j.dump());
    }
    // A light that will fall silent: the whole limit is waited for, so it is
    // short, yet long enough for what it answers before on a loaded machine.
    void callar() { entorno.limite_luz = std::chrono::seconds(2); }
    // Runs one change to its end and gives only its text; tests that need the pair itself call
    // ap::aplicar directly. The parameter `cambio` hides the fixture's member of the same name.
    std::string aplicar(std::string aparato, Json cambio) {
        return texto(prueba::correr(ap::aplicar(std::move(aparato), std::move(cambio), entorno)));
    }
};

// Checks three things for each change: the message, the values the light ends up with, and the
// pair, which has to describe the light before the change.
TEST_F(Aparatos, LuzLeeCambiaYGuardaComoEstaba) {
    // What a newly made LuzFalsaEstado reads as. The same text ends each expected line because the
    // loop puts in a new light before each row.
    const std::string antes = R"(luz {"brillo":40,"encendida":true,"kelvin":5000})";
    struct Caso {
        const char* cambio;
        std::string esperado;
        // What the fake light holds afterwards, in its own units. It can differ from the message:
        // a brightness of 300 is reported as 255 % while the light ends at 100.
        int on, temperatura;
        double brillo;
    };
    // The light counts temperature as 1,000,000 divided by kelvin: 5000 K is 200, and 3000 K is
    // 333.3, kept as 333. A kelvin of -5 is reported as 0 and ends at the limit of 344. Brightness
    // 40.5 rounds up to 41. A value of the wrong type, such as "no" for the switch, leaves that
    // setting alone, and a change that is not an object counts as empty.
    const Caso casos[] = {
        // Nothing to change: the light's own state goes back to it.
        {"{}", "luz encendida al 40 % y 5000 K | " + antes, 1, 200, 40},
        {R"({"brillo":40.5})", "luz encendida al 41 % y 5000 K | " + antes, 1, 200, 41},
        {R"({"brillo":"40"})", "luz encendida al 40 % y 5000 K | " + antes, 1, 200, 40},
        {R"({"kelvin":-5})", "luz encendida al 40 % y 0 K | " + antes, 1, 344, 40},
        {R"({"encendida":false,"brillo":10,"kelvin":3000})", "luz apagada al 10 % y 3000 K | " + antes, 0, 333, 10},
        {R"({"encendida":"no","brillo":300})", "luz encendida al 255 % y 5000 K | " + antes, 1, 200, 100},
        {"[1,2]", "luz encendida al 40 % y 5000 K | " + antes, 1, 200, 40},
    };
    for (const auto& c : casos) {
        // Each row leaves the light changed, so without this the next one would start from the
        // wrong state and its pair would not match.
        luz.luces = {prueba::LuzFalsaEstado{}};
        EXPECT_EQ(aplicar("luz", Json::parse(c.cambio)), c.esperado) << c.cambio;
        EXPECT_EQ(luz.luces[0].on, c.on) << c.cambio;
        EXPECT_EQ(luz.luces[0].temperature, c.temperatura) << c.cambio;
        EXPECT_EQ(luz.luces[0].brightness, c.brillo) << c.cambio;
    }

    // The pair is a light change: applying it puts the light back.
    luz.luces = {prueba::LuzFalsaEstado{}};
    auto r = prueba::correr(ap::aplicar("luz", Json::parse(R"({"encendida":false,"brillo":10,"kelvin":3000})"), entorno));
    ASSERT_TRUE(r.ok());
    // Only the start is compared, because the undo is itself a change and appends a pair of its
    // own, describing the light at 10 %.
    EXPECT_TRUE(aplicar(r->inverso->first, r->inverso->second).starts_with("luz encendida al 40 % y 5000 K | "));
    EXPECT_EQ(luz.luces[0].on, 1);
    EXPECT_EQ(luz.luces[0].temperature, 200);
    EXPECT_EQ(luz.luces[0].brightness, 40);
}

// A strip showing a colour has no white temperature to go back to, so its pair needs the hue and
// saturation as well.
TEST_F(Aparatos, TiraEnModoColorVuelveASuColor) {
    prueba::LuzFalsaEstado tira;
    tira.tira = true;
    tira.hue = 200;
    tira.saturation = 80;
    tira.brightness = 30;
    luz.luces = {tira};
    auto r = prueba::correr(ap::aplicar("luz", Json::parse(R"({"kelvin":4000})"), entorno));
    ASSERT_TRUE(r.ok()) << r.error().texto;
    // Asking for a temperature takes the strip out of colour mode, so the colour now survives only
    // in the pair.
    EXPECT_FALSE(luz.luces[0].hue.has_value());
    EXPECT_EQ(json::compacto(r->inverso->second),
              R"({"brillo":30,"color":{"saturacion":80.0,"tono":200.0},"encendida":true,"kelvin":0})");
    // The pair holds both `color` and a kelvin of 0; when it is applied the colour wins, as "en
    // color" in the message shows.
    EXPECT_TRUE(aplicar(r->inverso->first, r->inverso->second).starts_with("luz encendida al 30 % en color | "));
    ASSERT_TRUE(luz.luces[0].hue.has_value());
    EXPECT_EQ(*luz.luces[0].hue, 200);
    EXPECT_EQ(*luz.luces[0].saturation, 80);
}

// Goes through the ways a light can be out of reach, from an answer without lights to silence
// after the change. What matters is which of them may have altered the light: only that last one
// keeps a pair.
TEST_F(Aparatos, LuzQueNoSePuedeUsar) {
    // The light answers, but its list is empty, so there is no state to save and the change stops
    // after the read.
    luz.luces.clear();
    EXPECT_EQ(aplicar("luz", Json::object()), "error: La luz no contestó con su estado");
    EXPECT_EQ(luz.pedidos().back().metodo, "GET");  // nothing was sent to it

    luz.luces = {prueba::LuzFalsaEstado{}};
    luz.humor = prueba::LuzFalsa::Humor::Silencio;
    callar();
    // Silence at the first read: nothing was changed yet, so the error carries neither the
    // A_MEDIAS warning nor a pair.
    EXPECT_EQ(aplicar("luz", Json::object()), "error: " + std::string(estudio::elgato::NO_CONTESTA));

    // Only an address on the streamer's own network is ever reached.
    luz.humor = prueba::LuzFalsa::Humor::Bien;
    // url_luz sends any address to the fake, so a request that slipped past the address check
    // would raise this count. It staying equal shows both refusals come before any traffic.
    const auto pedidos = luz.pedidos().size();
    configurar_luz("8.8.8.8");
    EXPECT_EQ(aplicar("luz", Json::object()),
              "error: 8.8.8.8 no es una dirección de tu red local: una luz Elgato tiene una como 192.168.x.x");
    // A host name gets a different answer from a public IP: it is asked to be an IP in the first
    // place.
    configurar_luz("http://example.com");
    EXPECT_EQ(aplicar("luz", Json::object()), "error: " + std::string(estudio::elgato::PIDE_IP));
    EXPECT_EQ(luz.pedidos().size(), pedidos);

    configurar_luz(std::nullopt);
    EXPECT_EQ(aplicar("luz", Json::object()), "error: " + std::string(ap::SIN_LUZ));
    // No settings file at all has to read the same as a file without the "luz" key.
    std::filesystem::remove(dir / "david" / "streamdeck.json");
    // luz_configurada is an ordinary call; the small coroutine only lets it run under correr and
    // turns either outcome into text.
    EXPECT_EQ(prueba::correr([]() -> QCoro::Task<std::string> {
                  auto r = ap::luz_configurada();
                  co_return r ? *r : r.error();
              }()),
              std::string(ap::SIN_LUZ));

    // Sent, and then silence: the light may have taken it, so the state
    // before is kept with the failure.
    configurar_luz("192.168.1.50");
    luz.calla_tras_poner = true;
    callar();
    // Compare with the silence at the first read above: here the read had succeeded, so the
    // message gains A_MEDIAS and the pair with the old 40 %.
    EXPECT_EQ(aplicar("luz", Json::parse(R"({"brillo":90})")),
              "error: " + std::string(estudio::elgato::NO_CONTESTA) + std::string(ap::A_MEDIAS) +
                  R"( | luz {"brillo":40,"encendida":true,"kelvin":5000})");
    // The fake did take the 90, which is why dropping the pair would have lost the way back.
    EXPECT_EQ(luz.luces[0].brightness, 90);
}

// Each change is followed at once by its own undo, so the rows do not affect each other and the
// mixer ends as it began.
TEST_F(Aparatos, GoxlrGuardaLoQueHabiaYLoDevuelve) {
    struct Caso {
        std::string cambio, esperado;
    };
    const std::string s = kSerie;
    const Caso casos[] = {
        {R"({"que":"volumen","serie":")" + s + R"(","canal":"Mic","porcentaje":100})",
         R"(hecho en GoXLR | goxlr {"canal":"Mic","porcentaje":50,"que":"volumen","serie":")" + s + R"("})"},
        {R"({"que":"silencio","serie":")" + s + R"(","fader":"B","estado":"MutedToAll"})",
         R"(hecho en GoXLR | goxlr {"estado":"MutedToX","fader":"B","que":"silencio","serie":")" + s + R"("})"},
        {R"({"que":"perfil","serie":")" + s + R"(","nombre":"Charla"})",
         R"(hecho en GoXLR | goxlr {"nombre":"Directo","que":"perfil","serie":")" + s + R"("})"},
    };
    // A copy, not a reference: the entry itself changes during the loop.
    const prueba::MezcladorFalso antes = goxlr.mezcladores[kSerie];
    for (const auto& c : casos) {
        auto r = prueba::correr(ap::aplicar("goxlr", Json::parse(c.cambio), entorno));
        EXPECT_EQ(texto(r), c.esperado);
        ASSERT_TRUE(r.ok() && r->inverso);
        auto vuelta = prueba::correr(ap::aplicar(r->inverso->first, r->inverso->second, entorno));
        ASSERT_TRUE(vuelta.ok()) << vuelta.error().texto;
        EXPECT_EQ(vuelta->detalle, "hecho en GoXLR");
    }
    const auto& despues = goxlr.mezcladores[kSerie];
    // Levels are stored from 0 to 255 while changes speak in percent. The round trip is exact here
    // because 128 reads as 50 %, and 50 % of 255 is 127.5, which rounds back to 128.
    EXPECT_EQ(despues.volumenes, antes.volumenes);
    EXPECT_EQ(despues.faders.at("B").silencio, "MutedToX");
    EXPECT_EQ(despues.perfil, "Directo");
}

// When the state before is unknown the change is still made, but the undo refuses to run rather
// than send an invented value.
TEST_F(Aparatos, GoxlrSinSaberComoEstabaNoAdivina) {
    const std::string s = kSerie;
    // A channel the Utility did not list: the change goes through, and its
    // pair says the level before is unknown; its undo sends nothing.
    goxlr.mezcladores[kSerie].volumenes.erase("Sample");
    auto r = prueba::correr(
        ap::aplicar("goxlr", Json::parse(R"({"que":"volumen","serie":")" + s + R"(","canal":"Sample","porcentaje":80})"), entorno));
    // The pair has `desconocido` in place of `porcentaje`; that flag is what the undo recognises.
    EXPECT_EQ(texto(r), R"(hecho en GoXLR | goxlr {"canal":"Sample","desconocido":true,"que":"volumen","serie":")" + s + R"("})");
    ASSERT_TRUE(r.ok() && r->inverso);
    const auto ordenes = goxlr.ordenes.size();
    EXPECT_EQ(aplicar(r->inverso->first, r->inverso->second), "error: " + std::string(ap::NO_SE_ANTES));
    // The same number of orders as before: the refusal happens without telling the Utility
    // anything.
    EXPECT_EQ(goxlr.ordenes.size(), ordenes);

    // A mixer the Utility does not list: its own refusal, no pair.
    EXPECT_EQ(aplicar("goxlr", Json::parse(R"({"que":"perfil","serie":"OTRO","nombre":"Charla"})")),
              "error: Ese GoXLR no está conectado");
    // rfind with position 0 tests for a prefix, so whatever follows the variant's name in the
    // message is not compared.
    EXPECT_EQ(aplicar("goxlr", Json::parse(R"({"que":"brillo","serie":"x"})")).rfind("error: unknown variant `brillo`", 0), 0u);
}

// Separates two failures after the order was taken: when only the later read fails, the step
// counts as done, and when the link is cut before the answer, it counts as failed. Both keep the
// pair, as the level had been read before.
TEST_F(Aparatos, GoxlrQueNoSeDejaLeerDespuesOSeCae) {
    const std::string s = kSerie;
    const Json mic = Json::parse(R"({"que":"volumen","serie":")" + s + R"(","canal":"Mic","porcentaje":100})");
    const std::string par = R"(goxlr {"canal":"Mic","porcentaje":50,"que":"volumen","serie":")" + s + R"("})";
    // Taken, and the read after it failed: done, said as unchecked, and the
    // level before is known.
    goxlr.humor = prueba::GoxlrFalso::Humor::LecturaTrasOrdenFalla;
    auto r = aplicar("goxlr", mic);
    EXPECT_TRUE(r.starts_with(std::string(estudio::goxlr::ACEPTADO_SIN_LEER))) << r;
    EXPECT_TRUE(r.ends_with(" | " + par)) << r;

    // Taken, and the link cut before the answer: a failure that keeps the pair.
    prueba::GoxlrFalso otro;
    // Points the fixture at a second, untouched fake whose Mic is still at 50 %. The hook refers
    // to a local, so entorno must not reach a mixer once this body ends.
    entorno.base_goxlr = [&otro] { return otro.base(); };
    otro.humor = prueba::GoxlrFalso::Humor::CortaTrasAplicar;
    r = aplicar("goxlr", mic);
    EXPECT_TRUE(r.starts_with("error: ")) << r;
    EXPECT_NE(r.find(std::string(ap::A_MEDIAS) + " | " + par), std::string::npos) << r;
    // 100 % arrived as 255 although the step reported an error, so the pair is really needed.
    EXPECT_EQ(otro.mezcladores[kSerie].volumenes["Mic"], 255);
}

// VoiceMeeter's undo travels under a device name of its own, voicemeeter_deshacer, with a receipt:
// parameter, value before, value after and whether the write was read back.
TEST_F(Aparatos, VoicemeeterConSuRecibo) {
    auto r = prueba::correr(ap::aplicar("voicemeeter", Json::parse(R"({"que":"gananciaEntrada","indice":0,"db":-12})"), entorno));
    EXPECT_EQ(texto(r),
              R"(Strip[0].Gain: -6.3 → -12.0 | voicemeeter_deshacer {"antes":-6.3,"despues":-12.0,"parametro":"Strip[0].Gain","verificado":true})");
    EXPECT_EQ(mando.valor("Strip[0].Gain"), -12.0f);
    ASSERT_TRUE(r.ok() && r->inverso);
    EXPECT_EQ(aplicar(r->inverso->first, r->inverso->second), "Voicemeeter devuelto");
    // The receipt writes the gain as -6.3, and turning that back into a float gives exactly the
    // -6.3f set at the start, so plain equality holds.
    EXPECT_EQ(mando.valor("Strip[0].Gain"), -6.3f);

    // An incomplete receipt is refused whole, and a null `antes` means the earlier value was never
    // known. The gain check after both shows neither wrote the 0 or anything else.
    EXPECT_EQ(aplicar("voicemeeter_deshacer", Json::parse(R"({"antes":-6.3,"despues":0,"parametro":"Strip[0].Gain"})")),
              "error: missing field `verificado`");
    EXPECT_EQ(aplicar("voicemeeter_deshacer",
                      Json::parse(R"({"antes":null,"despues":0,"parametro":"Strip[0].Gain","verificado":false})")),
              "error: " + std::string(ap::NO_SE_ANTES));
    EXPECT_EQ(mando.valor("Strip[0].Gain"), -6.3f);

    // Written, and the read-back failed: the value before is kept, the one
    // after is unknown (null).
    mando.fijar("Strip[1].Gain", -6.3f);
    mando.fallar("Strip[1].Gain", 3);
    auto sin_leer = aplicar("voicemeeter", Json::parse(R"({"que":"gananciaEntrada","indice":1,"db":-3})"));
    EXPECT_NE(sin_leer.find("(estado desconocido)"), std::string::npos) << sin_leer;
    EXPECT_TRUE(sin_leer.ends_with(
        R"( | voicemeeter_deshacer {"antes":-6.3,"despues":null,"parametro":"Strip[1].Gain","verificado":false})"))
        << sin_leer;
}

// An undo record comes back from a file, so only a short set of resource and method combinations
// is accepted; the others are turned down before a request goes out.
TEST_F(Aparatos, StreamlabsDeshaceSoloLoQueSabe) {
    prueba::StreamlabsFalso f;
    // The step's own undo record, applied back.
    auto paso = prueba::correr(streamlabs::ejecutar("AudioSource[\"a1\"]", "setMuted", Json::array({false})));
    ASSERT_TRUE(paso.ok() && paso->inverso);
    EXPECT_EQ(f.fuentes_audio["a1"]["muted"], false);
    EXPECT_EQ(aplicar("streamlabs", *paso->inverso), "Streamlabs devuelto");
    EXPECT_EQ(f.fuentes_audio["a1"]["muted"], true);

    struct Caso {
        const char* valor;
        std::string esperado;
    };
    // Removing a scene item is a known undo, but changing its visibility or listing scenes is not.
    // The setMuted row has an accepted form and is refused only for its `desconocido` flag.
    const Caso casos[] = {
        {R"({"recurso":"SceneItem[abc","metodo":"remove"})", "Streamlabs devuelto"},
        {R"({"recurso":"SceneItem[abc","metodo":"setVisibility","args":[true]})", "error: " + std::string(ap::INVERSO_AJENO)},
        {R"({"recurso":"ScenesService","metodo":"getScenes"})", "error: " + std::string(ap::INVERSO_AJENO)},
        {R"({"recurso":"AudioSource[\"a1\"]","metodo":"setMuted","args":[],"desconocido":true})",
         "error: " + std::string(ap::NO_SE_ANTES)},
        {R"("nada")", "error: " + std::string(ap::INVERSO_AJENO)},
    };
    for (const auto& c : casos) {
        const auto antes = f.pedidos().size();
        EXPECT_EQ(aplicar("streamlabs", Json::parse(c.valor)), c.esperado) << c.valor;
        if (c.esperado.starts_with("error")) {
            // A refused record must not produce even one request.
            EXPECT_EQ(f.pedidos().size(), antes) << c.valor;
        }
    }
    // args missing: an empty list goes out.
    EXPECT_EQ(f.pedidos().back()["method"], "remove");
    EXPECT_EQ(f.pedidos().back()["params"]["args"], Json::array());

    // A named switch goes through the status read and the toggle.
    f.grabacion = "recording";
    EXPECT_EQ(aplicar("streamlabs", Json::parse(R"({"recurso":"StreamingService","metodo":"detenerGrabacion"})")),
              "Streamlabs devuelto");
    EXPECT_EQ(f.grabacion, "offline");

    // Device names are matched with their exact case: "luz" is known and "Luz" is not.
    EXPECT_EQ(aplicar("Luz", Json::object()), "error: No sé manejar «Luz»");
}

// Covers the commands that choose the light for plans. They share streamdeck.json with other
// settings, so a change has to replace one key and leave the rest intact.
TEST_F(Aparatos, LaLuzDeLosPlanesSeGuardaDesdeDispositivos) {
    unidad::ComandosEstudio c;
    const auto ruta = dir / "david" / "streamdeck.json";
    escribir(ruta, R"({"encendido":true,"token":"t","luz":"10.0.0.9"})");
    EXPECT_EQ(c.texto(c.llamar("elgato_luz_planes")), R"("10.0.0.9")");
    // Only an address on the local network is kept, as its checked host.
    EXPECT_EQ(c.texto(c.llamar("elgato_usar_en_planes", {{"direccion", "8.8.8.8"}})),
              "8.8.8.8 no es una dirección de tu red local: una luz Elgato tiene una como 192.168.x.x");
    // Spaces, scheme, port and final slash are all stripped, and the bare host is both returned
    // and stored.
    EXPECT_EQ(c.texto(c.llamar("elgato_usar_en_planes", {{"direccion", " http://192.168.1.60:9123/ "}})), R"("192.168.1.60")");
    EXPECT_EQ(c.texto(c.llamar("elgato_luz_planes")), R"("192.168.1.60")");
    // The rest of the file stays as it was.
    const Json guardado = Json::parse(leer(ruta));
    // Compared as parsed JSON, so key order and spacing may change but no value may.
    EXPECT_EQ(guardado, Json::parse(R"({"encendido":true,"token":"t","luz":"192.168.1.60"})"));
    EXPECT_EQ(ap::luz_configurada().valor(), "192.168.1.60");
    // A file that cannot be read is not written over.
    escribir(ruta, "{roto");
    // Writing would replace settings that could not be parsed, so the command refuses and the
    // broken text stays byte for byte. Reading from that same file gives null instead of an error.
    EXPECT_EQ(c.texto(c.llamar("elgato_usar_en_planes", {{"direccion", "192.168.1.61"}})),
              "Los ajustes de Stream Deck (streamdeck.json) no se pueden leer, así que no los piso");
    EXPECT_EQ(leer(ruta), "{roto");
    EXPECT_EQ(c.texto(c.llamar("elgato_luz_planes")), "null");
}

// ---- whole plans ----------------------------------------------------------------

pl::Paso paso(std::string que, pl::Accion accion) {
    pl::Paso p;
    p.que = std::move(que);
    p.accion = std::move(accion);
    p.agente = "eco";
    p.reversible = true;
    return p;
}
pl::Accion aparato(std::string a, const char* cambio) { return pl::Accion{pl::accion::Aparato{std::move(a), Json::parse(cambio)}}; }
pl::Accion slobs(std::string r, std::string m, const char* args) {
    return pl::Accion{pl::accion::Streamlabs{std::move(r), std::move(m), Json::parse(args)}};
}

// Runs whole plans with the same fakes as the single steps, and keeps the journals in a folder of
// the test's own. Tests call correr, take the journal name from its result and hand it to
// deshacer.
class PlanDeAparatos : public Aparatos {
protected:
    std::shared_ptr<obs::EstadoObs> estado = std::make_shared<obs::EstadoObs>();
    std::filesystem::path respaldos() const { return dir / "respaldos"; }
    pl::ResultadoPlan correr(std::vector<pl::Paso> pasos) {
        pl::Plan plan{"77", "Estudio", std::move(pasos), std::nullopt, 1};
        pl::Entorno e;
        e.carpeta = [this]() -> lib::Resultado<std::filesystem::path> { return respaldos(); };
        e.avisar = [](const pl::AvisoPaso&) {};
        // The plan gets a copy taken now, so a test has to change entorno, its time limit for
        // instance, before it calls correr or deshacer.
        e.aparatos = entorno;
        return prueba::correr(pl::correr_plan(estado, std::move(plan), std::nullopt, std::move(e)));
    }
    // `archivo` is a file name inside respaldos(), as given by the plan's result. If the undo
    // itself fails, the test is marked as failed and gets an empty result, so its later checks
    // still have something to read.
    obs::respaldo::ResultadoRestauracion deshacer(const std::string& archivo) {
        auto carpeta = [this]() -> lib::Resultado<std::filesystem::path> { return respaldos(); };
        auto r = prueba::correr(pl::deshacer_plan(estado, archivo, std::nullopt, carpeta, std::nullopt, entorno));
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        return r.ok() ? *r : obs::respaldo::ResultadoRestauracion{};
    }
    // One line per undone step, for example "ok Devolver «Luz»", with the detail after a colon
    // when there is one. Comparing this text checks names, outcomes and order together.
    static std::string pasos(const obs::respaldo::ResultadoRestauracion& r) {
        std::string t;
        for (const auto& p : r.pasos) t += (p.ok ? "ok " : "falla ") + p.que + (p.detalle ? ": " + *p.detalle : "") + "\n";
        return t;
    }
};

// Six steps over four peers, then the undo. Each peer is checked in between, since a plan that
// changed nothing would also leave things as they were.
TEST_F(PlanDeAparatos, CadaAparatoQuedaComoEstaba) {
    prueba::StreamlabsFalso f;
    const std::string s = kSerie;
    const auto goxlr_antes = goxlr.mezcladores[kSerie];
    const std::string vol = R"({"que":"volumen","serie":")" + s + R"(","canal":"Mic","porcentaje":100})";
    const std::string sil = R"({"que":"silencio","serie":")" + s + R"(","fader":"B","estado":"MutedToAll"})";
    auto r = correr({
        paso("Luz", aparato("luz", R"({"encendida":false,"brillo":10,"kelvin":3000})")),
        paso("Micro", aparato("goxlr", vol.c_str())),
        paso("Fader", aparato("goxlr", sil.c_str())),
        paso("Entrada", aparato("voicemeeter", R"({"que":"gananciaEntrada","indice":0,"db":-12})")),
        paso("Silencio", slobs("AudioSource[\"a1\"]", "setMuted", "[false]")),
        paso("Escena", slobs("ScenesService", "makeSceneActive", R"(["Charla"])")),
    });
    ASSERT_EQ(r.hechos, 6u) << pl::resultado_ejecucion(r);
    ASSERT_TRUE(r.deshacer.has_value());
    // Index 4 is the fifth step, «Silencio»: its undo record is stored under the device name that
    // ap::aplicar expects.
    EXPECT_EQ(r.entradas[4].inversoAparato->first, "streamlabs");
    // Each peer changed.
    EXPECT_EQ(luz.luces[0].on, 0);
    EXPECT_EQ(goxlr.mezcladores[kSerie].volumenes["Mic"], 255);
    EXPECT_EQ(goxlr.mezcladores[kSerie].faders["B"].silencio, "MutedToAll");
    EXPECT_EQ(mando.valor("Strip[0].Gain"), -12.0f);
    EXPECT_EQ(f.fuentes_audio["a1"]["muted"], false);
    EXPECT_EQ(f.al_aire, "e2");

    auto d = deshacer(*r.deshacer);
    EXPECT_EQ(d.fallidos, 0u) << pasos(d);
    // The undo goes backwards, last step first, so each one meets the state its own step left
    // behind.
    EXPECT_EQ(pasos(d), "ok Devolver «Escena»\nok Devolver «Silencio»\nok Devolver «Entrada»\nok Devolver «Fader»\n"
                        "ok Devolver «Micro»\nok Devolver «Luz»\n");
    EXPECT_EQ(luz.luces[0].on, 1);
    EXPECT_EQ(luz.luces[0].brightness, 40);
    EXPECT_EQ(luz.luces[0].temperature, 200);
    EXPECT_EQ(goxlr.mezcladores[kSerie].volumenes, goxlr_antes.volumenes);
    EXPECT_EQ(goxlr.mezcladores[kSerie].faders["B"].silencio, "MutedToX");
    EXPECT_EQ(mando.valor("Strip[0].Gain"), -6.3f);
    EXPECT_EQ(f.fuentes_audio["a1"]["muted"], true);
    EXPECT_EQ(f.al_aire, "e1");
}

// Follows one journal through a plan that stops half-way, an undo that succeeds in part, and a
// second undo that finishes the work.
TEST_F(PlanDeAparatos, UnAparatoQueSeCuelgaAMitad) {
    const std::string s = kSerie;
    const std::string mic = R"({"que":"volumen","serie":")" + s + R"(","canal":"Mic","porcentaje":100})";
    const std::string chat = R"({"que":"volumen","serie":")" + s + R"(","canal":"Chat","porcentaje":10})";
    // The light takes the change and then says nothing: the plan stops there.
    luz.calla_tras_poner = true;
    callar();
    auto r = correr({paso("Micro", aparato("goxlr", mic.c_str())), paso("Luz", aparato("luz", R"({"brillo":90})")),
                     paso("Chat", aparato("goxlr", chat.c_str()))});
    // Only «Micro» counts as done, yet there are two entries: the stalled step is journalled as
    // failed, and «Chat» never started, so it has none.
    EXPECT_EQ(r.hechos, 1u);
    ASSERT_EQ(r.entradas.size(), 2u);
    EXPECT_FALSE(r.entradas[1].ok);
    ASSERT_TRUE(r.deshacer.has_value());
    EXPECT_EQ(goxlr.mezcladores[kSerie].volumenes["Chat"], 150);  // never reached

    // The journal reads back whole, with the stalled step and its pair.
    auto diario = pl::leer_diario(leer(respaldos() / *r.deshacer));
    ASSERT_TRUE(diario.ok()) << diario.error();
    ASSERT_EQ(diario->entradas.size(), 2u);
    EXPECT_EQ(diario->entradas[1].inversoAparato->first, "luz");
    EXPECT_EQ(json::compacto(diario->entradas[1].inversoAparato->second), R"({"brillo":40,"encendida":true,"kelvin":5000})");

    // The light answers again, the Utility refuses: the undo puts the light
    // back and names what it could not.
    luz.calla_tras_poner = false;
    // The short limit was only for the silent light; one that answers gets the long limit back.
    entorno.limite_luz = std::chrono::seconds(60);
    goxlr.humor = prueba::GoxlrFalso::Humor::Rechaza;
    auto d = deshacer(*r.deshacer);
    // The one applied is the light: its step had failed, but it kept a pair, so it is undone too.
    // «Micro» comes second because the order is reversed.
    EXPECT_EQ(d.aplicados, 1u);
    EXPECT_EQ(d.fallidos, 1u);
    EXPECT_EQ(luz.luces[0].brightness, 40);
    ASSERT_EQ(d.pasos.size(), 2u);
    EXPECT_EQ(d.pasos[1].que, "Devolver «Micro»");
    EXPECT_FALSE(d.pasos[1].ok);
    EXPECT_EQ(*d.pasos[1].detalle,
              "El botón de silencio de ese fader está en modo «mantener»: su estado no se puede fijar desde aquí");

    // Tried again once the Utility takes commands: only what is left.
    goxlr.humor = prueba::GoxlrFalso::Humor::Bien;
    d = deshacer(*r.deshacer);
    // The light is not listed again: the first undo recorded in the same file what it had already
    // put back.
    EXPECT_EQ(pasos(d), "ok Devolver «Micro»\n");
    // The pair says 50 %, and 127.5 out of 255 rounds to 128.
    EXPECT_EQ(goxlr.mezcladores[kSerie].volumenes["Mic"], 128);
}

// A start that outlasts the wait is reported as failed though the recording may still begin, so
// its stop has to be kept.
TEST_F(PlanDeAparatos, UnaGrabacionQueTardaSeParaAlDeshacer) {
    prueba::StreamlabsFalso f;
    // Streamlabs takes longer than the wait to start recording.
    f.lecturas_transicion = 60;
    auto r = correr({paso("Grabar", slobs("StreamingService", "iniciarGrabacion", "[]"))});
    // No step counts as done and there is still a journal to undo, because the failed entry holds
    // a pair.
    EXPECT_EQ(r.hechos, 0u);
    ASSERT_EQ(r.entradas.size(), 1u);
    EXPECT_FALSE(r.entradas[0].ok);
    ASSERT_TRUE(r.entradas[0].inversoAparato.has_value());
    EXPECT_EQ(json::compacto(r.entradas[0].inversoAparato->second),
              R"({"args":[],"metodo":"detenerGrabacion","recurso":"StreamingService"})");
    ASSERT_TRUE(r.deshacer.has_value());

    // It did start after all: the undo stops it.
    f.grabacion = "recording";
    // With a single transitional read the stop settles within the wait, unlike the start above.
    f.lecturas_transicion = 1;
    auto d = deshacer(*r.deshacer);
    EXPECT_EQ(pasos(d), "ok Devolver «Grabar»\n");
    EXPECT_EQ(f.grabacion, "offline");
}

// The recording goes out, then the stream's promise is refused with a null
// message, or a step breaks inside david: the plan still answers, with the
// recording done and its undo kept, and the failed step named with what may
// be true.
TEST_F(PlanDeAparatos, UnPasoQueFallaTrasMandarseNoSeLlevaElPlan) {
    prueba::StreamlabsFalso f;
    f.promesa = prueba::StreamlabsFalso::Promesa::Rechaza;
    // A null reason must still give readable text, hence the "sin motivo" in the failed step's
    // detail.
    f.motivo_rechazo = nullptr;
    auto r = correr({paso("Grabar", slobs("StreamingService", "iniciarGrabacion", "[]")),
                     paso("Emitir", slobs("StreamingService", "iniciarEmision", "[]"))});
    EXPECT_EQ(r.hechos, 1u) << pl::resultado_ejecucion(r);
    ASSERT_EQ(r.entradas.size(), 2u);
    EXPECT_EQ(r.entradas[1].que, "Emitir");
    EXPECT_EQ(r.entradas[1].detalle, "Streamlabs no pudo empezar: sin motivo");
    ASSERT_TRUE(r.deshacer.has_value());

    // Puts the fake back to not recording, as the first plan left it running and the second one
    // has to start it again.
    f.grabacion = "offline";
    // The lambda has no co_await or co_return, so it is a plain function: the exception leaves at
    // the call itself, before there is a task to wait for. The plan has to catch that case as
    // well.
    entorno.voicemeeter = [](vm::Trabajo) -> QCoro::Task<lib::Resultado<Json>> { throw std::runtime_error("roto"); };
    r = correr({paso("Grabar", slobs("StreamingService", "iniciarGrabacion", "[]")),
                paso("Entrada", aparato("voicemeeter", R"({"que":"gananciaEntrada","indice":0,"db":-12})"))});
    EXPECT_EQ(r.hechos, 1u) << pl::resultado_ejecucion(r);
    ASSERT_EQ(r.entradas.size(), 2u);
    EXPECT_EQ(r.entradas[1].que, "Entrada");
    EXPECT_FALSE(r.entradas[1].ok);
    // An exception does not tell whether the change went out, so the detail says it may have been
    // made.
    EXPECT_NE(r.entradas[1].detalle.find("puede que el cambio se haya hecho"), std::string::npos) << r.entradas[1].detalle;
    EXPECT_EQ(json::compacto(r.entradas[0].inversoAparato->second),
              R"({"args":[],"metodo":"detenerGrabacion","recurso":"StreamingService"})");
    EXPECT_TRUE(r.deshacer.has_value());
}

// The pair in a journal has to belong to the device its step acted on; otherwise an altered file
// could make the undo of a light change something else.
TEST_F(PlanDeAparatos, UnPasoNoDevuelveLaVueltaDeOtro) {
    // An edited journal: a light step whose pair is a GoXLR change.
    const std::string s = kSerie;
    pl::Entrada e;
    e.que = "Luz";
    e.ok = true;
    e.detalle = "luz";
    // This change is valid by itself and the fake mixer would accept it, so the refusal below can
    // only come from the mismatch with the light step.
    e.inversoAparato = pl::ParInverso{"goxlr", Json::parse(R"({"que":"perfil","serie":")" + s + R"(","nombre":"Charla"})")};
    pl::Diario diario{pl::Plan{"78", "Estudio", {paso("Luz", aparato("luz", R"({"brillo":1})"))}, std::nullopt, 1},
                      std::nullopt, {e}, 2};
    auto n = pl::guardar_diario(respaldos(), diario);
    ASSERT_TRUE(n.ok()) << n.error();
    auto d = deshacer(*n);
    EXPECT_EQ(pasos(d), "falla Devolver «Luz»: no lo mando: ese paso no deja esa vuelta\n");
    // Refused before sending: the mixer received no order.
    EXPECT_TRUE(goxlr.ordenes.empty());
}

}  // namespace

}  // namespace unidad_agente_aparatos_aparatos_test
