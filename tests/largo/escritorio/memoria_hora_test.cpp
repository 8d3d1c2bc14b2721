// An hour of a busy front end on the real program beside the harness's OBS,
// as a streamer leaves it open through a stream: the page connected through
// its form and, from a script inside the page, its command bridge called at a
// busy front end's rates (health every 200 ms, the state every 3 s, a chat
// decision every second, a scene switch and the receipts every 4 s, a
// conversation turn every 10 s played by the fake model proxy, a design write
// every 20 s, a test alert every 15 s, the set-up mount asked once). The
// DevTools session is let go for the hour, as a streamer has none.
//
// The memory of the process tree is read from /proc once a minute (the
// median of five readings two seconds apart) and printed; between minute 10
// and the end neither the program, nor the page's renderer, nor the whole tree
// may grow by more than 10 MB. Each side of the comparison is the lowest of
// three minutes' figures (minutes 10 to 12, the last three): a leak lifts
// every minute, while the engine's passing buffers (a window-sized frame,
// 4.5 MB, held for a minute or two now and then) lift only some. The
// verdict reads PSS without file-backed pages (heaps, buffers, shared memory):
// the libraries' share moves whenever another program mapping the same web
// engine starts or ends, and libraries do not leak. The full PSS is printed
// beside it.
//
// DAVID_LARGO_MINUTOS sets the length (60); under 20 minutes the reference is
// taken at half the run instead of minute 10, one minute a side. Run:
// bash scripts/largo_memoria.sh

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fakes/modelo/modelo_falso.hpp"
#include "pagina.hpp"
#include "procesos.hpp"
#include "programa.hpp"
#include "soporte/medida.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/obs_directo.hpp"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr double LIMITE_MB = 10.0;

// The page's calls. Counters only (no list grows): calls made, answered,
// refused, and per command the ones done, the ones refused and the last
// refusal's text; a call
// unanswered after a minute, or refused with anything but a text, is a fault
// (the first few kept with their command).
constexpr const char* CARGA = R"JS((() => {
  const s = window.__APPSHELL__;
  const c = (window.__carga = { llamadas: 0, respondidas: 0, rechazos: 0, hechas: {}, rechazadas: {}, ultimo_rechazo: {}, fallos: [] });
  const fallo = (t) => { if (c.fallos.length < 20) c.fallos.push(t); };
  const contar = (tabla, cmd) => { tabla[cmd] = (tabla[cmd] || 0) + 1; };
  const llamar = (cmd, args) => {
    c.llamadas++;
    let hecha = false;
    const vigia = setTimeout(() => { if (!hecha) fallo(cmd + ': sin respuesta en un minuto'); }, 60000);
    const fin = () => { hecha = true; clearTimeout(vigia); c.respondidas++; };
    return s.invoke(cmd, args).then(
      (v) => { fin(); contar(c.hechas, cmd); return v; },
      (e) => { fin(); c.rechazos++; contar(c.rechazadas, cmd); c.ultimo_rechazo[cmd] = e; if (typeof e !== 'string') fallo(cmd + ': ' + JSON.stringify(e)); });
  };
  const cada = (ms, f) => setInterval(f, ms);
  cada(200, () => llamar('obs_salud'));
  cada(3000, () => llamar('obs_estado'));
  cada(1000, () => llamar('david_decidir', { mensaje: 'pon la escena Juego' }));
  let escena = 0;
  cada(4000, () => llamar('obs_cambiar_escena', { escena: ++escena % 2 ? 'Juego' : 'Inicio' })
                     .then(() => llamar('historial_ultimos')));
  cada(10000, () => llamar('david_conversar', { historial: [], mensaje: '¿cómo va el directo?' }));
  cada(20000, () => llamar('estudio_escribir', { tema: 'lima', datos: {} }));
  cada(15000, () => llamar('alertas_probar', { tipo: 'seguidor' }));
  llamar('estudio_montar', { tema: 'lima', datos: {} });
  return true;
})())JS";

int minutos_pedidos() {
    const char* v = std::getenv("DAVID_LARGO_MINUTOS");
    const int m = v ? std::atoi(v) : 60;
    return std::max(2, m);
}

// Per role: the program, the page's renderer(s), the rest of the web engine,
// and the whole tree; both PSS and PSS without file pages.
struct Reparto {
    std::map<std::string, double> pss, propia;
};

std::string rol_de(const prueba::Proceso& p, int raiz) {
    if (p.pid == raiz) return "programa";
    if (p.clase.starts_with("renderer")) return "renderer";
    return "resto";
}

Reparto repartir(const std::vector<prueba::Proceso>& ps, int raiz) {
    Reparto r;
    for (const auto& p : ps) {
        const std::string rol = rol_de(p, raiz);
        r.pss[rol] += p.pss_mb;
        r.propia[rol] += p.pss_propia_mb;
        r.pss["árbol"] += p.pss_mb;
        r.propia["árbol"] += p.pss_propia_mb;
    }
    return r;
}

const char* const ROLES[] = {"programa", "renderer", "resto", "árbol"};

// The median of each figure over a few samples a couple of seconds apart.
Reparto medir(int raiz, std::vector<prueba::Proceso>* desglose = nullptr) {
    std::vector<Reparto> muestras;
    for (int i = 0; i < 5; ++i) {
        if (i) prueba::esperar([] { return false; }, 2s);
        const auto ps = prueba::arbol_procesos(raiz);
        if (desglose && i == 0) *desglose = ps;
        muestras.push_back(repartir(ps, raiz));
    }
    Reparto m;
    for (const char* rol : ROLES) {
        std::vector<double> a, b;
        for (const auto& s : muestras) {
            a.push_back(s.pss.count(rol) ? s.pss.at(rol) : 0.0);
            b.push_back(s.propia.count(rol) ? s.propia.at(rol) : 0.0);
        }
        m.pss[rol] = prueba::mediana(a);
        m.propia[rol] = prueba::mediana(b);
    }
    return m;
}

void linea(const char* que, double minuto, const Reparto& r) {
    std::printf("%-10s min %5s", que, prueba::num(minuto, 1).c_str());
    for (const char* rol : ROLES)
        std::printf("  %s %s (%s)", rol, prueba::num(r.propia.at(rol), 1).c_str(), prueba::num(r.pss.at(rol), 1).c_str());
    std::printf("  MB sin bibliotecas (PSS)\n");
    std::fflush(stdout);
}

// What the page's script heap holds after a collection, and the renderer's
// DOM counters; printed, not judged.
void pagina_por_dentro(prueba::Programa& programa, const char* cuando) {
    auto& cdp = programa.cdp();
    cdp.llamar("HeapProfiler.collectGarbage", json::object(), 60s);
    const auto uso = cdp.llamar("Runtime.getHeapUsage", json::object());
    const auto dom = cdp.llamar("Memory.getDOMCounters", json::object());
    std::printf("página %s: montón JS %s", cuando,
                uso && uso->contains("result") ? uso->at("result").dump().c_str() : "?");
    std::printf(", DOM %s\n", dom && dom->contains("result") ? dom->at("result").dump().c_str() : "?");
    std::fflush(stdout);
}

TEST(MemoriaUnaHora, ElProgramaYSuPaginaNoCrecenBajoLaCargaDeUnFrenteOcupado) {
    const int minutos = minutos_pedidos();
    const double referencia = std::min(10.0, minutos / 2.0);
    const auto real = prueba::obs_real();

    // The collection the load switches between, kept for the run: what this
    // client made goes when it closes, at the end.
    prueba::ObsDirecto obs;
    ASSERT_TRUE(obs.conectar(real).ok());
    for (const char* e : {"Inicio", "Juego"}) {
        const auto hecha = obs.crear_escena(e);
        ASSERT_TRUE(hecha.ok()) << e << ": " << hecha.error();
    }

    prueba::ModeloFalso modelo;
    modelo.guion(prueba::GuionModelo::flujo(prueba::respuesta_texto("claude-sonnet-5", "Todo en orden.", 500, 50)));

    prueba::Programa programa;
    QProcessEnvironment extra;
    extra.insert("LANG", "es_ES.UTF-8");
    extra.insert("DAVID_NUBE_URL", QString::fromStdString(modelo.base()));
    extra.insert("DAVID_NUBE_SESION", "sesion-de-prueba");
    ASSERT_TRUE(programa.arrancar(extra)) << programa.fallo.toStdString();
    ASSERT_TRUE(prueba::pagina::conectar(programa, real.url, real.contrasena)) << prueba::pagina::pildora(programa);
    ASSERT_EQ(programa.valor(CARGA), true);
    programa.soltar_cdp();

    const int raiz = static_cast<int>(programa.proceso().processId());
    const auto t0 = prueba::RelojMedida::now();
    const auto minuto = [&] { return prueba::ms_desde(t0) / 60000.0; };
    const auto hasta = [&](double m) {
        return prueba::esperar([&] { return minuto() >= m || programa.proceso().state() != QProcess::Running; },
                               std::chrono::minutes(minutos + 5));
    };

    std::printf("carga de %d minutos; referencia en el minuto %s\n", minutos, prueba::num(referencia, 1).c_str());
    // A sample a minute, the reference among them.
    std::vector<double> momentos{referencia};
    for (int m = 1; m < minutos; ++m) momentos.push_back(m);
    std::sort(momentos.begin(), momentos.end());
    momentos.erase(std::unique(momentos.begin(), momentos.end()), momentos.end());
    std::vector<Reparto> desde_referencia;
    for (double m : momentos) {
        hasta(m);
        ASSERT_EQ(programa.proceso().state(), QProcess::Running) << "el programa terminó en el minuto " << minuto();
        if (m == referencia) {
            std::vector<prueba::Proceso> desglose;
            desde_referencia.push_back(medir(raiz, &desglose));
            linea("referencia", minuto(), desde_referencia.back());
            prueba::imprimir_procesos("en la referencia", desglose);
        } else {
            const Reparto r = medir(raiz);
            linea("muestra", minuto(), r);
            if (m > referencia) desde_referencia.push_back(r);
        }
    }
    hasta(minutos);
    ASSERT_EQ(programa.proceso().state(), QProcess::Running) << "el programa terminó en el minuto " << minuto();
    std::vector<prueba::Proceso> desglose;
    desde_referencia.push_back(medir(raiz, &desglose));
    linea("final", minuto(), desde_referencia.back());
    prueba::imprimir_procesos("al final", desglose);

    // What the page made of the hour.
    ASSERT_TRUE(programa.volver_cdp());
    const json carga = programa.valor("window.__carga");
    std::printf("llamadas %s\n", carga.dump().c_str());
    pagina_por_dentro(programa, "al final");
    ASSERT_TRUE(carga.is_object()) << carga.dump();
    EXPECT_EQ(carga["fallos"], json::array());
    // Calls still in flight when read: at most a few of each kind.
    EXPECT_LE(carga["llamadas"].get<double>() - carga["respondidas"].get<double>(), 10.0) << carga.dump();
    // Load is what the program did, not what it refused: the health read
    // alone comes five times a second, and every kind of call but the two
    // this OBS cannot do (the alert test and the mount need its browser
    // source) was done more often than refused.
    const json& hechas = carga["hechas"];
    double total = 0;
    for (const auto& [cmd, n] : hechas.items()) total += n.get<double>();
    EXPECT_GT(total, minutos * 60 * 5.0) << "the load did not run: " << carga.dump();
    for (const char* cmd : {"obs_salud", "obs_estado", "david_decidir", "obs_cambiar_escena", "historial_ultimos",
                            "david_conversar", "estudio_escribir"}) {
        EXPECT_GT(hechas.value(cmd, 0.0), carga["rechazadas"].value(cmd, 0.0)) << cmd << ": " << carga.dump();
    }

    // The lowest figure of each role over the first and the last minutes.
    const std::size_t ventana = minutos >= 20 ? 3 : 1;
    ASSERT_GE(desde_referencia.size(), 2 * ventana);
    const auto suelo = [&](std::size_t desde, const char* rol, bool propia) {
        double m = 1e12;
        for (std::size_t i = desde; i < desde + ventana; ++i)
            m = std::min(m, (propia ? desde_referencia[i].propia : desde_referencia[i].pss).at(rol));
        return m;
    };
    const std::size_t ultimos = desde_referencia.size() - ventana;
    for (const char* rol : ROLES) {
        const double antes = suelo(0, rol, true), despues = suelo(ultimos, rol, true);
        const double crecio = despues - antes;
        std::printf("VEREDICTO %s: %s MB → %s MB sin bibliotecas (PSS %s → %s), crecimiento %s MB, límite %s MB\n", rol,
                    prueba::num(antes, 1).c_str(), prueba::num(despues, 1).c_str(),
                    prueba::num(suelo(0, rol, false), 1).c_str(), prueba::num(suelo(ultimos, rol, false), 1).c_str(),
                    prueba::num(crecio, 1).c_str(), prueba::num(LIMITE_MB, 0).c_str());
        if (std::string(rol) != "resto") {
            EXPECT_LE(crecio, LIMITE_MB) << rol;
        }
    }
    (void)obs.pedir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
    obs.cerrar();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
