#pragma once
// The device's sign-up with the cloud and its token.
//
// No user account: the device asks for a challenge, answers it with a proof
// of work whose difficulty the cloud sets (capped so a hostile answer cannot
// make it endless), describes the machine by two fingerprints (never the raw
// identifiers) and gets a token, kept protected for this user in beta.json.
// One process-wide async lock covers everything from reading the token to
// writing the file, so two callers that find no token sign up once.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace nube {

inline constexpr std::string_view kPrefijoToken = "dv1";
inline constexpr std::string_view kEtiquetaHuella = "david-maquina-1";  // 15 characters
inline constexpr int kDificultadMaxima = 28;

inline constexpr const char* kSinConexionAlta = "No pude conectar con la IA de david. ¿Hay internet?";
inline constexpr const char* kAltaSinPrueba = "No pude preparar el alta.";
inline constexpr const char* kAltaRara = "La IA de david contestó algo raro. Prueba en un rato.";

// <data folder>/beta.json.
std::filesystem::path ruta_beta();

// Done when a valid token is stored afterwards or the cloud base is unusable;
// otherwise one Spanish text. Nothing is written unless the whole road worked.
QCoro::Task<lib::Resultado<void>> asegurar_alta();

// The stored token when beta.json reads back for this user and holds one.
std::optional<std::string> leer_token();

bool token_valido(std::string_view texto);

// min(bits, 28) for a non-negative integer `bits`; 0 for anything else.
int dificultad_de(const nlohmann::json& reto);

// The first n (decimal) whose SHA-256 of "<reto>:<n>" begins with at least
// `dificultad` zero bits.
std::string resolver_reto(const std::string& reto, int dificultad);

// Leading zero bits of a digest (256 for all zeros).
int bits_a_cero(const unsigned char* digest, std::size_t largo);

// {"guid": fingerprint or null, "placa": fingerprint or null}. Blocking.
nlohmann::json id_maquina();
// The same from identifiers given (the tests' way in).
nlohmann::json maquina_de(const std::optional<std::string>& guid, const std::optional<std::string>& placa);

// The two for the blocking pool: none / null when the work failed.
std::optional<std::string> resolver_en_pool(std::string reto, int dificultad);
nlohmann::json id_maquina_en_pool();

// 64 lowercase hex digits: SHA-256 of the label and the trimmed identifier.
std::string huella_maquina(std::string_view identificador);

}  // namespace nube
