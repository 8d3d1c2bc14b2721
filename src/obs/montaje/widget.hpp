#pragma once
// Putting a stream widget (clock, Twitch chat, countdown, viewer counter or
// the alerts layer) into a scene the streamer already has: its page is
// written, added as a local browser source, placed by a position word on the
// real canvas, read back, and recorded as a montage so that "déjalo como
// estaba" takes it away again. No OBS snapshot: the record is the undo.
//
// The caller (the action chat) holds the OBS connection lock for the whole run.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "obs/acciones/recibo.hpp"
#include "obs/canal.hpp"
#include "obs/error.hpp"
#include "obs/montaje/plan.hpp"

namespace obs::montaje {

struct PedidoWidget {
    std::string accion;   // estudio.reloj, estudio.chat, estudio.cuenta_atras, estudio.viewers, estudio.capa_alertas
    std::string escena;   // as the streamer named it
    std::string posicion;  // empty: the widget's own place
    std::string formato;  // clock: "12" for the 12-hour form
    double minutos = 0;   // countdown
    std::string canal;    // chat and counter; may be empty
    std::string cancion;  // countdown: what sounds at the end
    std::string idioma;   // alerts layer: "en" for English texts
    std::uint64_t cuando = 0;
};

namespace textos {
inline constexpr std::string_view SIN_CANAL = "Necesito tu canal de Twitch: dímelo una vez y lo guardo.";
inline constexpr std::string_view CANAL_INVALIDO = "ese no es un canal de Twitch válido";
inline constexpr std::string_view CANAL_ESCRITO_MALO =
    "Ese no es un canal de Twitch: escribe su nombre (de 3 a 25 letras, números o _) o su dirección twitch.tv/…";
inline constexpr std::string_view SIN_NUBE = "El contador de viewers necesita el servidor de david (la IA incluida).";
inline constexpr std::string_view DIRECCION_RARA = "el servidor de david devolvió una dirección rara";
inline constexpr std::string_view SIN_REGISTRO = "Se puso, pero no se pudo guardar con qué deshacerlo (";
}  // namespace textos

// The browser source of a widget page: "david · <nombre>", local file, the
// nominal size, never shut down when hidden, restarted when shown or not.
ElementoPlan fuente_widget(std::string_view nombre, const std::filesystem::path& pagina, double ancho, double alto,
                           bool reiniciar);

// Where a widget of `ancho` × `alto` (at 1920 wide) sits on a canvas of
// `W` × `H` for a position word ("pantalla" is the whole canvas; words are
// matched exactly, and any unknown word is the top right corner).
nlohmann::json transformacion_de_posicion(std::string_view palabra, double W, double H, double ancho, double alto);

// Equal, ignoring the case of ASCII letters only.
bool igual_ignorando_mayusculas(std::string_view a, std::string_view b);

// A path as text (invalid characters replaced), when there is one.
std::optional<std::string> texto_os_opcional(const std::optional<std::filesystem::path>& ruta);

// A page writer's failure as an error of the link's kind.
ErrorObs error_de_escritura(std::string texto);

// The channel for the chat and the counter: the given text (a name or an
// address), else canal.json, else the Twitch name of OBS's profile.
QCoro::Task<std::optional<std::string>> resolver_canal(Canal& canal, std::string texto);

// Takes away an input just made, shown by item `id` of `escena` (the item
// first), and returns once OBS has let it go (looked up by its uuid when
// known; esperar_que_suelte), so that the next try finds its name free: what
// OBS still holds then; the input's removal failure when OBS refused it.
QCoro::Task<ResultadoObs<std::vector<Ida>>> quitar_fuente_nueva(Canal& canal, std::string nombre, std::string uuid,
                                                                std::string escena, std::int64_t id);
// Places the widget and stores its record in the montages folder.
QCoro::Task<ResultadoObs<obs::acciones::Recibo>> poner_widget(PedidoWidget pedido, Canal& canal);

// The same with the folders given (tests).
QCoro::Task<ResultadoObs<obs::acciones::Recibo>> poner_widget(PedidoWidget pedido, Canal& canal,
                                                              std::filesystem::path widgets,
                                                              std::filesystem::path montajes);

}  // namespace obs::montaje
