// Undo by receipt: which road a name takes, and the names refused before
// anything is opened, through david_deshacer without OBS.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

namespace unidad_chat_deshacer_test {

using Json = nlohmann::json;

// Restoring an older snapshot takes back what came after it: the changes that
// wrote a snapshot or ran a plan that changed what a snapshot holds, never
// output starts, chains or montages.
TEST(CambiosPosteriores, LosQueElRespaldoTambienDevuelve) {
    using obs::acciones::historial::EntradaHistorial;
    auto linea = [](std::string titulo, std::string respaldo, std::uint64_t cuando) {
        EntradaHistorial e;
        e.accion = "obs.x";
        e.titulo = std::move(titulo);
        e.respaldo = std::move(respaldo);
        e.cuando = cuando;
        return e;
    };
    // Oldest first, as written; the reader gives them newest first.
    std::vector<EntradaHistorial> h = {
        linea("Escena al aire", "obs-9.json", 9),
        linea("Borrar la escena «Charla»", "obs-10.json", 10),
        linea("Filtros del micro", "micro-1.json", 11),
        linea("Emisión", "", 12),
        linea("Deshecho: Escena al aire", "obs-9.json", 13),  // an undo of an older version named the undone file
        linea("Quitar «Cámara» de «Juego»", "obs-14.json", 14),
        linea("Plan: preparar el directo", "plan-abc.json", 15),
        linea("Habilitar los clips", "plan-clips.json", 15),  // its profile setting stays
        linea("Montaje", "montaje-1.json", 16),
        linea("Bitrate", "obs-17.json", 17),
        linea("Diseños «Neón»", "disenos-18.json", 18),  // its pages go back with the snapshot's undo
    };
    std::reverse(h.begin(), h.end());
    chat::fijar_plan_vuelve_con_respaldo([](std::string_view plan) { return plan == "plan-abc.json"; });
    auto titulos = [&](std::string_view archivo) {
        std::vector<std::string> t;
        for (const auto& e : chat::posteriores(h, archivo)) t.push_back(e.titulo);
        return t;
    };
    // An undo made since changed OBS too, whatever file it named.
    EXPECT_EQ(titulos("obs-10.json"), (std::vector<std::string>{"Deshecho: Escena al aire", "Quitar «Cámara» de «Juego»",
                                                                 "Plan: preparar el directo", "Bitrate", "Diseños «Neón»"}));
    // The first line that names the file counts, not a later undo of it.
    EXPECT_EQ(titulos("obs-9.json").front(), "Borrar la escena «Charla»");
    EXPECT_EQ(titulos("obs-17.json"), std::vector<std::string>{"Diseños «Neón»"});
    EXPECT_TRUE(titulos("obs-404.json").empty());
    EXPECT_TRUE(titulos("").empty());

    h.erase(h.begin());
    const auto j = chat::confirmar_en_json(chat::posteriores(h, "obs-14.json"));
    EXPECT_EQ(j.dump(), R"({"tipo":"confirmar","aviso":"Deshacer esto devuelve OBS entero a como estaba antes, así que )"
                        R"(también deshace los 2 cambios que hiciste después:","posteriores":[{"titulo":"Plan: )"
                        R"(preparar el directo","antes":"","despues":"","cuando":15},{"titulo":"Bitrate","antes":"",)"
                        R"("despues":"","cuando":17}]})");
    chat::fijar_plan_vuelve_con_respaldo({});
    EXPECT_EQ(titulos("obs-14.json"), std::vector<std::string>{"Bitrate"}) << "no plan is said to go back unasked";
}

TEST(UltimoCambio, ElMasNuevoQueQuedaPorDeshacerSeaDeLaClaseQueSea) {
    using E = obs::acciones::historial::EntradaHistorial;
    auto e = [](std::string accion, std::string respaldo, bool reversible = true) {
        E x;
        x.accion = std::move(accion);
        x.titulo = x.accion;
        x.respaldo = std::move(respaldo);
        x.reversible = reversible;
        return x;
    };
    struct Caso {
        const char* nombre;
        std::vector<E> historial;  // newest first
        std::optional<std::string> esperado;
    };
    const std::vector<Caso> casos = {
        {"vacio", {}, std::nullopt},
        // The snapshot written after a montage is not the way back from it.
        {"montaje", {e("estudio.montar_directo", "montaje-5.json"), e("obs.cambiar_escena", "obs-4.json")}, "montaje-5.json"},
        {"montaje ya quitado",
         {e("obs.restaurar", "montaje-5.json", false), e("estudio.montar_directo", "montaje-5.json"),
          e("obs.cambiar_escena", "obs-4.json")},
         "obs-4.json"},
        {"deshecho por respaldo",
         {e("obs.restaurar", "obs-9.json"), e("obs.ver_fuente", "obs-8.json"), e("audio.preparar_micro", "micro-7.json")},
         "micro-7.json"},
        {"plan", {e("david.plan", "plan-ab-1.json"), e("obs.cambiar_escena", "obs-1.json")}, "plan-ab-1.json"},
        // A design write from either place, and the undo lines of designs and of Windows.
        {"diseños de la pestaña", {e("estudio.escribir_disenos", "disenos-6.json"), e("obs.cambiar_escena", "obs-4.json")},
         "disenos-6.json"},
        {"diseños deshechos",
         {e("estudio.restaurar_disenos", "disenos-6.json", false), e("estudio.crear_disenos", "disenos-6.json"),
          e("obs.cambiar_escena", "obs-4.json")},
         "obs-4.json"},
        {"windows deshecho",
         {e("sistema.restaurar", "plan-w.json", false), e("sistema.plan", "plan-w.json"), e("obs.ver_fuente", "obs-3.json")},
         "obs-3.json"},
        // What has no way back is passed over, never "undone" by another file.
        {"sin vuelta", {e("sistema.abrir_programa", ""), e("obs.iniciar_emision", "obs-2.json", false)}, std::nullopt},
    };
    for (const auto& c : casos) {
        const auto r = chat::ultimo_cambio(c.historial);
        EXPECT_EQ(r ? std::optional<std::string>(r->respaldo) : std::nullopt, c.esperado) << c.nombre;
    }
}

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
        {"disenos-1765600000.json", Camino::disenos, true},
        {"disenos-1765600000-2.json", Camino::disenos, true},
        {"disenos-lima.json", Camino::disenos, false},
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
        {"montaje-1.json.deshecho", sin_montaje},
        {"montaje-1-2.json", sin_montaje},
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

}  // namespace unidad_chat_deshacer_test
