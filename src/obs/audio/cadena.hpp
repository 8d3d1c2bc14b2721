#pragma once
// A ready-made chain of audio filters on the streamer's microphone. Each chain
// leaves a receipt file `micro-<n>.json` in the audio folder, naming the
// filters it created: undoing it removes exactly those, never a filter of the
// user's own. A removed chain keeps its file under "<name>.quitada".

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/base/resultado.hpp"
#include "obs/canal.hpp"
#include "obs/error.hpp"
#include "obs/respaldo/firma.hpp"

namespace obs::audio {

enum class PerfilMicro { Limpio, Equilibrado, Radio };
constexpr std::array<std::pair<PerfilMicro, std::string_view>, 3> variantes_json(PerfilMicro) {
    return {{{PerfilMicro::Limpio, "limpio"}, {PerfilMicro::Equilibrado, "equilibrado"}, {PerfilMicro::Radio, "radio"}}};
}

struct CadenaMicro {
    static constexpr std::string_view nombre_json = "CadenaMicro";
    std::string entrada;
    PerfilMicro perfil = PerfilMicro::Equilibrado;
    std::vector<std::string> filtrosCreados;
    std::vector<std::string> omitidos;
    bool verificado = false;
    std::string archivo;  // the receipt's file name, not a path
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("entrada", r.entrada);
        v.requerido("perfil", r.perfil);
        v.requerido("filtrosCreados", r.filtrosCreados);
        v.requerido("omitidos", r.omitidos);
        v.requerido("verificado", r.verificado);
        v.requerido("archivo", r.archivo);
    }
    bool operator==(const CadenaMicro&) const = default;
};

// One filter of a profile: the name it shows after "david · ", OBS's kind
// and the settings sent with it.
struct FiltroMicro {
    std::string nombre;
    std::string tipo;
    nlohmann::json ajustes;
};

inline constexpr std::string_view PREFIJO = "david · ";

// The profile's filters in the order they go on.
std::vector<FiltroMicro> filtros_de_perfil(PerfilMicro perfil);

// The texts of a JSON array in order; other elements (and a non-array) give nothing.
std::vector<std::string> textos_de_lista(const nlohmann::json& lista);

// Removes the filters one by one, in order, going on after a refusal; the
// failures as "<filter>: <error>", empty when all went.
QCoro::Task<std::vector<std::string>> quitar_filtros(Canal& canal, std::string entrada,
                                                     std::vector<std::string> nombres);
QCoro::Task<std::vector<std::string>> quitar_cadena(Canal& canal, CadenaMicro cadena);

// Puts the profile's chain on `entrada` (the microphone OBS has when none is
// given) and writes its receipt into `carpeta` as micro-<n>.json (micro-<n>-2.json
// and so on when that name is taken). On any failure OBS is left without
// the new filters, or the answer says which ones stayed. When the input
// already has a filter of its own of a kind the chain puts on, nothing is
// put on unless `apilar`: the refusal names them and asks for the click.
QCoro::Task<ResultadoObs<CadenaMicro>> preparar_micro(Canal& canal, std::optional<std::string> entrada,
                                                      PerfilMicro perfil, std::filesystem::path carpeta,
                                                      std::uint64_t n, bool apilar = false);

// The receipt files live in `audio` in the data folder, checked like it.
lib::Resultado<std::filesystem::path> carpeta_audio();
// The receipt files.
std::string cadena_a_texto(const CadenaMicro& cadena);  // pretty, as on disk
nlohmann::ordered_json cadena_en_json(const CadenaMicro& cadena);
// Any receipt, tagged or not (the list shows what is there).
lib::Resultado<CadenaMicro> leer_cadena(const std::filesystem::path& ruta);
// A receipt to take filters off with: only when it carries david's tag (see
// obs/respaldo/firma.hpp) or `confirmado` is its name.
lib::Resultado<CadenaMicro, obs::respaldo::FalloFirmado> leer_cadena(const std::filesystem::path& ruta,
                                                                     const std::optional<std::string>& confirmado);
// Chains put on and not removed, newest first; unreadable files are skipped.
std::vector<CadenaMicro> leer_cadenas(const std::filesystem::path& carpeta);
// "micro-…" ".json" of ASCII letters, digits, "-" and "." only: a name of
// this folder and nothing else.
bool es_nombre_de_cadena(std::string_view archivo);
// The number a receipt's name sorts by: (n, k) of micro-n.json and
// micro-n-k.json; (0, 0) for a name that does not read so.
std::pair<std::uint64_t, std::uint64_t> numero_de_cadena(std::string_view archivo);
lib::Resultado<void> marcar_quitada(const std::filesystem::path& carpeta, const std::string& archivo);

}  // namespace obs::audio
