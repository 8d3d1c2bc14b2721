#pragma once
// Small UTF-8 helpers for the shell's logs and files. Limits that are given in
// characters count Unicode scalar values, and a cut never splits one.

#include <cstddef>
#include <string>
#include <string_view>

namespace lib::utf8 {

// Strict check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valido(std::string_view texto);

// The first `n` characters of a valid UTF-8 text (all of it when shorter).
std::string_view primeros(std::string_view texto, std::size_t n);

// The text without Unicode White_Space characters at either end.
std::string_view recortar(std::string_view texto);

}  // namespace lib::utf8
