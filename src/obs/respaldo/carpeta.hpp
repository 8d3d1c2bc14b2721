#pragma once
// Where the snapshots live, and the clock of every `cuando` field.

#include <cstdint>
#include <filesystem>

#include "lib/base/resultado.hpp"

namespace obs::respaldo {

// The snapshots folder, `respaldos` in the data folder, ready to use: the data
// folder is made when missing and checked to be the user's alone, and so is
// `respaldos` when it exists (plataforma::preparar_datos); `respaldos` itself
// is made by the writer. Fails with a text for the user when one of them is
// refused. Reads the environment on every call.
lib::Resultado<std::filesystem::path> carpeta_respaldos();

// Whole seconds since 1970-01-01 00:00 UTC from the process clock
// (plataforma::reloj()); 0 when the clock is set earlier than that.
std::uint64_t ahora_unix();

}  // namespace obs::respaldo
