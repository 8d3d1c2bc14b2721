#pragma once
// The device fingerprint of `get_hwid` and `get_device_hash`: 64 lowercase
// hexadecimal characters, the SHA-256 of a fixed four-letter label followed by
// the machine id exactly as stored (no case folding). Without a readable
// machine id it is the digest of the label alone.

#include <string>
#include <string_view>

namespace shell_commands {

inline constexpr std::string_view kEtiquetaHuella = "dvd1";

std::string huella_de(std::string_view machine_guid);

// The machine id: the registry's MachineGuid (outside Windows, our registry
// store's copy of the system's machine id). Empty when it cannot be read.
std::string id_maquina();

// Reads the machine id on every call; never fails.
std::string device_hash();

}  // namespace shell_commands
