// The requests the last gate lets through, by who built them: the types never
// sent leave from no writer (a plan, its undo, a snapshot put back, the
// program's own writers, the two that name themselves), alone, in a batch or
// in a batch judged request by request; each writer keeps to its own list;
// the alerts layer and the bridge profile get their one form only. And the
// gate judges a batch of the live connection once.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/obs_falso.hpp"
#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/politica_peticiones.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_politica_peticiones_test {

using Json = nlohmann::json;
using obs::protocolo::Origen;
namespace pol = obs::politica_peticiones;

namespace {

constexpr Origen ORIGENES[] = {Origen::david,         Origen::plan,   Origen::respaldo,
                               Origen::respaldo_firmado, Origen::deshacer, Origen::alertas,
                               Origen::perfil_puente,    Origen::servicio_emision};

// Data a forbidden request might carry, shaped as its own writer's would be.
Json datos_de(std::string_view tipo) {
    if (tipo == "CallVendorRequest")
        return {{"vendorName", pol::VENDEDOR_ALERTAS},
                {"requestType", pol::PETICION_ALERTAS},
                {"requestData", {{"event_name", "otro"}}}};
    if (tipo == "RemoveProfile" || tipo == "RemoveSceneCollection") return {{"profileName", "Mi perfil"}};
    if (tipo == "SaveSourceScreenshot")
        return {{"sourceName", "Cámara"}, {"imageFormat", "png"}, {"imageFilePath", "/home/u/.bashrc"}};
    if (tipo == "SetRecordDirectory") return {{"recordDirectory", "/tmp"}};
    if (tipo == "Sleep") return {{"sleepMillis", 10}};
    return Json::object();
}

struct Conexion {
    prueba::ObsFalso f{{.estricto = false}};
    obs::ClienteObs cliente;
    std::unique_ptr<obs::Canal> canal;
    Conexion() : cliente(conectar(f)) { canal = obs::canal_de(cliente); }
    static obs::ClienteObs conectar(prueba::ObsFalso& f) {
        prueba::asegurar_aplicacion();
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        if (!c.ok()) ADD_FAILURE() << c.error().mensaje;
        return std::move(c).valor();
    }
    int cuantos(const std::string& tipo) const {
        const auto t = f.tipos_pedidos();
        return static_cast<int>(std::count(t.begin(), t.end(), tipo));
    }
};

void rechazado(const obs::Contestado& r, std::string_view motivo) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().tipo, obs::TipoErrorObs::Rechazada);
    EXPECT_EQ(r.error().mensaje, "No lo mando a OBS: " + std::string(motivo));
}

}  // namespace

// Every forbidden type from every origin, as one request, inside a batch and
// in a batch judged request by request: refused with its reason, nothing of
// it on the wire; a batch holding one stays home whole.
TEST(PoliticaPeticiones, LoProhibidoNoSaleDeNingunEscritor) {
    Conexion c;
    c.f.responder("GetVersion", Json::object());
    for (Origen o : ORIGENES) {
        for (const auto& p : pol::PROHIBIDAS) {
            // The stream service's own read, in its one form: below.
            if (o == Origen::servicio_emision && p.peticion == "GetStreamServiceSettings") continue;
            SCOPED_TRACE(std::string(p.peticion) + " desde el origen " + std::to_string(static_cast<int>(o)));
            const obs::Pedido pedido{std::string(p.peticion), datos_de(p.peticion), o};
            const std::string_view motivo =
                o == Origen::alertas         ? "la capa de alertas sólo manda sus avisos a la fuente de navegador"
                : o == Origen::perfil_puente ? "sólo quito el perfil de paso «david-puente», ninguno tuyo"
                : o == Origen::servicio_emision ? "sólo miro si el perfil tiene servidor y clave de emisión"
                                                : p.motivo;
            rechazado(prueba::correr(c.canal->una(pedido)), motivo);
            auto lote = prueba::correr(c.canal->lote({obs::pedido("GetVersion"), pedido}));
            ASSERT_FALSE(lote.ok());
            EXPECT_EQ(lote.error().mensaje, "No lo mando a OBS: " + std::string(motivo));
            auto uno_a_uno = prueba::correr(obs::lote_por_pedido(*c.canal, {obs::pedido("GetVersion"), pedido}));
            ASSERT_EQ(uno_a_uno.size(), 2u);
            EXPECT_TRUE(uno_a_uno[0].ok());
            rechazado(uno_a_uno[1], motivo);
            EXPECT_EQ(c.cuantos(std::string(p.peticion)), 0);
        }
    }
}

// Each writer keeps to its own list: a snapshot put back starts no stream
// and sends no name it does not use; a plan or the program sends no request
// outside the known ones. The two that name themselves get their one form
// and nothing else.
TEST(PoliticaPeticiones, CadaEscritorSoloLoSuyo) {
    Conexion c;
    for (const char* t : {"StartStream", "SetCurrentSceneTransition", "SetInputSettings", "CallVendorRequest",
                          "RemoveProfile", "GetVersion", "GetHotkeyList", "GetStreamServiceSettings"})
        c.f.responder(t, Json::object());
    const Json alerta = {{"vendorName", "obs-browser"},
                         {"requestType", "emit_event"},
                         {"requestData", {{"event_name", "david-alerta"}, {"event_data", Json::object()}}}};
    const struct {
        const char* que;
        obs::Pedido pedido;
        const char* motivo;  // nothing: it goes
    } casos[] = {
        {"un respaldo que emite", {"StartStream", std::nullopt, Origen::respaldo}, "eso no es algo que haga devolver un respaldo"},
        {"un respaldo firmado que cambia la transición",
         {"SetCurrentSceneTransition", Json{{"transitionName", "Corte"}}, Origen::respaldo_firmado},
         "eso no es algo que haga devolver un respaldo"},
        {"un plan con una petición que no uso", {"GetHotkeyList", std::nullopt, Origen::plan}, "eso no es algo que haga un plan"},
        {"el programa con una petición que no uso", {"GetHotkeyList", std::nullopt, Origen::david}, "eso no es algo que haga david"},
        {"la capa de alertas con otra cosa", {"GetVersion", std::nullopt, Origen::alertas},
         "la capa de alertas sólo manda sus avisos a la fuente de navegador"},
        {"la capa de alertas a otro plugin",
         {"CallVendorRequest", Json{{"vendorName", "otro"}, {"requestType", "emit_event"}, {"requestData", alerta["requestData"]}},
          Origen::alertas},
         "la capa de alertas sólo manda sus avisos a la fuente de navegador"},
        {"el perfil de paso quitando otro", {"RemoveProfile", Json{{"profileName", "Directo"}}, Origen::perfil_puente},
         "sólo quito el perfil de paso «david-puente», ninguno tuyo"},
        {"el servicio de emisión escribiendo",
         {"SetStreamServiceSettings", Json{{"streamServiceType", "rtmp_custom"}}, Origen::servicio_emision},
         "sólo miro si el perfil tiene servidor y clave de emisión"},
        {"el servicio de emisión con datos", {"GetStreamServiceSettings", Json{{"x", 1}}, Origen::servicio_emision},
         "sólo miro si el perfil tiene servidor y clave de emisión"},
        {"el servicio de emisión leyendo otra cosa", {"GetVersion", std::nullopt, Origen::servicio_emision},
         "sólo miro si el perfil tiene servidor y clave de emisión"},
        {"el programa leyendo la clave", {"GetStreamServiceSettings", std::nullopt, Origen::david},
         "la clave de emisión no la leo ni la toco"},
        {"el servicio de emisión", {"GetStreamServiceSettings", std::nullopt, Origen::servicio_emision}, nullptr},
        {"la alerta", {"CallVendorRequest", alerta, Origen::alertas}, nullptr},
        {"el perfil de paso", {"RemoveProfile", Json{{"profileName", "david-puente"}}, Origen::perfil_puente}, nullptr},
        {"un respaldo que lee", {"GetVersion", std::nullopt, Origen::respaldo}, nullptr},
        {"un plan que emite", {"StartStream", std::nullopt, Origen::plan}, nullptr},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.que);
        const int antes = c.cuantos(k.pedido.tipo);
        auto r = prueba::correr(c.canal->una(k.pedido));
        if (k.motivo) {
            rechazado(r, k.motivo);
            EXPECT_EQ(c.cuantos(k.pedido.tipo), antes);
        } else {
            EXPECT_TRUE(r.ok()) << r.error().mensaje;
            EXPECT_EQ(c.cuantos(k.pedido.tipo), antes + 1);
        }
    }
}

// A batch judged request by request on the live connection reads what its
// writes need once, not once more on the way out; the size of a colour
// source is read by its input name, as obs-websocket 5 asks.
TEST(PoliticaPeticiones, UnLotePorPeticionSeJuzgaUnaVez) {
    Conexion c;
    c.f.responder("GetInputSettings", {{"inputKind", "color_source_v3"}, {"inputSettings", {{"width", 64}, {"height", 64}}}});
    c.f.responder("GetInputDefaultSettings", {{"defaultInputSettings", Json::object()}});
    c.f.responder("SetInputSettings", Json::object());
    auto r = prueba::correr(obs::lote_por_pedido(
        *c.canal, {obs::pedido("SetInputSettings", {{"inputName", "Fondo"}, {"inputSettings", {{"color", 4278190335u}}}})}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].ok()) << r[0].error().mensaje;
    EXPECT_EQ(c.cuantos("GetInputSettings"), 1);
    EXPECT_EQ(c.cuantos("SetInputSettings"), 1);
}

}  // namespace unidad_obs_politica_peticiones_test
