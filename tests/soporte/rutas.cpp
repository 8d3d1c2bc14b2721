#include "soporte/rutas.hpp"

// A build that has no such thing (the Windows cross build has only the data)
// answers an empty path.
#ifndef DAVID_OBS_PRUEBA
#define DAVID_OBS_PRUEBA ""
#endif
#ifndef DAVID_VOICEMEETER_FALSO
#define DAVID_VOICEMEETER_FALSO ""
#endif
#ifndef DAVID_EXE
#define DAVID_EXE ""
#endif
#ifndef DAVID_HARNESS_OBS
#define DAVID_HARNESS_OBS ""
#endif
#ifndef DAVID_CAPTURAS
#define DAVID_CAPTURAS ""
#endif
#ifndef DAVID_HERRAMIENTA_FALSA
#define DAVID_HERRAMIENTA_FALSA ""
#endif

namespace prueba {

const char* ruta_datos() { return DAVID_DATOS_PRUEBA; }
const char* ruta_obs_prueba() { return DAVID_OBS_PRUEBA; }
const char* ruta_voicemeeter_falso() { return DAVID_VOICEMEETER_FALSO; }
const char* ruta_programa() { return DAVID_EXE; }
const char* ruta_harness_obs() { return DAVID_HARNESS_OBS; }
const char* ruta_capturas() { return DAVID_CAPTURAS; }
const char* ruta_herramienta_falsa() { return DAVID_HERRAMIENTA_FALSA; }

}  // namespace prueba
