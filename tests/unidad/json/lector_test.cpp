// A small two-level record written and read the way every record of the
// program is: `to_json` into an ordered_json in declared key order, and a
// `leer_json` reader over json::Objeto.

#include "json/escritor.hpp"
#include "soporte/rutas.hpp"
#include "json/lector.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace unidad_json_lector_test {

namespace muestra {

using OJson = nlohmann::ordered_json;

// nombre_json is the name that error messages show, as in "expected struct Detalle". The default
// comparison lets the tests compare whole records.
struct Detalle {
    static constexpr std::string_view nombre_json = "Detalle";
    std::int64_t id = 0;
    std::string nombre;
    std::optional<std::array<double, 2>> posicion;  // may be absent or null
    bool operator==(const Detalle&) const = default;
};

// Nothing is returned: a failure is kept in the json::Lectura behind the Objeto, so the reader
// simply asks for field after field.
void leer_json(json::Objeto& o, Detalle& d) {
    o.requerido("id", d.id);
    o.requerido("nombre", d.nombre);
    o.nulo_o("posicion", d.posicion);
}

// There is no branch on posicion, so its key is written whether or not it holds a value. The order
// of the pairs is the order in the file.
void to_json(OJson& j, const Detalle& d) {
    j = {{"id", d.id}, {"nombre", d.nombre}, {"posicion", json::o_nulo(d.posicion)}};
}

struct Muestra {
    static constexpr std::string_view nombre_json = "Muestra";
    std::uint32_t version = 1;
    std::uint64_t cuando = 0;
    std::string nombre;
    std::vector<Detalle> detalles;
    // Absent gives an empty list, but null is refused, unlike the optional fields below.
    std::vector<std::string> etiquetas;   // may be absent: empty
    std::optional<Detalle> principal;     // may be absent or null
    double volumenDb = 0;
    std::optional<double> balance;        // may be absent or null
    // A sorted nlohmann::json, not an ordered one, so these keys are written in byte order even
    // inside a record with declared order.
    nlohmann::json ajustes;               // held as given from outside
    // Null could mean an empty optional or one holding a JSON null; reading gives the empty
    // optional.
    std::optional<nlohmann::json> pistas; // may be absent or null
    bool operator==(const Muestra&) const = default;
};

// When several keys are missing from one object, the first one asked for here is the one reported,
// so changing this order changes messages.
void leer_json(json::Objeto& o, Muestra& m) {
    o.requerido("version", m.version);
    o.requerido("cuando", m.cuando);
    o.requerido("nombre", m.nombre);
    o.requerido("detalles", m.detalles);
    o.opcional("etiquetas", m.etiquetas);
    o.nulo_o("principal", m.principal);
    o.requerido("volumenDb", m.volumenDb);
    o.nulo_o("balance", m.balance);
    // Required, yet null is accepted, since null is itself a valid free JSON value.
    o.requerido("ajustes", m.ajustes);
    o.nulo_o("pistas", m.pistas);
}

void to_json(OJson& j, const Muestra& m) {
    j = {{"version", m.version},     {"cuando", m.cuando},
         {"nombre", m.nombre},       {"detalles", m.detalles},
         {"etiquetas", m.etiquetas}, {"principal", json::o_nulo(m.principal)},
         {"volumenDb", m.volumenDb}, {"balance", json::o_nulo(m.balance)},
         {"ajustes", m.ajustes},     {"pistas", json::o_nulo(m.pistas)}};
}

enum class Modo { Acoplada, Ancha };
// The parameter has no name because only its type matters: it picks the table for this enum. The
// order of the pairs is the order in which error messages list the variants.
constexpr std::array<std::pair<Modo, std::string_view>, 2> variantes_json(Modo) {
    return {{{Modo::Acoplada, "acoplada"}, {Modo::Ancha, "ancha"}}};
}

}  // namespace muestra

namespace {

using muestra::Detalle;
using muestra::Muestra;
using Json = nlohmann::json;

std::string leer_dato(const std::string& nombre) {
    // Binary mode keeps Windows from changing line ends, as the content is compared byte for byte.
    // A file that cannot be opened gives an empty string, which then fails the comparison or the
    // reading.
    std::ifstream f(std::string(prueba::ruta_datos()) + "/json/" + nombre, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The record that muestra.json holds, used both to check the writing and as the expected result of
// reading. version, etiquetas, principal and balance are left at their defaults, so the file
// covers the absent forms as well.
Muestra ejemplo() {
    Muestra m;
    m.cuando = 1740746414;
    m.nombre = "C\xC3\xA1mara \"principal\"\n";
    // One entry has a position and the other has none, so both forms of an optional field are
    // written.
    m.detalles = {{-1, "Juego", std::array<double, 2>{10.0, 20.5}}, {7, "Chat", std::nullopt}};
    m.volumenDb = -3.5;
    // Settings as OBS sends them: b before a, an integer and a float kept apart.
    m.ajustes["b"] = 1;
    m.ajustes["a"] = 1.0;
    // This value and the next are on the exponent side of the writer's two limits, so they come
    // out as 1e+16 and 1e-6.
    m.ajustes["grande"] = 1e16;
    m.ajustes["chico"] = 1e-6;
    m.ajustes["vacio"] = Json::object();
    m.ajustes["lista"] = Json::array();
    // The double braces make an object with the key "1", not a list.
    m.pistas = Json{{"1", true}};
    return m;
}

TEST(JsonRegistro, EscribeLaFormaFijada) {
    // The conversion to ordered_json is what calls the to_json functions above.
    EXPECT_EQ(json::bonito(nlohmann::ordered_json(ejemplo())), leer_dato("muestra.json"));
}

// Read back equal, and written again byte for byte: 1 and 1.0 stay apart.
TEST(JsonRegistro, LeeYVuelveAEscribirIgual) {
    const std::string texto = leer_dato("muestra.json");
    auto r = json::leer<Muestra>(texto);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, ejemplo());
    // nlohmann's equality takes 1 and 1.0 as equal, so the comparison above cannot see a lost
    // type; this check and the next can.
    EXPECT_TRUE(r->ajustes["a"].is_number_float());
    EXPECT_TRUE(r->ajustes["b"].is_number_unsigned());
    EXPECT_EQ(json::bonito(nlohmann::ordered_json(*r)), texto);
}

TEST(JsonRegistro, AusentesNulosYDesconocidos) {
    // Optional keys left out, integers where floats go, unknown keys at every
    // level (even repeated ones and deep ones), a repeated key inside a free
    // JSON value (the last one wins).
    auto r = json::leer<Muestra>(R"({
      "futuro": {"x": [1, {"y": null}]}, "futuro": 2,
      "version": 2, "cuando": 0, "nombre": "",
      "detalles": [{"id": 3, "nombre": "a", "posicion": [10, 20], "otro": true}],
      "volumenDb": -60,
      "principal": {"nombre": "p", "id": 9},
      "ajustes": {"k": 1, "k": "ultimo"}
    })");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->version, 2u);
    EXPECT_TRUE(r->etiquetas.empty());
    EXPECT_FALSE(r->balance.has_value());
    EXPECT_FALSE(r->pistas.has_value());
    EXPECT_EQ(r->volumenDb, -60.0);
    ASSERT_TRUE(r->principal.has_value());
    // The keys of principal came in the opposite order to the reader's, so fields are found by
    // name and not by position.
    EXPECT_EQ(r->principal->id, 9);
    EXPECT_FALSE(r->principal->posicion.has_value());
    // The free value keeps the last of its two "k" entries, whereas a repeated field of the record
    // itself is refused.
    EXPECT_EQ(r->ajustes, Json({{"k", "ultimo"}}));
    ASSERT_TRUE(r->detalles.at(0).posicion.has_value());
    // The position was read from the integers 10 and 20 into doubles, so it is written back with
    // decimals.
    EXPECT_EQ(json::compacto(nlohmann::ordered_json(r->detalles.at(0))),
              R"({"id":3,"nombre":"a","posicion":[10.0,20.0]})");

    // A null for a free JSON value that may hold nothing means nothing.
    r = json::leer<Muestra>(
        R"({"version":1,"cuando":0,"nombre":"","detalles":[],"volumenDb":0,"ajustes":null,"pistas":null})");
    ASSERT_TRUE(r.ok()) << r.error();
    // The same null ends differently in the two fields: ajustes holds a JSON null, pistas holds
    // nothing.
    EXPECT_TRUE(r->ajustes.is_null());
    EXPECT_FALSE(r->pistas.has_value());
}

// The fixture every error case below edits: one replacement each.
constexpr const char* kBase =
    "{\n"                                                     // 1
    "  \"version\": 1,\n"                                     // 2
    "  \"cuando\": 5,\n"                                      // 3
    "  \"nombre\": \"n\",\n"                                  // 4
    "  \"detalles\": [\n"                                     // 5
    "    {\"id\": 1, \"nombre\": \"a\", \"posicion\": [1, 2]}\n"  // 6
    "  ],\n"                                                  // 7
    "  \"volumenDb\": 0,\n"                                   // 8
    "  \"ajustes\": {}\n"                                     // 9
    "}";                                                      // 10

// Replaces the first match only, so the search text must be long enough to single out its place:
// "nombre" alone would hit the outer field. If nothing matches, the failure is recorded and the
// base comes back unchanged. EXPECT is used because gtest's ASSERT cannot stand in a function that
// returns a value.
std::string cambiar(std::string_view de, std::string_view a) {
    std::string s = kBase;
    const auto p = s.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    if (p != std::string::npos) s.replace(p, de.size(), a);
    return s;
}

TEST(JsonRegistro, ErroresNombranLoHalladoYLoEsperado) {
    // The base must read well by itself, so that each error below comes from its edit alone.
    ASSERT_TRUE(json::leer<Muestra>(kBase).ok());
    const struct {
        std::string texto;
        const char* mensaje;
    } casos[] = {
        // A missing key is reported at the closing brace of its object.
        {cambiar("  \"cuando\": 5,\n", ""), "missing field `cuando` at line 9 column 0"},
        {cambiar("\"nombre\": \"a\", ", ""), "missing field `nombre` at line 6 column 32"},
        {cambiar("\"version\": 1", "\"version\": -1"), "invalid value: integer `-1`, expected u32 at line 2 column 15"},
        {cambiar("\"version\": 1", "\"version\": 4294967296"),
         "invalid value: integer `4294967296`, expected u32 at line 2 column 23"},
        {cambiar("\"cuando\": 5", "\"cuando\": 5.0"), "invalid type: floating point `5.0`, expected u64 at line 3 column 15"},
        {cambiar("\"cuando\": 5", "\"cuando\": \"5\""), "invalid type: string \"5\", expected u64 at line 3 column 15"},
        {cambiar("\"cuando\": 5", "\"cuando\": -5"), "invalid value: integer `-5`, expected u64 at line 3 column 14"},
        {cambiar("\"nombre\": \"n\"", "\"nombre\": null"), "invalid type: null, expected a string at line 4 column 16"},
        {cambiar("\"id\": 1", "\"id\": 9223372036854775808"),
         "invalid value: integer `9223372036854775808`, expected i64 at line 6 column 30"},
        {cambiar("\"volumenDb\": 0", "\"volumenDb\": true"),
         "invalid type: boolean `true`, expected f64 at line 8 column 19"},
        {cambiar("\"volumenDb\": 0", "\"volumenDb\": null"), "invalid type: null, expected f64 at line 8 column 19"},
        // A list or an object found is reported where it opens.
        {cambiar("[\n    {\"id\": 1, \"nombre\": \"a\", \"posicion\": [1, 2]}\n  ]", "{}"),
         "invalid type: map, expected a sequence at line 5 column 14"},
        {cambiar("  \"ajustes\"", "  \"principal\": \"x\",\n  \"ajustes\""),
         "invalid type: string \"x\", expected struct Detalle at line 9 column 18"},
        {cambiar("  \"ajustes\"", "  \"principal\": [],\n  \"ajustes\""),
         "invalid type: sequence, expected struct Detalle at line 9 column 15"},
        {cambiar("[1, 2]", "[1]"), "invalid length 1, expected a tuple of size 2 at line 6 column 43"},
        {cambiar("[1, 2]", "[1, 2, 3]"), "invalid length 3, expected a tuple of size 2 at line 6 column 49"},
        {cambiar("[1, 2]", "\"x\""), "invalid type: string \"x\", expected a tuple of size 2 at line 6 column 44"},
        {cambiar("[1, 2]", "[1, \"2\"]"), "invalid type: string \"2\", expected f64 at line 6 column 48"},
        {cambiar("  \"ajustes\"", "  \"detalles\": [],\n  \"ajustes\""), "duplicate field `detalles` at line 9 column 12"},
        {cambiar("  \"ajustes\": {}", "  \"etiquetas\": null,\n  \"ajustes\": {}"),
         "invalid type: null, expected a sequence at line 9 column 19"},
        // Syntax comes first; trailing characters come after the record's own errors.
        {cambiar("  ],", "  ]"), "expected `,` or `}` at line 8 column 3"},
        {std::string(kBase) + "\nx", "trailing characters at line 11 column 1"},
        {cambiar("\"version\": 1", "\"version\": -1") + " x", "invalid value: integer `-1`, expected u32 at line 2 column 15"},
        {std::string(kBase).substr(0, std::string(kBase).find("[") + 1), "EOF while parsing a list at line 5 column 15"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"[]", "invalid type: sequence, expected struct Muestra at line 1 column 0"},
        {"null", "invalid type: null, expected struct Muestra at line 1 column 4"},
        {"\xEF\xBB\xBF" + std::string(kBase), "expected value at line 1 column 1"},
    };
    for (const auto& c : casos) {
        auto r = json::leer<Muestra>(c.texto);
        ASSERT_FALSE(r.ok()) << c.texto;
        EXPECT_EQ(r.error(), c.mensaje) << c.texto;
    }
}

// Of several errors the one that stands first in the text is reported, not the
// first field in declared order.
TEST(JsonRegistro, ElPrimerErrorDelTexto) {
    // The reader asks for version first, but true ends at column 18, ahead of the -1. The missing
    // fields would be placed at the closing brace, later still.
    auto r = json::leer<Muestra>(R"({"volumenDb": true, "version": -1})");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "invalid type: boolean `true`, expected f64 at line 1 column 18");
    // Inside a list the first bad element wins, even when a later one is worse.
    r = json::leer<Muestra>(
        R"({"version":1,"cuando":0,"nombre":"","volumenDb":0,"ajustes":{},"detalles":[{"id":1},{"id":"x"}]})");
    // The first element lacks nombre, which is placed before its closing brace at column 83, hence
    // 82. The second has a wrong id and lacks nombre too, but stands later.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "missing field `nombre` at line 1 column 82");
}

// Values already in memory (command arguments): same messages, no position.
TEST(JsonRegistro, DesdeValorEnMemoria) {
    // The value also lacks required fields, yet the bad version is reported, being the first thing
    // the reader asks for.
    auto r = json::desde<Muestra>(Json{{"version", -1}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "invalid value: integer `-1`, expected u32");
    // Now version is good, so the next required field is the one named, and not nombre or
    // detalles, which are missing too.
    r = json::desde<Muestra>(Json{{"version", 1}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "missing field `cuando`");

    // 4294967296 is one more than the largest 32-bit unsigned value, 4294967295: the number is
    // refused and not wrapped to 0.
    EXPECT_EQ(json::desde<std::uint32_t>(Json(4294967296ull)).error(),
              "invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(json::desde<std::uint64_t>(Json(2.5)).error(), "invalid type: floating point `2.5`, expected u64");
    EXPECT_EQ(json::desde<bool>(Json(nullptr)).error(), "invalid type: null, expected a boolean");
    // Integers are accepted where a double is wanted; the reverse is refused, as with 2.5 for u64
    // above.
    EXPECT_EQ(*json::desde<double>(Json(5)), 5.0);
    EXPECT_EQ(*json::desde<std::int64_t>(Json(-1)), -1);
    // A map takes any keys and reads each value as the mapped type.
    auto mapa = json::desde<std::map<std::string, std::uint32_t>>(Json{{"a", 1}, {"b", 2}});
    ASSERT_TRUE(mapa.ok());
    EXPECT_EQ(mapa->at("b"), 2u);
    auto no_mapa = json::desde<std::map<std::string, int>>(Json::array());
    EXPECT_EQ(no_mapa.error(), "invalid type: sequence, expected a map");
}

}  // namespace

namespace {

TEST(JsonRegistro, Enumeraciones) {
    using muestra::Modo;
    EXPECT_EQ(json::texto_de(Modo::Ancha), "ancha");
    EXPECT_EQ(*json::leer<Modo>("\"ancha\""), Modo::Ancha);
    // Case matters in variant names. The leading space is column 1 and the closing quote column 8,
    // so the error is placed at the end of the string.
    EXPECT_EQ(json::leer<Modo>(" \"Ancha\"").error(),
              "unknown variant `Ancha`, expected `acoplada` or `ancha` at line 1 column 8");
    // A value that is not text is refused by its type, before any variant is looked up.
    EXPECT_EQ(json::desde<Modo>(Json(5)).error(), "invalid type: integer `5`, expected string or map");
}

}  // namespace

namespace {

// The forms that return the value, and a record's own refusal.
TEST(JsonRegistro, FormasQueDevuelvenElValor) {
    auto v = json::analizar(R"({"a": 1, "c": null, "d": [1, 2]})");
    ASSERT_TRUE(v.ok());
    // Holds the failure for the Objeto built on it, so success is asked of l and not of each call.
    json::Lectura l;
    json::Objeto o(*v, l);
    EXPECT_EQ(o.requerido<std::uint32_t>("a"), 1u);
    // The default is returned because the key is absent, and this does not count as a failure.
    EXPECT_EQ(o.opcional<std::string>("b", "defecto"), "defecto");
    EXPECT_FALSE(o.nulo_o<double>("c").has_value());
    EXPECT_FALSE(o.nulo_o<double>("zz").has_value());
    EXPECT_EQ(o.requerido<std::vector<int>>("d"), (std::vector<int>{1, 2}));
    // A key holding null is still present; nulo_o gives the same empty result for "c" and for the
    // absent "zz", so only tiene tells them apart.
    EXPECT_TRUE(o.tiene("c"));
    EXPECT_FALSE(l.fallo());
    // A record can refuse values that were read without trouble. buscar supplies the place, here
    // the value of "a", which ends at column 7.
    o.fallar("a must be below d", o.buscar("a"));
    ASSERT_TRUE(l.fallo());
    // Line and column are worked out only now, from the text given here, so it must be the same
    // one that was parsed.
    EXPECT_EQ(json::con_posicion(R"({"a": 1, "c": null, "d": [1, 2]})", l.error()), "a must be below d at line 1 column 7");
}

}  // namespace

}  // namespace unidad_json_lector_test
