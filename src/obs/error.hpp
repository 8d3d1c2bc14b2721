#pragma once
// The error of every OBS operation: a kind for the code that reacts to it, and
// a Spanish text that the streamer reads unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace obs {

enum class TipoErrorObs {
    NoEscucha,  // the WebSocket connection could not be opened
    Clave,      // OBS wants a password we lack, or ended the session at identification
    Protocolo,  // OBS sent something outside the protocol
    Tiempo,     // a time limit ran out
    Rechazada,  // OBS (or one of our own actions) refused a request
    Confirmar,  // an action needs the user's confirmation first
    Conexion,   // closed, broken, or a message could not be sent
};

struct ErrorObs {
    TipoErrorObs tipo;
    std::string mensaje;

    bool operator==(const ErrorObs&) const = default;
};

template <class T>
using ResultadoObs = lib::Resultado<T, ErrorObs>;

inline lib::Falla<ErrorObs> error_obs(TipoErrorObs tipo, std::string mensaje) {
    return lib::Falla<ErrorObs>{ErrorObs{tipo, std::move(mensaje)}};
}

// Whether a refusal means the thing is not in OBS any more: OBS's "not found"
// answers (code 600, or a text with "No source was found").
bool ya_no_esta(const ErrorObs& error);

// Texts the link itself produces.
namespace textos {
inline constexpr std::string_view NO_ESCUCHA =
    "OBS no está abierto o tiene apagado su servidor WebSocket. Ábrelo y, si hace falta, activa "
    "Herramientas → Configuración del servidor WebSocket. Me conecto solo en cuanto esté.";
inline constexpr std::string_view DEJO_DE_CONTESTAR = "OBS dejó de contestar";
inline constexpr std::string_view NO_FUE_HELLO = "El primer mensaje no fue un Hello";
inline constexpr std::string_view SIN_CLAVE =
    "OBS pide contraseña para su servidor WebSocket y david no tiene ninguna guardada";
inline constexpr std::string_view CERRO_LA_CONEXION = "OBS cerró la conexión";
inline constexpr std::string_view NO_CONECTADO = "david no está conectado a OBS todavía";
// A request of a batch that stops at the first failure, after that failure.
inline constexpr std::string_view NO_SE_ENVIO =
    "No se mandó a OBS: falló antes lo que había que leer, así que no se cambió nada";

std::string no_respondio(int segundos, std::string_view url);      // Tiempo, opening
std::string json_invalido(std::string_view detalle);                 // Protocolo, receiving
std::string op_inesperado(const std::string& op);                    // Protocolo, after Identify
std::string clave_no_coincide(std::string_view mensaje_conexion);    // Clave, after Identify
std::string cortada_al_identificarnos(std::string_view mensaje);      // Conexion, after Identify
std::string rechazada(std::uint64_t codigo, std::string_view comentario);
std::string cerro_con_codigo(unsigned codigo);                       // Conexion
std::string rota(std::string_view detalle);                          // Conexion
std::string no_se_pudo_enviar(std::string_view detalle);             // Conexion
}  // namespace textos

}  // namespace obs
