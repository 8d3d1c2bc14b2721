/*
 * Hashes the label and the machine id as one string and writes each digest byte as two hex digits,
 * high half first, so 0xA7 becomes "a7"; device_hash passes a fresh reading from id_maquina to
 * huella_de and stores nothing between calls.
 */
#include "shell_commands/huella.hpp"

#include <openssl/evp.h>

#include "plataforma/id_maquina.hpp"

namespace shell_commands {

std::string huella_de(std::string_view machine_guid) {
    std::string texto = std::string(kEtiquetaHuella) + std::string(machine_guid);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    EVP_Digest(texto.data(), texto.size(), digest, &largo, EVP_sha256(), nullptr);
    static const char* d = "0123456789abcdef";
    std::string hex;
    hex.reserve(largo * 2);
    for (unsigned int i = 0; i < largo; ++i) {
        hex += d[digest[i] >> 4];
        hex += d[digest[i] & 15];
    }
    return hex;
}

std::string id_maquina() { return plataforma::leer_machine_guid(plataforma::registro_del_sistema()); }

std::string device_hash() { return huella_de(id_maquina()); }

}  // namespace shell_commands
