// The journal files: written with their tag inside (one write each, old
// journals with the tag beside them still read), opened only when the tag
// holds or the streamer named the file. Apart from diario.cpp, whose text reader the
// fuzzers build without the secret store.
#include "agente/plan/diario.hpp"

#include "lib/base/corte.hpp"

namespace agente::plan {

namespace {
constexpr std::size_t TOPE_DIARIO = 16u << 20;
}  // namespace

lib::Resultado<std::string> guardar_diario(const std::filesystem::path& carpeta, const Diario& diario) {
    return guardar_texto_diario(carpeta, diario.plan.id, escribir_diario(diario));
}

lib::Resultado<std::string> guardar_texto_diario(const std::filesystem::path& carpeta, std::string_view id,
                                                 std::string texto) {
    // The id becomes part of a file name: only the characters of our own ids.
    const std::string base = "plan-" + std::string(id);
    if (!nombre_de_diario(base + ".json")) return lib::falla("El plan no tiene un identificador válido.");
    auto escrito = obs::respaldo::escribir_nuevo_firmado_dentro(carpeta, base, ".json", texto);
    if (!escrito) return lib::falla(escrito.error());
    lib::punto_de_corte("diario-escrito");
    return escrito->filename().string();
}

lib::Resultado<void> reescribir_diario(const std::filesystem::path& carpeta, std::string_view nombre,
                                       const Diario& diario) {
    return reescribir_texto_diario(carpeta, nombre, escribir_diario(diario));
}

lib::Resultado<void> reescribir_texto_diario(const std::filesystem::path& carpeta, std::string_view nombre,
                                             std::string_view texto) {
    if (!nombre_de_diario(nombre)) return lib::falla("Ese no es el nombre de un diario de plan.");
    auto escrito = obs::respaldo::escribir_firmado_dentro(carpeta / std::filesystem::path(std::string(nombre)), texto);
    if (escrito) lib::punto_de_corte("diario-escrito");
    return escrito;
}

lib::Resultado<Diario, obs::respaldo::FalloFirmado> abrir_diario(const std::filesystem::path& carpeta,
                                                                 std::string_view nombre,
                                                                 const std::optional<std::string>& confirmado) {
    using obs::respaldo::FalloFirmado;
    if (!nombre_de_diario(nombre)) return lib::falla(FalloFirmado{"Ese no es el nombre de un diario de plan.", false});
    auto bytes = obs::respaldo::leer_firmado(carpeta / std::filesystem::path(std::string(nombre)), confirmado, TOPE_DIARIO);
    if (!bytes) return lib::falla(bytes.error());
    auto diario = leer_diario(*bytes);
    if (!diario) return lib::falla(FalloFirmado{diario.error(), false});
    return std::move(diario).valor();
}

lib::Resultado<Diario> abrir_diario(const std::filesystem::path& carpeta, std::string_view nombre) {
    auto r = abrir_diario(carpeta, nombre, std::nullopt);
    if (!r) return lib::falla(r.error().texto);
    return std::move(r).valor();
}

}  // namespace agente::plan
