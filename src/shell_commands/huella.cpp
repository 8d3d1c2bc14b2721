#include <openssl/sha.h>

#include <fstream>
#include <iterator>

#include "shell_commands/comandos.hpp"

namespace shell_commands {
namespace {

// Fixed in every build: changing it changes every installation's fingerprint.
constexpr std::string_view ETIQUETA = "dvd1";

}  // namespace

std::string huella_de(std::string_view id) {
    std::string texto(ETIQUETA);
    texto += id;
    unsigned char resumen[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), resumen);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (unsigned char b : resumen) {
        out += hex[b >> 4];
        out += hex[b & 0x0f];
    }
    return out;
}

std::string id_maquina() {
    // systemd's machine id is this system's counterpart of Windows' MachineGuid:
    // stable per installation, different between installations.
    std::ifstream f("/etc/machine-id", std::ios::binary);
    if (!f) return {};
    std::string id((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    while (!id.empty() && (id.back() == '\n' || id.back() == '\0')) id.pop_back();
    return id;
}

std::string device_hash() { return huella_de(id_maquina()); }

}  // namespace shell_commands
