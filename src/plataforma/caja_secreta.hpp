#pragma once
// Bytes protected for the current user account, readable by that account
// alone.
//
// On Windows this is the system's per-user data protection: the opaque bytes
// carry everything the system needs and only the same account can open them.
// Elsewhere the same promise comes from a per-user key: 32 random bytes in a
// key file under the user's data folder, readable and writable by the user
// alone (0600), created once and atomically. The opaque bytes are then
// nonce (12) ‖ ciphertext ‖ tag (16) of AES-256-GCM. Another account has
// another data folder and so another key file, and opening a box made with a
// different key fails like it does on Windows for another account.
//
// No key, password or entropy of the program's own ever takes part, and the
// key's bytes never leave this file (never logged, never in an error text).

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace plataforma {

// Outcome of opening a box, so the caller can word each case its own way.
enum class FalloCaja {
    Ajena,  // another account's box, another key, or damaged bytes
};

// The key file of the current user: <data folder>/clave-secretos.
std::filesystem::path ruta_clave_secretos();

// Protects `plano`. The error is the system's description of why it could
// not (the key file cannot be made or read, the cipher failed).
lib::Resultado<std::string> proteger(std::string_view plano);
// Opens bytes made by `proteger` for this account. Creates nothing on disk:
// with no key file there is nothing this account could have protected.
lib::Resultado<std::string, FalloCaja> desproteger(std::string_view protegido);

#ifndef _WIN32
// The same with the key file given, for tests that play two accounts.
lib::Resultado<std::string> proteger_con_clave(std::string_view plano, const std::filesystem::path& clave);
lib::Resultado<std::string, FalloCaja> desproteger_con_clave(std::string_view protegido,
                                                             const std::filesystem::path& clave);
#endif

}  // namespace plataforma
