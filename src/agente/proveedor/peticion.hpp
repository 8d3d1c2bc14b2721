#pragma once
// The body of a model request, as plain JSON: the conversation, the limits,
// and the "david" member that tells the cloud proxy which system text and
// tools to put in (by reference: the body itself never carries them).
// Every object is written with its keys in byte order, compactly.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "agente/proveedor/ajustes.hpp"

namespace agente::proveedor {

// A copy of each message, in order, with every known secret
// (lib::sin_secretos_conocidos) hidden in its texts; thinking blocks and the
// members that tie blocks together are copied as they are. What the
// streamer typed comes here already redacted (lib::redactar_conversacion,
// in mensajes_del_turno).
nlohmann::json mensajes_json(const std::vector<nlohmann::json>& mensajes);

// {"potente", "tarea"?, "disena"?, "peticion"?}.
nlohmann::json objeto_david(const Proveedor& ajustes);

// Adds "textos": {"version", "sistema"} to the body's "david".
void poner_textos(const Proveedor& ajustes, nlohmann::json& cuerpo, std::string_view sistema);

nlohmann::json cuerpo_agente(const Proveedor& ajustes, const std::vector<nlohmann::json>& mensajes,
                             bool herramientas_permitidas);
nlohmann::json cuerpo_disenador(const Proveedor& ajustes, const std::vector<nlohmann::json>& mensajes);

// The bytes sent.
std::string texto_cuerpo(const nlohmann::json& cuerpo);

// A random version-4 UUID, 36 lowercase characters.
std::string uuid_v4();

}  // namespace agente::proveedor
