// The snapshot files themselves: written tagged, read only when the tag holds
// (or the streamer named the file). Apart from instantanea.cpp, whose text
// reader the fuzzers build without the secret store.
#include "obs/respaldo/instantanea.hpp"

namespace obs::respaldo {

// A second snapshot in the same second gets "-2", "-3", … and the name is
// taken atomically, so a snapshot never replaces another: replacing it would
// make the earlier change's undo restore the wrong state.
lib::Resultado<std::filesystem::path> guardar(const Instantanea& instantanea, const std::filesystem::path& carpeta) {
    return escribir_nuevo_firmado(carpeta, "obs-" + std::to_string(instantanea.cuando), ".json", a_texto(instantanea));
}

lib::Resultado<Instantanea, FalloFirmado> leer_instantanea(const std::filesystem::path& ruta,
                                                           const std::optional<std::string>& confirmado) {
    // The tag alone first: a confirmation by name reads a file, it does not
    // make it this program's.
    auto texto = leer_firmado(ruta, std::nullopt);
    const bool firmada = texto.ok();
    if (!firmada && texto.error().ajeno && confirmado) texto = leer_firmado(ruta, confirmado);
    if (!texto.ok()) return lib::falla(texto.error());
    auto leida = desde_texto(*texto);
    if (!leida.ok()) return lib::falla(FalloFirmado{leida.error(), false});
    leida->procedencia.firmada = firmada;
    return std::move(leida).valor();
}

lib::Resultado<Instantanea> leer_instantanea(const std::filesystem::path& ruta) {
    auto r = leer_instantanea(ruta, std::nullopt);
    if (!r.ok()) return lib::falla(r.error().texto);
    return std::move(r).valor();
}

}  // namespace obs::respaldo
