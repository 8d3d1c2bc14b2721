#pragma once
// After a new set of designs is written, the browser sources of OBS that show
// a design page move to the page of the same name in the new set, and OBS
// reloads them. The streamer's scenes keep their layout; only the file of each
// design source changes.

#include <QCoroTask>

#include <cstddef>
#include <filesystem>
#include <string>

#include "obs/canal.hpp"

namespace chat {

// Points every browser source whose local file lies in the designs folder at
// the file of the same name in its subfolder `carpeta` (a theme id, or "kit"),
// when that file exists, and reloads it. Answers how many sources were
// switched to another file; a source already on its target is reloaded but
// not counted. Never fails: a refusal of OBS skips that source, a failed
// listing gives 0. The caller holds the OBS connection lock.
QCoro::Task<std::size_t> refrescar_disenos_en_obs(obs::Canal& canal, std::string carpeta);

// The same over an explicit designs folder.
QCoro::Task<std::size_t> refrescar_disenos_en_obs(obs::Canal& canal, std::filesystem::path disenos,
                                                  std::string carpeta);

// A path's text for comparing paths the way Windows does: invalid UTF-8
// replaced, lowercase, "\" written as "/".
std::string ruta_normalizada(std::string_view texto);

}  // namespace chat
