#pragma once
// The one closed table of what may be written into an OBS source, filter or
// transition: per kind, each setting that may be written, its type and its
// bound, the streamer's words for it and where the bound comes from. A kind,
// a setting or a nesting that no row names is never written, whoever writes
// it (a plan, a restore of a file someone may have planted, an undo kept on
// disk). The checks over it live in reglas_ajustes.hpp; this header only
// shows the rows, so that a test can walk every one of them against OBS.
//
// The bounds are what OBS survives in the worst combination the table lets
// through, which is sometimes narrower than what OBS's settings window
// offers: each row says which.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace obs::reglas_ajustes {

enum class Clase { entrada, filtro, transicion };

enum class Tipo {
    entero,         // a whole number in [minimo, maximo]
    numero,         // a number, decimals allowed, in [minimo, maximo]
    si_no,          // true or false
    opcion,         // one value of `opciones`, exactly as OBS's own list writes it
    tamano,         // a text "WxH", each side a whole number in [minimo, maximo];
                    // or a text with no digit at all (OBS's own «automatic» in any language)
    tamano_o_proporcion,  // as `tamano`, or "W:H" with each part in [1, 100], or a text
                          // that does not start with a digit (OBS's «none», «canvas»)
    color,          // OBS's 0xAABBGGRR as a whole number in [0, 4294967295]
    letra,          // {face, size, style, flags}: face and style texts of at most `largo`
                    // bytes, size a whole number in [minimo, maximo], flags in [0, 15]
    texto,          // a text of at most `largo` bytes
    letras,         // a text a text source draws: at most `largo` bytes, every letter of
                    // the closed set OBS has room for (reglas_efectivas.hpp)
    archivo,        // "" or a local file (ruta_permitida) ending in one of `extensiones`
    archivos,       // the slideshow's list [{value, hidden, selected}], at most `largo`
                    // entries, each value a file as `archivo`
    direccion,      // "" or an http/https address of at most `largo` bytes
    identificador,  // an id OBS itself lists (device, window, monitor, source name): a
                    // text of at most `largo` bytes; when `opciones` is not empty, it
                    // must start with one of them ("|"-separated prefixes)
};

struct Fila {
    Clase clase;
    std::string_view tipos;        // OBS kind ids, exactly (versions included), space-separated
    std::string_view clave;        // the setting's key in the kind's settings
    Tipo tipo;
    double minimo = 0;             // entero, numero, tamano*, letra (its size)
    double maximo = 0;
    std::size_t largo = 0;         // texto, direccion, identificador, letra (face), archivos (entries), tamano
    std::string_view opciones;     // opcion: values separated by "|"; numbers and true/false as text
    std::string_view extensiones;  // archivo, archivos: lower-case extensions separated by spaces
    std::string_view nombre;       // the streamer's words for it
    std::string_view origen;       // where the bound comes from
};

// Every row, in the table's order.
std::span<const Fila> filas();

// Kinds that may be made but take no setting at all, one row each with an
// empty `clave` (the invert-polarity filter, the fade and cut transitions).
std::span<const Fila> tipos_sin_ajustes();

// Every kind of `clase` the table names, once each, in the table's order
// (those of tipos_sin_ajustes too).
std::vector<std::string_view> tipos_de(Clase clase);

// The row of setting `clave` in kind `tipo`, or nullptr when the table does
// not name it. With an empty `tipo` (a source whose kind is not known), every
// row of that setting in any kind of the class.
const Fila* fila_de(Clase clase, std::string_view tipo, std::string_view clave);
std::vector<const Fila*> filas_de(Clase clase, std::string_view tipo, std::string_view clave);

// One of a row's lists split into its items: `tipos` and `extensiones` by
// ' ', `opciones` by '|'.
std::vector<std::string_view> partes(std::string_view lista, char separador);

// Whether the kind id is in the row's `tipos`.
bool es_de(const Fila& fila, std::string_view tipo);

// The values to try at a row's edges. `menor` and `mayor` are allowed (the
// smallest and the largest: the longest text, the largest size, the longest
// path under `carpeta`; a text, `largo` bytes of as many different letters
// of several scripts as fit, the worst for OBS to draw); `fuera` are values
// just past the bound, each refused.
// Files are named under `carpeta` (absolute, with no hidden piece): a test
// that sends them creates them first. Types without an order (yes/no, a
// choice, a colour) give their first and last allowed values.
struct Extremos {
    nlohmann::json menor;
    nlohmann::json mayor;
    std::vector<nlohmann::json> fuera;
};
Extremos extremos(const Fila& fila, std::string_view carpeta = "/tmp/david-prueba");

// The kind's settings with every row at its `mayor`: all settings at once.
nlohmann::json todo_al_maximo(Clase clase, std::string_view tipo, std::string_view carpeta = "/tmp/david-prueba");

}  // namespace obs::reglas_ajustes
