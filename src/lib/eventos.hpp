#pragma once
// Events from the back end to the front end. Any subsystem, on any thread,
// calls `lib::emitir("david://alerta", carga)`; the shell carries the event to
// every listener of the page (`__APPSHELL__.listen(nombre, manejador)`).

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace lib {

// Event names: letters, digits, "-", "/", ":" and "_", not empty.
bool nombre_evento_valido(std::string_view nombre);

// Sends the event to the front end. Never fails towards the caller: before the
// shell is up, or for an invalid name, the event is dropped.
void emitir(std::string_view evento, nlohmann::json carga = nullptr);

// Where events go. The desktop shell sets it once at start-up; tests set a fake.
using Receptor = std::function<void(std::string evento, nlohmann::json carga)>;
void fijar_receptor_eventos(Receptor receptor);

}  // namespace lib
