#pragma once
// The OBS link's named commands. `registrar` adds their rows to the command
// table; the bodies are public so that tests can call them directly.

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/comandos.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"

namespace obs::comandos {

inline constexpr const char* URL_POR_DEFECTO = "ws://127.0.0.1:4455";

void registrar(lib::Tabla& tabla, lib::Estados& estados);

QCoro::Task<lib::Respuesta> obs_conectar(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> obs_estado(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> obs_desconectar(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> obs_enlace(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> obs_version(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> obs_vivo(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> obs_listar_escenas(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> obs_listar_fuentes(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> obs_salud(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> obs_diagnosticar(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> obs_chequeo_previo(lib::Llamada llamada);

// Where obs_conectar goes: the address given (or the default one) and the
// password given (an empty one is none); with neither a password nor another
// address, OBS's own settings decide when they are found.
struct Destino {
    std::string url;
    std::optional<std::string> contrasena;
    bool operator==(const Destino&) const = default;
};
Destino destino_de_conexion(std::optional<std::string> url, std::optional<std::string> contrasena,
                            const std::function<std::optional<AjustesServidorObs>()>& leer_config);

// Whether one of these process names is OBS Studio (obs64.exe / obs32.exe on
// Windows, obs on Linux), ignoring the case of ASCII letters.
bool obs_en_marcha(const std::vector<std::string>& procesos);

// The addresses on this PC known to be the streamer's own OBS, other than
// `url`: the one that worked last in this session, the one kept from an
// earlier one, and the port OBS's own settings file names, each once, with
// the password that goes with it.
std::vector<Destino> direcciones_de_su_obs(const std::string& url, const std::optional<UltimaConexion>& ultima,
                                           const std::optional<Destino>& guardada,
                                           const std::optional<AjustesServidorObs>& ajustes);

// Why nothing answered at `url` while an OBS runs on this PC, from what the
// program knows of the streamer's own OBS: on the port its settings file
// names, its WebSocket server is off, as in safe mode; when one of its known
// addresses (`contesta`) answers instead, `url` is the wrong address, and the
// text says where it is. Knowing neither, none: an OBS process alone may be
// anyone's, and the plain «not open or server off» stands.
std::optional<std::string> mensaje_obs_abierto_sin_respuesta(const std::string& url,
                                                             const std::optional<AjustesServidorObs>& ajustes,
                                                             const std::optional<std::string>& contesta);

}  // namespace obs::comandos
