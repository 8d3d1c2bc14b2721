#pragma once
// A fake Elgato light on loopback: GET and PUT on /elgato/lights with the
// light's own JSON, a real state that a PUT changes (so a read-back is a real
// check), and the bad days of a real light: silence, a stall in the middle of
// the body, an HTML error page, JSON of the wrong shape.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fakes/estudio/http_simple.hpp"

namespace prueba {

struct LuzFalsaEstado {
    int on = 1;
    int brightness = 40;
    int temperature = 200;
};

class LuzFalsa {
public:
    enum class Humor { Bien, Silencio, Estancada, Html, Basura };
    LuzFalsa();

    std::string url() const { return http_.base() + "/elgato/lights"; }
    std::vector<LuzFalsaEstado> luces{LuzFalsaEstado{}};
    Humor humor = Humor::Bien;
    int estado_http = 200;
    std::string basura;  // body answered in Humor::Basura
    // Values the light takes from a PUT are clamped like a real one.
    const std::vector<PedidoSimple>& pedidos() const { return http_.pedidos(); }

private:
    RespuestaSimple atender(const PedidoSimple& p);
    std::string cuerpo() const;
    HttpSimple http_;
};

}  // namespace prueba
