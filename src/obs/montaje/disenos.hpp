#pragma once
// The designer's folder and data as scene building reaches them.

#include <filesystem>
#include <string_view>

#include "estudio/disenos/tema.hpp"

namespace obs::montaje {

// <data folder>/disenos. Never fails, creates nothing.
inline std::filesystem::path carpeta_disenos() { return estudio::disenos::carpeta_disenos(); }

// Data to write designs with: the stored data of `ultimo.json` (or the
// defaults), `nombre` when its trimmed form is not empty, and always `ingles`.
inline estudio::disenos::Datos datos_ultimo_diseno(const std::filesystem::path& carpeta, std::string_view nombre,
                                                   bool ingles) {
    return estudio::disenos::datos_ultimo_diseno(carpeta, nombre, ingles);
}

}  // namespace obs::montaje
