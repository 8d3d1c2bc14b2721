// The photo capture's steps against a scripted shell: what each failure
// answers, the time limits on the process clock, the labels, and that every
// window that was made is destroyed. The photo test's log in every outcome.

#include "estudio/captura/captura.hpp"
#include "estudio/captura/prueba_fotos.hpp"

#include <gtest/gtest.h>

#include <QByteArray>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "estudio/a_medida/guardar.hpp"
#include "estudio/disenos/tema.hpp"
#include "fakes/modelo/kit_guion.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad_estudio_captura_captura_test {

namespace cap = estudio::captura;
namespace fs = std::filesystem;

namespace {

// What the scripted shell does with each call.
enum class Haz { Contestar, Callar, Soltar };

// A shell that opens no windows. Each request brings a mailbox, and the script decides whether it
// is answered, dropped or left silent; what was asked is recorded for the test. It is how the
// capture's failures and time limits are provoked one at a time.
struct VentanasFalsas : cap::Ventanas {
    struct Metodo {
        // By default a method succeeds with an empty JSON object, so a test scripts only the calls
        // it cares about.
        Haz haz = Haz::Contestar;
        cap::Contestada respuesta = std::string("{}");
    };
    // When set, no window comes into being: the creation mailbox gets the error and no load notice
    // follows.
    std::optional<std::string> error_crear;
    Haz carga = Haz::Contestar;
    std::map<std::string, Metodo> metodos;
    // When set, the shell refuses a call at once, before any answer could be expected.
    std::optional<std::string> sin_cola;
    // Per capture, in order: the screenshot answers (then the default).
    std::vector<cap::Contestada> fotos;

    std::vector<cap::AjustesVentana> creadas;
    std::vector<std::uint64_t> destruidas;
    std::vector<std::pair<std::string, nlohmann::json>> llamadas;

    void crear(cap::AjustesVentana a, std::shared_ptr<cap::Buzon<cap::Creada>> creada,
               std::shared_ptr<cap::Buzon<bool>> cargada) override {
        creadas.push_back(a);
        if (error_crear) {
            creada->entregar(lib::falla(*error_crear));
            return;
        }
        // Ids count from 1 in order of creation, so the first window is 1; tests compare
        // destruidas with that.
        creada->entregar(std::uint64_t(creadas.size()));
        if (carga == Haz::Contestar) cargada->entregar(true);
        if (carga == Haz::Soltar) cargada->soltar();
        // Held but never answered, so the capture has to run into its own time limit.
        if (carga == Haz::Callar) pendientes.push_back(cargada);
    }
    lib::Resultado<void> devtools(std::uint64_t, std::string metodo, std::string parametros,
                                  std::shared_ptr<cap::Buzon<cap::Contestada>> r) override {
        // Comes before the recording, so a refused call does not appear in llamadas.
        if (sin_cola) return lib::falla(*sin_cola);
        llamadas.emplace_back(metodo, nlohmann::json::parse(parametros));
        // A copy, so the queued photo set below applies to this call only and the method's default
        // stays as scripted.
        Metodo m = metodos[metodo];
        if (metodo == cap::kMetodoFoto && !fotos.empty()) {
            m.respuesta = fotos.front();
            fotos.erase(fotos.begin());
        }
        if (m.haz == Haz::Contestar) r->entregar(m.respuesta);
        if (m.haz == Haz::Soltar) r->soltar();
        if (m.haz == Haz::Callar) pendientes_r.push_back(r);
        // Success here means only that the call was accepted; its result travels through the
        // mailbox.
        return {};
    }
    void destruir(std::uint64_t id) override { destruidas.push_back(id); }

    std::vector<std::shared_ptr<cap::Buzon<bool>>> pendientes;
    std::vector<std::shared_ptr<cap::Buzon<cap::Contestada>>> pendientes_r;
};

// Builds the engine's answer to a screenshot: a JSON object whose data field holds the image in
// Base64.
std::string jpeg(const std::string& bytes) {
    return R"({"data":")" + QByteArray::fromStdString(bytes).toBase64().toStdString() + R"("})";
}

// Installs a shell whose photo works and a clock that moves only when told to, so limits of many
// seconds are measured at once and to the exact second.
class Captura : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        shell = std::make_shared<VentanasFalsas>();
        shell->metodos[cap::kMetodoFoto].respuesta = jpeg("\xFF\xD8 imagen");
        cap::instalar_ventanas(shell);
    }
    void TearDown() override {
        // The installed shell is global, so it is removed before the next test.
        cap::instalar_ventanas(nullptr);
        CarpetaTemporal::TearDown();
    }
    // Runs the capture, moving the fake clock a second at a time while it waits.
    lib::Resultado<std::string> foto(cap::Pedido p = {"file:///d/empezamos.html", 1920, 1080, 0.5, false}) {
        std::optional<lib::Resultado<std::string>> r;
        auto t = prueba::detalle::recoger(cap::foto_de_pieza(p), &r);
        // At most 120 seconds of fake time, far above the longest limit tested (20), so a capture
        // that never ends fails the test instead of hanging it.
        for (int i = 0; i < 120 && !r; ++i) {
            // Pending events run before the clock moves. A capture that needs no waiting thus ends
            // with zero seconds elapsed, which the table of failures relies on.
            prueba::vaciar_eventos();
            if (!r) reloj.avanzar(std::chrono::seconds(1));
        }
        prueba::vaciar_eventos();
        EXPECT_TRUE(r);
        // A capture that never finished becomes an ordinary error, so the empty optional is not
        // read.
        return r ? *r : lib::Resultado<std::string>(lib::falla("sin acabar"));
    }
    std::int64_t segundos() { return std::chrono::duration_cast<std::chrono::seconds>(reloj.monotono().time_since_epoch()).count(); }

    // Declared before cambio, which takes a reference to it: members are built in this order and
    // destroyed in reverse.
    plataforma::RelojFalso reloj;
    plataforma::RelojCambiado cambio{reloj};
    std::shared_ptr<VentanasFalsas> shell;
};

TEST_F(Captura, UnaFotoPideLaVistaYLaImagenYCierraLaVentana) {
    auto r = foto({"file:///d/alertas.html#quieto=raid", 1920, 1080, 0.5, false});
    ASSERT_TRUE(r.ok()) << r.error();
    // The bytes come back decoded from Base64, exactly as they went in.
    EXPECT_EQ(*r, "\xFF\xD8 imagen");
    ASSERT_EQ(shell->creadas.size(), 1u);
    EXPECT_EQ(shell->creadas[0].url, "file:///d/alertas.html#quieto=raid");
    // Two calls and no more: the view's size must be set before the picture is taken. With a
    // factor of 0.5 the page is laid out at 1920 by 1080 and the picture is 960 by 540.
    ASSERT_EQ(shell->llamadas.size(), 2u);
    EXPECT_EQ(shell->llamadas[0].first, "Emulation.setDeviceMetricsOverride");
    EXPECT_EQ(shell->llamadas[0].second,
              nlohmann::json({{"width", 1920}, {"height", 1080}, {"deviceScaleFactor", 0.5}, {"mobile", false}}));
    EXPECT_EQ(shell->llamadas[1].first, "Page.captureScreenshot");
    EXPECT_EQ(shell->llamadas[1].second, nlohmann::json({{"format", "jpeg"}, {"quality", 82}}));
    EXPECT_EQ(shell->destruidas, std::vector<std::uint64_t>{1});

    // The next capture has the next label.
    const std::string primera = shell->creadas[0].etiqueta;
    ASSERT_TRUE(foto().ok());
    // The number keeps growing from one capture to the next, and earlier tests may have used it,
    // so the test compares neighbours and not a fixed label.
    const auto n = std::stoul(primera.substr(std::string("david-foto-").size()));
    EXPECT_EQ(shell->creadas[1].etiqueta, "david-foto-" + std::to_string(n + 1));
    EXPECT_EQ(shell->destruidas.size(), 2u);
}

// Every way a capture can fail: its text, how long it took on the clock, and
// whether a window was left to destroy.
TEST_F(Captura, CadaFalloConSuTextoSuTiempoYSinVentanasSueltas) {
    // An empty texto marks the case that must succeed. segundos is the fake time spent, and
    // destruidas is 0 only when the window was never opened.
    struct Caso {
        const char* nombre;
        std::function<void(VentanasFalsas&)> preparar;
        std::string texto;
        std::int64_t segundos;
        std::size_t destruidas;
    };
    using M = VentanasFalsas::Metodo;
    // The three silent cases pin the separate limits: 20 seconds to load, 10 for the view and 12
    // for the photo. Dropped mailboxes and bad answers must end at once, without using up a limit.
    const std::vector<Caso> casos = {
        {"no se abre", [](auto& s) { s.error_crear = "sin memoria"; }, "No pude abrir la ventana para mirar el diseño: sin memoria", 0, 0},
        {"no carga", [](auto& s) { s.carga = Haz::Callar; }, "El diseño no terminó de cargar", 20, 1},
        {"el aviso de carga se pierde", [](auto& s) { s.carga = Haz::Soltar; }, "", 0, 1},
        {"sin cola", [](auto& s) { s.sin_cola = "cerrando"; }, "No pude hablar con la ventana: cerrando", 0, 1},
        {"la vista no contesta", [](auto& s) { s.metodos[cap::kMetodoViewport] = M{Haz::Callar, std::string()}; }, "WebView2 tardó demasiado", 10, 1},
        {"la foto no contesta", [](auto& s) { s.metodos[cap::kMetodoFoto] = M{Haz::Callar, std::string()}; }, "WebView2 no pintó la pieza", 12, 1},
        {"respuesta perdida", [](auto& s) { s.metodos[cap::kMetodoFoto] = M{Haz::Soltar, std::string()}; }, "Se perdió la respuesta de WebView2", 0, 1},
        {"fallo del motor", [](auto& s) { s.metodos[cap::kMetodoViewport] = M{Haz::Contestar, lib::falla("Acceso denegado.")}; }, "Acceso denegado.", 0, 1},
        {"no es JSON", [](auto& s) { s.metodos[cap::kMetodoFoto] = M{Haz::Contestar, std::string("{no")}; }, "WebView2 contestó algo que no entiendo", 0, 1},
        {"sin data", [](auto& s) { s.metodos[cap::kMetodoFoto] = M{Haz::Contestar, std::string(R"({"datos":"x"})")}; }, "WebView2 no devolvió la imagen", 0, 1},
        {"data no es texto", [](auto& s) { s.metodos[cap::kMetodoFoto] = M{Haz::Contestar, std::string(R"({"data":5})")}; }, "WebView2 no devolvió la imagen", 0, 1},
        {"Base64 roto", [](auto& s) { s.metodos[cap::kMetodoFoto] = M{Haz::Contestar, std::string(R"({"data":"@@@"})")}; }, "La imagen llegó rota", 0, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new shell for each case, so the windows counted at the end are that case's own.
        shell = std::make_shared<VentanasFalsas>();
        shell->metodos[cap::kMetodoFoto].respuesta = jpeg("\xFF\xD8");
        c.preparar(*shell);
        cap::instalar_ventanas(shell);
        // The clock is not reset between cases, so each is measured from here.
        const auto antes = segundos();
        auto r = foto();
        if (c.texto.empty()) {
            EXPECT_TRUE(r.ok()) << "a lost load notice counts as loaded";
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), c.texto);
        }
        // Exact equality holds because the clock advances in whole seconds and only while the
        // capture is unfinished.
        EXPECT_EQ(segundos() - antes, c.segundos);
        EXPECT_EQ(shell->destruidas.size(), c.destruidas);
    }
}

TEST_F(Captura, SinLasVentanasDelEscritorioNoHayFoto) {
    // With no shell installed, the error keeps the same opening words as a window that failed to
    // open.
    cap::instalar_ventanas(nullptr);
    auto r = foto();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "No pude abrir la ventana para mirar el diseño: aquí no se pueden sacar fotos");
}

TEST(PosicionVentana, FueraOEnLaEsquinaDeLaPantalla) {
    EXPECT_EQ(cap::posicion_ventana(false, cap::Monitor{1920, 1080, 1}), (cap::Posicion{-32000, -32000}));
    EXPECT_EQ(cap::posicion_ventana(true, cap::Monitor{1920, 1080, 1}), (cap::Posicion{1420, 740}));
    // The monitor's pixels are divided by its scale first: 2880 / 1.5 = 1920 and 1620 / 1.5 =
    // 1080, so the corner is the same as on the monitor above.
    EXPECT_EQ(cap::posicion_ventana(true, cap::Monitor{2880, 1620, 1.5}), (cap::Posicion{1420, 740}));
    // With no monitor known, the window goes to a fixed place near the top left.
    EXPECT_EQ(cap::posicion_ventana(true, std::nullopt), (cap::Posicion{40, 40}));
}

TEST(UrlDeArchivo, RutaAbsolutaConFragmentoYNadaParaUnaRelativa) {
    // The space is escaped, while the # before the fragment stays as a separator.
    EXPECT_EQ(cap::url_de_archivo("/tmp/mi kit/alertas.html", "quieto=raid"), "file:///tmp/mi%20kit/alertas.html#quieto=raid");
    EXPECT_EQ(cap::url_de_archivo("copias/alertas.html"), std::nullopt);
}

// ---- The photo test ----------------------------------------------------------------

class PruebaFotos : public Captura {
protected:
    void correr_prueba() {
        // The fake clock's waits return at once (the 5 s at the start too).
        prueba::correr(cap::prueba_fotos(dir / "salida", dir / "disenos"));
        // Shows that the initial wait did go through the clock; any further waits may add to it.
        EXPECT_GE(reloj.esperado(), std::chrono::seconds(5));
    }
    std::string log() { return leer(dir / "salida" / "fotos.log"); }
    // The fake model's kit, which passes every check; `marca` changes one design.
    void guardar_kit(std::string_view marca = {}) {
        using namespace prueba::kit_guion;
        // The four scripted parts are joined and read as if they were one answer.
        auto kit = estudio::a_medida::leer_kit_json(kSistema + kAperturas + kCierres + kCapas, nullptr, {}, "");
        ASSERT_TRUE(kit);
        // Changed after reading, so a page that would fail the checks still reaches the disk. That
        // is how the test gets a bad saved kit.
        if (!marca.empty()) kit->piezas["final"] = std::string(marca);
        auto r = estudio::a_medida::escribir_kit(dir / "disenos", *kit, {}, {}, estudio::a_medida::Anterior::Guardar);
        ASSERT_TRUE(r.ok()) << r.error();
    }
};

// A saved kit that fails the checks (here: markup standing in for the page's
// settings) is never opened, not even off screen.
TEST_F(PruebaFotos, UnKitGuardadoQueNoPasaNoSeAbre) {
    guardar_kit("<p id=\"david-config\">{\"minutos\":1}</p>");
    correr_prueba();
    // The log names the piece and the reason, and the run stops there: no window was created.
    EXPECT_TRUE(log().starts_with("el kit guardado no pasa las comprobaciones: final.html: el id «david-config»")) << log();
    EXPECT_TRUE(shell->creadas.empty());
}

TEST_F(PruebaFotos, SinKitSoloElLog) {
    correr_prueba();
    EXPECT_EQ(log(), "no hay kit guardado\n");
    // One entry in the folder, the log itself: no photos and no copies.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "salida"), fs::directory_iterator()), 1);
}

TEST_F(PruebaFotos, SietePiezasFueraYSiHaceFaltaEnPantalla) {
    guardar_kit();
    // The first capture (empezamos off screen) is not painted; everything else is.
    shell->fotos = {cap::Contestada(lib::falla("Acceso denegado."))};
    correr_prueba();
    const std::string l = log();
    EXPECT_EQ(l.rfind("empezamos fuera: Acceso denegado. (", 0), 0u) << l;
    // The scripted image is 2 marker bytes, a space and the 6 letters of "imagen": 9 bytes.
    EXPECT_NE(l.find("\nempezamos en pantalla: 9 bytes en "), std::string::npos) << l;
    for (const char* p : {"pausa", "final", "charla", "banner", "marco", "alertas"}) {
        EXPECT_NE(l.find(std::string("\n") + p + " fuera: 9 bytes en "), std::string::npos) << p;
        EXPECT_TRUE(fs::is_regular_file(dir / "salida" / (std::string(p) + ".jpg"))) << p;
        // Each page also leaves a copy beside the photos.
        EXPECT_TRUE(fs::is_regular_file(dir / "salida" / "copias" / (std::string(p) + ".html"))) << p;
    }
    EXPECT_TRUE(l.ends_with("\nfin\n")) << l;
    // The frame at its own size, the alerts at their raid sample.
    EXPECT_EQ(shell->creadas[6].ancho, 640u);
    EXPECT_EQ(shell->creadas[6].escala, 1.0);
    EXPECT_TRUE(shell->creadas[7].url.ends_with("/alertas.html#quieto=raid")) << shell->creadas[7].url;
}

TEST_F(PruebaFotos, SinVentanasElLogLoDiceIgual) {
    guardar_kit();
    cap::instalar_ventanas(nullptr);
    correr_prueba();
    const std::string l = log();
    // marco is the sixth piece, so finding its on-screen try shows that earlier failures did not
    // stop the run.
    EXPECT_NE(l.find("marco en pantalla: No pude abrir la ventana para mirar el diseño: aquí no se pueden sacar fotos"),
              std::string::npos) << l;
    // The closing line is written even when no photo came out.
    EXPECT_TRUE(l.ends_with("fin\n"));
}

}  // namespace

}  // namespace unidad_estudio_captura_captura_test
