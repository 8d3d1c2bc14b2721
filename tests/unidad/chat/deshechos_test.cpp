// Which undo took each change back, worked out line by line once, gives the
// same answers as the way it was first written (kept here as the yardstick:
// every whole undo went over every line before it, and asked each plan's
// journal again each time) on a table of histories: handwritten ones and
// many drawn at random from every kind of line the history holds. Each plan
// journal is asked at most once per listing.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "chat/deshacer.hpp"
#include "obs/acciones/historial.hpp"

namespace unidad_chat_deshechos_test {

using obs::acciones::historial::EntradaHistorial;

namespace {

constexpr std::string_view PREFIJO_DESHECHO = "Deshecho: ";

bool vuelve_con_respaldo(const EntradaHistorial& e, const chat::PlanVuelveConRespaldo& vuelve) {
    if (!e.reversible || e.respaldo.empty() || !chat::nombre_valido(e.respaldo)) return false;
    const chat::Camino c = chat::camino_de(e.respaldo);
    if (c == chat::Camino::plan) return vuelve && chat::nombre_propio(c, e.respaldo) && vuelve(e.respaldo);
    return c == chat::Camino::respaldo || c == chat::Camino::disenos;
}

std::vector<std::optional<std::size_t>> deshechos_de_antes(const std::vector<EntradaHistorial>& historial,
                                                          const chat::PlanVuelveConRespaldo& vuelve_plan) {
    const std::size_t n = historial.size();
    // Oldest first inside: position i is the moment just before line i.
    const auto h = [&](std::size_t i) -> const EntradaHistorial& { return historial[n - 1 - i]; };
    const chat::PlanVuelveConRespaldo& vuelve = vuelve_plan;
    std::vector<std::optional<std::size_t>> ahora(n);
    // Each line's marks as they were set, by the position of the undo that set them.
    std::vector<std::vector<std::pair<std::size_t, std::optional<std::size_t>>>> marcas(n);
    const auto en_el_momento = [&](std::size_t i, std::size_t momento) -> std::optional<std::size_t> {
        std::optional<std::size_t> r;
        for (const auto& [k, v] : marcas[i])
            if (k < momento) r = v;
        return r;
    };
    const auto fijar = [&](std::size_t i, std::size_t k, std::optional<std::size_t> v) {
        if (ahora[i] == v) return;
        ahora[i] = v;
        marcas[i].emplace_back(k, v);
    };
    const auto primera = [&](std::size_t k, const std::string& archivo) -> std::optional<std::size_t> {
        if (archivo.empty()) return std::nullopt;
        for (std::size_t i = 0; i < k; ++i)
            if (h(i).respaldo == archivo) return i;
        return std::nullopt;
    };
    for (std::size_t k = 0; k < n; ++k) {
        const EntradaHistorial& u = h(k);
        if (!obs::acciones::historial::es_deshacer(u.accion)) continue;
        std::optional<std::size_t> momento;
        bool entero = true;
        if (u.deshaceSolo) {
            // One setting put back alone: that change, and nothing else.
            momento = primera(k, *u.deshaceSolo);
            entero = false;
        } else if (u.deshace) {
            momento = primera(k, *u.deshace);
        } else if (!u.reversible) {
            // A record or a journal: the undo names the file it undid.
            momento = primera(k, u.respaldo);
            entero = false;
        } else if (auto m = primera(k, u.respaldo); m && chat::camino_de(u.respaldo) == chat::Camino::respaldo) {
            // An older version's undo named the snapshot it put back.
            momento = m;
        } else {
            // An undo of the version before, which named nothing: the newest
            // snapshot change still standing with the title it undid, else
            // the newest snapshot change still standing.
            const std::string_view t = u.titulo;
            const bool con_titulo = t.starts_with(PREFIJO_DESHECHO);
            const std::string_view titulo = con_titulo ? t.substr(PREFIJO_DESHECHO.size()) : std::string_view{};
            const auto en_pie = [&](std::size_t i) {
                return !ahora[i] && h(i).reversible && chat::nombre_valido(h(i).respaldo) &&
                       chat::camino_de(h(i).respaldo) == chat::Camino::respaldo;
            };
            for (std::size_t i = k; con_titulo && i-- > 0 && !momento;)
                if (en_pie(i) && h(i).titulo == titulo) momento = i;
            for (std::size_t i = k; i-- > 0 && !momento;)
                if (en_pie(i) && !obs::acciones::historial::es_deshacer(h(i).accion)) momento = i;
        }
        if (!momento) continue;
        if (!entero) {
            fijar(*momento, k, n - 1 - k);
            continue;
        }
        for (std::size_t i = 0; i < k; ++i) {
            if (!vuelve_con_respaldo(h(i), vuelve)) continue;
            fijar(i, k, i >= *momento ? std::optional<std::size_t>(n - 1 - k) : en_el_momento(i, *momento));
        }
    }
    std::reverse(ahora.begin(), ahora.end());
    return ahora;
}


struct Linea {
    std::string accion, titulo, respaldo;
    bool reversible = true;
    std::optional<std::string> deshace, solo;
};

EntradaHistorial linea(const Linea& l) {
    EntradaHistorial e;
    e.accion = l.accion;
    e.titulo = l.titulo;
    e.respaldo = l.respaldo;
    e.reversible = l.reversible;
    e.deshace = l.deshace;
    e.deshaceSolo = l.solo;
    return e;
}

// A history drawn at random, oldest first as it was written; given back
// newest first, as historial::leer gives it.
std::vector<EntradaHistorial> al_azar(std::mt19937& azar, std::size_t largo) {
    const std::vector<std::string> titulos = {"Escena al aire", "Sonido de Música", "Bitrate", "Volumen de Micro"};
    std::vector<Linea> lineas;
    std::vector<std::string> instantaneas, registros;
    int n = 0;
    const auto nuevo = [&](const std::string& prefijo) { return prefijo + std::to_string(++n) + ".json"; };
    const auto uno = [&](const std::vector<std::string>& de) { return de[azar() % de.size()]; };
    for (std::size_t i = 0; i < largo; ++i) {
        const std::string titulo = uno(titulos);
        const auto tipo = azar() % 12;
        Linea l;
        if (tipo <= 2 || instantaneas.empty()) {
            l = {"obs.x", titulo, nuevo("obs-")};
            instantaneas.push_back(l.respaldo);
        } else if (tipo == 3) {
            l = {"estudio.crear_disenos", "Diseños", nuevo("disenos-")};
            registros.push_back(l.respaldo);
        } else if (tipo == 4) {
            l = {"agente.plan", "Plan", "plan-" + std::to_string(azar() % 4) + ".json"};
            registros.push_back(l.respaldo);
        } else if (tipo == 5) {
            l = {"estudio.montar", "Montaje", nuevo("montaje-")};
            registros.push_back(l.respaldo);
        } else if (tipo == 6) {
            l = {"obs.iniciar_emision", "Emisión", "", false};
        } else if (tipo == 7) {
            l = {"obs.restaurar", "Deshecho: " + titulo, nuevo("obs-"), true, uno(instantaneas)};
            instantaneas.push_back(l.respaldo);
        } else if (tipo == 8) {
            l = {"obs.restaurar", "Deshecho: " + titulo, nuevo("obs-"), true, std::nullopt, uno(instantaneas)};
            instantaneas.push_back(l.respaldo);
        } else if (tipo == 9 && !registros.empty()) {
            l = {"obs.restaurar", "Deshecho: Montaje", uno(registros), false};
        } else if (tipo == 10) {
            // An older version's undo named the snapshot it put back.
            l = {"obs.restaurar", "Deshecho: " + titulo, uno(instantaneas)};
        } else {
            // The version before named nothing, or only the title.
            l = {"obs.restaurar", azar() % 2 ? "Deshecho: " + titulo : "Dejado como estaba", nuevo("obs-")};
            instantaneas.push_back(l.respaldo);
        }
        lineas.push_back(std::move(l));
    }
    std::vector<EntradaHistorial> h;
    for (auto it = lineas.rbegin(); it != lineas.rend(); ++it) h.push_back(linea(*it));
    return h;
}

}  // namespace

TEST(Deshechos, LasMismasRespuestasQueAntesEnUnaTablaDeHistoriales) {
    std::map<std::string, int> preguntas;
    const chat::PlanVuelveConRespaldo vuelve = [&](std::string_view archivo) {
        ++preguntas[std::string(archivo)];
        return archivo != "plan-0.json";
    };
    chat::fijar_plan_vuelve_con_respaldo(vuelve);
    const auto sin_contar = [](std::string_view archivo) { return archivo != "plan-0.json"; };

    // By hand: a change undone alone, then that undo undone whole; a whole
    // undo over an undo alone; a change undone twice.
    std::vector<std::vector<Linea>> a_mano = {
        {{"obs.x", "Volumen", "obs-1.json"}, {"obs.x", "Escena", "obs-2.json"},
         {"obs.restaurar", "Deshecho: Volumen", "obs-3.json", true, std::nullopt, "obs-1.json"},
         {"obs.restaurar", "Deshecho: Deshecho: Volumen", "obs-4.json", true, "obs-3.json"}},
        {{"obs.x", "Volumen", "obs-1.json"}, {"obs.restaurar", "Deshecho: Volumen", "obs-2.json", true, std::nullopt, "obs-1.json"},
         {"obs.x", "Escena", "obs-3.json"}, {"obs.restaurar", "Deshecho: Volumen", "obs-4.json", true, "obs-1.json"}},
        {{"obs.x", "Volumen", "obs-1.json"}, {"plan.x", "Plan", "plan-1.json"}, {"plan.x", "Plan", "plan-1.json"},
         {"obs.restaurar", "Deshecho: Plan", "plan-1.json", false}, {"obs.restaurar", "Deshecho: Volumen", "obs-5.json", true, "obs-1.json"}},
    };
    std::vector<std::vector<EntradaHistorial>> tabla;
    for (const auto& lineas : a_mano) {
        std::vector<EntradaHistorial> h;
        for (auto it = lineas.rbegin(); it != lineas.rend(); ++it) h.push_back(linea(*it));
        tabla.push_back(std::move(h));
    }
    std::mt19937 azar(77);
    for (int i = 0; i < 400; ++i) tabla.push_back(al_azar(azar, 1 + azar() % 45));
    tabla.push_back(al_azar(azar, 500));

    std::size_t marcadas = 0;
    for (std::size_t t = 0; t < tabla.size(); ++t) {
        preguntas.clear();
        const auto ahora = chat::deshechos(tabla[t]);
        for (const auto& [archivo, veces] : preguntas) EXPECT_EQ(veces, 1) << "historial " << t << ": " << archivo;
        EXPECT_EQ(ahora, deshechos_de_antes(tabla[t], sin_contar)) << "historial " << t;
        for (const auto& m : ahora) marcadas += m.has_value();
    }
    // The table reaches undone lines, not only lines left standing.
    EXPECT_GT(marcadas, 1000u);
    chat::fijar_plan_vuelve_con_respaldo(nullptr);
}

}  // namespace unidad_chat_deshechos_test
