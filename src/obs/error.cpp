/*
 * Builds the Spanish error texts that need a number or a detail put into them, and recognises one
 * family of refusals by its text. The two halves are tied together: `ya_no_esta` makes the prefix
 * it looks for with `rechazada`, so a new wording there changes the test along with it.
 */
#include "obs/error.hpp"

namespace obs::textos {

std::string no_respondio(int segundos, std::string_view url) {
    return "OBS no respondió en " + std::to_string(segundos) + "s (" + std::string(url) + ")";
}

std::string json_invalido(std::string_view detalle) {
    return "OBS mandó algo que no es JSON válido: " + std::string(detalle);
}

std::string op_inesperado(const std::string& op) {
    return "Tras identificarnos, OBS mandó un op " + op + " en vez del Identified esperado";
}

std::string clave_no_coincide(std::string_view mensaje_conexion) {
    return "OBS cerró la sesión al identificarnos: la contraseña del servidor WebSocket no coincide. Mírala en "
           "Herramientas → Configuración del servidor WebSocket → Mostrar información de conexión. (" +
           std::string(mensaje_conexion) + ")";
}

std::string cortada_al_identificarnos(std::string_view mensaje) {
    return "La conexión con OBS se cortó mientras nos identificábamos; no es cosa de la contraseña. (" +
           std::string(mensaje) + ")";
}

std::string rechazada(std::uint64_t codigo, std::string_view comentario) {
    return "OBS rechazó la petición (código " + std::to_string(codigo) + "): " + std::string(comentario);
}

// Starts with the same words as the fixed text for a close without a code, so 1006 gives "OBS
// cerró la conexión (código 1006)".
std::string cerro_con_codigo(unsigned codigo) {
    return std::string(CERRO_LA_CONEXION) + " (código " + std::to_string(codigo) + ")";
}

std::string rota(std::string_view detalle) { return "Conexión con OBS rota: " + std::string(detalle); }

std::string no_se_pudo_enviar(std::string_view detalle) {
    return "No se pudo enviar a OBS: " + std::string(detalle);
}

}  // namespace obs::textos

namespace obs {

bool ya_no_esta(const ErrorObs& error) {
    if (error.tipo != TipoErrorObs::Rechazada) return false;
    // obs-websocket's ResourceNotFound: an item, scene or input that the
    // streamer already deleted is as gone as one a removal deleted.
    static const std::string no_encontrado = textos::rechazada(600, "");
    // The prefix ends in "(código 600): ", so its closing bracket keeps a code such as 6001 from
    // matching. The second test looks anywhere in the text and whatever the code.
    return error.mensaje.starts_with(no_encontrado) || error.mensaje.find("No source was found") != std::string::npos;
}

}  // namespace obs
