/*
 * Puts the badge into the scene on air through the OBS connection. anadir_sello first settles what
 * needs no connection, the shape from formato_sello and the address from direccion_sello, then
 * takes the connection, reads the current scene and the input names, and creates a browser source.
 * The first failure ends the run with a message, and creation comes last, so an earlier failure
 * leaves the scene as it was.
 */
#include "crecer/sello.hpp"

#include "agente/obs_puerta/foto.hpp"
#include "lib/idioma.hpp"
#include "lib/url_base_api.hpp"
#include "obs/error.hpp"
#include "obs/tipos_en_palabras.hpp"
#include "obs/lectura.hpp"
#include "obs/montaje/nombres.hpp"
#include "obs/peticion.hpp"

namespace crecer {

lib::Resultado<FormatoSello> formato_sello(const std::optional<std::string>& formato) {
    if (!formato || *formato == "horizontal") return FormatoSello{"horizontal", 600, 160};
    if (*formato == "vertical") return FormatoSello{"vertical", 240, 480};
    return lib::falla(std::string(kFormatoRaro));
}

std::string direccion_sello(std::string_view base, const FormatoSello& formato, bool ingles) {
    // Trailing slashes are all dropped first, so the joined address has a single slash before
    // "sello" however the base was configured.
    std::string url(base);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + "/sello?formato=" + formato.nombre + "&lang=" + (ingles ? "en" : "es");
}

QCoro::Task<lib::Resultado<std::string>> anadir_sello(std::shared_ptr<obs::EstadoObs> obs, std::optional<std::string> pedido) {
    auto formato = formato_sello(pedido);
    if (!formato) co_return lib::falla(formato.error());
    auto base = lib::url_base_api();
    if (!base) co_return lib::falla(std::string(kSinNube));
    const std::string url = direccion_sello(*base, *formato, lib::idioma_ingles());

    auto conexion = co_await obs->conexion->tomar();
    if (!conexion->has_value()) co_return lib::falla(std::string(obs::textos::NO_CONECTADO));
    // cliente refers into conexion, which must therefore outlive each request below.
    obs::ClienteObs& cliente = **conexion;

    auto escenas = co_await obs::lectura::escenas(cliente);
    if (!escenas) co_return lib::falla(escenas.error().mensaje);
    const std::string escena = escenas->actual;

    std::string tipo_lista = "GetInputList";
    auto entradas = co_await obs::protocolo::peticion(cliente, std::move(tipo_lista));
    if (!entradas) co_return lib::falla(entradas.error().mensaje);
    const nlohmann::json lista = entradas->is_object() && entradas->contains("inputs") ? entradas->at("inputs") : nlohmann::json();
    // OBS refuses an input whose name is taken, so a second badge needs another name. A reply
    // without "inputs" leaves lista null.
    const std::string fuente = obs::montaje::nombre_libre(std::string(kNombreSello), agente::obs_puerta::nombres_entradas(lista));

    // With is_local_file false the browser source loads url rather than a file.
    std::optional<nlohmann::json> datos = nlohmann::json{{"sceneName", escena},
                            {"inputName", fuente},
                            {"inputKind", "browser_source"},
                            {"inputSettings",
                             {{"url", url}, {"width", formato->ancho}, {"height", formato->alto}, {"is_local_file", false}}}};
    std::string tipo_crear = "CreateInput";
    auto creada = co_await obs::protocolo::peticion(cliente, std::move(tipo_crear), std::move(datos));
    // This is the one request that depends on OBS having the browser source kind, so its error
    // alone goes through tipo_que_falta.
    if (!creada) co_return lib::falla(obs::tipo_que_falta(creada.error(), "browser_source", "el sello").mensaje);
    co_return "Puse el sello de david en la escena «" + escena + "» como «" + fuente + "».";
}

}  // namespace crecer
