#pragma once
// The photo test: a developer's check that design pages can be photographed
// on this PC. With DAVID_PRUEBA_FOTOS set at start-up, the saved kit's seven
// pages are photographed (off screen, and on screen when that fails) into the
// folder the variable names, with the page copies and a log, fotos.log,
// rewritten after each piece. The log is written whatever happens, so an
// empty folder never leaves the developer guessing.

#include <QCoroTask>

#include <filesystem>
#include <optional>

namespace estudio::captura {

// The folder DAVID_PRUEBA_FOTOS names, as the system gives it (any bytes);
// none when the variable is not set. Set but empty is the current folder.
std::optional<std::filesystem::path> carpeta_prueba_fotos();

// The run: waits 5 s, then photographs the kit of `disenos` into `carpeta`
// (a relative folder is taken from the current one). Answers nobody.
QCoro::Task<void> prueba_fotos(std::filesystem::path carpeta, std::filesystem::path disenos);

// The same over the program's designs folder.
QCoro::Task<void> prueba_fotos(std::filesystem::path carpeta);

}  // namespace estudio::captura
