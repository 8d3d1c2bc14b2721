#include "shell_commands/comandos.hpp"

namespace shell_commands {

void registrar(lib::Tabla& t) {
    // exit_app: no arguments; answers null at once, the program ends about 200 ms
    // later through the exit routine (which runs only once).
    t.agregar({.nombre = "exit_app",
               .clase = lib::Clase::Sincrona,
               .estados = {},
               .argumentos = {},
               .sincrono = [](const lib::Llamada&) -> lib::Respuesta {
                   request_exit();
                   return nlohmann::json(nullptr);
               }});
    // get_hwid / get_device_hash: no arguments; both answer the same 64-character
    // lowercase hex fingerprint; they never fail.
    for (const char* nombre : {"get_hwid", "get_device_hash"}) {
        t.agregar({.nombre = nombre,
                   .clase = lib::Clase::Sincrona,
                   .estados = {},
                   .argumentos = {},
                   .sincrono = [](const lib::Llamada&) -> lib::Respuesta { return nlohmann::json(device_hash()); }});
    }
}

}  // namespace shell_commands
