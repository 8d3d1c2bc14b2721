#pragma once
// The installation's machine id: the registry value `MachineGuid` under
// HKLM\SOFTWARE\Microsoft\Cryptography.
//
// Outside Windows there is no such value, so the registry store takes it from
// the system's own machine id (/etc/machine-id, written as a GUID
// xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx in lower case) the first time it is
// asked for and keeps it from then on, like Windows keeps its own for the life
// of the installation.

#include <filesystem>
#include <string>

#include "plataforma/registro.hpp"

namespace plataforma {

inline constexpr const char* kArchivoMachineId = "/etc/machine-id";

// The value as stored (its own letter case, terminating NULs removed); empty
// when it cannot be read or is not a text value. Never fails.
std::string leer_machine_guid(Registro& registro, const std::filesystem::path& machine_id = kArchivoMachineId);

// "0123456789abcdef0123456789abcdef" → "01234567-89ab-cdef-0123-456789abcdef";
// empty for anything but 32 hexadecimal digits (white space around is fine).
std::string guid_desde_machine_id(std::string_view contenido);

}  // namespace plataforma
