#include "obs/montaje/montar.hpp"

#include <cmath>

#include "obs/leer.hpp"
#include "obs/montaje/quitar.hpp"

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
