/*
 * Plays the window in placement tests without opening one. Its four setters pass through paso,
 * which either refuses the step or adds a line to operaciones, so a test compares that list with
 * the exact calls and order it expects. The work-area query answers from fields the test fills in
 * and leaves no line.
 */
#pragma once
// A window that records what placement asks of it and can refuse any step.

#include <optional>
#include <string>
#include <vector>

#include "lib/colocacion.hpp"

namespace unidad {

class VentanaFalsa : public lib::VentanaColocable {
public:
    // Left empty, the query still succeeds and answers "no area"; only error_monitor turns it into
    // a failure.
    std::optional<lib::AreaTrabajo> area;
    std::optional<std::string> error_monitor;
    std::string falla_en;  // "minimo", "tamano", "posicion" or "encima"
    std::vector<std::string> operaciones;

    lib::Resultado<std::optional<lib::AreaTrabajo>> area_de_trabajo() override {
        if (error_monitor) return lib::falla(*error_monitor);
        return area;
    }
    lib::Resultado<void> fijar_tamano_minimo(std::uint32_t w, std::uint32_t h) override {
        return paso("minimo", "minimo " + std::to_string(w) + "x" + std::to_string(h));
    }
    lib::Resultado<void> fijar_tamano(std::uint32_t w, std::uint32_t h) override {
        return paso("tamano", "tamano " + std::to_string(w) + "x" + std::to_string(h));
    }
    lib::Resultado<void> fijar_posicion(std::int32_t x, std::int32_t y) override {
        return paso("posicion", "posicion " + std::to_string(x) + "," + std::to_string(y));
    }
    lib::Resultado<void> fijar_siempre_encima(bool encima) override {
        return paso("encima", std::string("encima ") + (encima ? "1" : "0"));
    }

private:
    // A refused step leaves no line: with falla_en set to "tamano", fijar_tamano fails with
    // "tamano rechazada" and the other steps still record.
    lib::Resultado<void> paso(const std::string& nombre, std::string registro) {
        if (falla_en == nombre) return lib::falla(nombre + " rechazada");
        operaciones.push_back(std::move(registro));
        return {};
    }
};

}  // namespace unidad
