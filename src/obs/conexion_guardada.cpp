/*
 * Writes one connection to a JSON file in the data folder and reads it back, turning the password
 * into its protected form on the way out and opening it again on the way in. Both directions hand
 * the plain password to lib::fijar_secreto under the same label.
 */
#include "obs/conexion_guardada.hpp"

#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/base/archivos.hpp"
#include "lib/redactor.hpp"
#include "nube/secreto.hpp"
#include "plataforma/datos.hpp"

namespace obs {

namespace {
constexpr std::string_view ARCHIVO = "conexion-obs.json";
constexpr std::size_t TOPE = 64 * 1024;

// The file as it is on disk: the password as the protected store's line.
struct EnDisco {
    static constexpr std::string_view nombre_json = "ConexionGuardada";
    std::string url;
    std::optional<std::string> contrasena;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("url", r.url);
        v.nulo_o("contrasena", r.contrasena);
    }
};
}  // namespace

lib::Resultado<void> guardar_conexion(const ConexionGuardada& c) {
    auto ruta = plataforma::preparar_datos(ARCHIVO);
    if (!ruta) return lib::falla(ruta.error());
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["url"] = c.url;
    o["contrasena"] = nullptr;
    // Runs before the steps that can fail, and with an empty text when there is no password, so
    // the label is set on every path from here.
    lib::fijar_secreto("obs.guardada", c.contrasena.value_or(""));
    if (c.contrasena) {
        auto protegida = nube::guardar_secreto(*c.contrasena);
        // Leaving here keeps the file already on disk as it was, since nothing has been written
        // yet.
        if (!protegida) return lib::falla(protegida.error());
        o["contrasena"] = *protegida;
    }
    return lib::escribir_archivo_atomico(*ruta, o.dump(2) + "\n");
}

std::optional<ConexionGuardada> leer_conexion_guardada() {
    auto ruta = plataforma::preparar_datos(ARCHIVO);
    if (!ruta) return std::nullopt;
    auto texto = lib::leer_archivo(*ruta, TOPE);
    if (!texto) return std::nullopt;
    auto d = json::leer<EnDisco>(*texto);
    if (!d || d->url.empty()) return std::nullopt;
    ConexionGuardada c{d->url, std::nullopt};
    if (d->contrasena) {
        auto plana = nube::leer_secreto(*d->contrasena);
        // A password that is present but cannot be opened discards the url too; returning the url
        // alone would look like a connection saved without a password.
        if (!plana) return std::nullopt;
        c.contrasena = std::move(plana).valor();
    }
    lib::fijar_secreto("obs.guardada", c.contrasena.value_or(""));
    return c;
}

}  // namespace obs
