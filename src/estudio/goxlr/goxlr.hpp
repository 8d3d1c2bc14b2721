#pragma once
// The GoXLR through the GoXLR Utility's local HTTP interface: read every
// mixer (volumes, faders, profile) and the profile names, and apply one
// change as read → command → read back, answering a receipt of the value
// before and after. The one thing kept between calls is the level each
// channel of a full GoXLR had before it was muted to all, which the Utility
// reads as 0 while the mute lasts.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib/base/resultado.hpp"

namespace estudio::goxlr {

inline constexpr std::string_view kBase = "http://127.0.0.1:14564";
inline constexpr std::chrono::milliseconds kLimite{4000};

inline constexpr std::string_view NO_CONTESTA =
    "GoXLR Utility no contesta. ¿Está abierto, con su servidor web activo en el puerto 14564?";
inline constexpr std::string_view RARO = "GoXLR Utility contestó algo raro: ";
inline constexpr std::string_view SIN_ESTADO = "GoXLR Utility no dio su estado";
// The start of the failure of a change the Utility took whose read-back failed.
inline constexpr std::string_view ACEPTADO_SIN_LEER =
    "GoXLR Utility aceptó el cambio, pero no se pudo leer cómo quedó (estado desconocido): ";

struct FaderGoxlr {
    std::string fader, canal, silencio;
    std::string tipo;  // what its mute button mutes: "All", "ToStream"…
};

struct MezcladorGoxlr {
    std::string serie, modelo, perfil;
    std::vector<std::pair<std::string, std::uint8_t>> volumenes;
    std::vector<FaderGoxlr> faders;
};

struct EstadoGoxlr {
    std::vector<MezcladorGoxlr> mezcladores;
    std::vector<std::string> perfiles;
};

struct ReciboGoxlr {
    std::string titulo, antes, despues;
    bool verificado = false;
};

struct Volumen { std::string serie, canal; std::uint8_t porcentaje = 0; };
struct Silencio { std::string serie, fader, estado; };
struct Perfil { std::string serie, nombre; };
using CambioGoxlr = std::variant<Volumen, Silencio, Perfil>;

lib::Resultado<CambioGoxlr> leer_cambio(const nlohmann::json& valor);

std::uint8_t crudo_de_porcentaje(unsigned porcentaje);
std::uint8_t porcentaje_de_crudo(std::uint64_t crudo);

MezcladorGoxlr leer_mezclador(const std::string& nombre, const nlohmann::json& valor);
// The state out of a get-devices answer (the bare status) or a GetStatus
// answer ({"Status": …}), already parsed; SIN_ESTADO for anything else.
lib::Resultado<EstadoGoxlr> estado_de_respuesta(const nlohmann::json& respuesta);
std::optional<MezcladorGoxlr> buscar_mezclador(const std::vector<MezcladorGoxlr>& lista, std::string_view serie);
// The Utility's {"Error": …} text, told in Spanish.
std::string error_de_utility(const std::string& texto);
std::pair<std::string, std::string> describir(const CambioGoxlr& cambio, const std::vector<MezcladorGoxlr>& lista);

QCoro::Task<lib::Resultado<EstadoGoxlr>> leer_estado_http(std::string base);
QCoro::Task<lib::Resultado<EstadoGoxlr>> leer_estado();
// On `base` (the Utility's address in use; the tests' fake elsewhere).
QCoro::Task<lib::Resultado<ReciboGoxlr>> aplicar_en(std::string base, CambioGoxlr cambio);
QCoro::Task<lib::Resultado<ReciboGoxlr>> aplicar(CambioGoxlr cambio);

nlohmann::ordered_json estado_en_json(const EstadoGoxlr& e);
nlohmann::ordered_json recibo_en_json(const ReciboGoxlr& r);

}  // namespace estudio::goxlr
