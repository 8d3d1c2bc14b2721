#pragma once
// The VoiceMeeter mixer as the front end sees it (every strip and bus with
// gain, mute and routes), and the one way in to the library: a piece of work
// run on the one thread of VoiceMeeter's work with the slot's lock held, the
// library loaded and its first values in.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "estudio/voicemeeter/cambios.hpp"
#include "estudio/voicemeeter_dll/dll.hpp"
#include "lib/base/resultado.hpp"

namespace estudio::voicemeeter {

struct CanalVm {
    std::uint64_t indice = 0;
    std::string nombre;
    float gananciaDb = 0;
    bool silenciado = false;
    std::vector<std::string> rutas;
};

struct EstadoVm {
    TipoVoicemeeter tipo = TipoVoicemeeter::Basico;
    std::string nombre;
    std::vector<CanalVm> entradas;
    std::vector<CanalVm> salidas;
};

nlohmann::ordered_json estado_en_json(const EstadoVm& e);

// With the lock held and the library loaded.
lib::Resultado<EstadoVm> leer_estado(const voicemeeter_dll::DllVoicemeeter& dll);

inline constexpr std::string_view BLOQUEADO = "Voicemeeter quedó bloqueado";

using Trabajo = std::function<lib::Resultado<nlohmann::json>(const voicemeeter_dll::DllVoicemeeter&)>;
using Cargador = std::function<lib::Resultado<voicemeeter_dll::DllVoicemeeter>()>;

// Runs `trabajo` as one task of the one thread that does all VoiceMeeter work
// (the library wants its dirty check called from one thread): takes the slot's
// lock (waiting for any other holder), answers "Voicemeeter quedó bloqueado"
// when a holder once ended abnormally, loads the library into an empty slot,
// waits for VoiceMeeter's first values after the login
// (voicemeeter_dll::asentar), runs the work. An exception that leaves the
// work poisons the slot and is answered as a text. The waiting coroutine never
// blocks its thread.
QCoro::Task<lib::Resultado<nlohmann::json>> con_voicemeeter(Trabajo trabajo);
QCoro::Task<lib::Resultado<nlohmann::json>> con_voicemeeter(Trabajo trabajo, voicemeeter_dll::Ranura& ranura,
                                                            Cargador cargador);

// The state read through con_voicemeeter, as JSON.
QCoro::Task<lib::Resultado<nlohmann::json>> estado_voicemeeter();

}  // namespace estudio::voicemeeter
