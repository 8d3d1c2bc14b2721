#pragma once
// What may be written into an OBS source, filter or transition, whoever
// writes it: a plan step the model wrote, a snapshot put back, the undo kept
// in a plan's journal, the design pages' own undo. Every one of them goes
// through the one closed table of tabla_ajustes.hpp: a kind, a setting or a
// nesting it does not name is refused, and each value is held to its row
// (numbers to their range, texts to their length, sizes written as text to
// each side's bound, files to local files of the kinds that setting opens
// and outside the folders that hold secrets, web addresses to http/https).
// Only a snapshot this program signed puts back what it captured, and even
// then the numbers pass revisar_numeros before the wire. The last gate before
// the wire (puerta_unica.hpp) runs these checks on every request that writes
// settings, by the kind OBS says the source is, and then judges what OBS
// will hold once it takes it (reglas_efectivas.hpp).
//
// Pure functions over plain JSON, below both the plan and the restore.

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "obs/tabla_ajustes.hpp"

namespace obs::reglas_ajustes {

// The settings a request writes: which class, which member holds them and
// which member names the kind (empty when the request does not say it).
struct Forma {
    Clase clase;
    std::string_view ajustes;
    std::string_view tipo;
};
std::optional<Forma> forma_de(std::string_view peticion);

// Settings for a source, filter or transition of kind `tipo`: nothing when
// the table lets every one of them be written, the first refusal otherwise.
// An empty `tipo` (not known: a source that is not there yet, a transition
// OBS did not name) takes each setting by any kind's row of it; the step
// checks again with the real kind before it sends.
std::optional<std::string> revisar(Clase clase, std::string_view tipo, const nlohmann::json& ajustes);

// The same for a whole request that writes settings (CreateInput,
// SetInputSettings, CreateSourceFilter, SetSourceFilterSettings,
// SetCurrentSceneTransitionSettings), with the kind it names or, when given,
// the kind OBS says the source or filter is. Nothing for other requests.
std::optional<std::string> revisar_peticion(std::string_view peticion, const nlohmann::json& datos,
                                            std::optional<std::string_view> tipo_real = std::nullopt);

// A kind never written whatever its settings: filters that load a plugin.
std::optional<std::string> tipo_vetado(Clase clase, std::string_view tipo);

// One setting's key and value against the table: nothing when it may be
// written, why not otherwise.
std::optional<std::string> revisar_valor(Clase clase, std::string_view tipo, std::string_view clave,
                                         const nlohmann::json& valor);

// Recorded settings as the restore of a file this program did not sign may
// write them back: the ones that pass revisar_valor, and for each one left
// out, the setting in the streamer's words and why.
struct Depurados {
    nlohmann::json ajustes = nlohmann::json::object();
    std::vector<std::pair<std::string, std::string>> fuera;
};
Depurados depurar(Clase clase, std::string_view tipo, const nlohmann::json& ajustes);

// Only the numbers of the settings a request writes (sizes written as text
// among them), for the last gate before the wire, where the kind of an
// existing source is not known: a setting the table names gets the widest
// range any kind gives it, any other number what 32 bits hold, and a number
// nested deeper than any row goes (the fonts' and slideshows' two levels)
// with room to spare is refused.
std::optional<std::string> revisar_numeros(std::string_view peticion, const nlohmann::json& datos);

// A setting in the streamer's words ("el retraso en milisegundos"), or
// "el ajuste «clave»" for one without words of its own.
std::string nombre_de(Clase clase, std::string_view tipo, std::string_view clave);

// What `ajustes` will write, in the streamer's words, for the plan's card:
// "el retraso en milisegundos: 300; el color: #FF0000"; empty when nothing.
std::string en_palabras(Clase clase, std::string_view tipo, const nlohmann::json& ajustes);

// A web address as a browser reads it, taken apart for judging: the scheme
// and the host in lower case, the host's percent-escapes undone and its
// trailing dots gone, the port (0 when none) and whatever follows the host.
// Read the way OBS's browser does (leading and trailing blanks dropped, any
// run of "/" or "\\" after the scheme, the host ending at "/", "\\", "?" or
// "#"), so what is judged is the host the page will come from. Nothing when
// it cannot be read that way.
struct DireccionWeb {
    std::string esquema;
    std::string host;
    unsigned puerto = 0;
    bool con_usuario = false;  // "user@" or "user:password@" before the host
    std::string resto;
};
std::optional<DireccionWeb> leer_direccion(std::string_view url);

// A page OBS's browser may open: http or https to a real host ("localhost",
// a name with a dot in it, an IP address), never OBS's own "absolute" host
// (OBS's browser serves http://absolute/<path> from the disk) or any other
// one-word name, with no user before the host and no letters outside plain
// ASCII in it (the browser would map them onto another name). Nothing when
// it may be opened; why not otherwise, in the streamer's words.
std::optional<std::string> revisar_direccion(std::string_view url);

// An absolute path on this machine: "/…" or "X:\…" (or "X:/…"), without "..",
// a network share ("\\host\…", "//…"), a device or namespace path ("\\?\…",
// "\\.\…", "/dev/…", "/proc/…", "CON", "NUL", "COM1", …) or control characters.
bool ruta_local(std::string_view ruta);

// Folders whose files never reach OBS, and the ones inside them that may.
struct Lugares {
    std::vector<std::string> vetados;     // this program's data folder
    std::vector<std::string> permitidos;  // its own design pages
    // Where a path really leads, links followed as far as they exist, or
    // nothing when that cannot be told; without one, a path is judged as
    // written. The machine's own follows them on its file system.
    std::function<std::optional<std::string>(std::string_view)> resolver;
    // The streamer's home folders as `resolver` gives them: never a system
    // folder, wherever the system keeps them (/var/home on some Linux).
    std::vector<std::string> casas;
};
// This machine's, from the environment.
Lugares lugares();

// A file OBS may open: ruta_local, and not under OBS's own configuration
// (a piece "obs-studio" or "com.obsproject.Studio"), nor a hidden folder or
// file (a piece starting with "."), nor a system folder, nor a folder of
// `l.vetados` unless within one of `l.permitidos`. Each piece is judged as
// Windows opens it (in any case, its trailing dots and spaces gone); a
// Windows short name ("OBS-ST~1") is refused, as it may name any folder. The
// path written and the one `l.resolver` says it leads to must both pass.
bool ruta_permitida(std::string_view ruta, const Lugares& l);
bool ruta_permitida(std::string_view ruta);
// The same, with the reason in the streamer's words; nothing when it may.
std::optional<std::string> por_que_no_ruta(std::string_view ruta, const Lugares& l);

}  // namespace obs::reglas_ajustes
