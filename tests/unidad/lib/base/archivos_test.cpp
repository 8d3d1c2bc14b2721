#include "lib/base/archivos.hpp"
#include "lib/base/corte.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace unidad_lib_base_archivos_test {

namespace {

namespace fs = std::filesystem;

class Archivos : public ::testing::Test {
protected:
    void SetUp() override {
        std::string plantilla = (fs::temp_directory_path() / "david-archivos-XXXXXX").string();
        ASSERT_NE(::mkdtemp(plantilla.data()), nullptr);
        dir_ = plantilla;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Names in the folder, to see that no temporary file is left behind.
    std::set<std::string> nombres(const fs::path& carpeta) const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(carpeta)) out.insert(e.path().filename().string());
        return out;
    }
    static mode_t modo(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }
    fs::path dir_;
};

TEST_F(Archivos, EscribeEnteroCreaCarpetasYReemplaza) {
    const auto ruta = dir_ / "a" / "b" / "obs-1.json";
    const std::string bytes("uno\0dos\n", 8);
    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta, bytes).ok());
    EXPECT_EQ(*lib::leer_archivo(ruta), bytes);

    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta, "segundo").ok());
    EXPECT_EQ(*lib::leer_archivo(ruta), "segundo");
    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta, "").ok());
    EXPECT_EQ(*lib::leer_archivo(ruta), "");
    EXPECT_EQ(nombres(ruta.parent_path()), std::set<std::string>{"obs-1.json"});
}

// What a power cut leaves: every writer flushes its file before the file
// takes its name, and then the folder, which holds the name (a rename or a
// link is on disk only once its folder is). Counted at their points, which
// the tests' build counts; a name already taken gives no name to flush.
TEST_F(Archivos, CadaEscrituraLlegaAlDiscoConSuNombre) {
    struct Cuenta {
        unsigned long archivos, carpetas;
    };
    const auto contar = [] {
        return Cuenta{lib::pasadas_por("archivo-sincronizado"), lib::pasadas_por("carpeta-sincronizada")};
    };
    struct Caso {
        const char* nombre;
        std::function<bool()> escribir;
        unsigned long carpetas;
    };
    const fs::path ruta = dir_ / "plan-1.json";
    const std::vector<Caso> casos = {
        {"replaced whole", [&] { return lib::escribir_archivo_atomico(ruta, "uno").ok(); }, 1},
        {"replaced again", [&] { return lib::escribir_archivo_atomico(ruta, "dos").ok(); }, 1},
        {"a new name", [&] { return *lib::crear_archivo_exclusivo(dir_ / "marca", "x"); }, 1},
        {"a name taken", [&] { return !*lib::crear_archivo_exclusivo(dir_ / "marca", "y"); }, 0},
        {"the next free name", [&] { return lib::escribir_archivo_nuevo(dir_, "plan-1", "json", "tres").ok(); }, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Cuenta antes = contar();
        ASSERT_TRUE(c.escribir());
        const Cuenta despues = contar();
        EXPECT_EQ(despues.archivos - antes.archivos, 1u);
        EXPECT_EQ(despues.carpetas - antes.carpetas, c.carpetas);
    }
    EXPECT_EQ(*lib::leer_archivo(ruta), "dos");
    EXPECT_EQ(*lib::leer_archivo(dir_ / "plan-1-2.json"), "tres");
}

// The writer names its temporary files in one place, and the start-up sweep
// asks that place: any target, never a name it did not make.
TEST_F(Archivos, LosTemporalesLosNombraElEscritor) {
    for (const char* objetivo : {"telegram-offset", "plan-1.json", "ventana.json.firma.nueva", "ñandú"}) {
        const std::string n = lib::nombre_temporal(objetivo, "0123456789ab");
        EXPECT_TRUE(lib::es_temporal(n)) << n;
        EXPECT_EQ(lib::objetivo_de_temporal(n), objetivo);
    }
    for (const char* ajeno : {".notas.tmp-mio", "notas.tmp-0123456789ab", ".notas.tmp-0123456789AB", ".tmp-0123456789ab",
                              ".notas.tmp-0123456789a"})
        EXPECT_FALSE(lib::es_temporal(ajeno)) << ajeno;
    // What a killed write leaves is a temporary of that name beside its
    // target; the sweep takes it, and only it.
    for (const char* n : {".telegram-offset.tmp-0123456789ab", ".notas.tmp-mio", "telegram-offset"})
        ASSERT_TRUE(lib::escribir_archivo_atomico(dir_ / n, "x").ok());
    fs::create_directory(dir_ / ".carpeta.tmp-0123456789ab");
    EXPECT_EQ(lib::quitar_temporales(dir_), 1u);
    EXPECT_EQ(nombres(dir_), (std::set<std::string>{".carpeta.tmp-0123456789ab", ".notas.tmp-mio", "telegram-offset"}));
}

// Files and folders are the user's alone whatever the umask and whatever a
// replaced file was, and whichever file of a new folder is written first.
TEST_F(Archivos, ArchivosYCarpetasSoloDelUsuario) {
    const mode_t antes = ::umask(0);
    const auto entero = dir_ / "nueva" / "obs-1.json";
    ASSERT_TRUE(lib::escribir_archivo_atomico(entero, "x").ok());
    EXPECT_EQ(modo(entero), 0600u);
    EXPECT_EQ(modo(entero.parent_path()), 0700u);
    ::chmod(entero.c_str(), 0666);
    ASSERT_TRUE(lib::escribir_archivo_atomico(entero, "y").ok());
    EXPECT_EQ(modo(entero), 0600u);

    const auto linea = dir_ / "otra" / "sub" / "historial.jsonl";
    ASSERT_TRUE(lib::anexar_linea(linea, "{}").ok());
    EXPECT_EQ(modo(linea), 0600u);
    EXPECT_EQ(modo(linea.parent_path()), 0700u);
    EXPECT_EQ(modo(linea.parent_path().parent_path()), 0700u);

    auto nuevo = lib::escribir_archivo_nuevo(dir_ / "tercera", "obs-2", "json", "z");
    ASSERT_TRUE(nuevo.ok());
    EXPECT_EQ(modo(*nuevo), 0600u);
    EXPECT_EQ(modo(dir_ / "tercera"), 0700u);

    // A folder that is already there keeps its own rights.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_TRUE(lib::crear_carpetas(dir_ / "cuarta").ok());
    EXPECT_EQ(modo(dir_), 0755u);
    ::umask(antes);
}

// What is not a regular file of that name is refused without being read: a
// link (even to a good file), a FIFO (opening one waits for a writer that
// never comes), a device behind a link, and a file above the cap.
TEST_F(Archivos, SoloSeLeenArchivosNormalesYConTope) {
    ASSERT_TRUE(lib::escribir_archivo_atomico(dir_ / "bueno.json", "{}").ok());
    fs::create_symlink(dir_ / "bueno.json", dir_ / "enlace.json");
    fs::create_symlink("/dev/zero", dir_ / "cero.json");
    ASSERT_EQ(::mkfifo((dir_ / "fifo.json").c_str(), 0600), 0);
    struct Caso {
        const char* nombre;
        const char* error;
    };
    const Caso casos[] = {
        {"enlace.json", "Too many levels of symbolic links (os error 40)"},
        {"cero.json", "Too many levels of symbolic links (os error 40)"},
        {"fifo.json", "Invalid argument (os error 22)"},
    };
    for (const auto& c : casos) {
        auto r = lib::leer_archivo(dir_ / c.nombre);
        ASSERT_FALSE(r.ok()) << c.nombre;
        EXPECT_EQ(r.error(), c.error) << c.nombre;
    }
    EXPECT_EQ(lib::leer_archivo_codigo(dir_ / "no-esta.json").error(), ENOENT);
    EXPECT_EQ(*lib::leer_archivo(dir_ / "bueno.json"), "{}");

    ASSERT_TRUE(lib::escribir_archivo_atomico(dir_ / "grande.json", std::string(100, 'x')).ok());
    EXPECT_EQ(lib::leer_archivo(dir_ / "grande.json", 99).error(), "File too large (os error 27)");
    EXPECT_EQ(lib::leer_archivo(dir_ / "grande.json", 100)->size(), 100u);

    // Appending does not wait on a FIFO or write through a link either.
    EXPECT_FALSE(lib::anexar_linea(dir_ / "fifo.json", "x").ok());
    EXPECT_FALSE(lib::anexar_linea(dir_ / "enlace.json", "x").ok());
    EXPECT_EQ(*lib::leer_archivo(dir_ / "bueno.json"), "{}");
}

TEST_F(Archivos, ErroresConElTextoDelSistema) {
    // The parent is a file: the folder cannot be made.
    ASSERT_TRUE(lib::escribir_archivo_atomico(dir_ / "archivo", "x").ok());
    auto r = lib::escribir_archivo_atomico(dir_ / "archivo" / "hijo.json", "x");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Not a directory (os error 20)");

    // The target is a folder: nothing replaced, no temporary file left.
    fs::create_directory(dir_ / "carpeta");
    r = lib::escribir_archivo_atomico(dir_ / "carpeta", "x");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(dir_ / "carpeta"));
    EXPECT_EQ(nombres(dir_), (std::set<std::string>{"archivo", "carpeta"}));

    auto leido = lib::leer_archivo(dir_ / "no-existe.json");
    ASSERT_FALSE(leido.ok());
    EXPECT_EQ(leido.error(), "No such file or directory (os error 2)");
    leido = lib::leer_archivo(dir_ / "carpeta");
    ASSERT_FALSE(leido.ok());
    EXPECT_EQ(leido.error(), "Is a directory (os error 21)");

    auto linea = lib::anexar_linea(dir_ / "carpeta", "x");
    ASSERT_FALSE(linea.ok());
    EXPECT_EQ(linea.error(), "Is a directory (os error 21)");
}

// A log past the cap gives its newest whole lines, never a piece of one.
TEST_F(Archivos, LeerFinalDaLasUltimasLineasEnteras) {
    struct Caso {
        const char* texto;
        std::size_t tope;
        const char* sale;
    };
    const Caso casos[] = {
        {"uno\ndos\ntres\n", 100, "uno\ndos\ntres\n"},  // fits: whole
        {"uno\ndos\ntres\n", 13, "uno\ndos\ntres\n"},   // exactly the cap
        {"uno\ndos\ntres\n", 12, "dos\ntres\n"},         // one byte over: the cut line goes
        {"uno\ndos\ntres\n", 9, "dos\ntres\n"},          // the window starts on a line
        {"uno\ndos\ntres\n", 8, "tres\n"},
        {"uno\ndos\ntres", 4, "tres"},
        {"uno\ndos\ntres", 3, ""},                        // the last line longer than the window
        {"", 4, ""},
    };
    for (const auto& c : casos) {
        const fs::path p = dir_ / "log.jsonl";
        ASSERT_TRUE(lib::escribir_archivo_atomico(p, c.texto).ok());
        auto r = lib::leer_final(p, c.tope);
        ASSERT_TRUE(r.ok()) << c.texto << " / " << c.tope;
        EXPECT_EQ(*r, c.sale) << c.texto << " / " << c.tope;
    }
    // What the whole-file reader refuses for what it is, this one refuses too.
    fs::create_symlink(dir_ / "log.jsonl", dir_ / "enlace");
    EXPECT_EQ(lib::leer_final(dir_ / "enlace", 4).error(), lib::texto_error_os(ELOOP));
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(lib::leer_final(dir_ / "fifo", 4).error(), lib::texto_error_os(EINVAL));
    EXPECT_EQ(lib::leer_final(dir_ / "nada", 4).error(), lib::texto_error_os(ENOENT));
}

TEST_F(Archivos, AnexaLineas) {
    const auto ruta = dir_ / "respaldos" / "historial.jsonl";
    ASSERT_TRUE(lib::anexar_linea(ruta, R"({"a":1})").ok());
    ASSERT_TRUE(lib::anexar_linea(ruta, R"({"b":2})").ok());
    EXPECT_EQ(*lib::leer_archivo(ruta), "{\"a\":1}\n{\"b\":2}\n");
}

// Several writers at once, each on its own handle: every line comes out whole.
TEST_F(Archivos, LineasDeVariosEscritoresNoSeMezclan) {
    const auto ruta = dir_ / "log.jsonl";
    constexpr int kHilos = 4, kLineas = 400;
    std::vector<std::thread> hilos;
    for (int h = 0; h < kHilos; ++h) {
        hilos.emplace_back([&, h] {
            const std::string cuerpo(300, static_cast<char>('a' + h));
            for (int i = 0; i < kLineas; ++i) (void)lib::anexar_linea(ruta, cuerpo);
        });
    }
    for (auto& t : hilos) t.join();
    const std::string todo = *lib::leer_archivo(ruta);
    std::size_t inicio = 0, lineas = 0;
    while (inicio < todo.size()) {
        const auto fin = todo.find('\n', inicio);
        ASSERT_NE(fin, std::string::npos);
        const std::string linea = todo.substr(inicio, fin - inicio);
        ASSERT_EQ(linea.size(), 300u);
        ASSERT_EQ(linea.find_first_not_of(linea[0]), std::string::npos);
        ++lineas;
        inicio = fin + 1;
    }
    EXPECT_EQ(lineas, static_cast<std::size_t>(kHilos * kLineas));
}

TEST_F(Archivos, NombreLibreNuncaReemplaza) {
    EXPECT_EQ(lib::nombre_libre(dir_, "obs-5", "json"), dir_ / "obs-5.json");
    ASSERT_TRUE(lib::escribir_archivo_atomico(dir_ / "obs-5.json", "1").ok());
    EXPECT_EQ(lib::nombre_libre(dir_, "obs-5", ".json"), dir_ / "obs-5-2.json");
    ASSERT_TRUE(lib::escribir_archivo_atomico(dir_ / "obs-5-2.json", "2").ok());
    EXPECT_EQ(lib::nombre_libre(dir_, "obs-5", "json"), dir_ / "obs-5-3.json");

    // Writing a new file takes the next name and leaves the others alone.
    auto r = lib::escribir_archivo_nuevo(dir_, "obs-5", "json", "3");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, dir_ / "obs-5-3.json");
    r = lib::escribir_archivo_nuevo(dir_ / "nueva", "micro-1", "json", "m");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, dir_ / "nueva" / "micro-1.json");
    EXPECT_EQ(*lib::leer_archivo(dir_ / "obs-5.json"), "1");
    EXPECT_EQ(*lib::leer_archivo(dir_ / "obs-5-2.json"), "2");
    EXPECT_EQ(*lib::leer_archivo(dir_ / "obs-5-3.json"), "3");
    EXPECT_EQ(nombres(dir_), (std::set<std::string>{"obs-5.json", "obs-5-2.json", "obs-5-3.json", "nueva"}));
}

// Racing writers of the same name each get a file of their own.
TEST_F(Archivos, EscritoresDelMismoNombreNoSePisan) {
    constexpr int kHilos = 8;
    std::vector<std::thread> hilos;
    for (int h = 0; h < kHilos; ++h)
        hilos.emplace_back([&, h] { ASSERT_TRUE(lib::escribir_archivo_nuevo(dir_, "plan", "json", std::to_string(h)).ok()); });
    for (auto& t : hilos) t.join();
    std::set<std::string> contenidos;
    for (const auto& n : nombres(dir_)) contenidos.insert(*lib::leer_archivo(dir_ / n));
    EXPECT_EQ(nombres(dir_).size(), static_cast<std::size_t>(kHilos));
    EXPECT_EQ(contenidos.size(), static_cast<std::size_t>(kHilos));
}

}  // namespace

}  // namespace unidad_lib_base_archivos_test
