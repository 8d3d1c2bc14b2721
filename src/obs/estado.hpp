#pragma once
// The managed state of the OBS link: the one shared connection and the address
// and password of the last good connection, each behind its own async lock.
// Created once at start-up, empty, and kept for the whole process; tasks that
// outlive a command keep copies of the two handles.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/base/cerrojo.hpp"
#include "obs/cliente.hpp"
#include "plataforma/reloj.hpp"

namespace obs {

struct UltimaConexion {
    std::string url;
    std::optional<std::string> contrasena;

    bool operator==(const UltimaConexion&) const = default;
};

using ConexionCompartida = lib::Protegido<std::optional<ClienteObs>>;
using UltimaConexionCompartida = lib::Protegido<std::optional<UltimaConexion>>;

struct EstadoObs {
    // Whoever holds this lock may use the connection; empty: not connected.
    std::shared_ptr<ConexionCompartida> conexion = std::make_shared<ConexionCompartida>();
    // Written by every successful obs_conectar; read by the features that
    // open connections of their own.
    std::shared_ptr<UltimaConexionCompartida> ultima_conexion = std::make_shared<UltimaConexionCompartida>();
    // Counts every obs_conectar and obs_desconectar as it starts. An attempt
    // keeps what it opened only while no later one started: the page's quiet
    // retry that lands after the user's connect (or after a disconnect) must
    // not put its older connection back.
    std::atomic<std::uint64_t> turno_conexion{0};

    // What the link asks of the outside world, replaceable in tests: the
    // clock of its time limits and the names of the running processes.
    std::shared_ptr<plataforma::Reloj> reloj = plataforma::reloj_sistema();
    std::function<std::vector<std::string>()> lista_procesos;  // empty: the platform's list
};

}  // namespace obs
