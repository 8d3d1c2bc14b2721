#pragma once
// The exit routine, reached from the tray's "exit" item and the command
// `exit_app`. It runs once per process: it tells the front end
// (`appshell-exiting`, payload null), waits 200 ms so the page can react, and
// then ends the event loop with code 0. Later calls do nothing.
//
// The window system's part is injected, so the order and the once-only rule
// are tested here and the Qt shell only supplies the four operations.

#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>

namespace shell_commands {

inline constexpr std::string_view kEventoSaliendo = "appshell-exiting";
inline constexpr std::chrono::milliseconds kEsperaSalida{200};
inline constexpr int kCodigoSalida = 0;

struct AccionesSalida {
    // Emits `appshell-exiting` with the payload null to every window. A
    // failure is ignored by the routine.
    std::function<void()> emitir_saliendo;
    // Runs the continuation after the wait, on the run time's timer; returns at once.
    std::function<void(std::chrono::milliseconds, std::function<void()>)> esperar;
    // Asks the event loop to end with the code; false when the request cannot
    // be delivered.
    std::function<bool(int codigo)> pedir_fin;
    // The shell's clean-up, then the process ends at once with the code.
    std::function<void(int codigo)> terminar_ya;
};

class Salida {
public:
    explicit Salida(AccionesSalida acciones = {}) : acciones_(std::move(acciones)) {}

    void configurar(AccionesSalida acciones) { acciones_ = std::move(acciones); }

    // Starts the exit the first time it is called and answers true; every
    // later call answers false and does nothing. Never waits.
    bool pedir();
    bool saliendo() const { return bandera_.load(); }

private:
    AccionesSalida acciones_;
    std::atomic<bool> bandera_{false};
};

// The routine of this process. The shell configures it at start-up, before
// the tray or the bridge can call it.
Salida& salida_del_proceso();
bool request_exit();

}  // namespace shell_commands
