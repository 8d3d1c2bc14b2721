#pragma once
// What the bot answers to one text of the linked Telegram chat. With the
// cloud AI, the agent's chat flow answers; without it, a conversation of
// rules: the help text, numbered install lists from a program search, «sí»
// and «no» for what the bot proposed, and every other text through the
// rule-based decider. Nothing changes before a «sí» or a row's number, and
// what asks for the typed word is only done from the app.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agente/conversar_chat.hpp"
#include "agente/proveedor/ajustes.hpp"
#include "chat/leer.hpp"
#include "lib/base/cerrojo.hpp"
#include "lib/base/resultado.hpp"
#include "obs/acciones/recibo.hpp"

namespace obs {
struct EstadoObs;
}

namespace obs::mod {

namespace textos_telegram {
inline constexpr std::string_view AYUDA =
    "Soy david. Pregúntame como en la app: «estoy listo para salir en vivo?», «por qué se ve pixelado», «ponme la "
    "escena de juego», «clipea eso». Lo que cambia algo te lo pregunto antes; lo que no tiene vuelta (terminar el "
    "directo) sólo se hace desde la app.";
inline constexpr std::string_view SIN_LISTA = "No tengo ninguna lista abierta: dime qué quieres instalar.";
inline constexpr std::string_view NADA_PENDIENTE = "No tengo nada pendiente de confirmar.";
inline constexpr std::string_view NO = "Vale, no hago nada.";
inline constexpr std::string_view DESHACER = "\nSe puede deshacer desde el historial de david.";
}  // namespace textos_telegram

// What the bot proposed and waits for, for one run of the bot.
struct Lista {
    std::vector<chat::informe::Programa> filas;
};
struct Confirmar {
    std::string accion;
    std::string titulo;
    nlohmann::json argumentos = nlohmann::json::object();
};
struct Pendiente {
    lib::CerrojoAsync cerrojo;
    std::variant<std::monostate, Lista, Confirmar> valor;
};

enum class Clase { Ayuda, Numero, Si, No, Pedido };
// The class of a text (trimmed and lower-cased), and the number's value.
Clase clase_de(std::string_view texto, std::uint64_t* numero = nullptr);

// What the conversation asks of the outside world; tests replace it.
struct EntornoTelegram {
    std::function<std::optional<agente::proveedor::Proveedor>()> ia;  // default: the cloud route, if any
    // Blocking; run on the pool.
    std::function<lib::Resultado<obs::acciones::Recibo>(std::string id, std::uint64_t cuando)> instalar;
    std::function<lib::Resultado<std::string>(std::string programa)> encontrar;
    std::function<std::uint64_t()> ahora;
    agente::EntornoChat agente;
};

QCoro::Task<std::string> atender_telegram(std::shared_ptr<obs::EstadoObs> obs,
                                          std::shared_ptr<agente::EstadoAgente> agente,
                                          std::shared_ptr<Pendiente> pendiente, std::string texto,
                                          EntornoTelegram entorno = {});

}  // namespace obs::mod
