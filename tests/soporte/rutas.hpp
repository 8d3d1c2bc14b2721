#pragma once

// Where the tests find their data, the harness's OBS and the built program.
// The paths are absolute and differ between clones, so they live in one small
// file compiled apart (tests/soporte/rutas.cpp): any other test file compiles
// the same in every clone and the compiler cache serves it to the next one.
namespace prueba {

const char* ruta_datos();             // tests/datos
const char* ruta_obs_prueba();        // the harness's folder (build/obs-prueba)
const char* ruta_voicemeeter_falso(); // prefix of the fake library's folders
const char* ruta_programa();          // the built david executable
const char* ruta_harness_obs();       // tests/harness/obs.sh
const char* ruta_capturas();          // build/capturas
const char* ruta_herramienta_falsa(); // the fake Windows console tool (tests/fakes/herramienta)

}  // namespace prueba
