#include "agente/proveedor/comandos.hpp"

#include "agente/proveedor/ajustes.hpp"
#include "agente/proveedor/costos.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace agente::proveedor {

lib::Respuesta ia_estado_cmd(const lib::Llamada&) { return lib::en_orden(ia_estado()); }

lib::Respuesta ia_guardar_clave_cmd(const lib::Llamada& llamada) {
    auto hecho = guardar_clave(llamada.texto("clave"));
    if (!hecho) return lib::rechazo(hecho.error());
    return lib::en_orden(ia_estado());
}

lib::Respuesta ia_olvidar_clave_cmd(const lib::Llamada&) {
    olvidar_clave();
    return lib::en_orden(ia_estado());
}

lib::Respuesta costos_informe_cmd(const lib::Llamada& llamada) {
    const double precio = llamada.numero_opcional("precioPlan").value_or(kPrecioPlan);
    // A folder that cannot be used reads as a log with nothing in it.
    auto carpeta = obs::respaldo::carpeta_respaldos();
    std::vector<Apunte> apuntes;
    if (carpeta) apuntes = leer_costos(*carpeta);
    return lib::en_orden(informe_costos(apuntes, precio));
}

// The commands, all synchronous:
//   ia_estado → {motor, modelo, origen, clave}: motor "nube" (the cloud model
//     route answers; origen "incluida", or "entorno" for the developer's
//     DAVID_NUBE_URL/DAVID_NUBE_SESION pair), "nube-pendiente" (the cloud is
//     there, the device has no token yet; origen "incluida") or "tabla" (the
//     rule-based decider answers; modelo and origen null). `clave` says where
//     a vendor key was found ("entorno", "guardada") or null; never the key.
//   ia_guardar_clave {clave, modelo?} → the status; fails with "Eso no parece
//     una clave de la API de Anthropic (empieza por sk-ant-)." or the text of
//     the secret store or of the file system, leaving ia.json as it was.
//     `modelo` is accepted and unused.
//   ia_olvidar_clave → the status; never fails.
//   costos_informe {precioPlan?} → {usuarios, total, media, mediana, p90, p99,
//     peor, techoPorUsuario, sobreTecho, veredicto}; never fails.
void registrar(lib::Tabla& tabla) {
    using L = lib::Lector;
    tabla.agregar(lib::sincrono("costos_informe", {{"precioPlan", L::NumeroOpcional}}, &costos_informe_cmd));
    tabla.agregar(lib::sincrono("ia_estado", {}, &ia_estado_cmd));
    tabla.agregar(lib::sincrono("ia_guardar_clave", {{"clave", L::Texto}, {"modelo", L::TextoOpcional}},
                                &ia_guardar_clave_cmd));
    tabla.agregar(lib::sincrono("ia_olvidar_clave", {}, &ia_olvidar_clave_cmd));
}

}  // namespace agente::proveedor
