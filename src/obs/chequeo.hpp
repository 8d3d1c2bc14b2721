#pragma once
// What the streamer asks before and during a stream: the diagnosis of a
// health reading (fixed rules on fixed thresholds, pure), and the pre-stream
// check (a measurement of OBS, then points with a level each).

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "obs/cliente.hpp"
#include "obs/error.hpp"
#include "obs/lectura.hpp"

namespace obs {

enum class Confianza { baja, media, alta };

struct Hipotesis {
    std::string titulo;
    std::string porque;
    Confianza confianza = Confianza::baja;
    std::optional<std::string> siguiente;

    bool operator==(const Hipotesis&) const = default;
};

struct Diagnostico {
    std::string resumen;
    std::vector<Hipotesis> hipotesis;                          // 0 to 3, most confident first
    std::vector<std::pair<std::string, std::string>> medido;  // (label, value), 2 to 5
};

struct Medicion {
    bool en_directo = false;
    std::optional<std::string> micro;
    std::optional<bool> micro_silenciado;
    std::string escena_actual;
    std::vector<std::string> escenas_vacias;
    std::optional<bool> repeticion;
    std::optional<double> render_perdido;  // per cent, not rounded
    // What the profile lacks to stream (obs/servicio_emision.hpp), when read
    // and it lacks something; nothing when it has a server and a key or
    // could not be read.
    std::optional<std::string> falta_emision;
};

enum class Nivel { bien, aviso, mal };

struct PuntoChequeo {
    std::string titulo;
    Nivel nivel = Nivel::bien;
    std::string detalle;

    bool operator==(const PuntoChequeo&) const = default;
};

struct Chequeo {
    bool listo = true;  // no point is `mal`
    std::vector<PuntoChequeo> puntos;
};

namespace chequeo {

// Never fails, sends nothing.
Diagnostico diagnosticar(const Salud& salud);

// The check's requests, strictly one after the other. Only a failed scene list
// fails it; every other failure becomes part of the measurement.
QCoro::Task<ResultadoObs<Medicion>> medir(ClienteObs& cliente);

// Never fails, sends nothing.
Chequeo informe(const Medicion& medicion);

// A float as the texts show it: shortest form that reads back the same, no
// exponent, no decimal point when whole (60 → "60", 59.94 → "59.94").
std::string numero(double x);

nlohmann::ordered_json escribir_diagnostico(const Diagnostico& d);
nlohmann::ordered_json escribir_chequeo(const Chequeo& c);

}  // namespace chequeo
}  // namespace obs
