#pragma once
// The board's hardware UUID, for the device's machine fingerprint.
//
// Windows asks PowerShell for Win32_ComputerSystemProduct's UUID; elsewhere
// the firmware's product_uuid is read (often readable by root alone, so
// usually absent). The query is bounded: every cloud request waits behind the
// device sign-up, so a PowerShell that hangs must not hang the cloud side. At
// the limit the process is killed and the UUID counts as absent.
//
// Blocking: run it on the pool for blocking work.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

inline constexpr std::chrono::milliseconds kLimiteUuidPlaca{10000};

// The raw text (trimming and placeholder checks are the caller's), or none
// when it could not be had within `limite`.
std::optional<std::string> leer_uuid_placa(std::chrono::milliseconds limite = kLimiteUuidPlaca);

// Runs `programa` with `argumentos` (a list, never a joined command line),
// no window, and answers its standard output when it ended within `limite`;
// none when it could not start or was killed at the limit.
std::optional<std::string> salida_de_programa(const std::string& programa, const std::vector<std::string>& argumentos,
                                              std::chrono::milliseconds limite);

}  // namespace plataforma
