// Every sentence the program itself writes (errors, refusals, receipts, card
// texts, the page's own words) may go through the redactor on its way to a
// log or to the model: none may come out changed unless it carries a value.
// The texts are read from the sources at test time (the back end's string
// literals, the page's strings and the text between its tags), so a new
// message is checked the day it is written.

#include "lib/redactor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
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
        // A malformed escape («\u{…}» of the page's code) reads as nothing.
        auto hex = [&](std::size_t n) {
            std::uint32_t v = 0;
            const std::size_t hasta = std::min(i + 1 + n, s.size());
            std::from_chars(s.data() + i + 1, s.data() + hasta, v, 16);
            i = hasta - 1;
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

// The texts of one page source (TypeScript): its string literals, with what
// a template puts in («${…}») left as «…», and in TSX the text between tags.
// A quote that meets the end of its line was no string (a regular
// expression's): the text goes on after it.
std::vector<std::string> textos_de_pagina(const std::string& f, bool tsx) {
    std::vector<std::string> salida;
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        if (f.compare(i, 2, "//") == 0) {
            i = std::min(f.find('\n', i), f.size());
        } else if (f.compare(i, 2, "/*") == 0) {
            const auto j = f.find("*/", i + 2);
            i = j == std::string::npos ? f.size() : j + 2;
        } else if (c == '"' || c == '\'' || c == '`') {
            std::string texto;
            std::size_t j = i + 1;
            bool cerrada = false;
            while (j < f.size()) {
                if (f[j] == c) {
                    cerrada = true;
                    break;
                }
                if (f[j] == '\n' && c != '`') break;
                if (f[j] == '\\' && j + 1 < f.size()) {
                    texto += f.substr(j, 2);
                    j += 2;
                } else if (c == '`' && f.compare(j, 2, "${") == 0) {
                    // What the template puts in, braces nested inside it too.
                    int abiertas = 0;
                    do {
                        abiertas += f[j] == '{' ? 1 : f[j] == '}' ? -1 : 0;
                        ++j;
                    } while (j < f.size() && abiertas > 0);
                    texto += "\u2026";
                } else {
                    texto += f[j++];
                }
            }
            if (!cerrada) {
                ++i;
                continue;
            }
            salida.push_back(sin_escapes(texto));
            i = j + 1;
        } else if (tsx && c == '>') {
            const auto j = f.find_first_of("<>{}\n", i + 1);
            if (j != std::string::npos && f[j] == '<') salida.push_back(f.substr(i + 1, j - i - 1));
            ++i;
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
    const fs::path raiz = fs::path(prueba::ruta_datos()).parent_path().parent_path();
    const fs::path fuentes = raiz / "src";
    if (!fs::is_directory(fuentes)) GTEST_SKIP() << "sin las fuentes del programa en " << fuentes;
    const std::set<std::string> con_valor = {
        // The shape of a Telegram bot token, shown to say what to paste.
        "Eso no parece un token de @BotFather (123456789:AA\u2026)",
    };
    std::set<std::string> vistos;
    // The back end's sources and the page's: the page's errors reach the
    // front-end log, and its texts may be quoted in them.
    for (const fs::path& carpeta : {fuentes, raiz / "frontend" / "src"}) {
        if (!fs::is_directory(carpeta)) continue;
        for (const auto& e : fs::recursive_directory_iterator(carpeta)) {
            const auto ext = e.path().extension();
            const bool pagina = ext == ".ts" || ext == ".tsx";
            if ((ext != ".cpp" && ext != ".hpp" && !pagina) || e.path().string().find(".test.") != std::string::npos)
                continue;
            std::ifstream archivo(e.path(), std::ios::binary);
            std::stringstream contenido;
            contenido << archivo.rdbuf();
            const auto textos = pagina ? textos_de_pagina(contenido.str(), ext == ".tsx") : literales(contenido.str());
            for (const std::string& texto : textos) {
                // A sentence: words with a space between them.
                if (texto.find(' ') == std::string::npos || !lib::utf8::valido(texto) || con_valor.contains(texto))
                    continue;
                vistos.insert(texto);
                EXPECT_EQ(lib::redactar(texto, {}), texto) << e.path().lexically_relative(raiz).string();
            }
        }
    }
    // The reader finds the program's texts, those the redactor once turned around among them.
    for (const char* texto :
         {"No es un secreto de este Windows", "Ese token no tiene permiso para ver seguidores: vuelve a conectar la cuenta.",
          "Un token nuevo corta al momento las teclas que usaban el anterior: tendrás que pegarlo otra vez en el plugin."})
        EXPECT_TRUE(vistos.contains(texto)) << texto;
}

}  // namespace unidad_lib_redactor_textos_test
