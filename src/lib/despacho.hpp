#pragma once
// The command dispatcher: maps each named call of the front end to its row of
// the command table, reads its arguments in parameter order and runs its body,
// synchronous ones at once on the calling (main) thread, asynchronous ones as a
// task on the back-end thread. It keeps no state and holds no lock.
//
// How a subsystem adds its commands:
//   1. In src/<subsistema>/comandos.cpp write `void registrar(lib::Tabla& t)` that
//      calls `t.agregar({...})` once per command (name, Clase, the managed states
//      it takes by type name, its arguments in parameter order with their readers,
//      and the body). Document each command's contract next to its row.
//   2. Add one call of it to `programa::registrar_todos` (src/programa/), which
//      also lets it install its managed state (`estados.instalar<T>()`).
//   Bodies answer `Respuesta` (a JSON value, or `rechazo("texto")`); an async
//   body is a plain coroutine function `QCoro::Task<Respuesta> f(lib::Llamada)`
//   that runs on the back-end thread. A synchronous body that can block for long
//   (waiting on another program) sets `en_carril`. Nothing else is needed: the front end calls
//   it with `__APPSHELL__.invoke("nombre", {clave: valor})`.

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/comandos.hpp"
#include "lib/estados.hpp"
#include "lib/base/resultado.hpp"

namespace lib {

// One call as the bridge hands it over.
struct Peticion {
    std::string comando;
    nlohmann::json args = nlohmann::json::object();
    bool binario = false;  // the page sent raw bytes instead of a JSON value
};

// The call as the page sent it: the command's name and its arguments as JSON
// text (ignored when `binario`). The text is read by the strict JSON reader
// before anything else looks at it, so a payload nested deeper than the JSON
// layer's limit (127) or not valid UTF-8 is refused whole, with
// "invalid args for command `<command>`: <reason>", and nothing ever walks it.
Resultado<Peticion, std::string> peticion_de_pagina(std::string nombre, std::string_view texto, bool binario);

// The answer of a call whose body let an exception out instead of answering.
inline constexpr std::string_view TEXTO_FALLO_INESPERADO =
    "No se pudo terminar: algo inesperado pasó dentro de david. Quedó anotado en el registro de errores.";

// Answers the call once. For asynchronous commands it is called on the back-end
// thread; the bridge carries the answer to the page.
using Contestar = std::function<void(Respuesta)>;

// Runs a piece of work on the thread that owns asynchronous bodies.
using Ejecutor = std::function<void(std::function<void()>)>;

// "Command <name> not found": the bridge's answer when the dispatcher says no.
std::string no_encontrado(std::string_view nombre);

// "invalid args `<key>` for command `<command>`: <reason>"
std::string error_argumento(std::string_view clave, std::string_view comando, std::string_view motivo);

// Reads the JSON arguments of `comando` in parameter order. The value is the
// object the body receives: only the arguments read, optional ones left out when
// absent or null. The first failing argument gives the whole argument error.
Resultado<nlohmann::json, std::string> leer_argumentos(const Comando& comando, const Peticion& peticion);

// `validar` for enumerations written as plain texts ("ancha", "acoplada").
std::function<std::optional<std::string>(const nlohmann::json&)> enumeracion(std::vector<std::string> variantes);

// Dispatches one call. No: no command has that name, nothing ran and `contestar`
// was not called (the bridge answers `no_encontrado`). Yes: the call will be
// answered exactly once, at once for a synchronous command, when its task ends for
// an asynchronous one (argument errors of async commands come from the task too).
// `carril` runs the bodies of synchronous commands marked `en_carril`, one at a
// time in arrival order; their arguments are still read at once.
bool despachar_comando(const Tabla& tabla, Estados& estados, Peticion peticion, Contestar contestar,
                       const Ejecutor& fondo, const Ejecutor& carril = {});

// The back-end thread: start-up sets it once; anyone may post work to it.
void fijar_fondo(Ejecutor fondo);
void en_fondo(std::function<void()> trabajo);

}  // namespace lib
