#include "obs/montaje/montar.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "obs/leer.hpp"
#include "obs/montaje/quitar.hpp"
#include "obs/tipos_en_palabras.hpp"

namespace obs::montaje {

namespace {

using Json = nlohmann::json;

}  // namespace

std::optional<std::string> siguiente_camara(const Json& inputs, std::size_t& i) {
    if (!inputs.is_array()) return std::nullopt;
    while (i < inputs.size()) {
        const Json& e = inputs[i++];
        if (!e.is_object()) continue;
        const auto tipo = e.find("inputKind");
        const auto nombre = e.find("inputName");
        if (tipo == e.end() || !tipo->is_string() || *tipo != TIPO_CAMARA) continue;
        if (nombre == e.end() || !nombre->is_string()) continue;
        return nombre->get<std::string>();
    }
    return std::nullopt;
}

Json transformacion_escalada(const std::optional<Json>& t, double ancho, double alto) {
    if (!t) {
        Json entera = transformacion(0.0, 0.0, ancho, alto);
        return entera;
    }
    if (!t->is_object()) return *t;
    const double sx = ancho / 1920.0, sy = alto / 1080.0;
    Json escalada = *t;
    auto escalar = [&](const char* clave, double factor) {
        auto it = escalada.find(clave);
        if (it == escalada.end() || !it->is_number()) return;
        const double v = it->get<double>() * factor;
        *it = std::isfinite(v) ? Json(v) : Json(nullptr);
    };
    escalar("positionX", sx);
    escalar("boundsWidth", sx);
    escalar("positionY", sy);
    escalar("boundsHeight", sy);
    return escalada;
}

std::string mostrar_error_obs(const ErrorObs& error) { return error.mensaje; }

QCoro::Task<ResultadoObs<std::vector<std::string>>> nombres_ocupados(Canal& canal) {
    // Two independent reads: one round trip.
    std::vector<Pedido> lecturas;
    lecturas.push_back(pedido("GetSceneList"));
    lecturas.push_back(pedido("GetInputList"));
    auto leidas = co_await lote_por_pedido(canal, std::move(lecturas));
    if (!leidas[0].ok()) co_return lib::falla(leidas[0].error());
    if (!leidas[1].ok()) co_return lib::falla(leidas[1].error());
    std::vector<std::string> nombres;
    for (const auto& e : leer::lista(*leidas[0], "scenes"))
        if (auto n = leer::texto(e, "sceneName")) nombres.push_back(*n);
    for (const auto& e : leer::lista(*leidas[1], "inputs"))
        if (auto n = leer::texto(e, "inputName")) nombres.push_back(*n);
    co_return nombres;
}

}  // namespace obs::montaje

namespace obs::montaje {

namespace {

std::string unir(const std::vector<std::string>& partes, std::string_view separador) {
    std::string out;
    for (const auto& p : partes) {
        if (!out.empty()) out += separador;
        out += p;
    }
    return out;
}

// A link failure leaves it unknown what OBS ran of a batch; a refusal means
// OBS did not run that request (nor, in a batch stopped at it, the later ones).
bool sin_saber(const ErrorObs& e) { return e.tipo != TipoErrorObs::Rechazada; }

struct Lectura {
    std::vector<std::string> ocupados;
    std::vector<std::string> tipos;
    std::vector<std::string> camaras;
    double ancho = 1920, alto = 1080;
};

// Names, kinds, cameras and canvas are independent reads: one batch, in the
// order a mounting needs them, the first failure told.
QCoro::Task<ResultadoObs<Lectura>> leer_obs(Canal& canal) {
    std::vector<Pedido> pedidos;
    pedidos.push_back(pedido("GetSceneList"));
    pedidos.push_back(pedido("GetInputList"));
    pedidos.push_back(pedido("GetInputKindList", {{"unversioned", false}}));
    pedidos.push_back(pedido("GetInputList", {{"inputKind", TIPO_CAMARA}}));
    pedidos.push_back(pedido("GetVideoSettings"));
    auto r = co_await lote_por_pedido(canal, std::move(pedidos));
    for (std::size_t i : {0u, 1u, 2u, 4u})
        if (!r[i].ok()) co_return lib::falla(r[i].error());
    Lectura l;
    for (const auto& e : leer::lista(*r[0], "scenes"))
        if (auto n = leer::texto(e, "sceneName")) l.ocupados.push_back(*n);
    for (const auto& e : leer::lista(*r[1], "inputs"))
        if (auto n = leer::texto(e, "inputName")) l.ocupados.push_back(*n);
    if (const Json* k = leer::miembro(*r[2], "inputKinds"))
        for (const auto& t : *k)
            if (t.is_string()) l.tipos.push_back(t.get<std::string>());
    if (r[3].ok())
        if (const Json* lista = leer::miembro(*r[3], "inputs")) {
            std::size_t i = 0;
            while (auto c = siguiente_camara(*lista, i)) l.camaras.push_back(*c);
        }
    if (auto w = leer::numero(*r[4], "baseWidth"); w && *w > 0) l.ancho = *w;
    if (auto h = leer::numero(*r[4], "baseHeight"); h && *h > 0) l.alto = *h;
    co_return l;
}

// What one create request of a scene's batch makes.
struct Alta {
    enum class Que { Escena, Entrada, Elemento } que;
    std::string nombre;                           // the scene's or the input's name in OBS
    std::optional<nlohmann::json> transformacion;  // for items
    std::string clave;                            // the plan item's name (inputs)
};

}  // namespace

QCoro::Task<ResultadoObs<Montaje>> montar(Canal& canal, std::filesystem::path carpeta, PlanMontaje plan,
                                          std::uint64_t cuando, AvisoMontaje aviso) {
    auto leida = co_await leer_obs(canal);
    if (!leida.ok()) co_return lib::falla(leida.error());
    Lectura obs = std::move(leida).valor();

    // A scene that would hold nothing on this OBS is not made at all: five
    // empty scenes are no set-up. When every scene is such, nothing is made.
    const std::vector<EscenaPrevista> previstas = prever(plan, obs.tipos);
    std::vector<std::string> vacias;
    for (std::size_t i = plan.escenas.size(); i-- > 0;)
        if (previstas[i].vacia) {
            vacias.insert(vacias.begin(), escena_vacia(previstas[i]));
            plan.escenas.erase(plan.escenas.begin() + static_cast<std::ptrdiff_t>(i));
        }
    if (plan.escenas.empty())
        co_return error_obs(TipoErrorObs::Rechazada, std::string(textos::NADA_QUE_MONTAR) + unir(vacias, "; "));

    Montaje m = montaje_nuevo(cuando, plan.kit);
    std::map<std::string, std::string> creadas;  // plan item name -> OBS input serving it
    std::vector<std::pair<std::string, std::size_t>> cuentas;
    std::optional<ErrorObs> fallo;
    m.omitidas = vacias;

    // Each round trip carries the previous scene's transforms (they need the
    // item ids of its answers) and the next scene's creations; the last one
    // carries the last transforms and the read-back. OBS stops a batch at its
    // first refusal, so nothing is created after a transform that failed.
    std::vector<Pedido> colocar;            // the previous scene's transforms
    std::optional<std::string> colocando;   // and its name
    std::size_t cuenta_previa = 0;
    auto avisar = [&](const std::string& escena, std::size_t cuenta) {
        cuentas.emplace_back(escena, cuenta);
        if (aviso) aviso(AvanceMontaje{cuentas.size(), plan.escenas.size(), escena});
    };
    // The transforms' answers at the head of a batch: the first failure.
    auto transformes = [&](const std::vector<Contestado>& r, std::size_t n) -> std::optional<ErrorObs> {
        for (std::size_t i = 0; i < n; ++i)
            if (!r[i].ok()) return r[i].error();
        return std::nullopt;
    };

    for (const auto& escena : plan.escenas) {
        // Names are settled here, where every taken one is known.
        const std::string nombre_escena = nombre_libre(escena.nombre, obs.ocupados);
        std::vector<Pedido> pedidos = std::move(colocar);
        const std::size_t n_colocar = pedidos.size();
        colocar.clear();
        std::vector<Alta> altas;
        pedidos.push_back(pedido("CreateScene", {{"sceneName", nombre_escena}}));
        altas.push_back({Alta::Que::Escena, nombre_escena, std::nullopt, {}});
        std::vector<std::string> ocupados = obs.ocupados;
        ocupados.push_back(nombre_escena);
        std::map<std::string, std::string> nuevas = creadas;
        for (const auto& e : escena.elementos) {
            if (std::find(obs.tipos.begin(), obs.tipos.end(), e.tipo) == obs.tipos.end()) {
                const std::string omitida = falta_en_este_obs(e.nombre, e.tipo);
                if (std::find(m.omitidas.begin(), m.omitidas.end(), omitida) == m.omitidas.end())
                    m.omitidas.push_back(omitida);
                continue;
            }
            std::optional<std::string> reusar;
            if (e.tipo == TIPO_CAMARA && !obs.camaras.empty()) {
                auto it = std::find(obs.camaras.begin(), obs.camaras.end(), e.nombre);
                reusar = it != obs.camaras.end() ? *it : obs.camaras.front();
            }
            if (auto it = nuevas.find(e.nombre); it != nuevas.end()) {
                pedidos.push_back(pedido("CreateSceneItem", {{"sceneName", nombre_escena}, {"sourceName", it->second}}));
                altas.push_back({Alta::Que::Elemento, it->second, e.transformacion, e.nombre});
            } else if (reusar) {
                pedidos.push_back(pedido("CreateSceneItem", {{"sceneName", nombre_escena}, {"sourceName", *reusar}}));
                altas.push_back({Alta::Que::Elemento, *reusar, e.transformacion, e.nombre});
                nuevas[e.nombre] = *reusar;
            } else {
                const std::string nombre = nombre_libre(e.nombre, ocupados);
                pedidos.push_back(pedido("CreateInput", {{"sceneName", nombre_escena},
                                                         {"inputName", nombre},
                                                         {"inputKind", e.tipo},
                                                         {"inputSettings", e.ajustes}}));
                altas.push_back({Alta::Que::Entrada, nombre, e.transformacion, e.nombre});
                ocupados.push_back(nombre);
                nuevas[e.nombre] = nombre;
            }
        }

        auto respuestas = co_await lote_hasta_fallo_por_pedido(canal, std::move(pedidos));
        if (auto e = transformes(respuestas, n_colocar)) {
            fallo = std::move(e);
            // A broken link may have let the creations of this batch through.
            if (!sin_saber(*fallo)) break;
        } else if (colocando) {
            avisar(*colocando, cuenta_previa);
        }
        const std::vector<Contestado> hechas(respuestas.begin() + static_cast<std::ptrdiff_t>(n_colocar), respuestas.end());
        std::size_t cuenta = 0;
        for (std::size_t i = 0; i < altas.size(); ++i) {
            const Alta& a = altas[i];
            if (!hechas[i].ok()) {
                if (!fallo) fallo = hechas[i].error();
                // Without OBS's answer it is not known what it made: the rest
                // of this batch goes into the record by name, so that the
                // removal (which counts what is not there as gone) gets it all.
                if (sin_saber(*fallo))
                    for (std::size_t j = i; j < altas.size(); ++j) {
                        if (altas[j].que == Alta::Que::Escena) {
                            m.escenasCreadas.push_back(altas[j].nombre);
                            m.uuidEscenas.emplace_back();
                        } else if (altas[j].que == Alta::Que::Entrada) {
                            m.fuentesCreadas.push_back(altas[j].nombre);
                            m.uuidFuentes.emplace_back();
                        }
                    }
                break;
            }
            const Json& r = *hechas[i];
            switch (a.que) {
                case Alta::Que::Escena:
                    m.escenasCreadas.push_back(a.nombre);
                    m.uuidEscenas.push_back(leer::texto(r, "sceneUuid").value_or(""));
                    obs.ocupados.push_back(a.nombre);
                    continue;
                case Alta::Que::Entrada:
                    m.fuentesCreadas.push_back(a.nombre);
                    m.uuidFuentes.push_back(leer::texto(r, "inputUuid").value_or(""));
                    obs.ocupados.push_back(a.nombre);
                    creadas[a.clave] = a.nombre;
                    break;
                case Alta::Que::Elemento:
                    creadas[a.clave] = a.nombre;
                    break;
            }
            ++cuenta;
            if (auto id = leer::entero(r, "sceneItemId"))
                colocar.push_back(pedido("SetSceneItemTransform",
                                         {{"sceneName", nombre_escena},
                                          {"sceneItemId", *id},
                                          {"sceneItemTransform",
                                           transformacion_escalada(a.transformacion, obs.ancho, obs.alto)}}));
        }
        if (fallo) break;
        colocando = nombre_escena;
        cuenta_previa = cuenta;
    }

    // The last transforms, then the read-back: every new scene holds what
    // was placed in it.
    std::vector<Contestado> leidas;
    if (!fallo && colocando) {
        std::vector<Pedido> pedidos = std::move(colocar);
        const std::size_t n_colocar = pedidos.size();
        std::vector<std::string> escenas;
        for (const auto& [escena, n] : cuentas) escenas.push_back(escena);
        escenas.push_back(*colocando);
        for (const auto& e : escenas) pedidos.push_back(pedido("GetSceneItemList", {{"sceneName", e}}));
        auto respuestas = co_await lote_hasta_fallo_por_pedido(canal, std::move(pedidos));
        if (auto e = transformes(respuestas, n_colocar))
            fallo = std::move(e);
        else
            avisar(*colocando, cuenta_previa);
        leidas.assign(respuestas.begin() + static_cast<std::ptrdiff_t>(n_colocar), respuestas.end());
    }

    if (fallo) {
        const Quitado q = co_await quitar_montaje(canal, m);
        if (q.fallidas.empty())
            co_return error_obs(TipoErrorObs::Rechazada,
                                std::string(textos::NO_SE_PUDO_MONTAR) + mostrar_error_obs(*fallo));
        // Saying it was all removed would be false: name what stayed, and
        // keep the record of this montage, which an undo can finish later.
        std::string texto = std::string(textos::NO_SE_PUDO_MONTAR_QUEDAN) + mostrar_error_obs(*fallo) +
                            ". No se pudo quitar todo lo que ya se había creado; en OBS sigue: " +
                            unir(q.fallidas, "; ");
        if (auto g = guardar_montaje(carpeta, m); g.ok())
            texto += ". Puedes quitarlo deshaciendo el montaje «" + m.archivo + "» cuando OBS conteste";
        else
            texto += ". Quítalo a mano en OBS";
        co_return error_obs(TipoErrorObs::Rechazada, std::move(texto));
    }

    m.verificado = true;
    for (std::size_t i = 0; i < cuentas.size(); ++i)
        if (i >= leidas.size() || !leidas[i].ok() || leer::lista(*leidas[i], "sceneItems").size() != cuentas[i].second)
            m.verificado = false;

    if (auto g = guardar_montaje(carpeta, m); !g.ok())
        co_return error_obs(TipoErrorObs::Protocolo, std::string(textos::MONTADO_SIN_REGISTRO) + g.error() +
                                                         "). Las escenas nuevas son: " + unir(m.escenasCreadas, ", "));
    co_return m;
}

}  // namespace obs::montaje
