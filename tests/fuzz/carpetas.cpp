// Where the program keeps its files. The readers under test are each given
// their file or folder, so these lookups (which need the whole platform
// layer) only have to exist: they find nothing.

#include "obs/respaldo/carpeta.hpp"
#include "plataforma/config_aplicacion.hpp"

namespace obs::respaldo {
lib::Resultado<std::filesystem::path> carpeta_respaldos() { return lib::falla("sin carpeta en el fuzzing"); }
}  // namespace obs::respaldo

namespace plataforma {
lib::Resultado<std::filesystem::path> carpeta_config_aplicacion() { return lib::falla("sin carpeta en el fuzzing"); }
}  // namespace plataforma
