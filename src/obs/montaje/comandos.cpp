#include "obs/montaje/comandos.hpp"

#include "lib/despacho.hpp"
#include "obs/estado.hpp"
#include "obs/montaje/camaras.hpp"

namespace obs::montaje {

namespace {

using L = lib::Lector;
const std::vector<std::string> OBS = {"EstadoObs"};

// estudio_camaras {fuente}: the devices OBS offers for a camera source david
// made, as [{"nombre","id"}, …] in OBS's order. The name is checked before OBS
// is touched; the OBS connection lock is held from the listing to the answer.
QCoro::Task<lib::Respuesta> estudio_camaras(lib::Llamada l) {
    const std::string fuente = l.texto("fuente");
    if (auto negativa = camara_propia(fuente)) co_return lib::rechazo(*negativa);
    auto estado = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto canal = canal_de(**conexion);
    auto lista = co_await camaras_de_fuente(fuente, *canal);
    canal.reset();
    conexion.soltar();
    if (!lista) co_return lib::rechazo(lista.error().mensaje);
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto& c : *lista) a.push_back(escribir_camara(c));
    co_return lib::en_orden(std::move(a));
}

// estudio_elegir_camara {fuente, id}: sets the device (an id OBS offers,
// byte for byte), reads it back and answers {"nombre","id"} of the chosen one.
QCoro::Task<lib::Respuesta> estudio_elegir_camara(lib::Llamada l) {
    const std::string fuente = l.texto("fuente");
    const std::string id = l.texto("id");
    if (auto negativa = camara_propia(fuente)) co_return lib::rechazo(*negativa);
    auto estado = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto canal = canal_de(**conexion);
    auto elegida = co_await elegir_camara(fuente, id, *canal);
    canal.reset();
    conexion.soltar();
    if (!elegida) co_return lib::rechazo(elegida.error().mensaje);
    co_return lib::en_orden(escribir_camara(*elegida));
}

}  // namespace

void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    estados.de<EstadoObs>();
    tabla.agregar(lib::asincrono("estudio_camaras", {{"fuente", L::Texto}}, &estudio_camaras, OBS));
    tabla.agregar(
        lib::asincrono("estudio_elegir_camara", {{"fuente", L::Texto}, {"id", L::Texto}}, &estudio_elegir_camara, OBS));
}

}  // namespace obs::montaje
