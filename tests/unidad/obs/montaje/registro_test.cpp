// The montage record: its file form, the strict reader, the listing, the
// storing that never replaces a record, and the rename once undone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/base/archivos.hpp"
#include "obs/montaje/comandos.hpp"
#include "obs/montaje/registro.hpp"
#include "obs/respaldo/firma.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_obs_montaje_registro_test {

using namespace obs::montaje;
namespace fs = std::filesystem;

namespace {

// One record with the awkward values together: a non-ASCII name, a name with quotes, a negative
// item id and lists left empty. The texts expected below spell it out in full, so a change here
// must be made there too.
Montaje ejemplo() {
    Montaje m = montaje_nuevo(1700000000, "directo");
    m.escenasCreadas = {"Juego (david)"};
    m.uuidEscenas = {""};
    m.fuentesCreadas = {"david · Cámara", "Texto \"raro\""};
    m.elementosCreados = {{"Juego", -3}};
    m.verificado = true;
    m.archivo = "montaje-1700000000.json";
    return m;
}

class Registro : public unidad::CarpetaTemporal {
protected:
    // Binary mode keeps the bytes as given, with no newline translation. The stream is a
    // temporary, closed at the end of the statement, so the file is complete before a test reads
    // it.
    void escribir(const std::string& nombre, const std::string& texto) {
        std::ofstream(dir / nombre, std::ios::binary) << texto;
    }
    // Gives the sample's text with the first match of quitar replaced. If quitar is not in the
    // text, find returns npos and replace throws, so a case whose pattern no longer fits the file
    // form fails instead of quietly testing the unchanged record. An empty quitar returns the text
    // as it is.
    std::string con(std::string_view quitar, std::string_view poner = "") {
        std::string t = json_bonito_montaje(ejemplo());
        if (!quitar.empty()) t.replace(t.find(quitar), quitar.size(), poner);
        return t;
    }
};

}  // namespace

TEST(RegistroMontaje, FormaBonitaYCompacta) {
    // Fixes the key order, the two-space indent, an empty list kept on one line and no newline
    // after the last brace. Accented letters are written as they are, while quotes are escaped.
    EXPECT_EQ(json_bonito_montaje(ejemplo()),
              "{\n"
              "  \"version\": 1,\n"
              "  \"cuando\": 1700000000,\n"
              "  \"kit\": \"directo\",\n"
              "  \"escenasCreadas\": [\n"
              "    \"Juego (david)\"\n"
              "  ],\n"
              "  \"fuentesCreadas\": [\n"
              "    \"david · Cámara\",\n"
              "    \"Texto \\\"raro\\\"\"\n"
              "  ],\n"
              "  \"uuidEscenas\": [\n"
              "    \"\"\n"
              "  ],\n"
              "  \"uuidFuentes\": [],\n"
              "  \"elementosCreados\": [\n"
              "    [\n"
              "      \"Juego\",\n"
              "      -3\n"
              "    ]\n"
              "  ],\n"
              "  \"omitidas\": [],\n"
              "  \"verificado\": true,\n"
              "  \"archivo\": \"montaje-1700000000.json\"\n"
              "}");
    std::string compacto;
    escribir_montaje(ejemplo(), compacto);
    // The compact form has the same keys in the same order and the same escapes, only without the
    // spaces and line breaks.
    EXPECT_EQ(compacto,
              "{\"version\":1,\"cuando\":1700000000,\"kit\":\"directo\",\"escenasCreadas\":[\"Juego (david)\"],"
              "\"fuentesCreadas\":[\"david · Cámara\",\"Texto \\\"raro\\\"\"],\"uuidEscenas\":[\"\"],\"uuidFuentes\":[],"
              "\"elementosCreados\":[[\"Juego\",-3]],\"omitidas\":[],\"verificado\":true,"
              "\"archivo\":\"montaje-1700000000.json\"}");
}

TEST_F(Registro, ElLectorEsEstricto) {
    struct Caso {
        std::string texto;
        bool legible;
    };
    const std::string bien = con("");
    // Space after the record is allowed, other text is not. Another version number and an unknown
    // key are accepted, but a repeated key is refused. Item ids must be written as plain integers:
    // 12.0 and 1e2 fail though their values are whole, and 9223372036854775808 is one more than a
    // signed 64-bit integer holds. A time below zero, a null flag, a number among the uuids and a
    // pair with one part missing fail too.
    const std::vector<Caso> casos = {
        {bien, true},
        {bien + "\n  ", true},
        {bien + "x", false},
        {con("\"version\": 1", "\"version\": 7"), true},
        {con("\"kit\": \"directo\",", "\"kit\": \"directo\", \"otra\": [1],"), true},
        {con("\"kit\": \"directo\",", "\"kit\": \"directo\", \"kit\": \"b\","), false},
        {con("-3", "12.0"), false},
        {con("-3", "1e2"), false},
        {con("-3", "9223372036854775808"), false},
        {con("\"omitidas\": [],", ""), false},
        {con("\"verificado\": true", "\"verificado\": null"), false},
        {con("\"cuando\": 1700000000", "\"cuando\": -1"), false},
        {con("\"uuidFuentes\": [],", "\"uuidFuentes\": [1],"), false},
        {con("      \"Juego\",\n      -3\n", "      \"Juego\"\n"), false},
    };
    // Each case overwrites the same file. No tag is written beside it, so the call with only a
    // path judges the form of the record alone.
    for (const auto& c : casos) {
        escribir("montaje-1.json", c.texto);
        EXPECT_EQ(leer_montaje(dir / "montaje-1.json").ok(), c.legible) << c.texto;
    }
    // The three lists of removals may be missing: empty.
    escribir("montaje-1.json",
             "{\"version\":1,\"cuando\":5,\"kit\":\"reloj\",\"escenasCreadas\":[],\"fuentesCreadas\":[\"a\"],"
             "\"omitidas\":[],\"verificado\":false,\"archivo\":\"montaje-5.json\"}");
    auto m = leer_montaje(dir / "montaje-1.json");
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_TRUE(m->uuidEscenas.empty() && m->uuidFuentes.empty() && m->elementosCreados.empty());
    // A missing file is an error here, whereas listing a missing folder gives an empty list.
    EXPECT_FALSE(leer_montaje(dir / "no-esta.json").ok());
}

TEST_F(Registro, ListadoDelMasNuevoAlMasViejo) {
    EXPECT_TRUE(listar_montajes(dir / "no-existe").empty());
    // Sets the file's name and the name stored inside it separately, so that the two can disagree.
    auto guardar_como = [&](const std::string& nombre, std::uint64_t cuando, std::string archivo_dentro) {
        Montaje m = ejemplo();
        m.cuando = cuando;
        m.archivo = std::move(archivo_dentro);
        escribir(nombre, json_bonito_montaje(m));
    };
    guardar_como("montaje-5.json", 5, "montaje-5.json");
    guardar_como("montaje-9.json", 9, "montaje-9.json");
    // The record says "montaje-1.json" inside, yet the listing must report the name the file
    // really has, since that is the one that can be opened or renamed.
    guardar_como("montaje-copia.json", 7, "montaje-1.json");
    // Near misses in suffix, case and prefix. They hold valid records with time 10, the newest, so
    // one let in by mistake would show up first in the result.
    for (const char* fuera : {"montaje-10.json.deshecho", "Montaje-10.json", "montaje-10.JSON", "otro.json"})
        guardar_como(fuera, 10, "x");
    // A file with a fitting name but broken content is left out and does not spoil the rest of the
    // listing.
    escribir("montaje-roto.json", "{");
    std::vector<std::pair<std::uint64_t, std::string>> vistos;
    for (const auto& m : listar_montajes(dir)) vistos.emplace_back(m.cuando, m.archivo);
    // The order follows the stored time, 9, 7, 5, and not the file name.
    EXPECT_EQ(vistos, (std::vector<std::pair<std::uint64_t, std::string>>{
                          {9, "montaje-9.json"}, {7, "montaje-copia.json"}, {5, "montaje-5.json"}}));
}

TEST_F(Registro, DosMontajesEnElMismoSegundoGuardanLosDos) {
    const fs::path carpeta = dir / "montajes" / "nueva";  // made with its parents
    // Both records carry the same time and so want the same file name. guardar_montaje writes the
    // name it settled on back into its argument, which is why a and b are not const and archivo is
    // read only afterwards.
    Montaje a = ejemplo(), b = ejemplo();
    b.kit = "escena-1";
    ASSERT_TRUE(guardar_montaje(carpeta, a).ok());
    ASSERT_TRUE(guardar_montaje(carpeta, b).ok());
    EXPECT_EQ(a.archivo, "montaje-1700000000.json");
    EXPECT_EQ(b.archivo, "montaje-1700000000-2.json");
    auto leido = leer_montaje(carpeta / b.archivo, std::nullopt);  // tagged as david's
    ASSERT_TRUE(leido.ok()) << leido.error().texto;
    // Equality covers archivo too, so the file holds the name with "-2" and not the one b had
    // before it was stored.
    EXPECT_EQ(*leido, b);
    const auto texto = lib::leer_archivo(carpeta / a.archivo);
    ASSERT_TRUE(texto.ok());
    EXPECT_EQ(*texto, json_bonito_montaje(a));
    EXPECT_EQ(texto->back(), '}');

    // A record planted by hand is no record to remove things with, unless
    // the streamer names it.
    escribir("montaje-3.json", json_bonito_montaje(ejemplo()));
    auto ajeno = leer_montaje(dir / "montaje-3.json", std::nullopt);
    ASSERT_FALSE(ajeno.ok());
    EXPECT_TRUE(ajeno.error().ajeno);
    EXPECT_TRUE(leer_montaje(dir / "montaje-3.json", std::string("montaje-3.json")).ok());
}

TEST_F(Registro, MarcarDeshechoNuncaPisaOtro) {
    // The content is not a record on purpose: marking renames the file without needing to read it.
    escribir("montaje-1.json", "a");
    ASSERT_TRUE(marcar_deshecho(dir, "montaje-1.json").ok());
    EXPECT_TRUE(fs::exists(dir / "montaje-1.json.deshecho"));
    EXPECT_FALSE(fs::exists(dir / "montaje-1.json"));
    escribir("montaje-1.json", "b");
    ASSERT_TRUE(marcar_deshecho(dir, "montaje-1.json").ok());
    // The earlier undone record keeps its name and content; the later one gets "-2" at the end.
    EXPECT_EQ(leer(dir / "montaje-1.json.deshecho"), "a");
    EXPECT_EQ(leer(dir / "montaje-1.json.deshecho-2"), "b");
    EXPECT_FALSE(fs::exists(dir / "montaje-1.json"));
    EXPECT_FALSE(marcar_deshecho(dir, "montaje-1.json").ok());  // nothing left to mark
}

// A record's tag goes with it: none is left to vouch for a copy of the undone
// record put back under its old name.
TEST_F(Registro, MarcarDeshechoSeLlevaLaFirma) {
    Montaje m = ejemplo();
    ASSERT_TRUE(guardar_montaje(dir, m).ok());
    // Kept before the rename so that the copy put back below has exactly the same bytes. Its
    // refusal then comes from the missing tag, not from a change in the content.
    const std::string bytes = leer(dir / m.archivo);
    ASSERT_TRUE(fs::exists(dir / (m.archivo + ".firma")));
    ASSERT_TRUE(marcar_deshecho(dir, m.archivo).ok());
    EXPECT_FALSE(fs::exists(dir / (m.archivo + ".firma")));
    // The tag follows the new name of the record, with ".firma" added after ".deshecho".
    EXPECT_TRUE(fs::exists(dir / (m.archivo + ".deshecho.firma")));
    escribir(m.archivo, bytes);
    auto copia = leer_montaje(dir / m.archivo, std::nullopt);
    ASSERT_FALSE(copia.ok());
    EXPECT_TRUE(copia.error().ajeno);
}

TEST(RegistroMontaje, NombresDeMontaje) {
    for (const char* bien : {"montaje-1.json", "montaje-1-2.json", "montaje-copia.json"})
        EXPECT_TRUE(es_nombre_de_montaje(bien)) << bien;
    // Refused are path separators of both kinds, a space, a non-ASCII letter, a suffix after
    // ".json" and a name lacking the dash or the ending. The part after the dash need not be a
    // number, as "montaje-copia.json" shows.
    for (const char* mal : {"montaje-a\\b.json", "montaje 1.json", "montaje-ñ.json", "montaje-1.json.deshecho",
                            "montaje.json", "montaje-", "../montaje-1.json", "montaje-/1.json"})
        EXPECT_FALSE(es_nombre_de_montaje(mal)) << mal;
}

}  // namespace unidad_obs_montaje_registro_test
