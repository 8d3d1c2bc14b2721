#pragma once
// The stream widgets' pages: a clock, a countdown, a viewer counter and the
// Twitch chat, each a small standalone HTML file in the widgets folder that
// OBS shows as a local browser source. Once written a page needs nothing of
// the program: the clock and the countdown run on their own, the chat reads
// Twitch as an anonymous viewer, the counter polls the address the cloud gave.
//
// Also here: the countdown's end sound (the built-in fanfare or a copy of the
// user's own file), the Twitch channel-name check and the saved channel.
//
// A viewer's text never becomes markup: the chat page builds its bubbles with
// text nodes, and the names of the page (channel, theme) are checked or our
// own before they are written.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "estudio/disenos/tema.hpp"
#include "lib/base/resultado.hpp"

namespace obs::montaje {

// <designs folder>/widgets. Creates nothing.
std::filesystem::path carpeta_widgets();

// ---- The Twitch channel ------------------------------------------------------------

// Trimmed, every leading '#' removed, lower case; then 3 to 25 characters of
// a-z, 0-9 and '_'. Anything else: nothing ("@canal" included).
std::optional<std::string> canal_normalizado(std::string_view texto);

// <data folder>/canal.json.
std::filesystem::path ruta_canal();

// Writes {"twitch":"<channel>"} as the whole of canal.json when the text
// passes the check; anything that fails is left alone, silently.
void guardar_canal(std::string_view texto);

// The channel in canal.json when it is there and passes the check.
std::optional<std::string> canal_guardado();

// What the streamer wrote, with a leading "@", "https://", "www." and the
// Twitch address prefix removed, when it then passes the check.
std::optional<std::string> canal_de_texto(std::string_view texto);

// ---- The countdown's end sound -----------------------------------------------------

struct SinSonido {
    bool operator==(const SinSonido&) const = default;
};
struct Fanfarria {
    bool operator==(const Fanfarria&) const = default;
};
struct SonidoArchivo {
    std::string nombre;  // the copy's file name inside the widgets folder
    bool operator==(const SonidoArchivo&) const = default;
};
using SonidoFinal = std::variant<SinSonido, Fanfarria, SonidoArchivo>;

// The largest sound file copied beside the page.
inline constexpr std::uintmax_t kTopeSonido = 60u * 1024u * 1024u;

// The `cancion` text: empty → none; "fanfarria", "fanfare", "campana",
// "aviso", "sonido" (any case) → the fanfare; anything else is the path of a
// sound file (mp3, wav, ogg, m4a, aac, flac or opus, at most 60 MiB), copied
// into `widgets` as "sonido-<10 hex digits of its SHA-256>.<ext>".
lib::Resultado<SonidoFinal> elegir_sonido(const std::filesystem::path& widgets, std::string_view texto);

// The extension of the path's last component, lower case; empty when it has
// none (".mp3" and ".." have none).
std::string extension_de(std::string_view ruta);

// ---- The pages ---------------------------------------------------------------------

// Page writers: create `widgets`, write the page whole and answer its path;
// a failure is the system's error text.
lib::Resultado<std::filesystem::path> pagina_reloj(const std::filesystem::path& widgets,
                                                   const estudio::disenos::Tema& tema, bool veinticuatro);
lib::Resultado<std::filesystem::path> pagina_cuenta_atras(const std::filesystem::path& widgets,
                                                          const estudio::disenos::Tema& tema, std::uint32_t segundos,
                                                          const SonidoFinal& sonido);
// `canal` must have passed canal_normalizado.
lib::Resultado<std::filesystem::path> pagina_chat(const std::filesystem::path& widgets,
                                                  const estudio::disenos::Tema& tema, const std::string& canal);

// The counter page's text; the address is written as a JSON string.
std::string pagina_viewers(const estudio::disenos::Tema& tema, std::string_view direccion);

// The page texts and names, for the writers and their tests.
std::string html_reloj(const estudio::disenos::Tema& tema, bool veinticuatro);
std::string html_cuenta_atras(const estudio::disenos::Tema& tema, std::uint32_t segundos, const SonidoFinal& sonido);
std::string html_chat(const estudio::disenos::Tema& tema, const std::string& canal);
std::string nombre_cuenta_atras(std::uint32_t segundos, const SonidoFinal& sonido, std::string_view tema);

// The countdown's length held between 15 s and 3 h.
std::uint32_t segundos_de_cuenta(std::uint32_t segundos);

}  // namespace obs::montaje
