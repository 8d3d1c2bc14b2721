#pragma once
// A kill played by a child: this test binary started again to run one
// disabled test, with the variables the caller names and, when given, the
// kill point it ends itself at (lib::punto_de_corte, DAVID_CORTAR_EN).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace prueba {

// Runs `filtro` (a disabled test of this binary) in a child and keeps what
// it printed in `salida`; true when the child died (at `corte`, or by a
// fault). Order, not time: the limits only guard against a child that hangs.
bool correr_hijo(const std::string& filtro, const std::map<std::string, std::string>& variables,
                 const std::optional<std::string>& corte, std::string& salida);

// The marks of restores still running or killed in `carpeta`.
std::vector<std::string> marcas_de_restauracion(const std::filesystem::path& carpeta);

}  // namespace prueba
