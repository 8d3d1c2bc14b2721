// Undo by receipt: which road a name takes, and the names refused before
// anything is opened, through david_deshacer without OBS.

#include <gtest/gtest.h>

#include <filesystem>

#include "chat/comandos.hpp"
#include "chat/deshacer.hpp"
#include "lib/base/archivos.hpp"
#include "lib/despacho.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

using Json = nlohmann::json;

TEST(NombresDeDeshacer, CaminoYNombresPropios) {
    using chat::Camino;
    struct Caso {
        const char* nombre;
        Camino camino;
        bool propio;
    };
    const std::vector<Caso> casos = {
        {"obs-1765600000.json", Camino::respaldo, true},
        {"obs-1765600000-2.json", Camino::respaldo, true},
        {"obs-.json", Camino::respaldo, false},
        {"obs-1-2-3.json", Camino::respaldo, false},
        {"historial.jsonl", Camino::respaldo, false},
        {"CON.json", Camino::respaldo, false},
        {"micro-1.txt", Camino::respaldo, false},
        {"montaje-", Camino::montaje, false},
        {"montaje-1.json", Camino::montaje, true},
        {"montaje-1.txt", Camino::montaje, false},
        {"montaje-1 (2).json", Camino::montaje, false},
        {"micro-3.json", Camino::micro, true},
        {"micro-3-2.json", Camino::micro, true},
        {"micro-x.json", Camino::micro, false},
        {"plan-ab12-cd.json", Camino::plan, true},
        {"plan-..json", Camino::plan, false},
    };
    for (const auto& c : casos) {
        EXPECT_TRUE(chat::nombre_valido(c.nombre)) << c.nombre;
        EXPECT_EQ(chat::camino_de(c.nombre), c.camino) << c.nombre;
        EXPECT_EQ(chat::nombre_propio(c.camino, c.nombre), c.propio) << c.nombre;
    }
    for (const char* malo : {"", ".obs-1.json", "..\\ventana.json", "C:x", "sub/obs-1.json", "a\\b.json"})
        EXPECT_FALSE(chat::nombre_valido(malo)) << malo;
}

namespace {

class Deshacer : public unidad::CarpetaTemporal {
protected:
    lib::Tabla tabla;
    lib::Estados estados;

    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        chat::registrar(tabla, estados);
    }
    std::string motivo(const std::string& archivo) {
        const auto* c = tabla.buscar("david_deshacer");
        auto r = prueba::correr(c->asincrono(lib::Llamada{"david_deshacer", {{"archivo", archivo}}, &estados}));
        EXPECT_TRUE(r.ok());
        EXPECT_EQ((*r)["tipo"], "fallo") << *r;
        return (*r)["motivo"];
    }
    std::filesystem::path carpeta() { return *obs::respaldo::carpeta_respaldos(); }
};

}  // namespace

TEST_F(Deshacer, CadaNombreMaloTieneSuTextoYNadaSeAbre) {
    // A readable snapshot under names that are not the program's own: the
    // folder's other files are never opened as snapshots.
    obs::respaldo::Instantanea foto;
    foto.cuando = 1;
    foto.escenaActual = "A";
    auto escrito = obs::respaldo::guardar(foto, carpeta());
    ASSERT_TRUE(escrito.ok()) << escrito.error();
    for (const char* otro : {"copia.json", "CON.json", "historial.jsonl"})
        std::filesystem::copy_file(*escrito, carpeta() / otro);

    const std::string no_valido = "Ese respaldo no es válido.";
    const std::string sin_respaldo = "No encuentro ese respaldo. Puede que se haya borrado.";
    const std::string sin_montaje = "No encuentro ese montaje. Puede que se haya borrado.";
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"", no_valido},
        {".obs-1.json", no_valido},
        {"..\\ventana.json", no_valido},
        {"C:x", no_valido},
        {"sub/obs-1.json", no_valido},
        {"../respaldos/obs-1.json", no_valido},
        {"obs-2.json", sin_respaldo},
        {"historial.jsonl", sin_respaldo},
        {"copia.json", sin_respaldo},
        {"CON.json", sin_respaldo},
        {"micro-1.txt", sin_respaldo},
        {"montaje-", sin_montaje},
        {"montaje-1.txt", sin_montaje},
        {"montaje-1 (2).json", sin_montaje},
        {"micro-x.json", "Esa cadena del micro ya no está puesta (o ya la quité)."},
        {"micro-1.json", "Esa cadena del micro ya no está puesta (o ya la quité)."},
        {"plan-..json", "Ese plan no es válido."},
        // The snapshot exists, but OBS is not connected.
        {obs::respaldo::nombre_de(*escrito),
         "Todavía no estoy conectado a OBS, así que no puedo devolver nada a su sitio."},
    };
    for (const auto& [nombre, texto] : casos) EXPECT_EQ(motivo(nombre), texto) << nombre;
    EXPECT_TRUE(obs::acciones::historial::leer(carpeta()).empty());
}
