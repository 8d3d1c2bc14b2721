#pragma once
// ASCII-only case folding, for names Windows compares that way (image file
// names, paths): letters outside A-Z are left as they are.

#include <string>
#include <string_view>

namespace lib::ascii {

inline char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string minusculas(std::string_view texto) {
    std::string s(texto);
    for (char& c : s) c = minuscula(c);
    return s;
}

inline bool iguales(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (minuscula(a[i]) != minuscula(b[i])) return false;
    return true;
}

}  // namespace lib::ascii
