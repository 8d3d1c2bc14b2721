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

// Why nothing answered at `url` while OBS runs on this PC: on the port OBS's
// own settings file names, its WebSocket server is off, as in safe mode; on
// any other port, or with no settings file to say (the default 4455 tried at
// first start included), the address is wrong, and the text says so and
// where to fix it (with OBS's port when its settings give it).
std::string mensaje_obs_abierto_sin_respuesta(const std::string& url, const std::optional<AjustesServidorObs>& ajustes);

}  // namespace obs::comandos
