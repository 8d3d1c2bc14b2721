// Where the data folder lives and which folders are used: on Linux without
// APPDATA it is under the user's own home, never in the shared temporary
// folder; it is made private, and a folder someone else made or opened is
// refused, never written into.

#include "plataforma/datos.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "lib/comandos.hpp"
#include "lib/errores.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/comandos.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_plataforma_datos_test {

namespace {

namespace fs = std::filesystem;

mode_t modo(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 0777;
}

bool contiene(const std::string& texto, const std::string& trozo) { return texto.find(trozo) != std::string::npos; }

class DatosPrivados : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", std::nullopt);
        fijar_entorno("XDG_DATA_HOME", std::nullopt);
        fijar_entorno("XDG_RUNTIME_DIR", std::nullopt);
        fijar_entorno("HOME", (dir / "casa").string());
        fijar_entorno("TMPDIR", (dir / "tmp").string());
        fs::create_directories(dir / "tmp");
    }
    fs::path datos() const { return dir / "casa" / ".local" / "share" / "david"; }

    // A snapshot written the way obs_respaldar writes it.
    lib::Resultado<fs::path> guardar_respaldo() {
        auto carpeta = obs::respaldo::carpeta_respaldos();
        if (!carpeta) return lib::falla(carpeta.error());
        obs::respaldo::Instantanea i;
        i.cuando = 7;
        return obs::respaldo::guardar(i, *carpeta);
    }
    std::string lista() {
        auto r = obs::respaldo::obs_respaldos(lib::Llamada{});
        return r.ok() ? r->dump() : "rechazo: " + r.error().get<std::string>();
    }
};

TEST_F(DatosPrivados, SinAppdataVivenBajoLaCasaYNoEnElTemporal) {
    EXPECT_EQ(plataforma::carpeta_datos(), datos());
    EXPECT_EQ(plataforma::ruta_datos("errores.log"), datos() / "errores.log");
    fijar_entorno("XDG_DATA_HOME", (dir / "xdg").string());
    EXPECT_EQ(plataforma::ruta_datos("respaldos"), dir / "xdg" / "david" / "respaldos");
    fijar_entorno("XDG_DATA_HOME", "relativa");  // not absolute: ignored
    EXPECT_EQ(plataforma::carpeta_datos(), datos());
    // With APPDATA the data folder follows it, as on Windows.
    fijar_entorno("APPDATA", (dir / "roaming").string());
    EXPECT_EQ(plataforma::carpeta_datos(), dir / "roaming" / "david");
}

// Files 0600 in folders 0700, whichever file is written first.
TEST_F(DatosPrivados, CarpetasYArchivosSoloDelUsuario) {
    for (bool log_primero : {true, false}) {
        fs::remove_all(dir / "casa");
        if (log_primero) lib::escribir_error(lib::ORIGEN_NUCLEO, "algo");
        auto escrito = guardar_respaldo();
        ASSERT_TRUE(escrito.ok()) << escrito.error();
        if (!log_primero) lib::escribir_error(lib::ORIGEN_NUCLEO, "algo");
        EXPECT_EQ(modo(datos()), 0700u) << log_primero;
        EXPECT_EQ(modo(datos() / "respaldos"), 0700u) << log_primero;
        EXPECT_EQ(modo(*escrito), 0600u) << log_primero;
        EXPECT_EQ(modo(datos() / "errores.log"), 0600u) << log_primero;
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
}

// Folders that another user made first, or opened to others: each is refused
// with a text that names it, and nothing is written into it or through it.
TEST_F(DatosPrivados, CarpetaAjenaOAbiertaSeRechaza) {
    const fs::path fuera = dir / "fuera";
    struct Caso {
        const char* nombre;
        std::function<void()> plantar;
        std::string texto;
        bool necesita_root = false;
    };
    const Caso casos[] = {
        {"abierta a todos con un log plantado",
         [&] {
             fs::create_directories(datos());
             ::chmod(datos().c_str(), 0777);
             escribir(datos() / "errores.log", "");
             ::chmod((datos() / "errores.log").c_str(), 0666);
         },
         "no es solo tuya (tiene permisos 777)"},
        {"de otro usuario",
         [&] {
             fs::create_directories(datos());
             ::chmod(datos().c_str(), 0700);
             ASSERT_EQ(::chown(datos().c_str(), 65534, 65534), 0);
         },
         "es de otro usuario", true},
        {"enlace a otra parte",
         [&] {
             fs::create_directories(datos().parent_path());
             fs::create_symlink(fuera, datos());
         },
         "no es una carpeta de verdad"},
        {"respaldos es un enlace",
         [&] {
             fs::create_directories(datos());
             ::chmod(datos().c_str(), 0700);
             fs::create_symlink(fuera, datos() / "respaldos");
         },
         "no es una carpeta de verdad"},
        {"respaldos abierta",
         [&] {
             fs::create_directories(datos() / "respaldos");
             ::chmod(datos().c_str(), 0700);
             ::chmod((datos() / "respaldos").c_str(), 0755);
         },
         "no es solo tuya (tiene permisos 755)"},
    };
    for (const auto& c : casos) {
        if (c.necesita_root && ::geteuid() != 0) continue;
        fs::remove_all(dir / "casa");
        fs::remove_all(fuera);
        fs::create_directories(fuera);
        c.plantar();

        auto escrito = guardar_respaldo();
        ASSERT_FALSE(escrito.ok()) << c.nombre;
        EXPECT_TRUE(contiene(escrito.error(), c.texto)) << c.nombre << ": " << escrito.error();
        EXPECT_TRUE(contiene(lista(), "rechazo: ")) << c.nombre;
        EXPECT_TRUE(contiene(lista(), c.texto)) << c.nombre;
        lib::escribir_error(lib::ORIGEN_NUCLEO, "clave de emisión: nada");
        const bool datos_refusado = std::string(c.nombre).find("respaldos") == std::string::npos;
        if (datos_refusado) {
            EXPECT_TRUE(leer(datos() / "errores.log").empty()) << c.nombre;
            EXPECT_FALSE(plataforma::preparar_datos("ventana.json").ok()) << c.nombre;
        }
        EXPECT_TRUE(fs::is_empty(fuera)) << c.nombre;
        // Nothing was opened up or taken over on the way.
        if (std::string(c.nombre) == "de otro usuario") {
            EXPECT_EQ(modo(datos()), 0700u);
        }
    }
}

TEST_F(DatosPrivados, CarpetaDeEjecucion) {
    // No runtime folder from the session: the data folder under the home
    // folder, made private; not APPDATA, not the temporary folder.
    fijar_entorno("APPDATA", (dir / "roaming").string());
    auto r = plataforma::carpeta_ejecucion();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, datos());
    EXPECT_EQ(modo(datos()), 0700u);

    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    fijar_entorno("XDG_RUNTIME_DIR", (dir / "run").string());
    EXPECT_EQ(*plataforma::carpeta_ejecucion(), dir / "run");

    ::chmod((dir / "run").c_str(), 0777);
    r = plataforma::carpeta_ejecucion();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(contiene(r.error(), "no es solo tuya (tiene permisos 777)")) << r.error();
}

}  // namespace

}  // namespace unidad_plataforma_datos_test
