#include "soporte/obs_real.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace prueba {

ObsReal obs_real() {
    std::ifstream f(std::string(DAVID_OBS_PRUEBA) + "/conexion.json");
    ObsReal r;
    if (!f) {
        ADD_FAILURE() << "OBS de prueba no arrancado: falta " << DAVID_OBS_PRUEBA << "/conexion.json";
        return r;
    }
    auto j = nlohmann::json::parse(f);
    r.url = j.at("url").get<std::string>();
    r.contrasena = j.at("contrasena").get<std::string>();
    r.rtmp = j.value("rtmp", std::string());
    r.puerto = j.at("puerto").get<int>();
    return r;
}

}  // namespace prueba
