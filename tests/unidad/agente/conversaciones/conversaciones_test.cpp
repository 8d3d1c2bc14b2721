// The saved conversation: its exact form, the caps on messages and bytes,
// files that cannot be read (never taken for "nothing saved"), and archives
// that never replace an older one.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "agente/conversaciones/conversaciones.hpp"
#include "soporte/carpeta_temporal.hpp"

#include <functional>

namespace unidad_agente_conversaciones_conversaciones_test {

using namespace agente::conversaciones;

namespace {

// Exercises saving, reading and archiving a conversation against real files in a temporary folder.
// guardar writes actual.json, leer_actual reads it back and archivar moves it to another name, so
// the tests check returned values, bytes on disk and the folder's listing. Steps within a test
// build on what earlier ones left in dir, so their order matters. cargar turns a read error into a
// test failure and then returns nullopt, the same value as "nothing saved"; tests that expect an
// error therefore call leer_actual directly. The listing is sorted because directory iteration has
// no fixed order.
class Conversaciones : public unidad::CarpetaTemporal {
protected:
    // The conversation read, failing the test on a read error.
    std::optional<Conversacion> cargar() {
        auto r = leer_actual(dir);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        return r.ok() ? *r : std::nullopt;
    }
    std::vector<std::string> archivos() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(Conversaciones, GuardarYCargar) {
    Conversacion c{"c-1", 1700000000, 42, {{"usuario", "hola", std::nullopt}, {"david", "¿qué tal?", "visto"}}};
    ASSERT_TRUE(guardar(dir, c).ok());
    // The text is compared byte for byte, so key order counts. An absent "visible" is left out of
    // the JSON instead of being written as null.
    EXPECT_EQ(leer(dir / "actual.json"),
              R"({"id":"c-1","empezada":1700000000,"tokens":42,"recuerdos":[{"de":"usuario","texto":"hola"},{"de":"david","texto":"¿qué tal?","visible":"visto"}]})");
    EXPECT_EQ(cargar(), c);
    EXPECT_EQ(archivos(), std::vector<std::string>{"actual.json"}) << "no temporary file left";
}

TEST_F(Conversaciones, GuardaLosUltimosDosMil) {
    Conversacion c{"x", 1, 0, {}};
    // The texts are the indexes, which shows which end was trimmed: of 0 to 2499 the first 500 go,
    // leaving "500" at the front.
    for (int i = 0; i < 2500; ++i) c.recuerdos.push_back({"usuario", std::to_string(i), std::nullopt});
    ASSERT_TRUE(guardar(dir, c).ok());
    auto leida = cargar();
    ASSERT_TRUE(leida);
    ASSERT_EQ(leida->recuerdos.size(), 2000u);
    EXPECT_EQ(leida->recuerdos.front().texto, "500");
    EXPECT_EQ(leida->recuerdos.back().texto, "2499");
}

TEST_F(Conversaciones, LecturaIndulgente) {
    EXPECT_EQ(cargar(), std::nullopt) << "no file: nothing saved";
    // The reader also takes records written as arrays, with values in field order, and the two
    // forms may be mixed. A null or missing "visible" means none, and the unknown key "otro" is
    // ignored.
    escribir(dir / "actual.json", R"(["a",1,2,[["usuario","hola",null],{"de":"david","texto":"x","otro":1}]])");
    EXPECT_EQ(cargar(), (Conversacion{"a", 1, 2, {{"usuario", "hola", std::nullopt}, {"david", "x", std::nullopt}}}));
}

// A saved conversation that is there but cannot be read is an error with its
// reason, never "nothing saved": the page would write the next exchange over
// it. Archiving sets it aside as it is, and the next save starts afresh.
TEST_F(Conversaciones, LoQueNoSeLeeEsUnErrorYSeApartaEntero) {
    struct Caso {
        const char* nombre;
        std::function<void(const std::filesystem::path&)> plantar;
        std::string motivo;
    };
    // A complete, valid object followed by stray text: the reader has to reject what trails it,
    // not stop at the closing brace.
    const std::string danado = R"({"id":"a","empezada":1,"tokens":2,"recuerdos":[]} y más)";
    const std::vector<Caso> casos = {
        {"dañado", [&](const auto& p) { escribir(p, danado); }, "actual.json está dañada"},
        {"sin recuerdos", [&](const auto& p) { escribir(p, R"({"id":"a","empezada":1,"tokens":2})"); },
         "actual.json está dañada"},
        {"cortado", [&](const auto& p) { escribir(p, "{"); }, "actual.json está dañada"},
        {"demasiado grande",
         [&](const auto& p) { escribir(p, std::string(MAXIMO_BYTES + 1, ' ')); }, "actual.json es demasiado grande"},
        {"FIFO", [&](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "actual.json no es un archivo normal"},
        {"enlace",
         [&](const auto& p) {
             // The target is a valid conversation, so being a link is the only possible reason for
             // the refusal.
             escribir(dir / "otra.json", R"({"id":"o","empezada":1,"tokens":0,"recuerdos":[]})");
             std::filesystem::create_symlink(dir / "otra.json", p);
         },
         "actual.json es un enlace, no un archivo"},
        {"carpeta", [&](const auto& p) { std::filesystem::create_directory(p); },
         "actual.json es una carpeta, no un archivo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case needs an empty folder; otherwise an ilegible.json from the previous case would
        // push this one to a numbered name.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const auto actual = dir / "actual.json";
        c.plantar(actual);
        auto leida = leer_actual(dir);
        ASSERT_FALSE(leida.ok());
        EXPECT_EQ(leida.error(), c.motivo);

        ASSERT_TRUE(archivar(dir).ok());
        // symlink_status looks at the entry itself. A plain exists would follow the link and judge
        // its target instead.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(actual)));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir / "ilegible.json")));
        ASSERT_TRUE(guardar(dir, Conversacion{"b", 2, 0, {}}).ok());
        EXPECT_EQ(cargar()->id, "b");
    }
    // The damaged text is kept byte for byte, and a second one takes the next name.
    escribir(dir / "actual.json", danado);
    // The last case left its planted directory here as ilegible.json, so that name is taken and
    // these two archives get -2 and -3.
    ASSERT_TRUE(archivar(dir).ok());
    escribir(dir / "actual.json", danado);
    ASSERT_TRUE(archivar(dir).ok());
    EXPECT_EQ(leer(dir / "ilegible-2.json"), danado);
    EXPECT_EQ(leer(dir / "ilegible-3.json"), danado);
}

// What is saved is always something the reader takes back: past the byte
// cap the oldest messages go.
TEST_F(Conversaciones, GuardaLoQueElLectorAcepta) {
    Conversacion c{"x", 1, 0, {}};
    const std::string mucho(1u << 20, 'a');
    // Twenty messages are far below the count limit, so only the byte cap can trim them. Each is 1
    // MiB plus its index; fifteen fit, numbers 5 to 19, and the leading index proves that the
    // oldest went.
    for (int i = 0; i < 20; ++i) c.recuerdos.push_back({"usuario", std::to_string(i) + mucho, std::nullopt});
    ASSERT_TRUE(guardar(dir, c).ok());
    EXPECT_LE(std::filesystem::file_size(dir / "actual.json"), MAXIMO_BYTES);
    auto leida = cargar();
    ASSERT_TRUE(leida);
    ASSERT_EQ(leida->recuerdos.size(), 15u);
    EXPECT_TRUE(leida->recuerdos.front().texto.starts_with("5a"));
    EXPECT_TRUE(leida->recuerdos.back().texto.starts_with("19a"));
}

TEST_F(Conversaciones, NombreDelArchivo) {
    // The name is the start time, a hyphen and the filtered id: the space, slash, underscore and
    // accented letter go, while plain letters, digits and the hyphen stay.
    EXPECT_EQ(nombre_archivo({"ab c/d_é-9", 17, 0, {}}), "17-abcd-9");
    // An id made only of dots and slashes filters down to nothing, so it cannot point the archive
    // outside the folder.
    EXPECT_EQ(nombre_archivo({"../..", 5, 0, {}}), "5-");
}

TEST_F(Conversaciones, ArchivarNuncaReemplazaUnoAnterior) {
    // Both share id and start time, so they compete for the same archive name, 100-misma.json.
    const Conversacion primera{"misma", 100, 1, {{"usuario", "primera", std::nullopt}}};
    const Conversacion segunda{"misma", 100, 2, {{"usuario", "segunda", std::nullopt}}};
    ASSERT_TRUE(guardar(dir, primera).ok());
    ASSERT_TRUE(archivar(dir).ok());
    EXPECT_EQ(archivos(), std::vector<std::string>{"100-misma.json"});
    // Archiving with no actual.json succeeds and changes nothing, so calling it twice is harmless.
    ASSERT_TRUE(archivar(dir).ok()) << "nothing left to archive";
    EXPECT_EQ(archivos(), std::vector<std::string>{"100-misma.json"});

    ASSERT_TRUE(guardar(dir, segunda).ok());
    ASSERT_TRUE(archivar(dir).ok());
    // The numbered name sorts first because '-' comes before '.' in ASCII.
    EXPECT_EQ(archivos(), (std::vector<std::string>{"100-misma-2.json", "100-misma.json"}));
    // The names alone would not reveal a swap or an overwrite, so the contents are checked too.
    EXPECT_NE(leer(dir / "100-misma.json").find("primera"), std::string::npos);
    EXPECT_NE(leer(dir / "100-misma-2.json").find("segunda"), std::string::npos);
}

TEST(ConversacionArgumento, RevisarDaElMotivoDelLector) {
    // nullopt means the conversation is acceptable; any other result is the reason it was refused.
    EXPECT_EQ(revisar(nlohmann::json::parse(R"({"id":"a","empezada":1,"tokens":0,"recuerdos":[]})")), std::nullopt);
    // One defect per sample: a fractional start time, a negative one, missing tokens, and a
    // "visible" that is a number instead of text.
    for (const char* malo : {R"({"id":"a","empezada":1.5,"tokens":0,"recuerdos":[]})",
                             R"({"id":"a","empezada":-1,"tokens":0,"recuerdos":[]})",
                             R"({"id":"a","empezada":1,"recuerdos":[]})",
                             R"({"id":"a","empezada":1,"tokens":0,"recuerdos":[{"de":"u","texto":"t","visible":3}]})"})
        EXPECT_NE(revisar(nlohmann::json::parse(malo)), std::nullopt) << malo;
}

}  // namespace

}  // namespace unidad_agente_conversaciones_conversaciones_test
