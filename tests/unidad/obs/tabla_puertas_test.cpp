// The settings that ended OBS or put a private file on stream, as one table,
// through every way a setting reaches OBS: a plan's check (by the kind OBS
// gives the source), a snapshot without this program's tag, an edited plan
// journal's undo and the design pages' undo. Each is stopped before any
// change reaches OBS, in the streamer's words; the restore leaves the setting
// as it is in OBS and names it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agente/plan/deshacer.hpp"
#include "agente/plan/diario.hpp"
#include "agente/plan/pasos_obs.hpp"
#include "chat/refrescar_disenos.hpp"
#include "fakes/obs_falso.hpp"
#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/reglas_ajustes.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_tabla_puertas_test {

using namespace agente::plan;
using obs::reglas_ajustes::Clase;
using Json = nlohmann::json;

namespace {

struct Hostil {
    const char* que;
    Clase clase;
    const char* tipo;
    Json ajustes;
    const char* motivo;  // how every path's refusal begins
    const char* nombre;  // the refused setting in the restore's words
};

std::string veces(const char* t, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += t;
    return r;
}

const std::vector<Hostil>& hostiles() {
    static const std::vector<Hostil> t = {
        {"una presentación de 2^31 por lado", Clase::entrada, "slideshow_v2",
         {{"use_custom_size", "2147483647x2147483647"}},
         "el tamaño de la presentación «2147483647x2147483647» tiene que ser ancho x alto", "el tamaño de la presentación"},
        {"la letra más grande con ajuste de línea y texto largo", Clase::entrada, "text_ft2_source_v2",
         {{"font", {{"face", "Sans"}, {"size", 1024}}}, {"word_wrap", true}, {"custom_width", 8192},
          {"text", veces("W ", 100)}},
         "el tamaño de la letra vale 1024", "la letra"},
        {"el texto leído de la configuración de OBS", Clase::entrada, "text_ft2_source_v2",
         {{"from_file", true}, {"text_file", "/home/ana/.config/obs-studio/global.ini"}},
         "el ajuste «from_file» no lo toco", "el ajuste «from_file»"},
        {"una página en una carpeta de red", Clase::entrada, "browser_source",
         {{"local_file", "\\\\host\\share\\x.html"}}, "esa ruta no vale", "la página"},
        {"la clave de emisión de OBS como página", Clase::entrada, "browser_source",
         {{"local_file", "/home/ana/.config/obs-studio/basic/profiles/Directo/service.json"}}, "ese archivo no lo abro",
         "la página"},
        {"la captura de pantalla de otro servidor", Clase::entrada, "xshm_input",
         {{"advanced", true}, {"server", "127.0.0.1:6007"}}, "el ajuste «advanced» no lo toco", "el ajuste «advanced»"},
        {"un efecto de máscara que es otro archivo", Clase::filtro, "mask_filter_v2",
         {{"type", "../../../../../../../../../../etc/passwd"}},
         "el tipo de máscara tiene que ser una de las opciones que ofrece OBS", "el tipo de máscara"},
        {"un retraso de otro filtro", Clase::filtro, "gpu_delay", {{"delay_ms", 20000}},
         "el retraso en milisegundos vale 20000", "el retraso en milisegundos"},
        {"un número anidado más hondo que la letra", Clase::entrada, "text_ft2_source_v2",
         {{"font", {{"face", "Sans"}, {"size", {{"a", {{"b", {{"c", 1e12}}}}}}}}}},
         "el tamaño de la letra tiene que ser un número", "la letra"},
    };
    return t;
}

constexpr const char* FUENTE = "Objetivo";
constexpr const char* FILTRO = "Filtro";

std::string peticion_de(const Hostil& h) {
    return h.clase == Clase::entrada ? "SetInputSettings" : "SetSourceFilterSettings";
}

Json datos_de(const Hostil& h) {
    if (h.clase == Clase::entrada) return {{"inputName", FUENTE}, {"inputSettings", h.ajustes}};
    return {{"sourceName", FUENTE}, {"filterName", FILTRO}, {"filterSettings", h.ajustes}};
}

bool es_cambio(const std::string& tipo) { return !tipo.starts_with("Get"); }

// A plan that writes each row into an existing source: refused when it is
// checked, by the kind OBS gave that source with the scenes.
TEST(TablaPorCadaPuerta, ElPlanLoRechazaPorElTipoQueDiceObs) {
    for (const Hostil& h : hostiles()) {
        SCOPED_TRACE(h.que);
        Contexto c;
        c.escenas = {"Escena"};
        c.entradas = {FUENTE};
        c.obs_conectado = true;
        c.ahora = [] { return std::uint64_t{1700000000}; };
        c.azar = [] { return std::uint32_t{7}; };
        c.obs = &compilar_obs;
        if (h.clase == Clase::entrada) c.tipos_entradas[FUENTE] = h.tipo;
        else c.filtros[FUENTE][FILTRO] = h.tipo;
        PasoCrudo p;
        p.tipo = "obs";
        p.peticion = peticion_de(h);
        p.datos = datos_de(h);
        auto plan = validar_plan("Plan", {p}, c);
        ASSERT_FALSE(plan.ok());
        EXPECT_TRUE(plan.error().starts_with(std::string("paso 1: ") + h.motivo)) << plan.error();
    }
}

class TablaPorCadaPuertaEnObs : public unidad::CarpetaTemporal {};

// A snapshot without this program's tag, confirmed by name: the setting stays
// as OBS has it, and the result names it.
TEST_F(TablaPorCadaPuertaEnObs, UnRespaldoSinFirmaLoDejaComoEstaYLoNombra) {
    for (const Hostil& h : hostiles()) {
        SCOPED_TRACE(h.que);
        prueba::ObsEnMemoria obs;
        prueba::coleccion_basica(obs);
        prueba::EntradaM objetivo{FUENTE, h.clase == Clase::entrada ? h.tipo : "color_source_v3"};
        objetivo.audio = false;
        if (h.clase == Clase::filtro) objetivo.filtros = {{FILTRO, h.tipo, Json::object(), true}};
        obs.entradas.push_back(objetivo);
        auto capturada = prueba::correr(obs::respaldo::capturar(obs, 1));
        ASSERT_TRUE(capturada.ok());
        obs::respaldo::Instantanea plantada = *capturada;
        ASSERT_FALSE(plantada.procedencia.firmada);
        for (auto& e : plantada.completo->entradas) {
            if (e.nombre != FUENTE) continue;
            if (h.clase == Clase::entrada) e.ajustes = h.ajustes;
            else e.filtros[0].ajustes = h.ajustes;
        }
        obs.recibidos.clear();
        auto r = prueba::correr(obs::respaldo::restaurar(plantada, obs, dir / "previos"));
        ASSERT_TRUE(r.ok()) << r.error();
        const std::string que = h.clase == Clase::entrada
                                    ? std::string("Ajuste de «") + FUENTE + "»: " + h.nombre
                                    : std::string("Ajuste del filtro «") + FILTRO + "» de «" + FUENTE + "»: " + h.nombre;
        bool nombrado = false;
        for (const auto& p : r->pasos) {
            if (p.que != que) continue;
            nombrado = true;
            EXPECT_FALSE(p.ok);
            EXPECT_TRUE(p.detalle && p.detalle->starts_with(std::string("no lo devuelvo, ") + h.motivo))
                << p.detalle.value_or("");
        }
        EXPECT_TRUE(nombrado) << que;
        // Nothing the table refused was written.
        const Json& ahora = h.clase == Clase::entrada ? obs.entrada(FUENTE)->ajustes : obs.entrada(FUENTE)->filtros[0].ajustes;
        for (auto it = h.ajustes.begin(); it != h.ajustes.end(); ++it) {
            if (!obs::reglas_ajustes::revisar_valor(h.clase, h.tipo, it.key(), it.value())) continue;
            EXPECT_FALSE(ahora.contains(it.key()) && ahora[it.key()] == it.value()) << it.key();
        }
    }
}

// An edited plan journal whose step and undo both carry the row: the undo is
// refused, and OBS gets no change (at most the read of the source's kind).
TEST_F(TablaPorCadaPuertaEnObs, UnDiarioEditadoNoLoMandaAObs) {
    prueba::asegurar_aplicacion();
    for (const Hostil& h : hostiles()) {
        SCOPED_TRACE(h.que);
        prueba::ObsFalso f({.estricto = false});
        const std::string tipo = h.tipo;
        f.al_pedir("GetInputSettings", [tipo](prueba::SesionFalsa&, const prueba::Pedido&) {
            return prueba::Respuesta::ok({{"inputKind", tipo}, {"inputSettings", Json::object()}});
        });
        f.al_pedir("GetSourceFilter", [tipo](prueba::SesionFalsa&, const prueba::Pedido&) {
            return prueba::Respuesta::ok({{"filterKind", tipo}, {"filterSettings", Json::object()}});
        });
        auto estado = std::make_shared<obs::EstadoObs>();
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        (**estado->conexion->intentar()).emplace(std::move(c).valor());

        Paso paso;
        paso.que = "Cambiar";
        paso.accion.que = accion::Obs{peticion_de(h), datos_de(h)};
        paso.agente = "cuadro";
        Json vuelta = datos_de(h);
        vuelta["overlay"] = true;
        Entrada e;
        e.que = "Cambiar";
        e.ok = true;
        e.detalle = "hecho en OBS";
        e.inversoObs = agente::Inverso{agente::Inverso::Tipo::peticiones, {{peticion_de(h), vuelta}}};
        const std::filesystem::path carpeta = dir / ("diario-" + std::to_string(&h - hostiles().data()));
        std::filesystem::create_directories(carpeta);
        auto archivo = guardar_diario(carpeta, Diario{Plan{"42", "Plan", {paso}, std::nullopt, 1}, std::nullopt, {e}, 2});
        ASSERT_TRUE(archivo.ok());
        auto dar = [carpeta]() -> lib::Resultado<std::filesystem::path> { return carpeta; };
        auto r = prueba::correr(deshacer_plan(estado, *archivo, std::nullopt, dar));
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(r->pasos.size(), 1u);
        EXPECT_FALSE(r->pasos[0].ok);
        EXPECT_TRUE(r->pasos[0].detalle && r->pasos[0].detalle->starts_with(std::string("no lo mando: ") + h.motivo))
            << r->pasos[0].detalle.value_or("");
        for (const auto& t : f.tipos_pedidos()) EXPECT_FALSE(es_cambio(t)) << t;
    }
}

// A browser source that shows `pagina` and takes every change.
void navegador_en(prueba::ObsFalso& f, std::string pagina) {
    f.al_pedir("GetInputSettings", [pagina](prueba::SesionFalsa&, const prueba::Pedido&) {
        return prueba::Respuesta::ok({{"inputKind", "browser_source"}, {"inputSettings", {{"local_file", pagina}}}});
    });
    f.responder("SetInputSettings", Json::object());
    f.responder("PressInputPropertiesButton", Json::object());
}

// The design pages' undo takes the page each source showed from a record on
// disk: a page the table refuses (a network share, OBS's own files) is not
// set, and the source counts as not put back.
TEST_F(TablaPorCadaPuertaEnObs, ElDeshacerDeLosDisenosNoApuntaFuera) {
    const std::filesystem::path disenos = dir / "disenos";
    const std::string actual = disenos.string() + "/neon/chat.html";
    for (const Hostil& h : hostiles()) {
        if (h.ajustes.size() != 1 || !h.ajustes.contains("local_file")) continue;
        SCOPED_TRACE(h.que);
        prueba::ObsFalso f({.estricto = false});
        navegador_en(f, actual);
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        ASSERT_TRUE(c.ok());
        auto canal = obs::canal_de(*c);
        auto r = prueba::correr(
            chat::devolver_fuentes(*canal, disenos, {{FUENTE, h.ajustes["local_file"].get<std::string>()}}));
        EXPECT_TRUE(r.puestas.empty());
        EXPECT_EQ(r.fallidas, std::vector<std::string>{FUENTE});
        for (const auto& t : f.tipos_pedidos()) EXPECT_FALSE(es_cambio(t)) << t;
    }
    // A page of the designs folder itself goes back.
    prueba::ObsFalso f({.estricto = false});
    navegador_en(f, actual);
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok());
    auto canal = obs::canal_de(*c);
    (void)prueba::correr(chat::devolver_fuentes(*canal, disenos, {{FUENTE, disenos.string() + "/kit/chat.html"}}));
    // The last gate reads the source's kind before the change, and once more
    // to know whether the new file changes its size (a page's does not).
    EXPECT_EQ(f.tipos_pedidos(), (std::vector<std::string>{"GetInputSettings", "GetInputSettings", "GetInputSettings",
                                                           "SetInputSettings", "PressInputPropertiesButton",
                                                           "GetInputSettings"}));
}

}  // namespace

}  // namespace unidad_obs_tabla_puertas_test
