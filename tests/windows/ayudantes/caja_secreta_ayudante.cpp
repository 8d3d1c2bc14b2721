// Protects or opens a secret for the Windows account it runs as, so that a
// test can play two accounts with two Wine prefixes.
//   caja_secreta_ayudante proteger <text> <file>   writes the protected bytes
//   caja_secreta_ayudante abrir <file>             prints the text, or exits 3
//                                                  when the box is not ours
#include <cstdio>
#include <string>

#include "lib/base/archivos.hpp"
#include "plataforma/caja_secreta.hpp"

int main(int argc, char** argv) {
    const std::string orden = argc > 1 ? argv[1] : "";
    if (orden == "proteger" && argc == 4) {
        auto protegido = plataforma::proteger(argv[2]);
        if (!protegido) {
            std::fprintf(stderr, "%s\n", protegido.error().c_str());
            return 2;
        }
        if (auto r = lib::escribir_archivo_atomico(argv[3], *protegido); !r) {
            std::fprintf(stderr, "%s\n", r.error().c_str());
            return 2;
        }
        return 0;
    }
    if (orden == "abrir" && argc == 3) {
        auto bytes = lib::leer_archivo(argv[2]);
        if (!bytes) {
            std::fprintf(stderr, "%s\n", bytes.error().c_str());
            return 2;
        }
        auto plano = plataforma::desproteger(*bytes);
        if (!plano) return 3;
        std::fwrite(plano->data(), 1, plano->size(), stdout);
        return 0;
    }
    std::fprintf(stderr, "uso: proteger <texto> <archivo> | abrir <archivo>\n");
    return 64;
}
