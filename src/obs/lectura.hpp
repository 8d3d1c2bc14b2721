#pragma once
// Reads of OBS that almost everything starts from: the scene list with the
// scene on air, the items of one scene, and the stream's health figures.
// Answers are read leniently (a missing or mistyped member takes a default,
// unusable list elements are skipped); only a failed request fails a read.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "obs/cliente.hpp"
#include "obs/error.hpp"

namespace obs {

struct EscenaLeida {
    std::string nombre;
    std::uint32_t indice = 0;
    bool actual = false;

    bool operator==(const EscenaLeida&) const = default;
};

struct ListaEscenas {
    std::vector<EscenaLeida> escenas;  // highest index first; ties keep OBS's order
    std::string actual;                // the scene on air, or empty
};

struct FuenteLeida {
    std::string nombre;
    std::string tipo;    // inputKind, or empty
    std::int64_t id = -1;
    bool visible = true;

    bool operator==(const FuenteLeida&) const = default;
};

struct Salud {
    double fps = 0;
    double cpu = 0;
    double memoriaMb = 0;
    std::uint64_t perdidosRender = 0;
    std::uint64_t totalRender = 0;
    std::uint64_t perdidosSalida = 0;
    std::uint64_t totalSalida = 0;
    double porcentajePerdidos = 0;
    bool emitiendo = false;
    bool grabando = false;
    double congestion = 0;
    std::uint64_t perdidosCodificacion = 0;
    std::uint64_t totalCodificacion = 0;

    bool operator==(const Salud&) const = default;
};

namespace lectura {

// One "GetSceneList".
QCoro::Task<ResultadoObs<ListaEscenas>> escenas(ClienteObs& cliente);
// One "GetSceneItemList" for `escena`; items by id, highest first.
QCoro::Task<ResultadoObs<std::vector<FuenteLeida>>> fuentes_de_escena(ClienteObs& cliente, std::string escena);
// "GetStats", "GetStreamStatus", "GetRecordStatus", in this order; all or nothing.
QCoro::Task<ResultadoObs<Salud>> salud(ClienteObs& cliente);

// The same readings from answers already in hand.
ListaEscenas leer_escenas(const nlohmann::json& respuesta);
std::vector<FuenteLeida> leer_fuentes(const nlohmann::json& respuesta);
Salud leer_salud(const nlohmann::json& stats, const nlohmann::json& stream, const nlohmann::json& record);

// round(x · 10^n) / 10^n, halves away from zero.
double redondear(double x, int decimales);

// Renderings for the front end and the chat, members in this order.
nlohmann::ordered_json escribir_escenas(const ListaEscenas& lista);
nlohmann::ordered_json escribir_fuentes(const std::vector<FuenteLeida>& fuentes);
nlohmann::ordered_json escribir_salud(const Salud& salud);

}  // namespace lectura
}  // namespace obs
