#pragma once
// Shell-level commands: ending the program and the device fingerprint.

#include <string>
#include <string_view>

#include "lib/comandos.hpp"

namespace shell_commands {

void registrar(lib::Tabla& tabla);

// The exit routine: the first call tells the front end (`appshell-exiting`,
// payload null), waits 200 ms on the back-end thread and ends the event loop
// with code 0; later calls do nothing.
void request_exit();

// True once the exit routine has started.
bool saliendo();

// The device fingerprint: SHA-256, in lowercase hex, of a fixed label followed by
// the machine id as stored (empty when it cannot be read).
std::string device_hash();
std::string huella_de(std::string_view id_maquina);

// The machine id: /etc/machine-id here (the registry's MachineGuid on Windows).
std::string id_maquina();

}  // namespace shell_commands
