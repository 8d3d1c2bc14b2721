#pragma once
// The notification-area icon and its menu, as data: the Qt side builds them
// from these and routes their events through `accion_menu` / `accion_icono`.

#include <string>
#include <string_view>

namespace lib {

inline constexpr std::string_view kIdIconoBandeja = "david";
inline constexpr std::string_view kIdAbrir = "open";
inline constexpr std::string_view kIdSalir = "exit";

struct TextosBandeja {
    std::string abrir;  // item `open`
    std::string salir;  // item `exit`
};

// Fixed at launch from `idioma_ingles`.
TextosBandeja textos_bandeja(bool ingles);

enum class AccionBandeja { Nada, MostrarVentana, Salir };

// By the menu item's id, exact and case-sensitive: "open" shows the window,
// "exit" runs the exit routine, anything else does nothing.
AccionBandeja accion_menu(std::string_view id);

enum class BotonRaton { Izquierdo, Derecho, Medio };
enum class EventoIcono { Clic, DobleClic, Entrar, Mover, Salir };

// Only the left button coming up over the icon shows the window.
AccionBandeja accion_icono(EventoIcono evento, BotonRaton boton, bool soltado);

}  // namespace lib
