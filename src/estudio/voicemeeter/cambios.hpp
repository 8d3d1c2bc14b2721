#pragma once
// VoiceMeeter changes: the five kinds of change and their JSON form, the
// editions with their inputs and outputs, the mapping of a change to one
// parameter, and the apply and undo that leave a receipt (value before,
// value read back, and whether it took).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "estudio/voicemeeter_dll/dll.hpp"
#include "lib/base/resultado.hpp"

namespace estudio::voicemeeter {

enum class TipoVoicemeeter { Basico = 1, Banana = 2, Potato = 3 };

struct Edicion {
    TipoVoicemeeter tipo;
    const char* texto;    // "basico", "banana", "potato"
    const char* nombre;   // "Voicemeeter", ...
    unsigned fisicas, virtuales, a, b;
    unsigned entradas() const { return fisicas + virtuales; }
    unsigned salidas() const { return a + b; }
};
const Edicion& edicion(TipoVoicemeeter tipo);

// A1..An then B1..Bm.
std::vector<std::string> buses(TipoVoicemeeter tipo);

struct GananciaEntrada { std::uint64_t indice = 0; float db = 0; };
struct SilencioEntrada { std::uint64_t indice = 0; bool silenciada = false; };
struct GananciaSalida { std::uint64_t indice = 0; float db = 0; };
struct SilencioSalida { std::uint64_t indice = 0; bool silenciada = false; };
struct Ruta { std::uint64_t indice = 0; std::string ruta; bool activa = false; };
using Cambio = std::variant<GananciaEntrada, SilencioEntrada, GananciaSalida, SilencioSalida, Ruta>;

// The variant named by a tag, or the reader's text listing the five tags.
lib::Resultado<std::size_t> variante_cambio(std::string_view tag);
lib::Resultado<Cambio> leer_cambio(const nlohmann::json& valor);

struct Parametro {
    std::string nombre;
    float valor = 0;
};
lib::Resultado<Parametro> parametro(const Cambio& cambio, TipoVoicemeeter tipo);

struct ReciboVm {
    std::string parametro;
    float antes = 0;
    float despues = 0;
    bool verificado = false;
};
nlohmann::ordered_json recibo_en_json(const ReciboVm& r);

// A 32-bit float as JSON: null when not finite, else the shortest decimal
// that reads back as the same float (−6.3, not its double widening; 0.0 keeps
// its decimal).
nlohmann::ordered_json escribir_campo_f32(float x);

inline constexpr std::string_view NO_ABIERTO = voicemeeter_dll::NO_ABIERTO;
inline constexpr std::string_view NO_SE_DESHACER = "Ese recibo no es de un cambio que david sepa deshacer";

// The running edition, asked afresh.
lib::Resultado<TipoVoicemeeter> leer_tipo(const voicemeeter_dll::DllVoicemeeter& dll);

// How far an apply got before it failed: the parameter and its value read
// before the write, and whether the write went out.
struct Intento {
    std::string parametro;
    std::optional<float> antes;
    bool escrito = false;
};

// Both with the slot's lock held and the library loaded.
lib::Resultado<ReciboVm> aplicar(const voicemeeter_dll::DllVoicemeeter& dll, const Cambio& cambio,
                                 Intento* intento = nullptr);
lib::Resultado<ReciboVm> deshacer(const voicemeeter_dll::DllVoicemeeter& dll, const ReciboVm& recibo);

}  // namespace estudio::voicemeeter
