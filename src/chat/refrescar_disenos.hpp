#pragma once
// After a new set of designs is written, the browser sources of OBS that show
// a design page move to the page of the same name in the new set, and OBS
// reloads them. The streamer's scenes keep their layout; only the file of each
// design source changes.

#include <QCoroTask>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "estudio/disenos/previas.hpp"
#include "obs/canal.hpp"

namespace chat {

// Points every browser source whose local file lies in the designs folder at
// the file of the same name in its subfolder `carpeta` (a theme id, or "kit"),
// when that file exists, and reloads it. Answers how many sources were
// switched to another file; a source already on its target is reloaded but
// not counted. Never fails: a refusal of OBS skips that source, a failed
// listing gives 0. The caller holds the OBS connection lock. `movidas`, when
// given, gets each source switched and the file it showed before.
QCoro::Task<std::size_t> refrescar_disenos_en_obs(obs::Canal& canal, std::string carpeta,
                                                  std::vector<estudio::disenos::FuenteMovida>* movidas = nullptr);

// The same over an explicit designs folder.
QCoro::Task<std::size_t> refrescar_disenos_en_obs(obs::Canal& canal, std::filesystem::path disenos,
                                                  std::string carpeta,
                                                  std::vector<estudio::disenos::FuenteMovida>* movidas = nullptr);

// Puts each source of `fuentes` back on the file it showed (only a source
// that still shows a page of the designs folder: one the streamer pointed
// elsewhere since is left alone) and reloads it. Answers the sources read
// back on their old file, and those that are not.
struct FuentesDevueltas {
    std::vector<std::string> puestas;
    std::vector<std::string> fallidas;
};
QCoro::Task<FuentesDevueltas> devolver_fuentes(obs::Canal& canal, std::filesystem::path disenos,
                                        std::vector<estudio::disenos::FuenteMovida> fuentes);

// What OBS shows of a set of design pages, read from OBS itself: whether it
// has the browser source at all, and the browser sources whose local file is
// a page of the subfolder `carpeta` of the designs folder. A failed read
// leaves `leido` false. The caller holds the OBS connection lock.
struct DisenosEnObs {
    bool leido = false;
    bool navegador = false;
    std::vector<std::string> fuentes;
    bool operator==(const DisenosEnObs&) const = default;
};
QCoro::Task<DisenosEnObs> disenos_en_obs(obs::Canal& canal, std::filesystem::path disenos, std::string carpeta);

// The receipt's words for it after `n` pages were written in `ruta`:
// "<n> diseños escritos en «<ruta>»" and then either "; OBS los muestra en
// «A», «B»" or why OBS does not show them yet and how to show them.
std::string texto_disenos_en_obs(std::size_t n, std::string_view ruta, const DisenosEnObs& en_obs, bool conectado);

// A path's text for comparing paths the way Windows does: invalid UTF-8
// replaced, lowercase, "\" written as "/".
std::string ruta_normalizada(std::string_view texto);

}  // namespace chat
