#pragma once
// Reading an unsigned 64-bit command argument, with the command layer's
// argument error: "invalid args `<key>` for command `<command>`: <reason>".
// Used by commands whose integer arguments are read in their bodies rather
// than by the table's U64 reader.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace lib {

// `args` is the call's JSON argument payload. Missing key (or a payload that is
// not an object): "command <command> missing required key <key>"; a negative
// integer: "invalid value: integer `-1`, expected u64"; a fraction, an exponent
// or any other JSON type: "invalid type: <found>, expected u64".
Resultado<std::uint64_t, std::string> argumento_u64(std::string_view comando, const nlohmann::json& args,
                                                    std::string_view clave);

}  // namespace lib
