/*
 * Reads the stored machine GUID and, outside Windows, seeds it from a machine-id file when the
 * registry reports it missing. An empty answer from guid_desde_machine_id means unusable text, and
 * then nothing is stored.
 */
#include "plataforma/id_maquina.hpp"

#include <iterator>

#include "lib/base/archivos.hpp"

namespace plataforma {

std::string guid_desde_machine_id(std::string_view t) {
    constexpr std::string_view kBlanco = " \t\r\n";
    auto inicio = t.find_first_not_of(kBlanco);
    if (inicio == std::string_view::npos) return {};
    t = t.substr(inicio, t.find_last_not_of(kBlanco) - inicio + 1);
    if (t.size() != 32) return {};
    std::string hex;
    for (char c : t) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
        hex += c;
    }
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

std::string leer_machine_guid(Registro& registro, const std::filesystem::path& machine_id) {
    auto v = registro.leer(Raiz::Maquina, kClaveCriptografia, "MachineGuid");
    // A value that exists ends the search even when it is not text: a DWORD gives an empty string
    // and is not overwritten.
    if (v) return v->como_texto().value_or("");
#ifdef _WIN32
    (void)machine_id;
    return {};
#else
    // Only a missing value may be seeded; after another error, such as a store without read
    // rights, nothing is written.
    if (!v.error().no_encontrado()) return {};
    auto contenido = lib::leer_archivo(machine_id, 4096);
    if (!contenido) return {};
    std::string guid = guid_desde_machine_id(*contenido);
    if (guid.empty()) return {};
    // Kept so that the fingerprint stays the same even if the system's id
    // later changes or goes away; a failed write only means we seed again.
    (void)registro.escribir(Raiz::Maquina, kClaveCriptografia, "MachineGuid", ValorRegistro::sz(guid));
    return guid;
#endif
}

}  // namespace plataforma
