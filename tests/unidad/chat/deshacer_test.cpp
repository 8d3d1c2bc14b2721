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
                        R"("despues":"","cuando":17}],"diferencias":[]})");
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

// The fifth hour's history: five changes, then «Deshacer» on the first with
// the four after it. That undo took all five back; undoing the undo brings
// them back; an undo line of the version before, which named no snapshot,
// is read by its title.
namespace {
obs::acciones::historial::EntradaHistorial cambio(std::string titulo, std::string respaldo, std::string accion = "obs.x",
                                                  std::optional<std::string> deshace = std::nullopt) {
    obs::acciones::historial::EntradaHistorial e;
    e.accion = std::move(accion);
    e.titulo = std::move(titulo);
    e.respaldo = std::move(respaldo);
    e.deshace = std::move(deshace);
    return e;
}

// The hour's lines, oldest first; the undo names the facecam's snapshot
// unless `viejo`.
std::vector<obs::acciones::historial::EntradaHistorial> hora(bool viejo) {
    return {cambio("Posición de Cámara Facecam", "obs-10.json"),
            cambio("Bitrate", "obs-11.json"),
            cambio("Escena al aire", "obs-12.json"),
            cambio("Bitrate", "obs-13.json"),
            cambio("Sonido de Música Lofi", "obs-14.json"),
            cambio("Deshecho: Posición de Cámara Facecam", "obs-15.json", "obs.restaurar",
                   viejo ? std::nullopt : std::optional<std::string>("obs-10.json"))};
}

std::vector<std::string> titulos_de(const std::vector<obs::acciones::historial::EntradaHistorial>& l) {
    std::vector<std::string> t;
    for (const auto& e : l) t.push_back(e.titulo);
    return t;
}
}  // namespace

TEST(Deshechos, UnDeshacerDeVariosLosTomaTodosYDeshacerloLosDevuelve) {
    using Marcas = std::vector<std::optional<std::size_t>>;
    for (bool viejo : {false, true}) {
        SCOPED_TRACE(viejo ? "undo line of the version before" : "undo naming its snapshot");
        auto h = hora(viejo);
        std::reverse(h.begin(), h.end());  // newest first, as read
        // Position 0 is the undo: it took back all five, and nothing took it back.
        EXPECT_EQ(chat::deshechos(h), (Marcas{std::nullopt, 0, 0, 0, 0, 0}));
        EXPECT_EQ(chat::ultimo_cambio(h), std::nullopt) << "nothing is left to undo";
        // Nothing after the facecam still stands: the undo is no change to list.
        EXPECT_EQ(titulos_de(chat::posteriores(h, "obs-10.json")), std::vector<std::string>{});

        // The undo undone: its snapshot, taken before it, had all five in place.
        h.insert(h.begin(), cambio("Deshecho: Deshecho: Posición de Cámara Facecam", "obs-16.json", "obs.restaurar",
                                   viejo ? std::nullopt : std::optional<std::string>("obs-15.json")));
        EXPECT_EQ(chat::deshechos(h), (Marcas{std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                              std::nullopt}));
        ASSERT_TRUE(chat::ultimo_cambio(h));
        EXPECT_EQ(chat::ultimo_cambio(h)->respaldo, "obs-14.json");
        EXPECT_EQ(titulos_de(chat::posteriores(h, "obs-13.json")), std::vector<std::string>{"Sonido de Música Lofi"});
    }

    // Only the music undone, then the bitrate before it: the second undo
    // puts back a moment before the music, its undo and the bitrate.
    auto h = hora(false);
    h.pop_back();
    h.push_back(cambio("Deshecho: Sonido de Música Lofi", "obs-15.json", "obs.restaurar", "obs-14.json"));
    h.push_back(cambio("Deshecho: Bitrate", "obs-16.json", "obs.restaurar", "obs-13.json"));
    std::reverse(h.begin(), h.end());
    EXPECT_EQ(chat::deshechos(h), (Marcas{std::nullopt, 0, 0, 0, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(chat::ultimo_cambio(h)->respaldo, "obs-12.json");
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

// The music's line after the facecam's undo took it back: the history says
// by which undo and offers nothing, and its undo is refused before OBS or the
// snapshot is touched. The undo's line names the snapshot it put back; no
// other line carries that key.
TEST_F(Deshacer, UnCambioYaDeshechoLoDiceYNoSeVuelveADeshacer) {
    namespace h = obs::acciones::historial;
    for (auto e : hora(false)) {
        e.cuando = 1765800000;
        ASSERT_TRUE(h::anotar(carpeta(), e, e.deshace).ok());
    }
    const std::string texto = h::entrada_a_json(h::leer(carpeta()).front());
    EXPECT_NE(texto.find(R"("cuando":1765800000,"deshace":"obs-10.json"})"), std::string::npos) << texto;
    EXPECT_EQ(h::entrada_a_json(h::leer(carpeta()).back()).find("deshace"), std::string::npos);

    const auto lista = h::listar(carpeta(), std::nullopt);
    ASSERT_EQ(lista.size(), 6u);
    EXPECT_FALSE(lista[0].contains("deshechoCon")) << lista[0];
    for (std::size_t i = 1; i < lista.size(); ++i)
        EXPECT_EQ(lista[i]["deshechoCon"].dump(),
                  R"({"titulo":"Deshecho: Posición de Cámara Facecam","cuando":1765800000})")
            << lista[i];

    EXPECT_EQ(motivo("obs-14.json"), "Este cambio ya está deshecho con «Deshecho: Posición de Cámara Facecam»: no "
                                     "queda nada suyo por deshacer, así que no toco OBS.");
    EXPECT_EQ(h::leer(carpeta()).size(), 6u) << "no line for a refused undo";
}

}  // namespace unidad_chat_deshacer_test
