#pragma once
// Windows compares paths and registry names without regard to ASCII letter
// case (non-ASCII letters must match exactly): the few helpers for that.

#include <string>
#include <string_view>

namespace programas::ascii {

inline char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string minusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = minuscula(c);
    return r;
}

inline bool iguales(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (minuscula(a[i]) != minuscula(b[i])) return false;
    return true;
}

}  // namespace programas::ascii
