#pragma once
// The PC's graphics adapters as DXGI lists them: hardware adapters only, in
// enumeration order, from the first eight indices.
//
// Windows: CreateDXGIFactory1 (dxgi.dll, loaded from System32) and
// EnumAdapters1/GetDesc1. Linux: a stand-in the tests' Windows root scripts,
// <raiz>/dxgi.json:
//   {"adaptadores": [{"descripcion": "…", "vendor_id": 4318, "device_id": 8708,
//                     "dedicada": bytes, "compartida": bytes,
//                     "software": false, "ilegible": false}, …]}
// one element per index ("ilegible": its description cannot be read). No
// root, no file or a file that is not such an object: no factory.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"

namespace plataforma {

struct AdaptadorGrafico {
    std::string nombre;  // the description up to its first NUL, UTF-8
    std::uint32_t vendor_id = 0;
    std::uint32_t device_id = 0;
    std::uint64_t memoria_dedicada = 0;    // bytes
    std::uint64_t memoria_compartida = 0;  // bytes
};

enum class FalloAdaptadores {
    SinFabrica,   // no DXGI factory could be made
    SinHardware,  // the first eight indices hold no hardware adapter
};

using Adaptadores = lib::Resultado<std::vector<AdaptadorGrafico>, FalloAdaptadores>;

Adaptadores adaptadores_graficos();

// ---- The enumeration, shared by both sides (and tested on Linux) ----------

inline constexpr unsigned kIndicesAdaptador = 8;
inline constexpr std::size_t kLargoDescripcion = 128;

struct DescripcionAdaptador {
    std::array<char16_t, kLargoDescripcion> descripcion{};
    std::uint32_t vendor_id = 0;
    std::uint32_t device_id = 0;
    std::uint64_t memoria_dedicada = 0;
    std::uint64_t memoria_compartida = 0;
    bool software = false;
};

// What asking for one index gave.
enum class Indice { Fin, Ilegible, Leido };
using PedirAdaptador = std::function<Indice(unsigned indice, DescripcionAdaptador& salida)>;

// Asks indices 0 to 7 in turn; the first that ends the list stops it, an
// unreadable one or a software one is skipped (it still uses up its index).
// No entry made: SinHardware.
Adaptadores recorrer_adaptadores(const PedirAdaptador& pedir);

// A description's UTF-16 units up to the first NUL (all of them without one)
// as UTF-8, each unpaired surrogate as U+FFFD.
std::string nombre_de_descripcion(std::u16string_view unidades);

}  // namespace plataforma
