#include "soporte/obs_real.hpp"
#include "soporte/rutas.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace prueba {

ObsReal obs_real() {
    const char* otro = std::getenv("DAVID_OBS_PRUEBA");
    std::string dir = otro != nullptr && *otro != '\0' ? otro : prueba::ruta_obs_prueba();
    std::ifstream f(dir + "/conexion.json");
    ObsReal r;
    if (!f) {
        ADD_FAILURE() << "OBS de prueba no arrancado: falta " << dir
                      << "/conexion.json (lo escribe tests/harness/obs.sh iniciar)";
        return r;
    }
    auto j = nlohmann::json::parse(f, nullptr, false);
    if (!j.is_object() || !j.contains("url") || !j.contains("contrasena") || !j.contains("puerto")) {
        ADD_FAILURE() << dir << "/conexion.json no es lo que escribe el arnés";
        return r;
    }
    r.url = j.at("url").get<std::string>();
    r.contrasena = j.at("contrasena").get<std::string>();
    r.rtmp = j.value("rtmp", std::string());
    r.puerto = j.at("puerto").get<int>();
    r.grabaciones = j.value("grabaciones", std::string());
    r.registro_rtmp = j.value("registro_rtmp", std::string());
    return r;
}

}  // namespace prueba
