/*
 * Picks the tray's texts and turns menu ids and icon events into actions, without state; the
 * caller acts.
 */
#include "lib/bandeja.hpp"

namespace lib {

TextosBandeja textos_bandeja(bool ingles) {
    if (ingles) return {"Open david", "Quit david"};
    return {"Abrir david", "Salir de david"};
}

AccionBandeja accion_menu(std::string_view id) {
    if (id == kIdAbrir) return AccionBandeja::MostrarVentana;
    if (id == kIdSalir) return AccionBandeja::Salir;
    return AccionBandeja::Nada;
}

AccionBandeja accion_icono(EventoIcono evento, BotonRaton boton, bool soltado) {
    // A press (`soltado` false) falls through to Nada, so press plus release shows the window
    // once.
    if (evento == EventoIcono::Clic && boton == BotonRaton::Izquierdo && soltado) return AccionBandeja::MostrarVentana;
    return AccionBandeja::Nada;
}

}  // namespace lib
