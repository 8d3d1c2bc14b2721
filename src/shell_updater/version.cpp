/*
 * Turns version text into a Version and ranks two of them. Parsing peels the text from the right:
 * build data is checked and dropped, pre-release identifiers are stored, and exactly three numbers
 * must remain. Ranking looks at the pre-release only when all three numbers tie.
 */
#include "shell_updater/version.hpp"

#include <charconv>

namespace shell_updater {

namespace {

// Accepts "0" but not "01" or a sign; a value too large for n fails in from_chars.
bool numero(std::string_view t, unsigned long long& n) {
    if (t.empty() || (t.size() > 1 && t[0] == '0')) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    return ec == std::errc() && p == t.data() + t.size();
}

bool identificador(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
    return true;
}

// Empty pieces are kept, so "1..2" gives "1", "", "2" and the callers' checks reject it. The views
// point into t's text.
std::vector<std::string_view> partir(std::string_view t, char sep) {
    std::vector<std::string_view> s;
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = t.find(sep, i);
        s.push_back(t.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
        if (j == std::string_view::npos) return s;
        i = j + 1;
    }
}

}  // namespace

std::optional<Version> leer_version(std::string_view texto) {
    // Cut before looking for "-", since build data may hold hyphens: "1.0.0+a-b" has no
    // pre-release.
    if (const auto mas = texto.find('+'); mas != std::string_view::npos) {
        for (auto id : partir(texto.substr(mas + 1), '.'))
            if (!identificador(id)) return std::nullopt;
        texto = texto.substr(0, mas);
    }
    Version v;
    // Only the first hyphen splits: "1.0.0-rc-1" stores the single identifier "rc-1".
    if (const auto menos = texto.find('-'); menos != std::string_view::npos) {
        for (auto id : partir(texto.substr(menos + 1), '.')) {
            if (!identificador(id)) return std::nullopt;
            v.previa.emplace_back(id);
        }
        texto = texto.substr(0, menos);
    }
    auto partes = partir(texto, '.');
    if (partes.size() != 3 || !numero(partes[0], v.mayor) || !numero(partes[1], v.menor) || !numero(partes[2], v.parche))
        return std::nullopt;
    return v;
}

int comparar(const Version& a, const Version& b) {
    for (auto [x, y] : {std::pair{a.mayor, b.mayor}, std::pair{a.menor, b.menor}, std::pair{a.parche, b.parche}})
        if (x != y) return x < y ? -1 : 1;
    // With equal numbers, 1.0.0 ranks above 1.0.0-rc.1.
    if (a.previa.empty() || b.previa.empty()) return a.previa.empty() == b.previa.empty() ? 0 : (a.previa.empty() ? 1 : -1);
    for (std::size_t i = 0; i < a.previa.size() && i < b.previa.size(); ++i) {
        unsigned long long na = 0, nb = 0;
        const bool da = numero(a.previa[i], na), db = numero(b.previa[i], nb);
        // Compared by value, so rc.10 is newer than rc.9; as text it would be older.
        if (da && db) {
            if (na != nb) return na < nb ? -1 : 1;
        } else if (da != db) {
            return da ? -1 : 1;  // numeric identifiers sort first
        } else if (a.previa[i] != b.previa[i]) {
            return a.previa[i] < b.previa[i] ? -1 : 1;
        }
    }
    // All shared identifiers match, so the longer list is newer: rc < rc.1.
    if (a.previa.size() == b.previa.size()) return 0;
    return a.previa.size() < b.previa.size() ? -1 : 1;
}

}  // namespace shell_updater
