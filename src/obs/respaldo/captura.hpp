#pragma once
// Filling a snapshot from OBS.

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

#include "obs/error.hpp"
#include "obs/respaldo/completo.hpp"
#include "obs/respaldo/instantanea.hpp"

namespace obs {
class ClienteObs;
class Canal;
}

namespace obs::respaldo {


// What a capture read besides the snapshot itself, for the actions that look
// names up in the state they have just saved instead of asking OBS again.
struct Leido {
    // The input list and each input's mute probe; nothing when the input list
    // could not be read (the snapshot then has no full part).
    std::optional<std::vector<completo::EntradaListada>> entradas;
};

// Reads the whole state of OBS into a snapshot taken at `cuando`. Fails only
// when the scene list, an item list or the video settings cannot be read; any
// other failed read only leaves its value out. The caller holds the connection
// lock for the whole capture. `leido`, when given, gets what else was read.
QCoro::Task<obs::ResultadoObs<Instantanea>> capturar(ClienteObs& cliente, std::uint64_t cuando);
QCoro::Task<obs::ResultadoObs<Instantanea>> capturar(Canal& canal, std::uint64_t cuando, Leido* leido = nullptr);

// One profile parameter's value, or nothing (failed read, no value, not a text).
QCoro::Task<std::optional<std::string>> parametro_perfil(ClienteObs& cliente, std::string categoria,
                                                         std::string nombre);

// The six numbers of a "GetVideoSettings" answer; 0 for each that is not a whole number >= 0.
Video leer_video(const Json& respuesta);

}  // namespace obs::respaldo
