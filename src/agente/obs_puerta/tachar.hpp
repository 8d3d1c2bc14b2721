#pragma once
// What the model gets to read of OBS, Streamlabs Desktop and the PC, with the
// secrets struck out: values of members whose name looks like a key, token,
// password or cookie; logins, queries and fragments of web addresses, and
// token-like pieces of their paths; the user name in user folders. Long
// strings and long answers are cut.
//
// Beyond the letter of the rules the model view was first given, three things
// are hidden everywhere because a stream setup is full of them:
//   - every address of any scheme (rtsp://admin:pw@cam, srt://…?passphrase=,
//     ws://…?token=), wherever it stands in a text, loses its user and
//     password and its query, not only texts that begin with http, https, wss
//     or rtmp;
//   - member names holding passphrase, pwd, credential, private or signature
//     count as secret names too;
//   - user folders are masked whatever their case (c:\users\ana, /HOME/ana),
//     every one of them, and before a long string is cut, so no cut or second
//     folder lets a name through.
// Everything here is a pure function: no state, no input or output.

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace agente::obs_puerta {

inline constexpr std::string_view OCULTO = "[oculto]";
inline constexpr std::string_view SIN_PARAMETROS = "[sin parámetros]";
inline constexpr std::string_view RECORTADO = "… [recortado]";
inline constexpr std::string_view RECORTADA_RESPUESTA = "… [recortado: pide algo más concreto]";

inline constexpr std::size_t MAXIMO_TEXTO_ENTERO = 400;   // bytes
inline constexpr std::size_t LARGO_RECORTE = 300;         // characters
inline constexpr std::size_t MINIMO_PIEZA_OCULTA = 24;    // bytes
inline constexpr std::size_t MAXIMO_RESPUESTA = 9000;     // bytes

// A new value with secret members, addresses and user folders struck out.
nlohmann::json tachar_secretos(const nlohmann::json& valor);
// The struck-out value as compact JSON, cut at 9000 bytes.
std::string mostrar_peticion(const nlohmann::json& valor);
// An address without login, fragment and query ("?[sin parámetros]" when a
// query was dropped), token-like path pieces as "[oculto]".
std::string resumir_url(std::string_view url);
// The user name of every user folder in a JSON string masked as "…" (the
// name runs to the next separator, blanks included).
std::string tapar_rutas_json(std::string_view texto);
// Free text: every address shortened and every user folder masked (the name
// ends at a blank, a separator or a line feed).
std::string tapar_rutas(std::string_view texto);
// One word of free text with its trailing white space.
std::string resumir_palabra(std::string_view pieza);

}  // namespace agente::obs_puerta
