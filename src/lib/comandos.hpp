#pragma once
// The command table: every named command the front end may call is one row of
// data (name, kind, inputs, body). The dispatcher reads the inputs in order and
// runs the body; subsystems add their rows from their own `registrar(Tabla&)`.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/estados.hpp"
#include "lib/base/resultado.hpp"

namespace lib {

enum class Clase { Sincrona, Asincrona };

// The only argument readers commands use.
enum class Lector {
    Texto,               // a JSON string
    TextoOpcional,       // a string; null or absent: no value
    Booleano,            // true or false
    BooleanoOpcional,    // true/false; null or absent: no value
    U32,                 // integer 0..4294967295
    U64,                 // integer 0..2^64-1
    Numero,              // any number, as double
    NumeroOpcional,      // any number, as double; null or absent: no value
    NumeroF32,           // any number, as float
    Objeto,              // a JSON object
    ValorJson,           // anything
    Estructura,          // a record or enumeration, checked by `validar`
    EnumeracionOpcional  // an enumeration checked by `validar`; null or absent: no value
};

struct Argumento {
    std::string clave;
    Lector lector = Lector::Texto;
    // For Estructura / EnumeracionOpcional: reads the value, answering the JSON
    // reader's reason ("unknown variant `x`, expected one of ...") or nothing.
    std::function<std::optional<std::string>(const nlohmann::json&)> validar = {};
};

// Answer of a body: the value that resolves the call, or the value that rejects
// it (a JSON string with the error text for every command but obs_conectar).
//
// A plain nlohmann::json keeps object keys sorted. A record answered through
// `en_orden` also keeps the value as its own writer made it, and the page
// gets that one: keys in the record's declared order. The sorted value stays
// for callers that read the answer (tests, the dispatcher); it is sent only
// when there is no written form.
class Respuesta : public Resultado<nlohmann::json, nlohmann::json> {
public:
    using Base = Resultado<nlohmann::json, nlohmann::json>;
    Respuesta(nlohmann::json valor) : Base(std::move(valor)) {}
    template <class F, class = std::enable_if_t<std::is_constructible_v<nlohmann::json, F>>>
    Respuesta(Falla<F> f) : Base(std::move(f)) {}
    Respuesta(Base b) : Base(std::move(b)) {}

    // The value as written, when the answer was made by en_orden.
    const nlohmann::ordered_json* escrita() const { return escrita_.get(); }

private:
    friend Respuesta en_orden(nlohmann::ordered_json valor);
    std::shared_ptr<const nlohmann::ordered_json> escrita_;
};

// The answer of a record, in its declared key order (records are written
// through their own writer, never through a plain nlohmann::json).
inline Respuesta en_orden(nlohmann::ordered_json valor) {
    Respuesta r{nlohmann::json(valor)};
    r.escrita_ = std::make_shared<const nlohmann::ordered_json>(std::move(valor));
    return r;
}

inline Respuesta rechazo(std::string texto) { return falla(nlohmann::json(std::move(texto))); }

// What a body receives. `args` holds only the arguments that were read, already
// checked against their readers (an optional left out or null is absent).
struct Llamada {
    std::string comando;
    nlohmann::json args = nlohmann::json::object();
    Estados* estados = nullptr;

    bool tiene(std::string_view clave) const {
        return args.is_object() && args.contains(clave) && !args.at(std::string(clave)).is_null();
    }
    std::string texto(const std::string& clave) const { return args.at(clave).get<std::string>(); }
    std::optional<std::string> texto_opcional(const std::string& clave) const {
        if (!tiene(clave)) return std::nullopt;
        return args.at(clave).get<std::string>();
    }
    bool booleano(const std::string& clave) const { return args.at(clave).get<bool>(); }
    std::optional<bool> booleano_opcional(const std::string& clave) const {
        if (!tiene(clave)) return std::nullopt;
        return args.at(clave).get<bool>();
    }
    std::uint64_t u64(const std::string& clave) const { return args.at(clave).get<std::uint64_t>(); }
    std::uint32_t u32(const std::string& clave) const { return args.at(clave).get<std::uint32_t>(); }
    double numero(const std::string& clave) const { return args.at(clave).get<double>(); }
    std::optional<double> numero_opcional(const std::string& clave) const {
        if (!tiene(clave)) return std::nullopt;
        return args.at(clave).get<double>();
    }
    float numero_f32(const std::string& clave) const { return args.at(clave).get<float>(); }
    const nlohmann::json& valor(const std::string& clave) const { return args.at(clave); }
};

// Bodies. An asynchronous body is a plain function (a coroutine that captures
// nothing); it runs on the back-end thread.
using CuerpoSincrono = std::function<Respuesta(const Llamada&)>;
using CuerpoAsincrono = QCoro::Task<Respuesta> (*)(Llamada);

struct Comando {
    std::string nombre;
    Clase clase = Clase::Asincrona;
    std::vector<std::string> estados;     // managed states it takes, by type name (documentation and table tests)
    std::vector<Argumento> argumentos;    // JSON arguments in parameter order
    CuerpoSincrono sincrono = {};
    CuerpoAsincrono asincrono = nullptr;
    // For a synchronous command that can block for long (a search or an install
    // that waits on another program): its body runs on the serial worker lane
    // instead of the main thread, so the window does not freeze; its answer and
    // its errors stay the same, they only come when the body is done.
    bool en_carril = false;
};

// The two ways to build a row: `estados` names the managed states the body
// takes, by type name (documentation and table tests).
inline Comando sincrono(std::string nombre, std::vector<Argumento> argumentos, CuerpoSincrono cuerpo,
                        std::vector<std::string> estados = {}) {
    Comando c;
    c.nombre = std::move(nombre);
    c.clase = Clase::Sincrona;
    c.estados = std::move(estados);
    c.argumentos = std::move(argumentos);
    c.sincrono = std::move(cuerpo);
    return c;
}

inline Comando asincrono(std::string nombre, std::vector<Argumento> argumentos, CuerpoAsincrono cuerpo,
                         std::vector<std::string> estados = {}) {
    Comando c;
    c.nombre = std::move(nombre);
    c.clase = Clase::Asincrona;
    c.estados = std::move(estados);
    c.argumentos = std::move(argumentos);
    c.asincrono = cuerpo;
    return c;
}

class Tabla {
public:
    void agregar(Comando c) { filas_.push_back(std::move(c)); }
    const Comando* buscar(std::string_view nombre) const {
        auto it = std::find_if(filas_.begin(), filas_.end(), [&](const Comando& c) { return c.nombre == nombre; });
        return it == filas_.end() ? nullptr : &*it;
    }
    const std::vector<Comando>& filas() const { return filas_; }

private:
    std::vector<Comando> filas_;
};

}  // namespace lib
