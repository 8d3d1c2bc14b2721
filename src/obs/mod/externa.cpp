/*
 * Adds an alert widget to an OBS scene and reads the scene back to see whether it arrived.
 * conectar_externa works in a fixed order: settle the scene, check the address, list the inputs to
 * find a free name, create the source, read the scene again. A failure up to the creation ends
 * with its error text, while a failed second reading only leaves verificado false.
 */
#include "obs/mod/externa.hpp"

#include "agente/obs_puerta/foto.hpp"
#include "json/variantes.hpp"
#include "lib/base/utf8.hpp"
#include "obs/lectura.hpp"
#include "obs/montaje/nombres.hpp"
#include "obs/peticion.hpp"

namespace obs::mod {

nlohmann::ordered_json escribir_respuesta(const RespuestaAlertaExterna& r) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["proveedor"] = std::string(json::texto_de(r.proveedor));
    j["fuente"] = r.fuente;
    j["escena"] = r.escena;
    j["direccion"] = r.direccion;
    j["verificado"] = r.verificado;
    return j;
}

// With shutdown false the page stays loaded while the source is hidden, and reroute_audio hands
// its sound to the OBS mixer. Spaces around a pasted address are trimmed off.
nlohmann::json ajustes_fuente(std::string_view direccion) {
    return {{"url", std::string(lib::utf8::recortar(direccion))},
            {"is_local_file", false},
            {"width", 1920},
            {"height", 1080},
            {"shutdown", false},
            {"reroute_audio", true}};
}

QCoro::Task<lib::Resultado<RespuestaAlertaExterna>> conectar_externa(std::shared_ptr<EstadoObs> obs,
                                                                     std::optional<std::string> escena_pedida,
                                                                     std::string url) {
    // conexion holds the lock until the coroutine ends, so no other user of this connection can
    // add an input between the listing and CreateInput. cliente points into it and must not
    // outlive it.
    auto conexion = co_await obs->conexion->tomar();
    if (!conexion->has_value()) co_return lib::falla(std::string(textos::NO_CONECTADO));
    ClienteObs& cliente = **conexion;

    std::string escena;
    // Trimming only decides whether a name was given: a blank one counts as none, while any other
    // goes to OBS exactly as received.
    if (escena_pedida && !lib::utf8::recortar(*escena_pedida).empty()) {
        escena = *escena_pedida;
    } else {
        auto leyendo = lectura::escenas(cliente);
        auto lista = co_await std::move(leyendo);
        if (!lista) co_return lib::falla(lista.error().mensaje);
        escena = lista->actual;
    }

    auto proveedor = alertas::revisar_direccion(url);
    // Checked before CreateInput, so a refused address leaves the scene untouched.
    if (!proveedor) co_return lib::falla(proveedor.error());

    // Awaited calls start in statements of their own (GCC 12 and temporaries).
    auto pidiendo = protocolo::peticion(cliente, "GetInputList");
    auto entradas = co_await std::move(pidiendo);
    if (!entradas) co_return lib::falla(entradas.error().mensaje);
    const nlohmann::json lista = entradas->is_object() && entradas->contains("inputs") ? entradas->at("inputs")
                                                                                       : nlohmann::json();
    const auto tomados = agente::obs_puerta::nombres_entradas(lista);
    // OBS input names are unique across all scenes, so the name is compared with the whole input
    // list, not just this scene's.
    const std::string fuente =
        montaje::nombre_libre("Alertas de " + std::string(alertas::nombre_proveedor(*proveedor)), tomados);

    nlohmann::json datos = {{"sceneName", escena},
                            {"inputName", fuente},
                            {"inputKind", "browser_source"},
                            {"inputSettings", ajustes_fuente(url)}};
    auto creando = protocolo::peticion(cliente, "CreateInput", std::move(datos));
    auto creada = co_await std::move(creando);
    if (!creada) co_return lib::falla(creada.error().mensaje);

    // The source already exists here, so a failed reading is not reported as an error, which could
    // lead to a retry and a second source.
    bool verificado = false;
    auto releyendo = lectura::fuentes_de_escena(cliente, escena);
    auto items = co_await std::move(releyendo);
    if (items)
        for (const auto& f : *items)
            if (f.nombre == fuente) verificado = true;

    co_return RespuestaAlertaExterna{*proveedor, fuente, escena, alertas::direccion_enmascarada(url), verificado};
}

}  // namespace obs::mod
