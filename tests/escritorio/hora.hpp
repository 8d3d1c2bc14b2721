#pragma once
// What the streamer's hours on the real OBS (primera_hora_test.cpp,
// segunda_hora_test.cpp) share: the streamer's collection in the harness's
// OBS and the program started beside it, what OBS itself says, the words no
// view may show, every view visited at the sizes a streamer meets, and the
// check that nothing is wider than the window (also con_obs_test.cpp's); for
// the hours that talk to david's AI, the fake model proxy that plays it
// (HoraConModelo).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/modelo/modelo_falso.hpp"
#include "pagina.hpp"
#include "programa.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/rutas.hpp"

namespace prueba::hora {

// Words of the program's and OBS's insides that no view may show: agent ids,
// OBS request names, catalogue ids, command and argument texts of the shell,
// the JSON reader's texts, the figures that are not the streamer's own. Each
// hour adds its own (OBS's kind ids and English texts).
inline constexpr const char* PROHIBIDAS[] = {
    R"(\bcuadro\b)", R"(\beco\b)", R"(\brastro\b)", R"(\bturbo\b)",
    R"(\b(Get|Set|Create|Remove|Start|Stop|Toggle|Save|Trigger|Press|Duplicate)[A-Z][a-z]+[A-Za-z]*\b)",
    R"(\b(obs|audio|estudio|sistema)\.[a-z_]+\b)", R"(\bobs_[a-z_]+\b)",
    "ruta de desarrollo", R"(\bP90\b)", R"(\bP99\b)", "invalid args", "for command", "EOF while parsing",
    "missing field", "invalid type", "trailing characters", R"(\bundefined\b)", R"(\bNaN\b)", R"(\[object Object\])",
};

// What in `texto` matches one of `patrones` (regular expressions).
inline void buscar(const std::string& texto, std::span<const char* const> patrones, std::vector<std::string>& vistos) {
    for (const char* patron : patrones) {
        std::smatch m;
        if (std::regex_search(texto, m, std::regex(patron))) vistos.push_back(m.str());
    }
}

// Whatever holds a box on the page: nothing wider than its box, nothing past
// the window's right edge (at most 20, each named by its tag and classes). A
// row made to scroll sideways (the docked tab row) is the one box allowed to
// hold more than it shows: what is inside it is judged by the row, which must
// itself fit.
inline nlohmann::json desbordes(Programa& p) {
    return p.valor(
        "(() => { const W = document.documentElement.clientWidth; const malos = [];"
        " const desplaza = (e) => ['auto', 'scroll'].includes(getComputedStyle(e).overflowX) && e !== document.documentElement && e !== document.body;"
        " const enFila = (e) => { for (let p = e.parentElement; p; p = p.parentElement) if (desplaza(p)) return true; return false; };"
        " for (const el of document.querySelectorAll('html, body, body *')) {"
        "  if (el.closest('svg') && el.tagName !== 'svg') continue;"
        "  const r = el.getBoundingClientRect(); if (r.width === 0 && r.height === 0) continue;"
        "  const nombre = el.tagName.toLowerCase() + (el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\\s+/).join('.') : '');"
        "  if (el.clientWidth > 0 && el.scrollWidth > el.clientWidth && !desplaza(el)) malos.push(nombre + ' scrollWidth ' + el.scrollWidth + ' > ' + el.clientWidth);"
        "  if ((r.right > W + 0.5 || r.left < -0.5) && !enFila(el)) malos.push(nombre + ' from ' + Math.round(r.left) + ' to ' + Math.round(r.right) + ' of ' + W);"
        " } return malos.slice(0, 20); })()");
}

// One hour: the harness's OBS holding the streamer's collection and the
// program beside it, shared by the hour's steps, which run in order.
class Hora : public ::testing::Test {
protected:
    // The collection: «Inicio», «Juego» (with «Cámara»), `charla` (with
    // «Micrófono» and «Música»), «Pausa» (with «Logo»), «Inicio» on air; the
    // program started in Spanish with `extra` on top. The words the hour adds
    // to PROHIBIDAS go in `propias` before.
    static void empezar(const std::string& charla, const QProcessEnvironment& extra = {},
                        const std::map<QString, QByteArray>& archivos = {}) {
        ASSERT_NO_FATAL_FAILURE(abrir_obs());
        for (const std::string& e : {std::string("Inicio"), std::string("Juego"), charla, std::string("Pausa")})
            ASSERT_TRUE(obs->crear_escena(e).ok()) << e;
        ASSERT_TRUE(obs->crear_color("Juego", "Cámara").ok());
        ASSERT_TRUE(obs->crear_entrada(charla, "Micrófono", "pulse_input_capture", {{"device_id", "default"}}).ok());
        ASSERT_TRUE(obs->crear_entrada(charla, "Música", "pulse_output_capture", {{"device_id", "default"}}).ok());
        ASSERT_TRUE(obs->crear_entrada("Pausa", "Logo", "image_source").ok());
        obs->exigir("SetCurrentProgramScene", {{"sceneName", "Inicio"}});
        arrancar_programa(extra, archivos);
    }

    // The harness's OBS and the hour's own client on it, for the collection.
    static void abrir_obs() {
        real = new ObsReal(obs_real());
        obs = new ObsDirecto();
        ASSERT_TRUE(obs->conectar(*real).ok());
    }

    // The program started in Spanish with `extra` on top.
    static void arrancar_programa(const QProcessEnvironment& extra = {},
                                  const std::map<QString, QByteArray>& archivos = {}) {
        programa = new Programa();
        QProcessEnvironment entorno = extra;
        entorno.insert("LANG", "es_ES.UTF-8");
        ASSERT_TRUE(programa->arrancar(entorno, archivos)) << programa->fallo.toStdString();
    }

    static void terminar() {
        delete programa;
        programa = nullptr;
        if (obs) {
            // The harness's scene on air again before the collection goes.
            (void)obs->pedir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
            obs->cerrar();
        }
        delete obs;
        obs = nullptr;
        delete real;
        real = nullptr;
    }

    // A step that failed half-way may leave the page without OBS or at
    // another size. From the first step that finds the page connected on,
    // each step starts connected (through the form if it must) and at the
    // window's own size, so one fault shows as one failure, not as every
    // step after it.
    void SetUp() override {
        if (!programa || !real || programa->proceso().state() != QProcess::Running) return;
        programa->cdp().llamar("Emulation.clearDeviceMetricsOverride", nlohmann::json::object());
        if (pagina::conectada(*programa)) {
            enlazada = true;
        } else if (enlazada) {
            ASSERT_TRUE(pagina::seguir_conectada(*programa, real->url, real->contrasena))
                << "could not connect the page again: " << pagina::pildora(*programa);
        }
    }

    void TearDown() override {
        // Whatever the step left on screen is what the streamer reads.
        if (programa && programa->proceso().state() == QProcess::Running) {
            const nlohmann::json t = valor("document.body.innerText");
            if (t.is_string()) {
                EXPECT_EQ(internos(t.get<std::string>()), std::vector<std::string>{}) << t.get<std::string>();
            }
        }
    }

    // The internal names `texto` shows: PROHIBIDAS and the hour's own.
    static std::vector<std::string> internos(const std::string& texto) {
        std::vector<std::string> vistos;
        buscar(texto, PROHIBIDAS, vistos);
        buscar(texto, propias, vistos);
        return vistos;
    }

    // Every view in `vistas`, at 320×400 and 1920×1080 (emulated through the
    // debugging port), once it has said what it reads on opening: no internal
    // name, nothing wider than the window, then `mirar(alto)` for the hour's
    // own checks and a screenshot `<prefijo>-<vista>-<ancho>x<alto>.png` in
    // the build folder's capturas/.
    static void cada_vista(std::initializer_list<const char*> vistas, const QString& prefijo,
                           const std::function<void(int alto)>& mirar = {}) {
        const QString carpeta = QString::fromUtf8(ruta_capturas());
        QDir().mkpath(carpeta);
        auto& cdp = programa->cdp();
        for (auto [ancho, alto] : {std::pair{320, 400}, std::pair{1920, 1080}}) {
            const std::string tam = std::to_string(ancho) + "x" + std::to_string(alto);
            SCOPED_TRACE(tam);
            ASSERT_TRUE(cdp.llamar("Emulation.setDeviceMetricsOverride",
                                   {{"width", ancho}, {"height", alto}, {"deviceScaleFactor", 1}, {"mobile", false}}));
            ASSERT_TRUE(hay("innerWidth === " + std::to_string(ancho), std::chrono::seconds(60)));
            for (const char* vista : vistas) {
                SCOPED_TRACE(vista);
                ASSERT_TRUE(pagina::abrir_pestana(*programa, vista));
                if (std::string(vista) == "Registro") {
                    ASSERT_TRUE(pagina::pulsar(*programa, ".tarjeta button", "Ver registro"));
                }
                valor("new Promise((r) => setTimeout(() => requestAnimationFrame(() => r(true)), 800))");
                const std::string t = valor("document.body.innerText").get<std::string>();
                EXPECT_EQ(internos(t), std::vector<std::string>{}) << t;
                EXPECT_EQ(desbordes(*programa), nlohmann::json::array());
                if (mirar) mirar(alto);
                ASSERT_TRUE(pagina::guardar_captura(*programa, carpeta + "/" + prefijo + "-" + QString::fromUtf8(vista).toLower() +
                                                                   "-" + QString::fromStdString(tam) + ".png"));
            }
        }
        cdp.llamar("Emulation.clearDeviceMetricsOverride", nlohmann::json::object());
    }

    static nlohmann::json valor(const std::string& expresion) { return programa->valor(expresion); }
    static bool hay(const std::string& expresion, std::chrono::milliseconds limite = std::chrono::seconds(60)) {
        return pagina::hay(*programa, expresion, limite);
    }

    // The scene OBS has on air now.
    static std::string al_aire() {
        const nlohmann::json r = obs->exigir("GetCurrentProgramScene");
        return r.is_object() ? r.value("currentProgramSceneName", "") : "";
    }

    // The profile OBS has on now.
    static std::string perfil_obs() {
        const nlohmann::json r = obs->exigir("GetProfileList");
        return r.is_object() ? r.value("currentProfileName", "") : "";
    }

    // Whether the source `fuente` shows in `escena`, read in OBS itself (null
    // when OBS does not have it there).
    static nlohmann::json se_ve(const std::string& escena, const std::string& fuente) {
        const nlohmann::json id = obs->exigir("GetSceneItemId", {{"sceneName", escena}, {"sourceName", fuente}});
        if (!id.is_object()) return nullptr;
        const nlohmann::json r =
            obs->exigir("GetSceneItemEnabled", {{"sceneName", escena}, {"sceneItemId", id.at("sceneItemId")}});
        return r.is_object() ? r.value("sceneItemEnabled", nlohmann::json()) : nlohmann::json();
    }

    // OBS's scene names, sorted.
    static std::vector<std::string> escenas_en_obs() {
        std::vector<std::string> n;
        const nlohmann::json r = obs->exigir("GetSceneList");
        if (r.is_object())
            for (const auto& e : r.value("scenes", nlohmann::json::array())) n.push_back(e.value("sceneName", ""));
        std::sort(n.begin(), n.end());
        return n;
    }

    // The text a user reads in the first element under `selector`.
    static std::string texto(const std::string& selector) {
        const nlohmann::json t = valor("document.querySelector(" + pagina::js_texto(selector) + ")?.innerText ?? null");
        return t.is_string() ? t.get<std::string>() : "(no está " + selector + ")";
    }

    // «Escribir con <tema>» in the Diseños tab, with `nombre` in the form,
    // once the new list of pages shows `listo` (a selector inside it);
    // answers the folder of the pages written.
    static QString escribir_disenos(const std::string& tema, const std::string& nombre, const std::string& listo) {
        EXPECT_TRUE(pagina::abrir_pestana(*programa, "Diseños"));
        EXPECT_TRUE(hay("!!document.querySelector('.disenos input[name=nombre]')"));
        EXPECT_TRUE(pagina::escribir(*programa, ".disenos input[name=nombre]", nombre));
        valor("document.querySelector('.escritos')?.setAttribute('data-vieja', '') ?? true");
        EXPECT_TRUE(pagina::pulsar(*programa, "button", "Escribir con " + tema));
        EXPECT_TRUE(hay("!!document.querySelector('.escritos:not([data-vieja]) " + listo + "')")) << texto(".disenos");
        const nlohmann::json rutas = valor("[...document.querySelectorAll('.escritos code.ruta')].map((c) => c.textContent)");
        if (!rutas.is_array() || rutas.empty()) return {};
        return QFileInfo(QString::fromStdString(rutas[0].get<std::string>())).absolutePath();
    }

    // A file the program wrote, whole, as bytes.
    static std::string leer(const QString& ruta) {
        std::ifstream f(ruta.toStdString(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    static inline std::span<const char* const> propias;
    static inline bool enlazada = false;  // the page has been connected in this hour
    static inline ObsReal* real = nullptr;
    static inline ObsDirecto* obs = nullptr;
    static inline Programa* programa = nullptr;
};

}  // namespace prueba::hora

namespace prueba::hora {

// The action chat as the streamer uses it: `mensaje` typed and asked, and the
// answer's card or refusal once it is there (earlier answers are marked
// data-vieja first). While the chat thinks («Pensando…») the page draws the
// previous answer afresh, its button live again: only what is there once it
// has stopped thinking is the answer. True when one came.
inline bool pedir_al_chat(Programa& p, const std::string& mensaje) {
    if (!pagina::abrir_pestana(p, "Acciones")) return false;
    if (!pagina::hay(p, "!!document.querySelector('.chat-acciones input[name=mensaje]')")) return false;
    p.valor("(() => { document.querySelectorAll('.chat-acciones .tarjeta-plan, .chat-acciones .negativa')"
            ".forEach((n) => n.setAttribute('data-vieja', '')); return true; })()");
    if (!pagina::escribir(p, ".chat-acciones input[name=mensaje]", mensaje)) return false;
    if (!pagina::pulsar(p, ".chat-acciones button", "Pedir")) return false;
    return pagina::hay(p, "!!document.querySelector('.chat-acciones .tarjeta-plan:not([data-vieja]),"
                          " .chat-acciones .negativa:not([data-vieja])') &&"
                          " document.querySelector('.chat-acciones form button[type=submit]')?.textContent.trim() !== 'Pensando…'");
}

// The newest answer's card in the action chat.
inline constexpr const char* TARJETA_NUEVA = ".chat-acciones .tarjeta-plan:not([data-vieja])";

// An hour spent in the action chat: what the streamer asks, the card that
// comes, and the volumes read back from OBS.
class HoraChat : public Hora {
protected:
    // The texts of every element under `selector`, in page order.
    static nlohmann::json lista(const std::string& selector) {
        return valor("[...document.querySelectorAll(" + pagina::js_texto(selector) + ")].map((e) => e.textContent)");
    }
    static void pedir(const std::string& mensaje) {
        ASSERT_TRUE(pedir_al_chat(*programa, mensaje)) << texto(".chat-acciones");
    }
    // The new card is for `accion`; false (with the chat's text) otherwise.
    static ::testing::AssertionResult tarjeta(const std::string& accion) {
        const std::string sel = std::string(TARJETA_NUEVA) + "[data-accion=\"" + accion + "\"]";
        if (hay("!!document.querySelector(" + pagina::js_texto(sel) + ")", std::chrono::seconds(60)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no card for " << accion << ": " << texto(".chat-acciones");
    }
    static double volumen(const char* entrada) {
        const nlohmann::json r = obs->exigir("GetInputVolume", {{"inputName", entrada}});
        return r.is_object() ? r.value("inputVolumeDb", 1.0) : 1.0;
    }
};

// Runs the newest card's action once its button takes a click and answers
// the text of what came back (its receipt or its refusal).
inline std::string chat_hacer(Programa& p) {
    const auto texto = [&](const std::string& selector) {
        const nlohmann::json t = p.valor("document.querySelector(" + pagina::js_texto(selector) + ")?.innerText ?? ''");
        return t.is_string() ? t.get<std::string>() : std::string();
    };
    const std::string tarjeta = TARJETA_NUEVA;
    if (!pagina::pulsar(p, tarjeta + " button.hacer")) return "(sin botón) " + texto(".chat-acciones");
    if (!pagina::hay(p, "!!document.querySelector(" + pagina::js_texto(tarjeta + " .recibo, " + tarjeta + " .rechazo") + ")"))
        return "(sin respuesta) " + texto(".chat-acciones");
    return texto(tarjeta + " .ejecutar");
}

// An hour whose cloud AI is played by the fake model proxy in this
// process: the collection with «Charla», and the program started with the
// proxy's address and a session, beside an OBS it finds running. The hour's
// words for PROHIBIDAS go in `propias` before SetUpTestSuite.
class HoraConModelo : public Hora {
protected:
    static void SetUpTestSuite() {
        modelo = new ModeloFalso();
        QProcessEnvironment extra;
        extra.insert("DAVID_NUBE_URL", QString::fromStdString(modelo->base()));
        extra.insert("DAVID_NUBE_SESION", "sesion-de-prueba");
        empezar("Charla", extra, {OBS_EN_MARCHA});
    }

    static void TearDownTestSuite() {
        terminar();
        delete modelo;
        modelo = nullptr;
    }

    static inline ModeloFalso* modelo = nullptr;
};

}  // namespace prueba::hora
