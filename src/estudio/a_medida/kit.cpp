/*
 * Reads kits from a text made of "=== name ===" blocks, whether it is a new answer or a stored
 * kit.txt. bloques_de_texto splits the text by name, and leer_kit_json lays the blocks over an
 * optional base kit and then checks that the required ones are there. Loading from disk takes the
 * same path with no base and with the record, the style and each design required. Problems are
 * gathered rather than stopping at the first, and a kit comes back only when there are none.
 */
#include "estudio/a_medida/kit.hpp"

#include <algorithm>

#include "estudio/disenos/tema.hpp"
#include "json/registro.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"

namespace estudio::a_medida {

namespace {

constexpr std::size_t kTopeKit = 4 * 1024 * 1024;  // a stored kit is well under 1 MiB
constexpr std::size_t kTopeOrigen = 256 * 1024;

std::string recortar(std::string_view texto) { return std::string(lib::utf8::recortar(texto)); }

// A header: trimmed, at least 7 bytes, "===" at both ends. Its name is the
// trimmed form without the equal signs at either end, trimmed again.
std::optional<std::string> cabecera(std::string_view recortada) {
    // Seven bytes is the shortest header with a name, "===x===". With six equal signs alone both
    // end tests would match the same line, so the length is tested first.
    if (recortada.size() < 7 || !recortada.starts_with("===") || !recortada.ends_with("===")) return std::nullopt;
    const auto a = recortada.find_first_not_of('=');
    // A line of seven or more equal signs is a header with an empty name; it still ends the block
    // before it.
    if (a == std::string_view::npos) return std::string();
    const auto b = recortada.find_last_not_of('=');
    return recortar(recortada.substr(a, b - a + 1));
}

}  // namespace

// Lines before the first header belong to no block and are dropped. When a name comes twice the
// later block replaces the earlier one. The contents are trimmed at both ends, and CRLF line ends
// become LF.
std::map<std::string, std::string> bloques_de_texto(std::string_view texto) {
    std::map<std::string, std::string> bloques;
    // Empty optional means that no block has begun, which differs from a block whose name is
    // empty.
    std::optional<std::string> abierto;
    std::vector<std::string_view> lineas;
    auto cerrar = [&] {
        if (!abierto) return;
        std::string junto;
        for (std::size_t k = 0; k < lineas.size(); ++k) {
            if (k) junto += '\n';
            junto += lineas[k];
        }
        bloques.insert_or_assign(*abierto, recortar(junto));
        lineas.clear();
    };
    std::size_t pos = 0;
    while (pos < texto.size()) {
        auto fin = texto.find('\n', pos);
        std::string_view linea = fin == std::string_view::npos ? texto.substr(pos) : texto.substr(pos, fin - pos);
        pos = fin == std::string_view::npos ? texto.size() : fin + 1;
        if (fin != std::string_view::npos && linea.ends_with('\r')) linea.remove_suffix(1);
        const auto recortada = lib::utf8::recortar(linea);
        if (auto nombre = cabecera(recortada)) {
            cerrar();
            abierto = std::move(*nombre);
            continue;
        }
        // Code fence lines are dropped wherever they stand, so an answer wrapped in them reads the
        // same as a bare one.
        if (recortada.starts_with("```")) continue;
        if (abierto) lineas.push_back(linea);
    }
    cerrar();
    return bloques;
}

// Tests a text by writing it as a block and reading it back. It fails for text with blank ends,
// CRLF line ends, a fence line, or a line that looks like a header, since each of these would come
// back changed.
bool se_guarda_igual(std::string_view texto) {
    std::string bloque = "=== x ===\n";
    bloque += texto;
    bloque += '\n';
    const auto leidos = bloques_de_texto(bloque);
    return leidos.size() == 1 && leidos.begin()->first == "x" && leidos.begin()->second == texto;
}

// Removes exact spellings only, each with its leading space, so the tag around it stays well
// formed. The HTML parser gives inline SVG its namespace without these attributes.
std::string quitar_xmlns(std::string_view texto) {
    static const std::array<std::string, 4> atributos = {
        R"( xmlns="http://www.w3.org/2000/svg")",
        R"( xmlns='http://www.w3.org/2000/svg')",
        R"( xmlns:xlink="http://www.w3.org/1999/xlink")",
        R"( xmlns:xlink='http://www.w3.org/1999/xlink')",
    };
    std::string out(texto);
    for (const auto& a : atributos) {
        std::string siguiente;
        std::size_t pos = 0;
        for (auto k = out.find(a); k != std::string::npos; k = out.find(a, pos)) {
            siguiente.append(out, pos, k - pos);
            pos = k + a.size();
        }
        siguiente.append(out, pos);
        out = std::move(siguiente);
    }
    return out;
}

lib::Resultado<Kit, Problemas> leer_kit_json(std::string_view texto, const Kit* base,
                                             const std::vector<std::string>& requeridos, std::string_view grupo) {
    const auto bloques = bloques_de_texto(texto);
    // Works on a copy, so the caller's base stays as it was when the answer is refused.
    Kit kit = base ? *base : Kit{};
    // A base whose record has no name does not count as having kit.json.
    bool hay_json = base && !base->json.nombre.empty();
    Problemas problemas;

    if (auto b = bloques.find(std::string(kBloqueKit)); b != bloques.end()) {
        const std::string& cuerpo = b->second;
        const auto a = cuerpo.find('{');
        const auto z = cuerpo.rfind('}');
        if (a == std::string::npos || z == std::string::npos || z < a) {
            problemas.push_back("kit.json no trae un objeto JSON");
        } else {
            // Reads from the first "{" to the last "}", so words around the object do no harm.
            auto leido = json::leer<KitJson>(std::string_view(cuerpo).substr(a, z - a + 1));
            if (!leido) {
                problemas.push_back("kit.json no es un JSON válido: " + leido.error());
            } else {
                KitJson nuevo = std::move(leido).valor();
                for (auto& [clave, valor] : nuevo.extra) valor = quitar_xmlns(valor);
                // The record is replaced whole, not merged: nothing of the base's record carries
                // over.
                kit.json = std::move(nuevo);
                hay_json = true;
            }
        }
    }
    if (auto b = bloques.find(std::string(kBloqueEstilo)); b != bloques.end()) {
        kit.estilo = b->second;
        // Without a group, a new style sheet also discards the earlier additions. This has to come
        // before the next block is read, or additions from the same answer would be lost.
        if (grupo.empty()) kit.mas.clear();
    }
    if (auto b = bloques.find(std::string(kBloqueMas)); b != bloques.end()) {
        // Each group has its own entry, so a part that answers again replaces its own additions
        // and leaves those of the other groups.
        kit.mas.insert_or_assign(grupo.empty() ? std::string(kGrupoSinNombre) : std::string(grupo), b->second);
    }
    for (auto pieza : disenos::kPiezas) {
        const std::string id(disenos::id_pieza(pieza));
        if (auto b = bloques.find(id + ".html"); b != bloques.end()) kit.piezas.insert_or_assign(id, quitar_xmlns(b->second));
    }

    // Presence is judged on the merged kit, so blocks from the base count. A style must have some
    // text, but a design passes even when its block is empty.
    for (const auto& nombre : requeridos) {
        bool esta = false;
        if (nombre == kBloqueKit) {
            esta = hay_json;
        } else if (nombre == kBloqueEstilo) {
            esta = !lib::utf8::recortar(kit.estilo).empty();
        } else {
            std::string_view id = nombre;
            while (id.ends_with(".html")) id.remove_suffix(5);
            esta = kit.piezas.contains(std::string(id));
        }
        if (!esta) problemas.push_back("falta el bloque «=== " + nombre + " ===»");
    }
    if (!problemas.empty()) return lib::falla(std::move(problemas));
    return kit;
}

std::filesystem::path carpeta_kit(const std::filesystem::path& disenos) { return disenos / "kit"; }
std::filesystem::path carpeta_kit_anterior(const std::filesystem::path& disenos) { return disenos / "kit.anterior"; }

std::optional<KitGuardado> cargar_kit(const std::filesystem::path& disenos) {
    return cargar_kit_de_carpeta(carpeta_kit(disenos));
}

std::optional<KitGuardado> cargar_kit_de_carpeta(const std::filesystem::path& carpeta) {
    auto texto = lib::leer_archivo(carpeta / "kit.txt", kTopeKit);
    // A file that cannot be read or is not valid UTF-8 counts as no saved kit, as does one lacking
    // a required block below.
    if (!texto || !lib::utf8::valido(*texto)) return std::nullopt;
    std::vector<std::string> requeridos = {std::string(kBloqueKit), std::string(kBloqueEstilo)};
    for (auto pieza : disenos::kPiezas) requeridos.push_back(std::string(disenos::id_pieza(pieza)) + ".html");
    auto kit = leer_kit_json(*texto, nullptr, requeridos, "");
    if (!kit) return std::nullopt;
    KitGuardado guardado{std::move(kit).valor(), {}};
    // The origin is optional: if it is missing or does not parse, the kit still loads with a
    // default one.
    if (auto origen = lib::leer_archivo(carpeta / "origen.json", kTopeOrigen)) {
        if (auto o = json::leer<Origen>(*origen)) guardado.origen = std::move(o).valor();
    }
    return guardado;
}

}  // namespace estudio::a_medida

namespace json {
void Leer<estudio::a_medida::TextoAlerta>::leer(const Valor& v, Lectura& l, estudio::a_medida::TextoAlerta& t) {
    leer_registro_o_lista(v, l, t);
}
void Leer<estudio::a_medida::Sonido>::leer(const Valor& v, Lectura& l, estudio::a_medida::Sonido& t) {
    leer_registro_o_lista(v, l, t);
}
void Leer<estudio::a_medida::KitJson>::leer(const Valor& v, Lectura& l, estudio::a_medida::KitJson& t) {
    leer_registro_o_lista(v, l, t);
}
void Leer<estudio::a_medida::Origen>::leer(const Valor& v, Lectura& l, estudio::a_medida::Origen& t) {
    leer_registro_o_lista(v, l, t);
}
}  // namespace json
