#pragma once
// Putting a scene on air, showing, hiding, moving and removing a source, and
// deleting a scene. Each handler writes its snapshot first (a refused call
// leaves one too), matches names byte for byte, and reads OBS back for the
// receipt. The caller holds the connection lock for the whole call.

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "obs/acciones/ejecutar.hpp"

namespace obs::acciones {

// A scene already on air is refused with ya_al_aire(escena): nothing changes,
// so no receipt claims a change, and there is nothing to undo.
QCoro::Task<ResultadoRecibo> cambiar_escena(Canal& canal, std::filesystem::path carpeta, std::string escena,
                                            std::uint64_t cuando);
std::string ya_al_aire(std::string_view escena);
QCoro::Task<ResultadoRecibo> ver_fuente(Canal& canal, std::filesystem::path carpeta, std::optional<std::string> escena,
                                        std::string fuente, bool visible, std::uint64_t cuando);
QCoro::Task<ResultadoRecibo> mover_fuente(Canal& canal, std::filesystem::path carpeta,
                                          std::optional<std::string> escena, std::string fuente, double x, double y,
                                          std::uint64_t cuando);
// The same to a place of the canvas said in words («arriba_derecha»,
// «centro»…): the source's corner goes a margin in from the canvas's edges,
// whatever its size and alignment in OBS.
QCoro::Task<ResultadoRecibo> mover_fuente_a(Canal& canal, std::filesystem::path carpeta,
                                            std::optional<std::string> escena, std::string fuente,
                                            std::string posicion, std::uint64_t cuando);
// Where a source of size `w`×`h`, aligned by OBS's `alineacion` bits
// (1 left, 2 right, 4 top, 8 bottom), is placed to stand at `posicion` on a
// `W`×`H` canvas; none for a word that names no place.
std::optional<std::pair<double, double>> punto_de_posicion(std::string_view posicion, double W, double H, double w,
                                                           double h, int alineacion);
QCoro::Task<ResultadoRecibo> borrar_fuente(Canal& canal, std::filesystem::path carpeta,
                                           std::optional<std::string> escena, std::string fuente, bool confirmado,
                                           std::uint64_t cuando);
QCoro::Task<ResultadoRecibo> borrar_escena(Canal& canal, std::filesystem::path carpeta, std::string escena,
                                           bool confirmado, std::uint64_t cuando);

}  // namespace obs::acciones
