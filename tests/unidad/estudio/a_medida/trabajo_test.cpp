// The made-to-measure job against the fake model proxy: good kits, kits that
// fail the checks, hostile markup, refusals, slow and cut replies; the photo
// review with a scripted photographer; the save, the cost line, the receipt
// and the end in OBS on the fake obs-websocket server.

#include "estudio/a_medida/trabajo.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chat/comandos.hpp"
#include "estudio/comandos.hpp"
#include "estudio/a_medida/guardar.hpp"
#include "fakes/modelo/kit_guion.hpp"
#include "fakes/modelo/modelo_falso.hpp"
#include "fakes/obs_falso.hpp"
#include "lib/eventos.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/comandos_obs_falso.hpp"
#include "soporte/tarea.hpp"

namespace unidad_estudio_a_medida_trabajo_test {

namespace fs = std::filesystem;
namespace am = estudio::a_medida;
using Json = nlohmann::json;
using Guion = prueba::GuionModelo;

namespace {

// The scripted replies are signed with this name, and it is also what ajustes_diseno picks when
// the environment names no model, so the tests can compare the two.
constexpr const char* kModelo = "claude-haiku-5-5";
// Long enough to pass the minimum length that SinFichaOSinIaNoSePideNada probes with a 19-letter
// card.
const std::string kFicha = "Canal LaLoba, juega a Elden Ring, estilo neón morado, lobos, concepto 2.";

using prueba::kit_guion::kAperturas;
using prueba::kit_guion::kCapas;
using prueba::kit_guion::kCierres;
using prueba::kit_guion::kSistema;

// Wraps a plain text as a whole streamed reply of the model. A test that needs a broken stream
// cuts the output of respuesta_texto itself instead.
Guion texto(const std::string& t, std::uint64_t entrada = 1000, std::uint64_t salida = 500) {
    return Guion::flujo(prueba::respuesta_texto(kModelo, t, entrada, salida));
}

using prueba::kit_guion::parte_de;

// The photographer's script: what each call answers, by piece file name.
struct Camara {
    // The keys carry the extension, as in "marco.html". A piece with no entry, or whose list has
    // run out, gets a photo.
    std::map<std::string, std::vector<std::string>> fallos;  // piece → failures in order, then photos
    std::vector<std::pair<std::string, bool>> llamadas;      // (file name, on screen)
};
// fotografiar is a free function handed over by pointer, so it cannot capture the fixture; it
// finds the script here. SetUp points this at the fixture's cam and TearDown clears it, so a photo
// can be taken only between the two.
Camara* camara = nullptr;

// Stands in for the real photographer. It records the call before deciding, so failed tries count
// in llamadas too, and it ignores the size and scale it is given.
QCoro::Task<lib::Resultado<std::string>> fotografiar(fs::path pagina, std::string, std::uint32_t, std::uint32_t,
                                                     double, bool en_pantalla) {
    const std::string nombre = pagina.filename().string();
    camara->llamadas.emplace_back(nombre, en_pantalla);
    // operator[] makes an empty list for a piece nobody scripted, and an empty list means the
    // photo comes out.
    auto& cola = camara->fallos[nombre];
    if (!cola.empty()) {
        // Copied before the erase, which would leave a reference to the front dangling.
        std::string e = cola.front();
        cola.erase(cola.begin());
        co_return lib::falla(e);
    }
    // The leading FF D8 is what tipo_imagen recognises as a JPEG, and the first test expects the
    // look to declare that type. The file name makes each photo different.
    co_return std::string("\xFF\xD8\xFF\xE0 jpeg de ") + nombre;
}

// Runs whole jobs with everything outside them replaced: the model by a local server that answers
// per part from respuestas, the photographer by cam, and the event channel by a list. Tests change
// respuestas or cam before calling disenar, then read the receipt, the requests received and the
// files left on disk.
class Trabajo : public prueba::ComandosObsFalso {
protected:
    // Puts the chat's commands in the fixture's table, so that tests can also start the job by
    // name through llamar.
    void registrar() override { chat::registrar(tabla, estados); }
    void SetUp() override {
        ComandosObsFalso::SetUp();
        modelo = std::make_unique<prueba::ModeloFalso>();
        // The address is known only once the fake model exists, so the server is made first.
        fijar_entorno("DAVID_NUBE_URL", modelo->base());
        fijar_entorno("DAVID_NUBE_SESION", "sesion-de-prueba");
        // Unset, so that settings on the machine running the tests cannot change the model or the
        // effort the assertions name.
        fijar_entorno("DAVID_DISENO_MODELO", std::nullopt);
        fijar_entorno("DAVID_DISENO_ESFUERZO", std::nullopt);
        fijar_entorno("DAVID_DISENO_TRAZA", std::nullopt);
        camara = &cam;
        // Keeps only the job's progress events, in the order they were sent. The lambda holds this
        // fixture, which is why TearDown has to remove it.
        lib::fijar_receptor_eventos([this](std::string nombre, Json carga) {
            if (nombre == am::kEventoAvance) eventos.push_back(std::move(carga));
        });
        SetUp_respuestas();
        // Chooses each reply from the request's own body, not from its position, because the three
        // groups may arrive in any order.
        modelo->elegir([this](const prueba::PedidoHttp& p) -> std::optional<Guion> {
            const std::string parte = parte_de(p.cuerpo);
            // Noted in order of arrival, repeats and corrections included; several tests count or
            // compare this list.
            partes.push_back(parte);
            auto& cola = respuestas[parte];
            // A part without a script gets a server error, so a request the test did not foresee
            // does not pass for a good one.
            if (cola.empty()) return Guion::simple(500, "{}");
            Guion g = cola.front();
            // The last reply is kept for good: a script of A and B answers A, B, B and so on. One
            // bad reply is therefore enough to fail every attempt.
            if (cola.size() > 1) cola.erase(cola.begin());
            return g;
        });
    }
    // Every part answers well unless a test says otherwise.
    void SetUp_respuestas() {
        // The "cambio" part is left out; tests that ask for a change to a saved kit script it
        // themselves. The whole map is replaced, so calling this again also wipes earlier scripts.
        respuestas = {{"sistema", {texto(kSistema)}}, {"aperturas", {texto(kAperturas)}},
                      {"cierres", {texto(kCierres)}}, {"capas", {texto(kCapas)}},
                      {"ojos", {texto("Todo se ve bien.")}}};
    }
    // The receiver and the camera pointer both lead into this fixture, so they are cleared before
    // it goes away.
    void TearDown() override {
        lib::fijar_receptor_eventos(nullptr);
        camara = nullptr;
        ComandosObsFalso::TearDown();
    }

    // Builds the job's outside connections on the test's own folders. Without con_fotos the fotos
    // slot stays unset, which the job takes as a machine that cannot take photos.
    am::Enchufes enchufes(bool con_fotos = true) {
        am::Enchufes e;
        if (con_fotos) e.fotos = &fotografiar;
        e.disenos = estudio::disenos::carpeta_disenos();
        e.respaldos = *obs::respaldo::carpeta_respaldos();
        e.trabajo = dir / "ejecucion";
        e.obs = estado;
        // Answers that zero items were refreshed, without talking to OBS.
        e.refrescar = [](obs::Canal&) -> QCoro::Task<std::size_t> { co_return std::size_t{0}; };
        return e;
    }
    // Runs the job to its end and returns its receipt or error. The fixed time comes back as the
    // receipt's cuando, and the 60-second limit leaves room for the test whose groups each answer
    // after 5 seconds.
    lib::Resultado<obs::acciones::Recibo> disenar(std::string ficha = kFicha, std::string cambio = "",
                                                  bool con_fotos = true) {
        return prueba::correr(am::disenar_a_medida({ficha, cambio, "", 1'700'000'000}, enchufes(con_fotos)),
                              std::chrono::seconds(60));
    }
    // A command of the studio's table, its answer or its refusal's text.
    Json llamar_r(const std::string& comando) {
        // Uses a table of its own with the studio's commands, apart from the fixture's table that
        // registrar fills.
        lib::Tabla t;
        estudio::registrar(t);
        const auto* c = t.buscar(comando);
        EXPECT_NE(c, nullptr);
        auto r = prueba::correr(c->asincrono(lib::Llamada{comando, {}, &estados}));
        // Success and refusal both become Json, so comparing with the expected object also fails,
        // and prints the text, when the command refuses.
        return r.ok() ? *r : Json(r.error());
    }
    // Finds the n-th request for a part, counting from zero; a null Json means there were fewer.
    Json cuerpo(const std::string& parte, std::size_t n = 0) {
        for (const auto& p : modelo->pedidos())
            if (parte_de(p.cuerpo) == parte && n-- == 0) return Json::parse(p.cuerpo);
        return {};
    }
    // Reads the kit back from disk, so it shows what the job really wrote; empty when there is
    // none.
    std::optional<am::KitGuardado> guardado() { return am::cargar_kit(estudio::disenos::carpeta_disenos()); }
    std::string costos() {
        // If the file does not exist the stream yields nothing and the result is an empty string,
        // which is how a test sees that no cost was noted.
        std::ifstream f(*obs::respaldo::carpeta_respaldos() / "costos.jsonl");
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::unique_ptr<prueba::ModeloFalso> modelo;
    // Replies still to give, by part; the selector in SetUp consumes them down to the last one.
    std::map<std::string, std::vector<Guion>> respuestas;
    std::vector<std::string> partes;
    std::vector<Json> eventos;
    Camara cam;
};

// The good path from card to saved kit, checked from each side: the receipt, the five requests,
// the record on disk, the cost line and the progress events.
TEST_F(Trabajo, UnKitNuevoSeGeneraSeMiraSeGuardaYSeApunta) {
    auto r = disenar();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->accion, "estudio.disenar_a_medida");
    EXPECT_EQ(r->titulo, "Custom a medida de LaLoba");
    EXPECT_EQ(r->antes, "—");
    EXPECT_EQ(r->despues, "7 piezas diseñadas desde cero. Lobos y neón morado, como su comunidad.");
    EXPECT_TRUE(r->verificado);
    // No OBS is connected here, so the receipt names no backup;
    // DesdeElFrontEndConObsAcabaConUnRespaldo covers the other case.
    EXPECT_EQ(r->respaldo, "");
    EXPECT_TRUE(r->reversible);
    EXPECT_EQ(r->cuando, 1'700'000'000u);

    // The system, three groups, one look.
    ASSERT_EQ(modelo->pedidos().size(), 5u);
    // Only the two ends are checked: the system must come first and the look last, while the
    // groups between them run at once and have no fixed order.
    EXPECT_EQ(partes.front(), "sistema");
    EXPECT_EQ(partes.back(), "ojos");
    const Json primero = cuerpo("sistema");
    EXPECT_EQ(primero["max_tokens"], 64000);
    EXPECT_EQ(primero["model"], kModelo);
    EXPECT_EQ(primero["david"]["tarea"], "diseno");
    // One id ties the job together: it goes in all five requests, in every progress event and in
    // the name of the photo folder.
    const std::string id = primero["david"]["peticion"];
    for (const auto& p : modelo->pedidos()) EXPECT_EQ(Json::parse(p.cuerpo)["david"]["peticion"], id);
    // A group is told the system the first part made.
    const std::string grupo = cuerpo("capas")["messages"][0]["content"];
    EXPECT_NE(grupo.find("=== estilo.css ===\n:root{--a:#f0c}"), std::string::npos);
    // The look carries the seven photos with their captions, then the guide.
    const Json ojos = cuerpo("ojos")["messages"][0]["content"];
    // One opening text, seven pairs of caption and photo, and the guide make 16 blocks. Captions
    // therefore sit at odd places: the first at 1, its photo at 2, and the seventh at 1 + 2 * 6 =
    // 13.
    ASSERT_EQ(ojos.size(), 1u + 7 * 2 + 1);
    EXPECT_EQ(ojos[1]["text"], "[empezamos]");
    EXPECT_EQ(ojos[2]["source"]["media_type"], "image/jpeg");
    EXPECT_EQ(ojos[13]["text"], "[alertas (capa; aquí la de raid, quieta y ya entrada)]");
    EXPECT_EQ(ojos.back()["text"], "{{david:guia:revision-con-ojos}}");

    auto kit = guardado();
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->origen.revision, "bien tras mirar 7 piezas");
    // A first answer that passes counts as one attempt.
    EXPECT_EQ(kit->origen.intentos, 1u);
    EXPECT_EQ(kit->origen.esfuerzo, "high");
    EXPECT_EQ(kit->origen.modelo, kModelo);
    EXPECT_EQ(kit->origen.ficha, kFicha);
    EXPECT_GT(kit->origen.dolares, 0.0);
    EXPECT_NE(costos().find("\"tarea\":\"diseno\""), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "ejecucion" / ("mirar-" + id))) << "the photo folder stays behind";

    // The front end heard each photo as it came, and the end.
    std::size_t fotos = 0;
    for (const auto& e : eventos) {
        EXPECT_EQ(e["peticion"], id);
        // The phase is tested first because reading a missing key from a const Json is not
        // allowed. Only photo events that carry an image are counted.
        if (e["fase"] == "foto" && e["imagen"].is_string()) ++fotos;
    }
    EXPECT_EQ(fotos, 7u);
    EXPECT_EQ(eventos.back()["fase"], "hecho");
}

// A password the streamer typed into the card reaches neither the model
// nor the kit's record on disk; the rest of the card does.
TEST_F(Trabajo, LaFichaLlegaSinLosSecretosEscritos) {
    // The secret and a harmless wish share one sentence, so the test shows that the secret alone
    // is taken out and the words after it survive.
    auto r = disenar(kFicha + " Mi contraseña de twitch es lobito7788, pon el logo grande.");
    ASSERT_TRUE(r.ok()) << r.error();
    // Without this, an empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(modelo->pedidos().empty());
    for (const auto& p : modelo->pedidos()) {
        EXPECT_EQ(p.cuerpo.find("lobito7788"), std::string::npos);
        EXPECT_NE(p.cuerpo.find("pon el logo grande"), std::string::npos);
    }
    const auto kit = guardado();
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->origen.ficha.find("lobito7788"), std::string::npos) << kit->origen.ficha;
    EXPECT_NE(kit->origen.ficha.find("Canal LaLoba"), std::string::npos) << kit->origen.ficha;
}

// Proves that the groups overlap by timing when their requests arrive, not when the job ends.
TEST_F(Trabajo, LosTresGruposVanALaVez) {
    // Slow enough that only groups asked one after another see an answer
    // before the last is asked, however busy the machine.
    constexpr std::chrono::milliseconds kLento{5000};
    std::vector<qint64> llegadas;
    QElapsedTimer reloj;
    reloj.start();
    for (const char* g : {"aperturas", "cierres", "capas"}) {
        // Each group's good reply is kept and only delayed, so the job still succeeds.
        Guion lento = respuestas[g].front();
        lento.demora = kLento;
        respuestas[g] = {lento};
    }
    // Replaces the selector from SetUp, so partes stays empty in this test. The replies move into
    // the lambda, which is mutable because operator[] on the map may insert.
    modelo->elegir([&, base = std::move(respuestas)](const prueba::PedidoHttp& p) mutable -> std::optional<Guion> {
        const std::string parte = parte_de(p.cuerpo);
        // The system and the look run alone, before and after the groups, and would spoil the
        // measure.
        if (parte != "sistema" && parte != "ojos") llegadas.push_back(reloj.elapsed());
        return base[parte].front();
    });
    ASSERT_TRUE(disenar().ok());
    ASSERT_EQ(llegadas.size(), 3u);
    // The last group was asked before the first one's slow answer came.
    EXPECT_LT(llegadas[2] - llegadas[0], kLento.count());
}

// A kit that fails the checks is sent back to the model in the same conversation, and the pieces
// of both answers are joined.
TEST_F(Trabajo, UnKitQueFallaSeCorrigeConLoQueDavidEncontro) {
    // The first answer forgets the style sheet; the correction brings it alone.
    respuestas["sistema"] = {texto(kSistema.substr(0, kSistema.find("=== estilo.css"))),
                             texto(kSistema.substr(kSistema.find("=== estilo.css")))};
    auto r = disenar();
    ASSERT_TRUE(r.ok()) << r.error();
    const Json segundo = cuerpo("sistema", 1);
    // The original request, the model's own faulty answer and the correction. The assistant turn
    // is what lets the second answer bring only the missing block.
    ASSERT_EQ(segundo["messages"].size(), 3u);
    EXPECT_EQ(segundo["messages"][1]["role"], "assistant");
    const std::string correccion = segundo["messages"][2]["content"];
    // Compared with the text built from the exact list of problems, so an additional complaint
    // would fail here as well.
    EXPECT_EQ(correccion, am::texto_correccion({"falta el bloque «=== estilo.css ===»"}));
    EXPECT_EQ(guardado()->origen.intentos, 2u);
}

// Answers that never pass, refusals and failures of the service: the job
// answers the part's text, saves nothing, and still writes what it spent.
TEST_F(Trabajo, LoQueNoPasaNoLlegaANingunSitio) {
    // One bad script for one part; the other parts keep their good replies. The error must begin
    // with empieza, and an empty one accepts any text.
    struct Caso {
        const char* nombre;
        std::string parte;
        std::vector<Guion> guion;
        std::string empieza;
    };
    // An event handler in an attribute and a script element, in an otherwise complete group.
    const std::string hostil = R"x(=== final.html ===
<div class="titulo" onload="fetch('http://x')">Adiós</div><script>alert(1)</script>
=== charla.html ===
<div class="titulo">Charla</div>
)x";
    // A single reply covers the cases that fail three times, since the selector repeats the last
    // one. The cases hit different parts, so a failure in the system and one in a group are both
    // seen to stop the save.
    const std::vector<Caso> casos = {
        {"rechazo", "sistema", {Guion::flujo(prueba::respuesta_con_fin(kModelo, "No.", "refusal"))}, am::kRechazo},
        {"hostil tres veces", "cierres", {texto(hostil)}, am::kSinPasar},
        // What a substring search lets through: a ">" inside a quoted value, a
        // form feed before the handler's name.
        {"disfrazado", "capas",
         {texto("=== banner.html ===\n<div data-mensajes><div class=\"mensaje\">Hola</div></div>"
                "<svg x=\">\" onload=\"alert(1)\"></svg>\n=== marco.html ===\n<div\fonload=\"alert(1)\">M</div>\n"
                "=== alertas.html ===\n<div data-alerta><span class=\"tipo\"></span><span class=\"quien\"></span>"
                "<span class=\"detalle\"></span></div>")},
         am::kSinPasar},
        {"sin nombre tres veces", "sistema", {texto("=== kit.json ===\n{\"extra\":{\"LOGO\":\"<svg/>\"}}\n=== estilo.css ===\na{}")},
         am::kSinPasar},
        {"servicio roto", "capas", {Guion::simple(400, R"({"type":"error","error":{"type":"invalid_request_error","message":"mal"}})")},
         ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The folders outlive each case. A cost line left by the previous one would satisfy the
        // last check below on its own.
        fs::remove_all(estudio::disenos::carpeta_disenos());
        fs::remove(*obs::respaldo::carpeta_respaldos() / "costos.jsonl");
        // Restores the good replies; otherwise the previous case's bad part would still be in
        // place.
        SetUp_respuestas();
        respuestas[c.parte] = c.guion;
        auto r = disenar();
        ASSERT_FALSE(r.ok());
        // rfind limited to position 0 is a starts-with test.
        EXPECT_EQ(r.error().rfind(c.empieza, 0), 0u) << r.error();
        EXPECT_FALSE(guardado());
        // Stricter than the line above: not even the kit's folder may have been made.
        EXPECT_FALSE(fs::exists(estudio::disenos::carpeta_disenos() / "kit"));
        EXPECT_NE(costos().find("\"tarea\":\"diseno\""), std::string::npos) << "what was spent is written";
    }
}

TEST_F(Trabajo, UnFalloPasajeroSePideOtraVezOchoSegundosDespues) {
    // The wait before repeating runs on this clock, so the test need not spend eight real seconds.
    // RelojCambiado keeps it in place for the rest of the test.
    plataforma::RelojFalso falso;
    plataforma::RelojCambiado cambio(falso);
    // The stream stops half-way and the connection closes.
    const std::string flujo = prueba::respuesta_texto(kModelo, kSistema, 1000, 500);
    // Half of a good stream, then a closed connection: a passing failure of the service, not a bad
    // answer from the model.
    Guion cortada = Guion::flujo(flujo.substr(0, flujo.size() / 2));
    cortada.fin = Guion::Fin::Cerrar;
    respuestas["sistema"] = {cortada, texto(kSistema)};
    auto r = disenar();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(std::count(partes.begin(), partes.end(), "sistema"), 2);
    // At least, not exactly, since other waits in the job may add to the same total.
    EXPECT_GE(falso.esperado(), std::chrono::seconds(8));
    EXPECT_EQ(guardado()->origen.intentos, 1u) << "a repeat is not an attempt";
}

// Three jobs in a row, each with a photographer that behaves differently. All three save a kit;
// what changes is the review written in its record.
TEST_F(Trabajo, LaRevisionConFotos) {
    // Every photo fails: the kit is kept as made, and nobody is asked to look.
    for (const char* p : {"empezamos", "pausa", "final", "charla", "banner", "marco", "alertas"})
        cam.fallos[std::string(p) + ".html"] = {"El diseño no terminó de cargar"};
    auto r = disenar();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(guardado()->origen.revision, "sin mirar: no salió ninguna foto");
    EXPECT_EQ(std::count(partes.begin(), partes.end(), "ojos"), 0);
    EXPECT_EQ(cam.llamadas.size(), 7u) << "only a piece that was not painted is tried on screen";

    // Not painted off screen, painted on it.
    cam = {};
    cam.fallos["marco.html"] = {"WebView2 no pintó la pieza"};
    ASSERT_TRUE(disenar().ok());
    // Seven pieces and one repeat on screen.
    EXPECT_EQ(cam.llamadas.size(), 8u);
    // marco is the sixth piece, so its first try is call 5. The on-screen try follows at once as
    // call 6, before alertas is photographed.
    EXPECT_EQ(cam.llamadas[5], std::make_pair(std::string("marco.html"), false));
    EXPECT_EQ(cam.llamadas[6], std::make_pair(std::string("marco.html"), true));
    EXPECT_EQ(guardado()->origen.revision, "bien tras mirar 7 piezas");

    // No windows here at all.
    ASSERT_TRUE(disenar(kFicha, "", false).ok());
    EXPECT_EQ(guardado()->origen.revision, "sin mirar: aquí no se pueden sacar fotos");
}

TEST_F(Trabajo, LoQueElModeloCorrigeTrasMirarSeGuardaConUnaSolaHoja) {
    // The reply mixes a remark with one corrected piece; the block is taken and the remark is not
    // needed for the save.
    respuestas["ojos"] = {texto("El banner no se lee.\n=== banner.html ===\n<div data-mensajes><div class=\"mensaje\">Sígueme ya</div></div>")};
    ASSERT_TRUE(disenar().ok());
    auto kit = guardado();
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->origen.revision, "corregido tras mirar 7 piezas");
    // The correction brought only the banner, and the saved sheet must still hold the rules for
    // the alerts.
    EXPECT_NE(kit->kit.piezas.at("banner").find("Sígueme ya"), std::string::npos);
    EXPECT_NE(kit->kit.estilo.find("body[data-diseno=alertas]"), std::string::npos) << "the whole sheet as one";
}

// Needs a kit on disk first, so the job runs twice: once from nothing and once as a change.
TEST_F(Trabajo, UnCambioSobreElKitGuardadoLoDiceEnElRecibo) {
    ASSERT_TRUE(disenar().ok());
    respuestas["cambio"] = {texto("=== final.html ===\n<div class=\"titulo\">Hasta mañana, manada</div>")};
    // Leaves only the second job's parts in the list. The server's own list of requests is not
    // cleared.
    partes.clear();
    auto r = disenar("   ", "más neón");
    ASSERT_TRUE(r.ok()) << r.error();
    // A change is a single request and a look; the system and the groups are not made again.
    EXPECT_EQ(partes, (std::vector<std::string>{"cambio", "ojos"}));
    EXPECT_EQ(r->antes, "su kit anterior (guardado en kit.anterior)");
    EXPECT_EQ(r->despues.rfind("Cambio hecho sobre tus 7 piezas. ", 0), 0u) << r->despues;
    // A blank sheet: the saved kit's sheet stands for the streamer.
    const std::string pedido = cuerpo("cambio")["messages"][0]["content"];
    EXPECT_NE(pedido.find(kFicha + "\n\n[Cambio que pide ahora] más neón"), std::string::npos);
    EXPECT_NE(guardado()->kit.piezas.at("final").find("Hasta mañana"), std::string::npos);
    // The kit that was replaced is kept whole beside the new one, ready to be swapped back.
    EXPECT_TRUE(fs::exists(estudio::disenos::carpeta_disenos() / "kit.anterior" / "kit.txt"));
}

// Undo is a swap between the current kit and kit.anterior. Three undos follow: one with no earlier
// kit, one that brings the first kit back, and one after a change.
TEST_F(Trabajo, DeshacerElKitDevuelveElAnteriorYGuardaElDeshecho) {
    const fs::path d = estudio::disenos::carpeta_disenos();
    ASSERT_TRUE(disenar().ok());
    // The first kit ever: undoing sets it aside.
    EXPECT_EQ(llamar_r("estudio_volver_kit_anterior"), Json({{"recuperado", false}}));
    EXPECT_FALSE(guardado());
    ASSERT_TRUE(fs::is_regular_file(d / "kit.anterior" / "kit.txt"));
    // And the same swap brings it back.
    EXPECT_EQ(llamar_r("estudio_volver_kit_anterior"), Json({{"recuperado", true}}));
    ASSERT_TRUE(guardado());
    respuestas["cambio"] = {texto("=== final.html ===\n<div class=\"titulo\">Hasta mañana</div>")};
    // The changed kit is now current and the first one waits in kit.anterior, so the next undo has
    // to exchange them.
    ASSERT_TRUE(disenar(kFicha, "otra despedida").ok());
    ASSERT_NE(guardado()->kit.piezas.at("final").find("Hasta mañana"), std::string::npos);
    EXPECT_EQ(llamar_r("estudio_volver_kit_anterior"), Json({{"recuperado", true}}));
    EXPECT_NE(guardado()->kit.piezas.at("final").find("Gracias por venir"), std::string::npos);
    EXPECT_NE(leer(d / "kit.anterior" / "kit.txt").find("Hasta mañana"), std::string::npos) << "the undone kit waits";
}

TEST_F(Trabajo, SinFichaOSinIaNoSePideNada) {
    // With its spaces the card has 21 characters, and 19 once trimmed; the trimmed length is the
    // one that counts.
    auto corta = disenar(" " + std::string("diecinueve letras!!") + " ");
    ASSERT_FALSE(corta.ok());
    EXPECT_EQ(corta.error(), am::textos::kSinFicha);
    // With neither an address nor a session there is no model to ask, and a good card is refused
    // with its own text.
    fijar_entorno("DAVID_NUBE_URL", std::nullopt);
    fijar_entorno("DAVID_NUBE_SESION", std::nullopt);
    auto sin_ia = disenar();
    ASSERT_FALSE(sin_ia.ok());
    EXPECT_EQ(sin_ia.error(), am::textos::kSinIa);
    // Checked after both refusals: neither reached the model nor left a cost line.
    EXPECT_TRUE(modelo->pedidos().empty());
    EXPECT_EQ(costos(), "");
}

TEST_F(Trabajo, DesdeElFrontEndConObsAcabaConUnRespaldo) {
    prueba::ObsFalso f({.estricto = false});
    // An OBS with one empty scene and no inputs, which is enough for the job to write a backup.
    f.responder("GetSceneList", {{"currentProgramSceneName", "A"},
                                 {"scenes", Json::array({{{"sceneName", "A"}, {"sceneIndex", 0}}})}});
    f.responder("GetSceneItemList", {{"sceneItems", Json::array()}});
    f.responder("GetInputList", {{"inputs", Json::array()}});
    f.responder("GetVideoSettings", {{"baseWidth", 320}, {"baseHeight", 180}, {"outputWidth", 320},
                                     {"outputHeight", 180}, {"fpsNumerator", 10}, {"fpsDenominator", 1}});
    // From here on the fixture's OBS state is connected, which changes how the job ends.
    conectar(f);
    auto r = llamar("estudio_disenar_a_medida", {{"ficha", kFicha}, {"cambio", "   "}, {"idioma", "en"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    // The same sentence as without OBS, plus the hint on how to put the kit there.
    EXPECT_EQ(r["recibo"]["despues"], "7 piezas diseñadas desde cero. Lobos y neón morado, como su comunidad. "
                                      "Para ponerlo en OBS: «monta el directo».");
    // The receipt gives only a name, to be looked up inside the backups folder.
    const std::string respaldo = r["recibo"]["respaldo"];
    EXPECT_TRUE(fs::is_regular_file(*obs::respaldo::carpeta_respaldos() / respaldo)) << respaldo;
    EXPECT_EQ(obs::acciones::historial::leer(*obs::respaldo::carpeta_respaldos()).size(), 1u);
    const std::string pedido = cuerpo("sistema")["messages"][0]["content"];
    EXPECT_NE(pedido.find("[Idioma de los textos del kit] inglés"), std::string::npos);
    EXPECT_EQ(pedido.find("Cambio que pide ahora"), std::string::npos) << "a blank change is not sent";
}

TEST_F(Trabajo, UnCambioSinKitGuardadoHaceUnoNuevoYUnaFichaCortaSeQuedaEnElChat) {
    // An empty card is accepted here because a change comes with it. With no saved kit to change,
    // the job starts at the system part.
    auto nuevo = llamar("estudio_disenar_a_medida", {{"ficha", ""}, {"cambio", "más neón"}});
    ASSERT_EQ(nuevo["tipo"], "hecho") << nuevo;
    EXPECT_EQ(partes.front(), "sistema");
    auto corta = llamar("estudio_disenar_a_medida", {{"ficha", "corta"}});
    // Through the chat, a refusal is an ordinary answer of type "fallo" with its reason.
    EXPECT_EQ(corta, Json({{"tipo", "fallo"}, {"motivo", am::textos::kSinFicha}}));
}

TEST(AjustesDiseno, ModeloYEsfuerzoDelEntorno) {
    // The first two fields are the environment's values, where nullopt means unset; the rest is
    // what must come out.
    struct Caso {
        std::optional<std::string> modelo, esfuerzo;
        std::string sale_modelo, sale_esfuerzo;
        bool potente;
    };
    // An unknown model such as "gpt-9" falls back to the default, and an unknown effort such as
    // "enorme" to "high". The last row keeps its valid model although its effort is refused, so
    // each value is judged by itself.
    for (const auto& c : std::vector<Caso>{
             {std::nullopt, std::nullopt, "claude-haiku-5-5", "high", false},
             {"claude-sonnet-5-5", "xhigh", "claude-sonnet-5-5", "xhigh", true},
             {"gpt-9", "HIGH", "claude-haiku-5-5", "high", false},
             {"claude-opus-5", "enorme", "claude-opus-5", "high", false},
         }) {
        const auto a = am::ajustes_diseno({}, c.modelo, c.esfuerzo, "id-1");
        EXPECT_EQ(a.modelo, c.sale_modelo);
        EXPECT_EQ(a.esfuerzo, c.sale_esfuerzo);
        EXPECT_EQ(a.potente, c.potente);
        EXPECT_EQ(a.max_tokens, 64000u);
        EXPECT_EQ(a.limite_tiempo, std::chrono::seconds(900));
        EXPECT_EQ(a.peticion, "id-1");
        EXPECT_EQ(a.tarea, "diseno");
    }
}

TEST(AjustesDiseno, FichaEfectiva) {
    am::Origen o;
    o.ficha = "la de antes";
    // Both texts are trimmed first, so a change of one space adds no label.
    EXPECT_EQ(am::ficha_efectiva("  ficha  ", " ", o), "ficha");
    EXPECT_EQ(am::ficha_efectiva("ficha", " más neón ", o), "ficha\n\n[Cambio que pide ahora] más neón");
    // An empty card is replaced by the one saved with the kit; a card that is given wins over it,
    // as the line above shows.
    EXPECT_EQ(am::ficha_efectiva("", "más neón", o), "la de antes\n\n[Cambio que pide ahora] más neón");
    // With no card and no saved kit the part before the label is simply empty, so the text begins
    // with the two line breaks.
    EXPECT_EQ(am::ficha_efectiva("", "más neón", std::nullopt), "\n\n[Cambio que pide ahora] más neón");
    // The type is read from the first bytes; for a JPEG, FF D8 is enough.
    EXPECT_EQ(am::tipo_imagen("\x89PNG\r\n"), "image/png");
    EXPECT_EQ(am::tipo_imagen("\xFF\xD8"), "image/jpeg");
    // Only the first line of the list is compared, up to its line break, as a sample of the
    // format.
    EXPECT_EQ(am::lista_de_fuentes().substr(0, am::lista_de_fuentes().find('\n')),
              "- `teko` → `font-family:'Teko'`, peso 300 700: condensada y recta, display deportiva; muy alta, ideal "
              "para números y cuenta atrás");
}

}  // namespace

}  // namespace unidad_estudio_a_medida_trabajo_test
