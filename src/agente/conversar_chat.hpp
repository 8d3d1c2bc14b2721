#pragma once
// The agent over a chat channel (the Telegram bot): everything in and out is
// plain text. One message is the help text, a «sí» or «no» for the one thing
// that waits in the chat (a plan shown there, or a quick fix a live warning
// offered), or one agent turn whose answer is told as text, a plan as a
// numbered list that a «sí» then runs.
//
// From a chat nothing is run that needs the typed word, Windows' permission
// or an install: those plans are shown and left to the app.

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "agente/plan/ejecutar.hpp"
#include "agente/plan/estado.hpp"
#include "agente/turno.hpp"

namespace obs {
struct EstadoObs;
}

namespace agente {

namespace textos_chat {
inline constexpr std::string_view AYUDA =
    "Soy david. Pídeme lo que quieras de tu directo (escenas, micro, cámara, tu PC) y te digo qué haría; con un "
    "«sí», lo hago.";
inline constexpr std::string_view NO = "Vale, no toco nada.";
inline constexpr std::string_view SIN_IA = "Para hablar conmigo desde aquí necesito la IA activada en la app.";
inline constexpr std::string_view SOLO_APP_PALABRA =
    "Esto corta el directo y no tiene vuelta: sólo lo confirmo desde la app.";
inline constexpr std::string_view SOLO_APP_ADMIN =
    "Esto pide permiso de administrador o instala un programa: sólo lo confirmo desde la app.";
inline constexpr std::string_view PREGUNTA = "¿Lo hago? Responde «sí».";
inline constexpr std::size_t MAXIMO_CHARLA = 24;
}  // namespace textos_chat

// The message folded for the yes and no words: lower case, accents folded,
// runs of letters and digits without the stop words, single blanks.
std::string plegar_respuesta(std::string_view mensaje);
bool es_si(std::string_view plegado);
bool es_no(std::string_view plegado);

// A plan the chat may confirm: no typed word, no step that asks for Windows'
// permission, no install.
bool confirmable_por_chat(const plan::Plan& plan);

// What the flow asks of the outside world; tests replace it.
struct EntornoChat {
    // One agent turn (default agente::turno).
    std::function<QCoro::Task<lib::Resultado<ResultadoTurno>>(EntradaTurno)> turno;
    // The quick fix of a kind (default armar_arreglo on the live connection).
    std::function<QCoro::Task<lib::Resultado<plan::Plan>>(std::shared_ptr<obs::EstadoObs>, std::string)> arreglo;
    plan::Entorno plan;  // for the run; its events are never sent
};

// The reply for one chat message. Never fails.
QCoro::Task<std::string> conversar_por_chat(proveedor::Proveedor ajustes, std::string mensaje,
                                            std::shared_ptr<obs::EstadoObs> obs,
                                            std::shared_ptr<EstadoAgente> agente, EntornoChat entorno = {});

}  // namespace agente
