/*
 * Draws a link code from one random 32-bit number, valid for kVidaCodigo seconds with zero
 * failures counted.
 */
#include "telegram/estado.hpp"

#include <random>

#include "telegram/protocolo.hpp"

namespace telegram {

CodigoEnlace nuevo_codigo(std::uint64_t ahora) {
    std::random_device fuente;
    const std::uint32_t n = static_cast<std::uint32_t>(fuente());
    return CodigoEnlace{codigo_de(n), ahora + kVidaCodigo, 0};
}

}  // namespace telegram
