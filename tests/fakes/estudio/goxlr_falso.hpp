#pragma once
// A fake GoXLR Utility on loopback that answers as the Utility does: GET
// /api/get-devices with the bare daemon status, POST /api/command answering
// "Ok", {"Error":"…"} or (to "GetStatus") {"Status":…}, always with HTTP 200.
// The commands change a real state: a Full device muted to all reads volume 0
// on that channel until unmuted, a profile loaded without persisting comes
// back to the saved one after `reiniciar`, every device lists all eleven
// channels. It can also refuse a command, drop the connection in the middle
// of one (after applying it), stall, answer garbage, and fail only the reads
// that come after a command.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/estudio/http_simple.hpp"

namespace prueba {

struct FaderFalso {
    std::string canal, silencio = "Unmuted", tipo = "All";
};

struct MezcladorFalso {
    std::string tipo = "Full";
    std::string perfil = "Directo";
    std::string perfil_guardado = "Directo";  // what a restart of the Utility loads
    std::map<std::string, int> volumenes{{"Mic", 128},   {"LineIn", 0},       {"Console", 0}, {"System", 200},
                                         {"Game", 100},  {"Chat", 150},       {"Sample", 0},  {"Music", 255},
                                         {"Headphones", 180}, {"MicMonitor", 0}, {"LineOut", 220}};
    std::map<std::string, FaderFalso> faders{{"A", {"Mic"}},
                                             {"B", {"Music", "MutedToX", "ToStream"}},
                                             {"C", {"Chat"}},
                                             {"D", {"System"}}};
    std::map<std::string, int> previos;  // the volume a mute to all keeps for its unmute
};

class GoxlrFalso {
public:
    enum class Humor { Bien, Silencio, Basura, CortaTrasAplicar, Rechaza, LecturaTrasOrdenFalla, NoAplica };
    GoxlrFalso();

    std::string base() const { return http_.base(); }
    std::map<std::string, MezcladorFalso> mezcladores{{"S220202153DI7", {}}};
    std::vector<nlohmann::json> perfiles{"Charla", "Directo"};
    Humor humor = Humor::Bien;
    std::vector<nlohmann::json> ordenes;  // the bodies of the commands received
    const std::vector<PedidoSimple>& pedidos() const { return http_.pedidos(); }
    // The Utility restarts: each device loads its saved profile.
    void reiniciar();

private:
    RespuestaSimple atender(const PedidoSimple& p);
    nlohmann::json estado() const;
    std::optional<std::string> ejecutar(MezcladorFalso& m, const nlohmann::json& que);
    bool ordeno_ = false;
    HttpSimple http_;
};

}  // namespace prueba
