// Every sentence the program itself writes (errors, refusals, receipts, card
// texts) goes through the redactor on its way to a log or to the model: none
// may come out changed unless it carries a value. The texts are read from the
// sources at test time, so a new message is checked the day it is written.

#include "lib/redactor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/base/utf8.hpp"
#include "soporte/rutas.hpp"

namespace unidad_lib_redactor_textos_test {

namespace {

namespace fs = std::filesystem;

// The characters a C++ escape stands for; others are kept as written.
std::string sin_escapes(const std::string& s) {
    std::string t;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            t += s[i];
            continue;
        }
        const char c = s[++i];
        auto hex = [&](std::size_t n) {
            const std::uint32_t v = static_cast<std::uint32_t>(std::stoul(s.substr(i + 1, n), nullptr, 16));
            i += n;
            return v;
        };
        switch (c) {
            case 'n': t += '\n'; break;
            case 't': t += '\t'; break;
            case 'r': t += '\r'; break;
            case 'u': lib::utf8::anexar(t, hex(4)); break;
            case 'U': lib::utf8::anexar(t, hex(8)); break;
            case 'x': {
                std::size_t n = 0;
                while (n < 2 && i + 1 + n < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1 + n]))) ++n;
                t += static_cast<char>(hex(n));
                break;
            }
            default: t += c;
        }
    }
    return t;
}

bool de_nombre(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The string literals of one source file, those written side by side joined
// into one, comments, character literals and raw strings (JSON and scripts)
// left out.
std::vector<std::string> literales(const std::string& f) {
    std::vector<std::string> salida;
    std::size_t fin_anterior = std::string::npos;
    for (std::size_t i = 0; i < f.size();) {
        if (f.compare(i, 2, "//") == 0) {
            i = std::min(f.find('\n', i), f.size());
        } else if (f.compare(i, 2, "/*") == 0) {
            const auto j = f.find("*/", i + 2);
            i = j == std::string::npos ? f.size() : j + 2;
        } else if (f[i] == 'R' && i + 1 < f.size() && f[i + 1] == '"' && (i == 0 || !de_nombre(f[i - 1]) || f[i - 1] == '8')) {
            const auto abre = f.find('(', i + 2);
            const std::string cierre = ")" + f.substr(i + 2, abre - i - 2) + "\"";
            i = f.find(cierre, abre) + cierre.size();
        } else if (f[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(f[i - 1])) || f[i - 1] == 'U' || f[i - 1] == 'u')) {
            std::size_t j = i + 1;
            while (j < f.size() && f[j] != '\'') j += f[j] == '\\' ? 2 : 1;
            i = j + 1;
        } else if (f[i] == '"') {
            std::size_t j = i + 1;
            while (j < f.size() && f[j] != '"') j += f[j] == '\\' ? 2 : 1;
            const std::string texto = sin_escapes(f.substr(i + 1, j - i - 1));
            const bool junto = fin_anterior != std::string::npos &&
                               f.find_first_not_of(" \t\r\n", fin_anterior) == i;
            if (junto) salida.back() += texto;
            else salida.push_back(texto);
            fin_anterior = j + 1;
            i = j + 1;
        } else {
            ++i;
        }
    }
    return salida;
}

}  // namespace

// Texts that carry a value on purpose stay out of the check: examples of the
// very secrets the redactor hides.
TEST(TextosDelPrograma, PasanPorElRedactorSinCambiar) {
    const fs::path fuentes = fs::path(prueba::ruta_datos()).parent_path().parent_path() / "src";
    if (!fs::is_directory(fuentes)) GTEST_SKIP() << "sin las fuentes del programa en " << fuentes;
    const std::set<std::string> con_valor = {
        // The shape of a Telegram bot token, shown to say what to paste.
        "Eso no parece un token de @BotFather (123456789:AA\u2026)",
    };
    std::set<std::string> vistos;
    for (const auto& e : fs::recursive_directory_iterator(fuentes)) {
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::ifstream archivo(e.path(), std::ios::binary);
        std::stringstream contenido;
        contenido << archivo.rdbuf();
        for (const std::string& texto : literales(contenido.str())) {
            // A sentence: words with a space between them.
            if (texto.find(' ') == std::string::npos || !lib::utf8::valido(texto) || con_valor.contains(texto)) continue;
            vistos.insert(texto);
            EXPECT_EQ(lib::redactar(texto, {}), texto) << e.path().lexically_relative(fuentes).string();
        }
    }
    // The reader finds the program's texts, those the redactor once turned around among them.
    for (const char* texto : {"No es un secreto de este Windows",
                              "Ese token no tiene permiso para ver seguidores: vuelve a conectar la cuenta."})
        EXPECT_TRUE(vistos.contains(texto)) << texto;
}

}  // namespace unidad_lib_redactor_textos_test
