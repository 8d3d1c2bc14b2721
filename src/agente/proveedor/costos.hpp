#pragma once
// The cost log (respaldos/costos.jsonl): one compact line per piece of costed
// work, appended, never rewritten; and the report that reads it back into a
// per-user statistic. Local only: nothing here sends the log anywhere.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/proveedor/flujo.hpp"
#include "lib/base/resultado.hpp"

namespace agente::proveedor {

struct Apunte {
    std::uint64_t cuando = 0;
    std::string usuario;
    std::string modelo;
    double dolares = 0.0;
    std::uint64_t entrada = 0;
    std::uint64_t cache = 0;
    std::uint64_t escrito = 0;
    std::uint64_t escrito1h = 0;
    std::uint64_t salida = 0;
    std::uint64_t vueltas = 0;
    std::string tarea;
    std::vector<std::string> habilidades;
    bool operator==(const Apunte&) const = default;
};

// The line without its line feed: the keys in their order, zero counts and
// empty texts and lists left out.
std::string linea_apunte(const Apunte& apunte);
// One line back; none when it is not a whole record.
std::optional<Apunte> leer_linea(std::string_view linea);

lib::Resultado<void> apuntar_coste(const std::filesystem::path& carpeta, const Apunte& apunte);
std::vector<Apunte> leer_costos(const std::filesystem::path& carpeta);

// What one agent turn spends, request by request. Its line is due whenever
// something was spent, also when a later request of the turn failed: the
// money is gone either way, and the report must count it.
class GastoTurno {
public:
    explicit GastoTurno(std::string modelo_pedido) : modelo_(std::move(modelo_pedido)) {}
    // A request that answered (its usage and the model it named).
    void sumar(const RespuestaModelo& respuesta);
    // A request was made, whether or not it answered.
    void contar_vuelta() { ++vueltas_; }
    // The line for the turn, or none when it cost nothing.
    std::optional<Apunte> apunte(std::uint64_t cuando, std::vector<std::string> habilidades) const;
    const UsoModelo& uso() const { return uso_; }

private:
    std::string modelo_;
    UsoModelo uso_;
    std::uint64_t vueltas_ = 0;
};

inline constexpr double kPrecioPlan = 29.0;

// The answer of costos_informe over the entries given.
nlohmann::ordered_json informe_costos(const std::vector<Apunte>& apuntes, double precio_plan);

}  // namespace agente::proveedor
