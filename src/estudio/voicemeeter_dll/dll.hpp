#pragma once
// VoiceMeeter's remote-control library: finding it through VoiceMeeter's own
// uninstall entry, loading it by absolute path, binding its entry points and
// logging in; then reading one parameter, and writing one and waiting for
// VoiceMeeter to take it.
//
// Every call into the library blocks: callers run on the one thread of
// VoiceMeeter's work and hold the slot's lock
// (estudio::voicemeeter::con_voicemeeter). The library wants its dirty check
// called from one thread only.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace plataforma {
class Registro;
}

namespace estudio::voicemeeter_dll {

#ifdef _WIN32
#define DAVID_VBVMR __stdcall
#else
#define DAVID_VBVMR
#endif

using FnSinArgs = std::int32_t(DAVID_VBVMR*)();
using FnTipo = std::int32_t(DAVID_VBVMR*)(std::int32_t*);
using FnLeer = std::int32_t(DAVID_VBVMR*)(const char*, float*);
using FnEscribir = std::int32_t(DAVID_VBVMR*)(const char*, float);

struct DllVoicemeeter {
    FnSinArgs logout = nullptr;
    FnTipo tipo = nullptr;
    FnSinArgs sucio = nullptr;
    FnLeer leer = nullptr;
    FnEscribir escribir = nullptr;
    void* modulo = nullptr;
    // Whether VoiceMeeter has reported its first update since the login:
    // until then the values it gives are stale.
    bool asentado = false;
};

// The process-wide slot: empty until the first load succeeds, never emptied.
// `envenenado` is set when a piece of work ended abnormally holding the lock.
struct Ranura {
    std::mutex cerrojo;
    bool envenenado = false;
    std::optional<DllVoicemeeter> dll;
};
extern Ranura DLL;

inline constexpr std::string_view kClaveDesinstalar =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VB:Voicemeeter {17359A74-1236-5467}";
// The same key in the 32-bit view, as a 64-bit process sees it.
inline constexpr std::string_view kClaveDesinstalar32 =
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VB:Voicemeeter {17359A74-1236-5467}";
inline constexpr std::string_view kArchivo = "VoicemeeterRemote64.dll";

inline constexpr std::string_view NO_INSTALADO = "Voicemeeter no está instalado en este PC";
inline constexpr std::string_view NO_ENCUENTRO = "No encuentro dónde está Voicemeeter";
// The library's answer -2: no VoiceMeeter running behind it.
inline constexpr std::string_view NO_ABIERTO = "Voicemeeter no está abierto. Ábrelo y vuelve a intentarlo.";
inline constexpr std::string_view SIN_VALORES = "Voicemeeter todavía no dio sus valores; vuelve a intentarlo en un momento";
inline constexpr int kSondeosAsentar = 100;

// What a status of the library means, as ": <meaning>" to follow what failed,
// or "" for a status without a documented meaning.
std::string motivo(std::int32_t codigo);

// The library's absolute path from the uninstall entry, or the text above.
lib::Resultado<std::string> ubicar(plataforma::Registro& registro);

// Finds, loads, binds and logs in. Called only by a lock holder that found
// the slot empty.
lib::Resultado<DllVoicemeeter> cargar(plataforma::Registro& registro);
lib::Resultado<DllVoicemeeter> cargar();

// The entry point's address, or "La DLL de Voicemeeter no tiene <nombre>".
lib::Resultado<void*> simbolo(void* modulo, const std::string& nombre);

// After the login VoiceMeeter's values are stale until its dirty check has
// reported the first update: polls it, 20 ms apart and at most
// kSondeosAsentar times, until it does ("Voicemeeter todavía no dio sus
// valores…" if it never does, tried again by the next call). Only once per
// login.
lib::Resultado<void> asentar(DllVoicemeeter& dll);

// A status of -2 (VoiceMeeter not running) is answered as NO_ABIERTO.
lib::Resultado<float> leer(const DllVoicemeeter& dll, std::string_view parametro);
// Waits up to 25 polls 20 ms apart for VoiceMeeter to report the change (on
// the process clock, so tests run it on a fake one).
lib::Resultado<void> escribir(const DllVoicemeeter& dll, std::string_view parametro, float valor);

}  // namespace estudio::voicemeeter_dll
