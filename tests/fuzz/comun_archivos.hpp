#pragma once
// For targets whose reader takes a file: one private folder per run, in
// memory when the system has such a folder, and the input written as the
// file the reader opens.

#include <filesystem>
#include <string_view>

namespace fuzz {

// The run's folder (made once, left for the system to clean).
const std::filesystem::path& carpeta();

// Writes `bytes` as carpeta()/nombre, replacing what was there.
std::filesystem::path plantar(std::string_view nombre, std::string_view bytes);

}  // namespace fuzz
