#pragma once
// Streamlabs Desktop's JSON-RPC 2.0 over its pipe, as plain data: the request
// line, the rule that picks the reply out of the lines that arrive, and the
// readers of the few answers the program looks into. The client only moves
// these lines; the fake server in the tests reuses them.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/base/resultado.hpp"

namespace streamlabs {

// {"id":…,"jsonrpc":"2.0","method":…,"params":{"args":[…],"resource":…}} and a line feed.
std::string linea_peticion(std::uint64_t id, std::string_view recurso, std::string_view metodo,
                           const std::vector<nlohmann::json>& args);

// What one line read from the pipe is for a request with id `id`: not its
// reply (skip it; an event is kept), or the reply's result or its error text.
// An error with id null answers the request in flight (only one is ever in
// flight): "busy" while a collection loads or a source is dragged, or a line
// the server could not read.
struct Respuesta {
    bool es_la_respuesta = false;
    bool ocupado = false;
    lib::Resultado<nlohmann::json> resultado = nlohmann::json();
    std::optional<nlohmann::json> evento;  // the "result" of an EVENT line
};
Respuesta leer_linea(std::string_view linea, std::uint64_t id);

// (id, name) of every scene of a getScenes result that has both as texts.
std::vector<std::pair<std::string, std::string>> pares_escena(const nlohmann::json& resultado);

// One JSON array of texts, only whitespace after it.
lib::Resultado<std::vector<std::string>> lista_de_texto(std::string_view texto);
// The list, or an empty one when it could not be read.
std::vector<std::string> lista_o_vacia(lib::Resultado<std::vector<std::string>> lectura);

// The text with every trailing "]" removed.
std::string_view quitar_cierres(std::string_view texto);

// The scene a streamer named among the known names: the exact name, else the
// first whose folded key matches, else the only one that contains the key or
// is contained in it. None when nothing or more than one qualifies.
std::optional<std::string> resolver_nombre(std::string_view consulta, const std::vector<std::string>& nombres);
std::string clave_nombre(std::string_view nombre);

}  // namespace streamlabs
