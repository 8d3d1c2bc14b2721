#pragma once
// Where the snapshots live, and the clock of every `cuando` field.

#include <cstdint>
#include <filesystem>

namespace obs::respaldo {

// The snapshots folder, `respaldos` in the data folder. Reads the environment
// on every call, creates nothing and never looks at the disk.
std::filesystem::path carpeta_respaldos();

// Whole seconds since 1970-01-01 00:00 UTC from the process clock
// (plataforma::reloj()); 0 when the clock is set earlier than that.
std::uint64_t ahora_unix();

}  // namespace obs::respaldo
