/*
 * Turns a snapshot record into its file text and back, judges which file names are acceptable, and
 * builds, orders and serialises the summaries of the snapshot list. Nothing here opens a file or
 * keeps state that changes, so the functions need no order of calls. The sort reads a number back
 * out of each file name, so it depends on the name pattern that guardar writes.
 */
#include "obs/respaldo/instantanea.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"

namespace obs::respaldo {

using OJson = nlohmann::ordered_json;

const std::vector<std::string>& cobertura_fija() {
    static const std::vector<std::string> textos = {
        "La escena que está al aire",
        "Las escenas y las fuentes —también si se borraron: se vuelven a crear",
        "Los ajustes de cada fuente, sus filtros y su audio",
        "La posición, escala, rotación, recorte, visibilidad, bloqueo y orden de capas",
        "Resolución y fotogramas por segundo",
        "El bitrate de la emisión (modo de salida «Sencillo»)",
    };
    return textos;
}

// OBS's own values are copied in as they are (their keys already in byte order).
std::string a_texto(const Instantanea& instantanea) { return json::bonito(json::a_ordenado(instantanea)); }

// The origin mark is not among the record's fields, so a parsed snapshot starts as unsigned;
// leer_instantanea sets it afterwards from the tag check.
lib::Resultado<Instantanea> desde_texto(std::string_view texto) { return json::leer<Instantanea>(texto); }

// ---- Names ---------------------------------------------------------------------

std::string nombre_archivo(std::uint64_t cuando) { return "obs-" + std::to_string(cuando) + ".json"; }

namespace {

// Windows opens these names (with any extension) as devices, not files.
bool es_nombre_de_dispositivo(std::string_view nombre) {
    // Cut at the first dot, not the last: "nul.tar.json" gives "nul". The spaces left before the
    // dot go next, so "CON .json" is caught too.
    std::string base(nombre.substr(0, nombre.find('.')));
    while (!base.empty() && (base.back() == ' ')) base.pop_back();
    for (auto& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const fijos[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* f : fijos)
        if (base == f) return true;
    if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
    // The prefix test guarantees three characters, so substr cannot throw. "COM" alone leaves
    // nothing and "COM10" leaves two digits; neither counts as a device.
    const std::string_view cifra = std::string_view(base).substr(3);
    // COM0–COM9 and LPT0–LPT9, and the superscript ¹ ² ³ that Windows also
    // reads as those ports' numbers.
    if (cifra.size() == 1 && std::isdigit(static_cast<unsigned char>(cifra[0]))) return true;
    // In UTF-8 a superscript takes two bytes, so the one-character test above cannot match it.
    return cifra == "\u00B9" || cifra == "\u00B2" || cifra == "\u00B3";
}

}  // namespace

bool nombre_respaldo_valido(std::string_view archivo) {
    // The explicit length 4 keeps the NUL in the set; without it the view would end before it.
    if (archivo.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
    if (!archivo.empty() && archivo.front() == '.') return false;
    if (!archivo.empty() && es_nombre_de_dispositivo(archivo)) return false;
    return true;
}

bool tiene_extension_json(std::string_view nombre) {
    auto punto = nombre.rfind('.');
    // A dot in first place starts a hidden name, not an extension, so ".json" is refused.
    if (punto == std::string_view::npos || punto == 0) return false;
    return nombre.substr(punto + 1) == "json";
}

// ---- Summaries -----------------------------------------------------------------

ResumenRespaldo resumir(std::string archivo, const Instantanea& instantanea) {
    ResumenRespaldo r;
    r.archivo = std::move(archivo);
    r.cuando = instantanea.cuando;
    r.escenaActual = instantanea.escenaActual;
    r.escenas = instantanea.escenas.size();
    // Counts entries per scene: a source used in two scenes adds two.
    for (const auto& e : instantanea.escenas) r.fuentes += e.fuentes.size();
    return r;
}

namespace {

// The turn of a snapshot within its second: "obs-<n>.json" is the first,
// "obs-<n>-<k>.json" the k-th (a name already taken gets the next number);
// 0 for a name of another shape.
std::uint64_t turno_en_su_segundo(std::string_view archivo) {
    if (!archivo.starts_with("obs-") || !archivo.ends_with(".json")) return 0;
    archivo.remove_prefix(4);
    archivo.remove_suffix(5);
    const auto guion = archivo.find('-');
    if (guion == std::string_view::npos) return 1;
    std::uint64_t k = 0;
    const auto resto = archivo.substr(guion + 1);
    const auto [fin, error] = std::from_chars(resto.data(), resto.data() + resto.size(), k);
    // The whole rest must be digits that fit: "obs-5-2x.json", an empty rest or an overflow gives
    // 0.
    return error == std::errc() && fin == resto.data() + resto.size() ? k : 0;
}

}  // namespace

void ordenar_respaldos(std::vector<ResumenRespaldo>& lista) {
    std::stable_sort(lista.begin(), lista.end(), [](const ResumenRespaldo& a, const ResumenRespaldo& b) {
        if (a.cuando != b.cuando) return a.cuando > b.cuando;
        // Compared as numbers, so "-10" comes before "-9", which text order would reverse. Names
        // of another shape give 0 and end up last within their second.
        return turno_en_su_segundo(a.archivo) > turno_en_su_segundo(b.archivo);
    });
}

nlohmann::ordered_json resumen_en_json(const ResumenRespaldo& r) {
    OJson o = OJson::object();
    // A file name need not be valid UTF-8, and nlohmann's dump throws on invalid bytes by default.
    o["archivo"] = json::utf8_saneado(r.archivo);
    o["cuando"] = r.cuando;
    o["escenaActual"] = r.escenaActual;
    o["escenas"] = r.escenas;
    o["fuentes"] = r.fuentes;
    return o;
}

}  // namespace obs::respaldo
