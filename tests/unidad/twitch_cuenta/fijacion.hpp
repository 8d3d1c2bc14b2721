#pragma once
// What the Twitch account tests share: the loopback Twitch, a fake process
// clock (the sign-in's polling waits on it), the events sent to the front end,
// and clean Twitch files in the test run's data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "fakes/twitch/twitch_falso.hpp"
#include "lib/eventos.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/tarea.hpp"
#include "twitch_cuenta/sesion.hpp"

namespace prueba {

struct TwitchPrueba : ::testing::Test {
    TwitchPrueba() : cambio(reloj) {
        asegurar_aplicacion();
        borrar();
        lib::fijar_receptor_eventos([this](std::string e, nlohmann::json c) { eventos.emplace_back(std::move(e), std::move(c)); });
    }
    ~TwitchPrueba() override {
        lib::fijar_receptor_eventos(nullptr);
        borrar();
    }
    static void borrar() {
        twitch_cuenta::olvidar_sesion_en_memoria();
        twitch_cuenta::fallar_escrituras_sesion_pruebas(0);
        std::error_code ec;
        std::filesystem::remove(twitch_cuenta::ruta_sesion(), ec);
        std::filesystem::remove(twitch_cuenta::ruta_app(), ec);
    }
    void guardar_app() { ASSERT_TRUE(twitch_cuenta::guardar_client_id(twitch.client_id).ok()); }
    void guardar(const twitch_cuenta::SesionTwitch& s) {
        ASSERT_TRUE(twitch_cuenta::guardar_sesion(twitch_cuenta::ruta_sesion(), s).ok());
    }
    std::optional<twitch_cuenta::SesionTwitch> guardada() const {
        return twitch_cuenta::leer_sesion(twitch_cuenta::ruta_sesion());
    }
    std::vector<nlohmann::json> eventos_de(const std::string& nombre) const {
        std::vector<nlohmann::json> v;
        for (const auto& [e, c] : eventos)
            if (e == nombre) v.push_back(c);
        return v;
    }

    plataforma::RelojFalso reloj;
    plataforma::RelojCambiado cambio;
    TwitchFalso twitch;
    std::vector<std::pair<std::string, nlohmann::json>> eventos;
};

}  // namespace prueba
