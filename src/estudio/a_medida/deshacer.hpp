#pragma once
// Going back from a made-to-measure job's kit: the kit the job replaced lies
// in kit.anterior (only a job's save puts it there), so the two folders swap
// places. The kit being undone is not lost: it waits in kit.anterior, and the
// same swap brings it back. After a job that made the first kit, that kit is
// set aside in kit.anterior and none is saved.

#include <filesystem>

#include "lib/base/resultado.hpp"

namespace estudio::a_medida {

enum class Vuelta {
    Anterior,  // the previous kit is the saved one again
    Apartado,  // there was none: the kit went to kit.anterior
};

lib::Resultado<Vuelta> volver_al_kit_anterior(const std::filesystem::path& disenos);

}  // namespace estudio::a_medida
