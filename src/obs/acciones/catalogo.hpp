#pragma once
// The fixed list of actions the action chat can run from one message: who
// owns each one, how it is shown, which arguments it takes (with their
// ranges), what it does to OBS, what confirmation it asks for and which
// command carries it out. Constant data; nothing adds or edits a row at run
// time. Also the check of a proposed action's arguments against its row, with
// the Spanish refusals the streamer reads.

#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace obs::acciones::catalogo {

enum class AgenteAccion { cuadro, eco, turbo, rastro, base };
enum class EfectoAccion { lee, modifica, controla };
enum class ConfirmacionAccion { ninguna, clic, palabra };
enum class TipoArgumento { texto, numero, booleano };

struct Rango {
    double minimo;
    double maximo;
};

struct ArgumentoAccion {
    std::string_view nombre;
    TipoArgumento tipo;
    bool requerido;
    std::string_view descripcion;
    std::optional<Rango> rango;
    // A required argument that this other one stands in for: a volume is
    // a level («a -10 dB») or a step from the present one («súbela»).
    std::string_view salvo = {};
};

struct AccionCatalogo {
    std::string_view id;
    AgenteAccion agente;
    std::string_view titulo;
    std::string_view descripcion;
    std::span<const std::string_view> ejemplos;
    std::span<const ArgumentoAccion> argumentos;
    EfectoAccion efecto;
    ConfirmacionAccion confirmacion;
    bool reversible;
    std::string_view comando;
    bool exigeJuegoCerrado;
};

struct TituloIngles {
    std::string_view id;
    std::string_view titulo;
};

// In table order: the order of the catalogue answer and of every scan.
extern const std::array<AccionCatalogo, 38> FILAS;
extern const std::array<TituloIngles, 38> TITULOS_INGLES;

std::string_view nombre(AgenteAccion a);
std::string_view nombre(EfectoAccion e);
std::string_view nombre(ConfirmacionAccion c);
std::string_view nombre(TipoArgumento t);

// The row with exactly this id (no case folding, no trimming), or none.
const AccionCatalogo* buscar(std::string_view id);
// The English title of an id, or none.
std::optional<std::string_view> titulo_ingles(std::string_view id);

// What a decider proposes: an action id or none, its own text (its reason,
// or its message when it chose nothing), the arguments by name, and fields of
// its own that the check passes through untouched.
struct Propuesta {
    std::optional<std::string> accion;
    std::string texto;
    std::map<std::string, nlohmann::json> argumentos;
    nlohmann::json resto = nlohmann::json::object();
};

struct AccionValidada {
    std::string texto;
    const AccionCatalogo* accion = nullptr;
    nlohmann::json resto = nlohmann::json::object();
    std::map<std::string, nlohmann::json> argumentos;  // only the arguments given, converted
};

namespace error {
struct SinAccion { std::string texto; };
struct AccionDesconocida { std::string id; };
struct FaltaArgumento { std::string id, nombre, descripcion; };
struct ValorNoValido { std::string id, nombre, valor; };
struct FueraDeRango { double valor, minimo, maximo; std::string id, nombre; };
struct ArgumentoDesconocido { std::string id, nombre; };
}  // namespace error

using ErrorCatalogo = std::variant<error::SinAccion, error::AccionDesconocida, error::FaltaArgumento,
                                   error::ValorNoValido, error::FueraDeRango, error::ArgumentoDesconocido>;

// Unknown names first (in byte order of the names), then the row's
// arguments in its declared order; the first failure ends the check.
std::variant<AccionValidada, ErrorCatalogo> validar_argumentos(Propuesta propuesta);

std::string mostrar_error(const ErrorCatalogo& error);

// The whole table as the front end gets it, keys in the row's field order.
nlohmann::ordered_json catalogo_en_json();

}  // namespace obs::acciones::catalogo
