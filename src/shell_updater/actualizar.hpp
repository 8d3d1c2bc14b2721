#pragma once
// The program's own updater: asks the maker's feed whether a newer version is
// offered, downloads its package (size cap, time limit, progress), and keeps
// or runs it only after its Minisign signature verifies against the public
// key built into the program. A package is never run before that, and a
// version older than or equal to the running one is never offered.
//
// On Windows the verified installer is started and the program ends; on
// Linux the verified package is kept in the data folder and the streamer is
// told where it is.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"
#include "shell_updater/version.hpp"

namespace shell_updater {

inline constexpr const char* kSinActualizacion = "No update available";
inline constexpr std::size_t kMaximoPaquete = 512u << 20;
inline constexpr std::size_t kMaximoManifiesto = 1u << 20;
inline constexpr std::chrono::seconds kLimiteFeed{15};
inline constexpr std::chrono::minutes kLimiteDescarga{15};
// A download that receives nothing for this long is cut.
inline constexpr std::chrono::seconds kLimiteSilencio{60};

// The built-in public key of the maker's update signatures (Base64 of the
// Minisign public-key text).
std::string clave_publica();

#ifdef DAVID_DIRECCIONES_PRUEBA
// Builds with tests only: the tests sign their own packages with their own
// key (none: back to the built-in one).
void fijar_clave_publica_pruebas(std::optional<std::string> clave);
#endif

// "windows" or "linux", and "x86_64" (or the processor this build is for).
std::string_view objetivo();
std::string_view arquitectura();

// The feed's address on the cloud API's host, its placeholders filled.
std::string direccion_feed(std::string_view base);

// What the feed offers, read from its release manifest.
struct Oferta {
    std::string version;
    std::string version_actual;
    std::optional<std::string> notas;
    bool requerida = false;  // only the JSON boolean true counts
    std::string url;         // this platform's package
    std::string firma;       // its Minisign signature (Base64 of the file or the file's text)
};

// How a feed answer reads: an update, nothing newer (none), or a refusal.
// A version not newer than `actual` is not an update. The offer's version is
// the one its signature's trusted comment names (version_de_firma): the
// feed's fields are not signed.
lib::Resultado<std::optional<Oferta>> leer_manifiesto(const nlohmann::json& manifiesto, std::string_view actual);

inline constexpr const char* kSinVersionFirmada =
    "La firma de la actualización no dice qué versión es, así que no la instalo.";

// The version named in the trusted comment of `firma` once that comment
// verifies against the built-in key: it must be the version the feed
// announced (`anunciada`, the same text) and newer than `actual`. Otherwise
// the refusal's text.
lib::Resultado<std::string> version_de_firma(std::string_view firma, std::string_view anunciada,
                                             const Version& actual);

// The feed's answer for this build (204: nothing to offer).
QCoro::Task<lib::Resultado<std::optional<Oferta>>> consultar();

// The answer of check_for_update for an offer.
nlohmann::ordered_json info_actualizacion(const Oferta& oferta);

// The progress events of one download: at most one "downloading" event each
// 250 ms, plus the one that reaches the announced total exactly.
class Progreso {
public:
    using Reloj = std::chrono::steady_clock;
    explicit Progreso(Reloj::time_point ahora) : ultimo_(ahora - std::chrono::seconds(1)) {}
    // The event for a chunk of `largo` bytes, or none.
    std::optional<nlohmann::json> trozo(std::uint64_t largo, std::optional<std::uint64_t> total, Reloj::time_point ahora);
    static nlohmann::json instalando();
    std::uint64_t recibidos() const { return recibidos_; }

private:
    std::uint64_t recibidos_ = 0;
    Reloj::time_point ultimo_;
};

using AlTrozo = std::function<void(std::uint64_t largo, std::optional<std::uint64_t> total)>;

// Downloads the package whole (in memory), calling `al_trozo` per chunk.
QCoro::Task<lib::Resultado<std::string>> descargar(std::string url, AlTrozo al_trozo);

// After the signature verifies and names a version newer than this one:
// keeps the package in <data>/actualizaciones under that version; its path.
lib::Resultado<std::filesystem::path> guardar_verificado(const Oferta& oferta, const std::string& paquete);
// What the streamer is told about a package kept there.
std::string texto_guardado(const Oferta& oferta, const std::filesystem::path& ruta);

// guardar_verificado, then: on Linux answers the text for the streamer; on
// Windows starts the installer and ends the program.
lib::Resultado<std::string> instalar(const Oferta& oferta, const std::string& paquete);

// The folder where verified packages are kept on Linux.
lib::Resultado<std::filesystem::path> carpeta_actualizaciones();

}  // namespace shell_updater
