// The program under Xvfb against the harness's real OBS, as a streamer uses
// it: connected through the form, OBS killed and started again while the page
// gets the link back by itself, a conversation turn played by the fake model
// proxy that ends in a plan card, and every view at the smallest window, both
// placement modes and full screen without anything sticking out sideways
// (screenshots of each are left in the build folder's `capturas/`).

#include <gtest/gtest.h>
#include "soporte/rutas.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <chrono>

#include "fakes/modelo/modelo_falso.hpp"
#include "hora.hpp"
#include "pagina.hpp"
#include "programa.hpp"
#include "soporte/obs_real.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
namespace pg = prueba::pagina;

namespace {

QString carpeta_prueba() { return qEnvironmentVariable("DAVID_OBS_PRUEBA", QString::fromUtf8(prueba::ruta_obs_prueba())); }

// cerrar-obs / abrir-obs of the harness; their words go to the test's output.
bool harness(const char* accion) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start("bash", {QString::fromUtf8(prueba::ruta_harness_obs()), accion, carpeta_prueba()});
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class ConObs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        real = new prueba::ObsReal(prueba::obs_real());
        // The cloud AI is played by the fake model proxy in this process, so
        // the conversation answers as an agent turn with a plan card.
        modelo = new prueba::ModeloFalso();
        programa = new prueba::Programa();
        QProcessEnvironment extra;
        extra.insert("LANG", "es_ES.UTF-8");
        extra.insert("DAVID_NUBE_URL", QString::fromStdString(modelo->base()));
        extra.insert("DAVID_NUBE_SESION", "sesion-de-prueba");
        ASSERT_TRUE(programa->arrancar(extra)) << programa->fallo.toStdString();
        // The pill's every text, with the page's clock, for the timings below.
        ASSERT_EQ(valor("(() => { window.__pildora = []; const p = () => document.querySelector('.pildora');"
                        " let antes = ''; const mirar = () => { const t = p() ? p().textContent : '';"
                        " if (t !== antes) { antes = t; window.__pildora.push([Date.now(), t]); } };"
                        " new MutationObserver(mirar).observe(document.body, {subtree: true, childList: true, characterData: true});"
                        " mirar(); return true; })()"),
                  true);
    }

    static void TearDownTestSuite() {
        delete programa;
        programa = nullptr;
        delete real;
        real = nullptr;
        delete modelo;
        modelo = nullptr;
    }

    static json valor(const std::string& expresion) { return programa->valor(expresion); }

    static std::string pildora() { return pg::pildora(*programa); }

    static bool esperar_pildora(const std::string& texto, std::chrono::milliseconds limite) {
        return prueba::esperar([&] { return pildora() == texto; }, limite);
    }

    // The connection form, filled and sent as a user would.
    static void conectar_con_el_formulario() {
        ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << pildora();
    }

    static bool pulsar(const std::string& selector, const std::string& texto) { return pg::pulsar(*programa, selector, texto); }
    static bool abrir_pestana(const std::string& nombre) { return pg::abrir_pestana(*programa, nombre); }
    static bool hay(const std::string& expresion, std::chrono::milliseconds limite = 60s) {
        return pg::hay(*programa, expresion, limite);
    }

    static inline prueba::ObsReal* real = nullptr;
    static inline prueba::Programa* programa = nullptr;
    static inline prueba::ModeloFalso* modelo = nullptr;
};

TEST_F(ConObs, CuandoObsSeCierraLaPaginaLoDiceYSeReconectaSolaAlVolver) {
    conectar_con_el_formulario();
    ASSERT_TRUE(hay("[...document.querySelectorAll('.escenas li')].some((l) => l.textContent.includes('Escena'))"));

    const double antes = valor("Date.now()").get<double>();
    ASSERT_TRUE(harness("cerrar-obs"));
    ASSERT_TRUE(esperar_pildora("OBS: reconectando…", 60s)) << pildora();
    const double visto = valor("window.__pildora.find(([t, x]) => x === 'OBS: reconectando…')[0]").get<double>();
    std::printf("link loss shown %.0f ms after the harness began to kill OBS\n", visto - antes);

    // Every card says the same, and nothing it can no longer vouch for stays.
    // The pill and the cards are drawn in turns of their own: on a busy
    // machine a card can still be on its way when the pill has changed.
    const std::string sin_aviso = "[...document.querySelectorAll('.tarjeta')].filter((t) =>"
                                  " !t.textContent.includes('Se perdió la conexión con OBS.')).map((t) => t.querySelector('h2').textContent)";
    EXPECT_TRUE(hay(sin_aviso + ".length === 0")) << valor(sin_aviso).dump();
    EXPECT_TRUE(hay("document.querySelectorAll('.escenas, .cifras, .insignia').length === 0"));

    // OBS comes back; nobody touches the page.
    ASSERT_TRUE(harness("abrir-obs"));
    const double abierto = valor("Date.now()").get<double>();
    ASSERT_TRUE(esperar_pildora("OBS: conectado", 60s)) << pildora();
    const double vuelta = valor("window.__pildora.filter(([t, x]) => x === 'OBS: conectado').pop()[0]").get<double>();
    // Often before the harness's own probe got its answer.
    std::printf("connected again %+.0f ms from the moment the harness saw OBS serve requests\n", vuelta - abierto);
    EXPECT_TRUE(hay("[...document.querySelectorAll('.escenas li')].some((l) => l.textContent.includes('Escena'))"));
    EXPECT_EQ(valor("document.body.textContent.includes('Se perdió la conexión')"), false);
}

// Sizes a streamer meets: the smallest window, the docked strip, the wide
// window and a full screen (the first and last emulated through the
// debugging port, the middle two placed for real).
struct Tamano {
    const char* nombre;
    const char* modo;  // placement to ask for, or null to emulate
    int ancho, alto;
};

TEST_F(ConObs, CadaVistaCabeSinDesbordarseDesde320x400HastaPantallaCompleta) {
    if (pildora() != "OBS: conectado") conectar_con_el_formulario();
    // Views with their content out: the check, the diagnosis, an open scene,
    // a snapshot restored, the full log.
    ASSERT_TRUE(abrir_pestana("OBS"));
    ASSERT_TRUE(hay("document.querySelectorAll('.escenas li').length > 0"));
    ASSERT_TRUE(pulsar(".tarjeta button", "Revisar"));
    ASSERT_TRUE(pulsar(".tarjeta button", "¿Por qué va mal?"));
    ASSERT_TRUE(pulsar(".ver-fuentes", "Fuentes")) << "no scene row";
    ASSERT_TRUE(hay("!!document.querySelector('.chequeo') && !!document.querySelector('.diagnostico .resumen') &&"
                    " !!document.querySelector('.fuentes li')"));
    ASSERT_TRUE(abrir_pestana("Respaldos"));
    ASSERT_TRUE(pulsar(".tarjeta button", "Hacer un respaldo ahora"));
    ASSERT_TRUE(hay("document.querySelectorAll('.respaldos > li').length > 0"));
    ASSERT_TRUE(pulsar(".respaldos button", "Restaurar"));
    ASSERT_TRUE(hay("!!document.querySelector('.confirmacion')"));
    ASSERT_TRUE(pulsar(".confirmacion button", "Sí, restaurar"));
    ASSERT_TRUE(hay("!!document.querySelector('.resultado details')", 60s));
    valor("document.querySelector('.resultado details').open = true");
    // A line of the page's own in the error log, dated like every line there.
    valor("console.error('Prueba: una línea larga del registro para ver que se parte bien en una ventana estrecha "
          "y_no_se_sale_aunque_tenga_una_palabra_muy_larga_sin_espacios_que_no_cabe'), true");

    // A message to david, answered by an agent turn that looks at OBS and
    // proposes a plan: the looks, the plan card with its run button and the
    // cost line are on the page.
    modelo->guion(prueba::GuionModelo::flujo(prueba::respuesta_herramientas(
        "claude-sonnet-5", "",
        {{"p", "proponer_plan",
          {{"titulo", "Pasar a la escena de juego y bajar la intro_con_un_nombre_muy_largo_sin_espacios"},
           {"mensaje", "Te pongo la escena de juego; dime si lo hago."},
           {"pasos", json::array({{{"que", "Poner la escena de juego en directo_con_un_nombre_muy_largo_sin_espacios"},
                                   {"tipo", "obs"},
                                   {"peticion", "SetCurrentProgramScene"},
                                   {"datos", {{"sceneName", "Escena"}}}}})}}}})));
    ASSERT_TRUE(abrir_pestana("Conversación"));
    ASSERT_TRUE(hay("!!document.querySelector('.escribir textarea') && !document.querySelector('.charla .abriendo')"));
    ASSERT_TRUE(pg::escribir(*programa, ".escribir textarea",
                             "ponme la escena de juego y dime por qué se me corta_el_directo_a_veces_sin_avisar"));
    ASSERT_TRUE(pulsar(".escribir button", "Enviar"));
    ASSERT_TRUE(hay("!!document.querySelector('.mensaje.david, .mensaje.usuario .error')", 60s));
    ASSERT_TRUE(hay("!!document.querySelector('.tarjeta.plan .pasos li')", 60s))
        << valor("document.querySelector('.charla') ? document.querySelector('.charla').textContent : ''").dump();

    const QString carpeta = QString::fromUtf8(prueba::ruta_capturas());
    QDir().mkpath(carpeta);
    auto& cdp = programa->cdp();
    const Tamano tamanos[] = {
        {"320x400", nullptr, 320, 400},
        {"acoplada", "acoplada", 0, 0},
        {"ancha", "ancha", 0, 0},
        {"1920x1080", nullptr, 1920, 1080},
    };
    for (const Tamano& t : tamanos) {
        SCOPED_TRACE(t.nombre);
        if (t.modo) {
            ASSERT_TRUE(cdp.llamar("Emulation.clearDeviceMetricsOverride", json::object()));
            const json r = programa->llamada(std::string("__APPSHELL__.invoke('ventana_acoplar', {modo: '") + t.modo + "'})");
            ASSERT_TRUE(r.contains("ok")) << r.dump();
            // The page gets the window less its frame.
            const int ancho = r["ok"]["ancho"].get<int>();
            ASSERT_TRUE(hay("innerWidth <= " + std::to_string(ancho) + " && innerWidth >= " + std::to_string(ancho - 20), 60s))
                << valor("innerWidth");
        } else {
            ASSERT_TRUE(cdp.llamar("Emulation.setDeviceMetricsOverride",
                                   {{"width", t.ancho}, {"height", t.alto}, {"deviceScaleFactor", 1}, {"mobile", false}}));
            ASSERT_TRUE(hay("innerWidth === " + std::to_string(t.ancho), 60s)) << valor("innerWidth");
        }
        for (const char* vista : {"OBS", "Conversación", "Acciones", "Respaldos", "Registro", "Dispositivos", "Diseños", "Alertas",
                                  "Diseño a medida", "Montaje", "PC", "Remotos", "IA", "Cuenta"}) {
            SCOPED_TRACE(vista);
            ASSERT_TRUE(abrir_pestana(vista));
            // The full log is read on request, every time the tab opens.
            if (std::string(vista) == "Registro") {
                ASSERT_TRUE(pulsar(".tarjeta button", "Ver registro"));
                ASSERT_TRUE(hay("!!document.querySelector('.registro .linea')"));
            }
            valor("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))");
            EXPECT_EQ(prueba::hora::desbordes(*programa), json::array());
            ASSERT_TRUE(pg::guardar_captura(*programa, carpeta + "/" + QString::fromUtf8(vista).toLower() + "-" + t.nombre + ".png"));
        }
    }
    cdp.llamar("Emulation.clearDeviceMetricsOverride", json::object());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
