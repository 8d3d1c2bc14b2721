/*
 * Runs the commands the page calls by name. A request is parsed into a Peticion, its command is
 * looked up in the table, its arguments are checked against the row, and the body's answer or a
 * rejection goes to the contestar callback. Synchronous bodies run on the calling thread or on the
 * worker lane, while asynchronous ones are started as a coroutine through the background executor.
 * Exceptions from either kind of body become a rejection. The executor kept for en_fondo is
 * separate from the ones passed to despachar_comando, and must be set with fijar_fondo first.
 */
#include "lib/despacho.hpp"

#include <exception>
#include <limits>
#include <optional>

#include "json/analizador.hpp"
#include "json/mensajes.hpp"
#include "lib/base/gancho.hpp"
#include "lib/panico.hpp"

namespace lib {

namespace {

using Json = nlohmann::json;

// What the JSON reader expects for each reader, as its messages name it.
std::string_view esperado(Lector l) {
    switch (l) {
        case Lector::Texto:
        case Lector::TextoOpcional: return "a string";
        case Lector::Booleano:
        case Lector::BooleanoOpcional: return "a boolean";
        case Lector::U32: return "u32";
        case Lector::U64: return "u64";
        case Lector::Numero:
        case Lector::NumeroOpcional: return "f64";
        case Lector::NumeroF32: return "f32";
        case Lector::Objeto: return "a map";
        // The remaining readers accept anything or leave the check to validar, so leer_valor does
        // not ask for their text.
        default: return "";
    }
}

bool es_opcional(Lector l) {
    return l == Lector::TextoOpcional || l == Lector::BooleanoOpcional || l == Lector::NumeroOpcional ||
           l == Lector::EnumeracionOpcional;
}

// Reads one present, non-null-for-optional value. Value: what the body gets.
Resultado<Json, std::string> leer_valor(const Argumento& a, const Json& v) {
    // For a value of the wrong JSON type. A number of the right type but out of range gets
    // error_valor instead: for U32, "5" as a string is a type error and -1 a value error.
    auto tipo = [&] { return falla(json::error_tipo(json::describir(v), esperado(a.lector))); };
    auto por_validar = [&]() -> Resultado<Json, std::string> {
        // Without a validar function the value passes through unchecked.
        if (a.validar) {
            if (auto motivo = a.validar(v)) return falla(*motivo);
        }
        return v;
    };
    switch (a.lector) {
        case Lector::Texto:
        case Lector::TextoOpcional:
            if (!v.is_string()) return tipo();
            return v;
        case Lector::Booleano:
        case Lector::BooleanoOpcional:
            if (!v.is_boolean()) return tipo();
            return v;
        case Lector::U32:
        case Lector::U64: {
            const std::uint64_t tope = a.lector == Lector::U32 ? std::numeric_limits<std::uint32_t>::max()
                                                               : std::numeric_limits<std::uint64_t>::max();
            if (v.is_number_integer()) {  // signed or unsigned, however the value was built
                // The unsigned test has to come first: 2^63 held as unsigned would turn negative
                // when read as int64 and be refused, although U64 admits it.
                if (!v.is_number_unsigned() && v.get<std::int64_t>() < 0) {
                    return falla(json::error_valor(json::describir(v), esperado(a.lector)));
                }
                const auto n = v.get<std::uint64_t>();
                // Can only fire for U32, for example on 4294967296; for U64 the limit is the
                // type's own maximum.
                if (n > tope) return falla(json::error_valor(json::describir(v), esperado(a.lector)));
                return Json(n);
            }
            return tipo();
        }
        case Lector::Numero:
        case Lector::NumeroOpcional:
            if (!v.is_number()) return tipo();
            // Integers are accepted too and stored as double, so 3 reaches the body as 3.0.
            return Json(v.get<double>());
        case Lector::NumeroF32:
            if (!v.is_number()) return tipo();
            // Rounds to float precision here, so the stored value is exactly what numero_f32 will
            // return.
            return Json(static_cast<double>(static_cast<float>(v.get<double>())));
        case Lector::Objeto:
            if (!v.is_object()) return tipo();
            return v;
        case Lector::ValorJson:
            return v;
        case Lector::Estructura:
        case Lector::EnumeracionOpcional:
            return por_validar();
    }
    return v;
}

// A body that let an exception out (an answer of another program read
// carelessly, a fault of ours): that call fails with a Spanish text, the error
// log keeps the command and the exception's message, and the program goes on.
// The line names no source location: this catch is the only one there is, and
// its file is a path on the machine that built the program.
Respuesta fallo_del_cuerpo(const Comando& comando, const std::exception_ptr& ep) {
    fallo_de_tarea("el comando " + comando.nombre, ep);
    return rechazo(std::string(TEXTO_FALLO_INESPERADO));
}

// The request and callback are taken by value because the coroutine may outlive its caller. The
// command and the states are plain pointers and must stay valid until it ends; a row added to the
// table meanwhile could move the rows and leave comando dangling.
QCoro::Task<void> correr_asincrono(const Comando* comando, Estados* estados, Peticion peticion, Contestar contestar) {
    auto args = leer_argumentos(*comando, peticion);
    if (!args) {
        contestar(rechazo(std::move(args).error()));
        co_return;
    }
    Llamada llamada{comando->nombre, std::move(args).valor(), estados};
    // Optional because Respuesta has no default constructor and the value is made inside the try.
    std::optional<Respuesta> respuesta;
    try {
        respuesta.emplace(co_await comando->asincrono(std::move(llamada)));
    } catch (...) {
        respuesta.emplace(fallo_del_cuerpo(*comando, std::current_exception()));
    }
    // Outside the try, so an exception thrown while answering is not turned into a second answer.
    contestar(std::move(*respuesta));
}

// Created on first use, so it does not depend on the initialization order of other globals.
Gancho<Ejecutor>& ejecutor_fondo() {
    static Gancho<Ejecutor> e;
    return e;
}

}  // namespace

std::string no_encontrado(std::string_view nombre) { return "Command " + std::string(nombre) + " not found"; }

Resultado<Peticion, std::string> peticion_de_pagina(std::string nombre, std::string_view texto, bool binario) {
    Peticion p{std::move(nombre), nullptr, binario};
    // A binary payload leaves args null and its text unread. Such a call can still run a command
    // that takes no arguments; leer_argumentos refuses the rest.
    if (binario) return p;
    auto leido = json::interpretar(texto);
    if (!leido) return falla("invalid args for command `" + p.comando + "`: " + leido.error());
    p.args = std::move(*leido);
    return p;
}

std::string error_argumento(std::string_view clave, std::string_view comando, std::string_view motivo) {
    return "invalid args `" + std::string(clave) + "` for command `" + std::string(comando) + "`: " + std::string(motivo);
}

// Reads in the row's order and stops at the first bad argument, so that is the one the message
// names. Keys the row does not list are ignored and do not reach the body.
Resultado<Json, std::string> leer_argumentos(const Comando& comando, const Peticion& peticion) {
    Json leidos = Json::object();
    for (const Argumento& a : comando.argumentos) {
        if (peticion.binario) {
            return falla(error_argumento(a.clave, comando.nombre,
                                         "command " + comando.nombre + " expected a value for key " + a.clave +
                                             " but the IPC call used a bytes payload"));
        }
        // Arguments that are not an object, such as null or an array, count as having no keys at
        // all.
        const bool hay_objeto = peticion.args.is_object();
        const auto it = hay_objeto ? peticion.args.find(a.clave) : peticion.args.end();
        const bool presente = hay_objeto && it != peticion.args.end();
        // Must come before the missing-key check. The key is left out of the result, which the
        // optional getters of Llamada read as no value.
        if (es_opcional(a.lector) && (!presente || it->is_null())) continue;
        if (!presente) {
            return falla(error_argumento(a.clave, comando.nombre,
                                         "command " + comando.nombre + " missing required key " + a.clave));
        }
        // A null for a required key arrives here as present: Texto refuses it as a wrong type,
        // while ValorJson accepts it.
        auto valor = leer_valor(a, *it);
        if (!valor) return falla(error_argumento(a.clave, comando.nombre, valor.error()));
        leidos[a.clave] = std::move(valor).valor();
    }
    return leidos;
}

// The returned function owns its copy of the variants, so a table row can keep it. The match is
// exact, including case.
std::function<std::optional<std::string>(const Json&)> enumeracion(std::vector<std::string> variantes) {
    return [variantes = std::move(variantes)](const Json& v) -> std::optional<std::string> {
        if (!v.is_string()) return json::error_tipo(json::describir(v), "string or map");
        const auto& texto = v.get_ref<const std::string&>();
        for (const auto& variante : variantes) {
            if (variante == texto) return std::nullopt;
        }
        return json::variante_desconocida(texto, variantes);
    };
}

namespace {

// Shared by the direct path and the lane, so an exception from the body does not reach the lane's
// executor.
Respuesta correr_sincrono(const Comando& comando, const Llamada& llamada) {
    try {
        return comando.sincrono(llamada);
    } catch (...) {
        return fallo_del_cuerpo(comando, std::current_exception());
    }
}

}  // namespace

bool despachar_comando(const Tabla& tabla, Estados& estados, Peticion peticion, Contestar contestar,
                       const Ejecutor& fondo, const Ejecutor& carril) {
    const Comando* comando = tabla.buscar(peticion.comando);
    // On false contestar has not been called, so answering the page is left to the caller.
    if (!comando) return false;

    if (comando->clase == Clase::Sincrona) {
        if (!comando->sincrono) panico("el comando " + comando->nombre + " no tiene cuerpo síncrono");
        // Arguments are read before the lane is chosen, so a bad call is rejected at once, without
        // waiting behind a long job.
        auto args = leer_argumentos(*comando, peticion);
        if (!args) {
            contestar(rechazo(std::move(args).error()));
            return true;
        }
        Llamada llamada{comando->nombre, std::move(args).valor(), &estados};
        // With an empty carril the body runs right here, even for a row marked for the lane.
        if (comando->en_carril && carril) {
            carril([comando, llamada = std::move(llamada), contestar = std::move(contestar)] {
                contestar(correr_sincrono(*comando, llamada));
            });
            // True means the command was found; the answer may come later, from the lane.
            return true;
        }
        contestar(correr_sincrono(*comando, llamada));
        return true;
    }

    if (!comando->asincrono) panico("el comando " + comando->nombre + " no tiene cuerpo asíncrono");
    // The call moves whole into the task; the argument reading happens there.
    fondo([comando, estados = &estados, peticion = std::move(peticion), contestar = std::move(contestar)]() mutable {
        // Moves the captures out, so the executor must run this task no more than once.
        lanzar(correr_asincrono(comando, estados, std::move(peticion), std::move(contestar)));
    });
    return true;
}

void fijar_fondo(Ejecutor fondo) {
    ejecutor_fondo().fijar(std::move(fondo));
}

void en_fondo(std::function<void()> trabajo) {
    // Calls through a local copy, so a later fijar_fondo does not affect this job.
    Ejecutor e = ejecutor_fondo().leer();
    if (!e) panico("no hay hilo de fondo todavía");
    e(std::move(trabajo));
}

}  // namespace lib
