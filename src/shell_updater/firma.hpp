#pragma once
// Signatures of update packages: the Minisign format (Ed25519), checked
// against the public key built into the program before a package is kept or
// run. Both signature kinds are read: "Ed" signs the package itself, "ED"
// signs its BLAKE2b-512 digest; the trusted comment is covered by the global
// signature and checked too.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace shell_updater {

inline constexpr const char* kFirmaInvalida =
    "La actualización no viene firmada por david (su firma no es válida), así que no la instalo.";
inline constexpr const char* kFirmaIlegible = "La firma de la actualización no se puede leer, así que no la instalo.";
inline constexpr const char* kClaveIlegible = "La clave de firma de las actualizaciones no se puede leer.";

struct ClavePublica {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> clave{};
};

// A public key as the program carries it: standard Base64 of the two-line
// Minisign public-key text (comment line, then the key line). The plain
// two-line text is read too.
lib::Resultado<ClavePublica> leer_clave_publica(std::string_view texto);

// The trusted comment of a signature given as Base64 of the whole Minisign
// signature file (as update feeds carry it) or as the file's text itself,
// once its global signature (which covers the trusted comment) verifies
// against `clave`. The package itself is not looked at.
lib::Resultado<std::string> comentario_confiable(const ClavePublica& clave, std::string_view firma);

// Checks `datos` against such a signature, the trusted comment included;
// gives the trusted comment.
lib::Resultado<std::string> verificar_firma(const ClavePublica& clave, std::string_view datos, std::string_view firma);

// The version a release's trusted comment names: its field "version:<v>"
// (fields apart by tabs or spaces, as in
// "timestamp:1765000000\tfile:david-0.4.0.exe\tversion:0.4.0"); nothing when
// there is no such field or it is there twice.
std::optional<std::string> version_firmada(std::string_view comentario);

}  // namespace shell_updater
