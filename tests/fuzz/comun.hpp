#pragma once
// What every fuzz target shares: the input as text, and a check that stops
// the run with a message (libFuzzer keeps the input that did it).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

inline std::string_view texto(const std::uint8_t* datos, std::size_t n) {
    return {reinterpret_cast<const char*>(datos), n};
}

[[noreturn]] inline void fallo(const char* que) {
    std::fprintf(stderr, "propiedad rota: %s\n", que);
    std::abort();
}

#define FUZZ_EXIGIR(condicion)                  \
    do {                                        \
        if (!(condicion)) ::fuzz::fallo(#condicion); \
    } while (false)

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool utf8_valido(std::string_view s);

}  // namespace fuzz
