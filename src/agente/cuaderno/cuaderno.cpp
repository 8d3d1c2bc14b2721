/*
 * Turns a small JSON file into a list of notes and back. Adding a note cleans the text, then
 * reads, edits and rewrites the whole list under one mutex. Deletion takes the same mutex, so it
 * cannot land between that read and write and see the old notes come back. Reading takes no lock
 * of its own.
 */
#include "agente/cuaderno/cuaderno.hpp"

#include <mutex>
#include <system_error>

#include "decisor/texto.hpp"
#include "json/analizador.hpp"
#include "json/escritor.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"

namespace agente::cuaderno {

namespace {

// The one lock of every change to the notebook: the agent's turns add notes
// on the back-end thread or the pool while the commands run on the main one.
std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

std::filesystem::path ruta(const std::filesystem::path& carpeta) { return carpeta / std::string(ARCHIVO); }

// Accepts {"cuando": 5, "texto": "x"} and the pair [5, "x"]; only the first form is ever written
// here. A negative or fractional time is refused, and `n` is filled only once both types have been
// checked.
bool leer_nota(const nlohmann::json& e, Nota& n) {
    const nlohmann::json* cuando = nullptr;
    const nlohmann::json* texto = nullptr;
    if (e.is_object()) {
        if (!e.contains("cuando") || !e.contains("texto")) return false;
        cuando = &e.at("cuando");
        texto = &e.at("texto");
    } else if (e.is_array() && e.size() == 2) {
        cuando = &e[0];
        texto = &e[1];
    } else {
        return false;
    }
    if (!cuando->is_number_unsigned() || !texto->is_string()) return false;
    n.cuando = cuando->get<std::uint64_t>();
    n.texto = texto->get<std::string>();
    return true;
}

bool es_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

// Must stay free of the lock: `apuntar` calls it while holding that mutex, which is not recursive.
std::vector<Nota> leer_cuaderno(const std::filesystem::path& carpeta) {
    auto texto = lib::leer_archivo(ruta(carpeta));
    if (!texto) return {};
    auto valor = json::interpretar(*texto);
    if (!valor || !valor->is_array()) return {};
    std::vector<Nota> notas;
    for (const auto& e : *valor) {
        Nota n;
        if (!leer_nota(e, n)) return {};
        notas.push_back(std::move(n));
    }
    return notas;
}

std::string limpiar_nota(std::string_view texto) {
    std::u32string limpio;
    for (char32_t c : lib::utf8::decodificar(lib::utf8::recortar(texto)))
        if (!es_control(c)) limpio += c;
    // Counted in code points, so the cut never splits a multi-byte character.
    if (limpio.size() > MAXIMO_CARACTERES) limpio.resize(MAXIMO_CARACTERES);
    return lib::utf8::codificar(limpio);
}

std::string escribir_cuaderno(const std::vector<Nota>& notas) {
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const auto& n : notas) {
        nlohmann::ordered_json o;
        o["cuando"] = n.cuando;
        o["texto"] = n.texto;
        lista.push_back(std::move(o));
    }
    return json::bonito(lista);
}

lib::Resultado<void> apuntar(const std::filesystem::path& carpeta, std::string_view texto, std::uint64_t cuando) {
    std::string limpio = limpiar_nota(texto);
    // Bytes, not characters: "ok" is refused, while "ñu" takes three bytes and passes.
    if (limpio.size() < 3) return lib::falla(std::string(NOTA_VACIA));
    std::lock_guard guardia(cerrojo());
    auto notas = leer_cuaderno(carpeta);
    const std::string clave = decisor::normalizar(limpio);
    // Repeating a note therefore moves it to the newest place with its new time and wording.
    std::erase_if(notas, [&](const Nota& n) { return decisor::normalizar(n.texto) == clave; });
    notas.push_back(Nota{cuando, std::move(limpio)});
    // With 31 notes this drops just the first one.
    if (notas.size() > MAXIMO_NOTAS) notas.erase(notas.begin(), notas.end() - MAXIMO_NOTAS);
    return lib::escribir_archivo_atomico(ruta(carpeta), escribir_cuaderno(notas));
}

void olvidar(const std::filesystem::path& carpeta) {
    std::lock_guard guardia(cerrojo());
    std::error_code ec;
    std::filesystem::remove(ruta(carpeta), ec);
}

}  // namespace agente::cuaderno
