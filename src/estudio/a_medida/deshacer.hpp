#pragma once
// Going back from a made-to-measure job's kit: the kit the job replaced lies
// in kit.anterior (only a job's save puts it there), so the two folders swap
// places. The kit being undone is not lost: it waits in kit.anterior, and the
// same swap brings it back. After a job that made the first kit, that kit is
// set aside in kit.anterior and none is saved.
//
// A kit coming back passes today's checks first (it may have been saved by an
// older david, or changed on disk): one that does not, or cannot be read
// whole, is not put back and nothing moves; the text says why. One that comes
// back has its pages made again by today's writer, its old ones taken away.

#include <filesystem>

#include "lib/base/resultado.hpp"

namespace estudio::a_medida {

enum class Vuelta {
    Anterior,  // the previous kit is the saved one again
    Apartado,  // there was none: the kit went to kit.anterior
};

lib::Resultado<Vuelta> volver_al_kit_anterior(const std::filesystem::path& disenos);

}  // namespace estudio::a_medida
