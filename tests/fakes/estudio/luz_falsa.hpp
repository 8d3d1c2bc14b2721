#pragma once
// A fake Elgato light on loopback: GET and PUT on /elgato/lights with the
// light's own JSON, a real state that a PUT changes (so a read-back is a real
// check), and the bad days of a real light: silence, a stall in the middle of
// the body, an HTML error page, JSON of the wrong shape. A light strip in
// colour mode answers float hue, saturation and brightness with temperature 0
// (or none at all, as newer firmware does); a temperature PUT takes it out of
// colour mode. Key Lights that refuse a very low brightness take `piso`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fakes/estudio/http_simple.hpp"

namespace prueba {

struct LuzFalsaEstado {
    int on = 1;
    double brightness = 40;
    int temperature = 200;
    // A strip: hue and saturation set means colour mode.
    std::optional<double> hue;
    std::optional<double> saturation;
    bool tira = false;
    bool sin_temperatura = false;  // colour mode answered with no `temperature` member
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
    int piso = 0;        // lowest brightness the light takes (3 on some Key Lights)
    // Takes a PUT and then says nothing (reads still answer): a light that
    // stalls right after a change.
    bool calla_tras_poner = false;
    // Values the light takes from a PUT are clamped like a real one.
    const std::vector<PedidoSimple>& pedidos() const { return http_.pedidos(); }

private:
    RespuestaSimple atender(const PedidoSimple& p);
    std::string cuerpo() const;
    HttpSimple http_;
};

}  // namespace prueba
