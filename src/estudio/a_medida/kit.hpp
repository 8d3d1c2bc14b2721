#pragma once
// The made-to-measure kit: what the model writes for a streamer and what we
// keep of it. A kit is a small record (channel name, fonts, alert texts,
// messages, alert sound, shared markup snippets), one style sheet, extra style
// sheets by generation group, and the markup of the seven designs.
//
// The model answers, and we store, kit text: blocks opened by header lines
// such as "=== kit.json ===". The reader here turns such a text into a Kit,
// optionally on top of a kit built earlier, and says in Spanish (to the
// model) what is missing or broken.
//
// Records go through one field list each (json/campos.hpp writes them, the
// strict reader reads them); every record also reads from an array of its
// values in field order.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/lector.hpp"
#include "lib/base/resultado.hpp"

namespace estudio::a_medida {

// One entry of `alertas`: the kit's own label and short icon for an alert kind.
struct TextoAlerta {
    static constexpr std::string_view nombre_json = "TextoAlerta";
    std::string tipo;
    std::string icono;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.opcional("tipo", r.tipo);
        v.opcional("icono", r.icono);
    }
    bool operator==(const TextoAlerta&) const = default;
};

// The synthesized alert sound: one oscillator per note, each note starting
// `paso` seconds after the one before.
struct Sonido {
    static constexpr std::string_view nombre_json = "Sonido";
    std::string onda = "triangle";
    std::map<std::string, std::vector<double>> notas;  // "chico", "medio", "grande" → hertz
    double paso = 0.07;
    double dura = 0.6;
    double volumen = 0.16;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.opcional("onda", r.onda);
        v.opcional("notas", r.notas);
        v.opcional("paso", r.paso);
        v.opcional("dura", r.dura);
        v.opcional("volumen", r.volumen);
    }
    bool operator==(const Sonido&) const = default;
};

// The record of the "kit.json" block. Every field may be absent.
struct KitJson {
    static constexpr std::string_view nombre_json = "KitJson";
    std::string nombre;
    std::vector<std::string> fuentes;                // ids of the font catalogue
    std::map<std::string, TextoAlerta> alertas;      // by alert kind
    std::vector<std::string> mensajes;
    Sonido sonido;
    std::map<std::string, std::string> extra;        // markup placed by {{KEY}}
    std::string porque;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.opcional("nombre", r.nombre);
        v.opcional("fuentes", r.fuentes);
        v.opcional("alertas", r.alertas);
        v.opcional("mensajes", r.mensajes);
        v.opcional("sonido", r.sonido);
        v.opcional("extra", r.extra);
        v.opcional("porque", r.porque);
    }
    bool operator==(const KitJson&) const = default;
};

// A kit in memory. Plain value.
struct Kit {
    KitJson json;
    std::string estilo;                          // the base style sheet
    std::map<std::string, std::string> mas;      // extra style sheets by group ("otros" without one)
    std::map<std::string, std::string> piezas;   // markup by design id ("empezamos", …)
    bool operator==(const Kit&) const = default;
};

// Where a saved kit came from: `origen.json` beside `kit.txt`.
struct Origen {
    static constexpr std::string_view nombre_json = "Origen";
    std::string ficha;
    std::string modelo;
    std::string esfuerzo;
    std::uint64_t cuando = 0;
    double dolares = 0;
    std::uint32_t intentos = 0;
    std::string revision;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.opcional("ficha", r.ficha);
        v.opcional("modelo", r.modelo);
        v.opcional("esfuerzo", r.esfuerzo);
        v.opcional("cuando", r.cuando);
        v.opcional("dolares", r.dolares);
        v.opcional("intentos", r.intentos);
        v.opcional("revision", r.revision);
    }
    bool operator==(const Origen&) const = default;
};

// Block names the program acts on.
inline constexpr std::string_view kBloqueKit = "kit.json";
inline constexpr std::string_view kBloqueEstilo = "estilo.css";
inline constexpr std::string_view kBloqueMas = "mas.css";
inline constexpr std::string_view kGrupoSinNombre = "otros";

// Kit text → Kit. `base`: the kit built so far (nullptr: start from the
// default kit; the base is never changed). `requeridos`: block names the
// answer must bring ("kit.json", "estilo.css", "<design>.html"). `grupo`: the
// generation group whose "mas.css" this answer may bring ("" → "otros"; an
// "estilo.css" block with no group also drops every extra style sheet).
// Failure: the problems, in Spanish, addressed to the model, in order.
using Problemas = std::vector<std::string>;
lib::Resultado<Kit, Problemas> leer_kit_json(std::string_view texto, const Kit* base,
                                             const std::vector<std::string>& requeridos, std::string_view grupo);

// The text without the SVG and XLink namespace attributes (each exactly as
// ` xmlns="…"`, ` xmlns='…'`, ` xmlns:xlink="…"`, ` xmlns:xlink='…'` with the
// standard namespace names); nothing else changes.
std::string quitar_xmlns(std::string_view texto);

// The blocks of a kit text by name (a later block of a name replaces an
// earlier one). Exposed for the tests and for tools that show a kit.
std::map<std::string, std::string> bloques_de_texto(std::string_view texto);

// Whether `texto`, stored as the body of a block of kit text, reads back as
// exactly `texto`: no line of it reads as a header or a fence, no carriage
// return ends a line, and nothing at either end is white space. A kit whose
// markup or style sheet fails this would be a different kit once stored.
bool se_guarda_igual(std::string_view texto);

// The kit folder <disenos>/kit and its sibling <disenos>/kit.anterior.
std::filesystem::path carpeta_kit(const std::filesystem::path& disenos);
std::filesystem::path carpeta_kit_anterior(const std::filesystem::path& disenos);

struct KitGuardado {
    Kit kit;
    Origen origen;
};

// The saved kit of a designs folder: kit/kit.txt with every block the pages
// need, and kit/origen.json (default Origen when missing or broken). Nothing
// when kit.txt is missing, unreadable, not UTF-8 or lacks a block.
std::optional<KitGuardado> cargar_kit(const std::filesystem::path& disenos);
// The same from a kit folder of its own (kit.anterior, say).
std::optional<KitGuardado> cargar_kit_de_carpeta(const std::filesystem::path& carpeta);

}  // namespace estudio::a_medida

namespace json {
// TextoAlerta, Sonido, KitJson and Origen read from an object or an array of their values.
template <>
struct Leer<estudio::a_medida::TextoAlerta> {
    static std::string esperado() { return "struct TextoAlerta"; }
    static void leer(const Valor& v, Lectura& l, estudio::a_medida::TextoAlerta& t);
};
template <>
struct Leer<estudio::a_medida::Sonido> {
    static std::string esperado() { return "struct Sonido"; }
    static void leer(const Valor& v, Lectura& l, estudio::a_medida::Sonido& t);
};
template <>
struct Leer<estudio::a_medida::KitJson> {
    static std::string esperado() { return "struct KitJson"; }
    static void leer(const Valor& v, Lectura& l, estudio::a_medida::KitJson& t);
};
template <>
struct Leer<estudio::a_medida::Origen> {
    static std::string esperado() { return "struct Origen"; }
    static void leer(const Valor& v, Lectura& l, estudio::a_medida::Origen& t);
};
}  // namespace json
