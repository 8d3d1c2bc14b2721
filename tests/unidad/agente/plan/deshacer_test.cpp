// Undoing a plan from its journal: names that are not a journal's, a planted
// journal's forbidden requests never sent, newest entries first, one undo per
// journal, and OBS not connected as a failure.

#include <gtest/gtest.h>

#include "agente/plan/deshacer.hpp"
#include "agente/plan/diario.hpp"
#include "chat/deshacer.hpp"
#include "lib/base/archivos.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "fakes/obs_falso.hpp"
#include "obs/acciones/historial.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

using namespace agente::plan;
using agente::Inverso;
using Json = nlohmann::json;

namespace {

class DeshacerPlan : public unidad::CarpetaTemporal {
protected:
    std::shared_ptr<obs::EstadoObs> estado = std::make_shared<obs::EstadoObs>();

    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        std::filesystem::create_directories(dir);
    }

    void conectar(prueba::ObsFalso& f) {
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        auto acceso = estado->conexion->intentar();
        (**acceso).emplace(std::move(c).valor());
    }

    static Entrada entrada(std::string que, Inverso inv, bool ok = true) {
        Entrada e;
        e.que = std::move(que);
        e.ok = ok;
        e.detalle = "hecho en OBS";
        e.inversoObs = std::move(inv);
        return e;
    }

    std::string guardar(std::vector<Entrada> entradas, std::optional<std::string> respaldo = std::nullopt) {
        Diario d{Plan{"42", "Escena nueva", {}, std::nullopt, 1}, std::move(respaldo), std::move(entradas), 2};
        auto n = guardar_diario(dir, d);
        EXPECT_TRUE(n.ok());
        return n.ok() ? *n : std::string();
    }

    lib::Resultado<obs::respaldo::ResultadoRestauracion> deshacer(std::string archivo) {
        auto carpeta = [this]() -> lib::Resultado<std::filesystem::path> { return dir; };
        return prueba::correr(deshacer_plan(estado, std::move(archivo), carpeta));
    }
};

TEST_F(DeshacerPlan, NombresQueNoSonDeUnDiario) {
    for (const char* n : {"../plan-1.json", "plan-1/../x.json", "Plan-1.json", "plan-1..json", "plan-a:b.json",
                          "plan-\\x.json", "obs-1.json", "plan-", "plan-1.json.deshecho"}) {
        auto r = deshacer(n);
        ASSERT_FALSE(r.ok()) << n;
        EXPECT_EQ(r.error(), "Ese plan no es válido.") << n;
    }
    auto falta = deshacer("plan-1.json");
    ASSERT_FALSE(falta.ok());
    EXPECT_EQ(falta.error(), "No encuentro ese plan. Puede que se haya borrado.");
}

TEST_F(DeshacerPlan, ElRespaldoDelDiarioTieneQueSerUnNombrePropio) {
    const std::string a = guardar({entrada("Borrar", Inverso{Inverso::Tipo::completo, {}})}, "../../.ssh/id_rsa");
    auto r = deshacer(a);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Ese plan no es válido.");
}

TEST_F(DeshacerPlan, UnDiarioPlantadoNoMandaPeticionesProhibidas) {
    prueba::ObsFalso f;
    f.responder("SetInputMute", Json::object());
    f.rechazar("SetSceneName", 600, "No source was found");
    conectar(f);
    const Inverso primero{Inverso::Tipo::peticiones, {{"SetInputMute", {{"inputName", "Mic"}, {"inputMuted", false}}}}};
    const Inverso plantado{Inverso::Tipo::peticiones,
                           {{"SetStreamServiceSettings", {{"streamServiceType", "rtmp_custom"}}},
                            {"SetSceneName", {{"sceneName", "B"}, {"newSceneName", "A"}}},
                            {"SetInputSettings", {{"inputName", "Img"}, {"inputSettings", {{"file", "//host/x.png"}}}}}}};
    const std::string a = guardar({entrada("Silenciar", primero), entrada("Renombrar", plantado),
                                   entrada("Emitir", Inverso{Inverso::Tipo::imposible, {}}),
                                   entrada("Falló", primero, false)});
    auto r = deshacer(a);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->pasos.size(), 5u);
    EXPECT_EQ(r->pasos[0].que, "«Emitir» no tiene vuelta");
    EXPECT_TRUE(r->pasos[0].ok);
    EXPECT_EQ(r->pasos[1].que, "Devolver «Renombrar»");
    EXPECT_FALSE(r->pasos[1].ok);
    EXPECT_TRUE(r->pasos[1].detalle->starts_with("no lo mando: «SetStreamServiceSettings» no se puede"));
    EXPECT_FALSE(r->pasos[2].ok);  // OBS refused it
    EXPECT_FALSE(r->pasos[3].ok);  // a share path
    EXPECT_TRUE(r->pasos[3].detalle->starts_with("no lo mando: esa ruta no vale"));
    EXPECT_EQ(r->pasos[4].que, "Devolver «Silenciar»");
    EXPECT_TRUE(r->pasos[4].ok);
    EXPECT_EQ(r->aplicados, 2u);
    EXPECT_EQ(r->fallidos, 3u);
    EXPECT_EQ(f.tipos_pedidos(), (std::vector<std::string>{"SetSceneName", "SetInputMute"}));

    auto h = obs::acciones::historial::leer(dir);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h[0].accion, "obs.restaurar");
    EXPECT_EQ(h[0].titulo, "Deshecho: Escena nueva");
    EXPECT_EQ(h[0].despues, "2 aplicados, 3 fallaron");
    EXPECT_EQ(h[0].respaldo, a);

    auto otra = deshacer(a);
    ASSERT_FALSE(otra.ok());
    EXPECT_EQ(otra.error(), textos::YA_DESHECHO);
    EXPECT_EQ(f.tipos_pedidos().size(), 2u);
}

TEST_F(DeshacerPlan, SinObsEsUnFalloYSePuedeProbarDespues) {
    const Inverso inv{Inverso::Tipo::peticiones, {{"SetInputMute", {{"inputName", "Mic"}, {"inputMuted", false}}}}};
    const std::string a = guardar({entrada("Silenciar", inv)});
    auto r = deshacer(a);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), textos::SIN_OBS_PARA_DESHACER);
    EXPECT_FALSE(std::filesystem::exists(marca_deshecho(dir, a)));

    prueba::ObsFalso f;
    f.responder("SetInputMute", Json::object());
    conectar(f);
    auto bien = deshacer(a);
    ASSERT_TRUE(bien.ok()) << bien.error();
    EXPECT_EQ(bien->aplicados, 1u);
}

TEST_F(DeshacerPlan, SinEntradasNadaQueDevolverPeroQuedaAnotado) {
    const std::string a = guardar({});
    auto r = deshacer(a);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->pasos.empty());
    auto h = obs::acciones::historial::leer(dir);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].antes, "0 pasos por devolver");
    EXPECT_TRUE(h[0].verificado);
}

TEST_F(DeshacerPlan, UnReciboQueNombraUnDiarioLoDeshaceElPlan) {
    // The chat undo reaches the plans through the hook the agent sets at start-up.
    fijar_entorno("APPDATA", dir.string());
    fijar_entorno("XDG_DATA_HOME", dir.string());
    auto carpeta = obs::respaldo::carpeta_respaldos();
    ASSERT_TRUE(carpeta.ok()) << carpeta.error();
    ASSERT_TRUE(lib::crear_carpetas(*carpeta).ok());
    Diario d{Plan{"43", "Nada que mandar", {}, std::nullopt, 1}, std::nullopt,
             {entrada("Emitir", Inverso{Inverso::Tipo::imposible, {}})}, 2};
    auto nombre = guardar_diario(*carpeta, d);
    ASSERT_TRUE(nombre.ok());
    chat::fijar_deshacer_plan(
        [](std::string archivo, std::shared_ptr<obs::EstadoObs> e, std::optional<std::string> confirmado) {
            return deshacer_plan(std::move(e), std::move(archivo), {}, std::move(confirmado));
        });
    auto r = prueba::correr(chat::deshacer(*nombre, std::string("El plan"), estado));
    chat::fijar_deshacer_plan({});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->informe.aplicados, 1u);
    EXPECT_EQ(r->recibo.titulo, "Deshecho: El plan");
    EXPECT_TRUE(std::filesystem::exists(marca_deshecho(*carpeta, *nombre)));
}

}  // namespace
