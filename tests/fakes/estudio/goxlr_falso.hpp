#pragma once
// A fake GoXLR Utility on loopback: GET /api/get-devices with the Utility's
// JSON and POST /api/command, over a real state that the commands change (so
// the read-back after a change is a real check). It can refuse a command,
// drop the connection in the middle of one (after applying it), stall, or
// answer garbage, and fail only the reads that come after a command.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/estudio/http_simple.hpp"

namespace prueba {

struct MezcladorFalso {
    std::string tipo = "Full";
    std::string perfil = "Directo";
    std::map<std::string, int> volumenes{{"Mic", 128}, {"Music", 255}};
    std::map<std::string, std::pair<std::string, std::string>> faders{{"A", {"Mic", "Unmuted"}}, {"B", {"Music", "MutedToX"}}};
};

class GoxlrFalso {
public:
    enum class Humor { Bien, Silencio, Basura, CortaTrasAplicar, Rechaza, LecturaTrasOrdenFalla, NoAplica };
    GoxlrFalso();

    std::string base() const { return http_.base(); }
    std::map<std::string, MezcladorFalso> mezcladores{{"S220202153DI7", {}}};
    std::vector<nlohmann::json> perfiles{"Directo", "Charla", 3};
    Humor humor = Humor::Bien;
    std::vector<nlohmann::json> ordenes;  // the bodies of the commands received
    const std::vector<PedidoSimple>& pedidos() const { return http_.pedidos(); }

private:
    RespuestaSimple atender(const PedidoSimple& p);
    nlohmann::json estado() const;
    bool ordeno_ = false;
    HttpSimple http_;
};

}  // namespace prueba
