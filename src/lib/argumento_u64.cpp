/*
 * Reads one member of a command's JSON arguments as a u64, or refuses with a text naming key and
 * command.
 */
#include "lib/argumento_u64.hpp"

#include "json/mensajes.hpp"

namespace lib {

Resultado<std::uint64_t, std::string> argumento_u64(std::string_view comando, const nlohmann::json& args,
                                                    std::string_view clave) {
    auto error = [&](const std::string& razon) {
        return falla("invalid args `" + std::string(clave) + "` for command `" + std::string(comando) + "`: " + razon);
    };
    if (!args.is_object() || !args.contains(clave))
        return error("command " + std::string(comando) + " missing required key " + std::string(clave));
    const auto& v = args.at(std::string(clave));
    // Tested first because is_number_integer() also accepts unsigned numbers: 2^63 read as int64
    // would come out negative and be refused.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        // Parsed text holds 5 as unsigned; a value built from a C++ int is signed and passes here.
        if (n >= 0) return static_cast<std::uint64_t>(n);
        return error(json::error_valor(json::describir(v), "u64"));
    }
    return error(json::error_tipo(json::describir(v), "u64"));
}

}  // namespace lib
