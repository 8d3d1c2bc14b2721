/*
 * Declares the types and calls through which the agent reaches skills, notebook notes, permission
 * rows and OBS names. The lookups tell "nothing there" by an empty list or nullopt, and apuntar is
 * the call that can return an error.
 */
#pragma once
// Stand-ins until the skills, the notebook and the OBS view land.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <set>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"
#include "obs/cliente.hpp"

namespace agente {

struct Habilidad {
    std::string nombre;
    std::string descripcion;
    std::vector<std::string> activar;
    std::string guia;
    std::optional<std::string> razonamiento;
    bool potente = false;
    bool disena = false;
};

std::vector<Habilidad> cargar_habilidades(const std::filesystem::path& carpeta);
std::vector<Habilidad> elegir_habilidades(const std::vector<Habilidad>& lista, std::string_view texto);
std::vector<std::string> nombres_habilidades(const std::vector<Habilidad>& lista);

namespace cuaderno {
struct Nota {
    std::uint64_t cuando = 0;
    std::string texto;
};
std::vector<Nota> leer_cuaderno(const std::filesystem::path& carpeta);
lib::Resultado<void> apuntar(const std::filesystem::path& carpeta, std::string_view texto, std::uint64_t cuando);
}  // namespace cuaderno

// Permission rows as {id, es, en}.
using FilaPermiso = std::array<std::string, 3>;
// The match on the id is exact; nullopt when no row has it.
std::optional<FilaPermiso> fila_con_permiso(std::string_view que);
// Owned copies, in the order lecturas_pendientes gives them.
std::vector<FilaPermiso> filas_pendientes(const nlohmann::json& lecturas, const std::set<std::string>& permitidas);

namespace obs_puerta {
// The task keeps a reference, so the client must live until the task has finished.
QCoro::Task<std::string> foto_obs(obs::ClienteObs& cliente);
// Takes the bare list, not the whole OBS answer: [{"sceneName": "Juego"}] gives {"Juego"}, and a
// value that is not an array gives an empty list.
std::vector<std::string> nombres_escenas(const nlohmann::json& escenas);
std::vector<std::string> nombres_entradas(const nlohmann::json& entradas);
}  // namespace obs_puerta

}  // namespace agente
