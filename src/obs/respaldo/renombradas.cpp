/*
 * Matches inputs OBS holds now to recorded ones whose names are gone, and rewrites snapshots with
 * the names given back. The longer reconocer works in two passes: scene item ids first, then equal
 * kind and settings among what the ids left open. The snapshot overload flattens two full
 * snapshots into the arguments of the longer one. The results are plain maps, lists and changed
 * copies; no request is sent to OBS from here.
 */
#include "obs/respaldo/renombradas.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace obs::respaldo {

namespace {

bool mostrada(const Completo& c, const std::string& nombre) {
    return std::any_of(c.escenas.begin(), c.escenas.end(), [&](const EscenaCompleta& s) {
        return std::any_of(s.elementos.begin(), s.elementos.end(), [&](const Elemento& x) { return x.fuente == nombre; });
    });
}

// The present source that the recorded items of `nombre` show now, when they
// all show one and the same (an item gone since says nothing).
std::optional<std::string> por_sus_items(const std::string& nombre, const std::vector<ItemVisto>& antes,
                                         const std::map<std::pair<std::string, std::int64_t>, std::string>& ahora) {
    std::optional<std::string> visto;
    for (const auto& it : antes) {
        if (it.fuente != nombre) continue;
        const auto a = ahora.find({it.escena, it.id});
        if (a == ahora.end()) continue;
        // One disagreement is enough to give up: if items 3 and 5 recorded for "Cam" now show
        // "Cam2" and "Logo", nothing ties "Cam" to either.
        if (visto && *visto != a->second) return std::nullopt;
        visto = a->second;
    }
    return visto;
}

}  // namespace

// Each id travels with its container's name, since an id identifies an item only within its own
// scene or group.
std::vector<ItemVisto> items_de(const Instantanea& i) {
    std::vector<ItemVisto> r;
    for (const auto* lista : {&i.escenas, &i.grupos})
        for (const auto& e : *lista)
            for (const auto& f : e.fuentes) r.push_back({e.nombre, f.id, f.nombre});
    return r;
}

// The pointers returned lead into `objetivo.entradas`, so `objetivo` must outlive them and stay
// unchanged.
std::vector<const EntradaCompleta*> por_recrear(const Completo& objetivo, const std::set<std::string>& presentes) {
    std::vector<const EntradaCompleta*> r;
    for (const auto& e : objetivo.entradas) {
        if (presentes.count(e.nombre) || !e.ajustes.is_object() || e.ajustes.empty()) continue;
        if (mostrada(objetivo, e.nombre)) r.push_back(&e);
    }
    return r;
}

Reconocidas reconocer(const Completo& objetivo, const std::set<std::string>& presentes,
                      const std::vector<Presente>& leidas, const std::vector<ItemVisto>& antes,
                      const std::vector<ItemVisto>& ahora) {
    std::set<std::string> conocidas;
    for (const auto& e : objetivo.entradas) conocidas.insert(e.nombre);
    // The candidates for a rename: sources read, still present, and unknown to the snapshot by
    // name. Both passes draw from this map alone, so a source that keeps its recorded name is
    // never given another.
    std::map<std::string, const Presente*> leida;
    for (const auto& p : leidas)
        if (!conocidas.count(p.nombre) && presentes.count(p.nombre)) leida.emplace(p.nombre, &p);
    Reconocidas r;

    // First what the items tie: a recorded source gone by its name whose
    // items show one present source of its kind, claimed by no other.
    std::map<std::pair<std::string, std::int64_t>, std::string> por_id;
    for (const auto& it : ahora) por_id[{it.escena, it.id}] = it.fuente;
    std::map<std::string, std::vector<std::string>> reclamada;  // present → recorded ones tied to it
    for (const auto& e : objetivo.entradas) {
        if (presentes.count(e.nombre) || !mostrada(objetivo, e.nombre)) continue;
        const auto p = por_sus_items(e.nombre, antes, por_id);
        if (!p) continue;
        const auto l = leida.find(*p);
        // Settings are deliberately not compared here, as the item id is the evidence; the kind
        // still has to match.
        if (l == leida.end() || l->second->tipo != e.tipo) continue;
        reclamada[*p].push_back(e.nombre);
    }
    std::set<std::string> atadas;  // recorded names given back through their items
    // A present source claimed by two recorded ones goes to neither here, and stays available to
    // the second pass.
    for (const auto& [p, recs] : reclamada)
        if (recs.size() == 1) {
            r.renombres[p] = recs[0];
            atadas.insert(recs[0]);
        }

    // Then by kind and settings, among what the items left.
    std::vector<const EntradaCompleta*> faltan;
    // por_recrear drops inputs with empty settings, so those can only be recognised through their
    // items.
    for (const auto* e : por_recrear(objetivo, presentes))
        if (!atadas.count(e->nombre)) faltan.push_back(e);
    // For each recorded source gone, the present ones alike to it; and how
    // many recorded sources each present one is alike to.
    std::vector<std::vector<std::string>> parecidas(faltan.size());
    std::map<std::string, int> veces;
    for (std::size_t i = 0; i < faltan.size(); ++i)
        for (const auto& p : leidas)
            if (leida.count(p.nombre) && !r.renombres.count(p.nombre) && p.tipo == faltan[i]->tipo &&
                p.ajustes == faltan[i]->ajustes) {
                parecidas[i].push_back(p.nombre);
                ++veces[p.nombre];
            }
    // Decided in a loop of its own because `veces` is final only once every recorded source has
    // been compared. If A and B both match only X, `veces[X]` is 2, so neither is renamed and
    // `copias` lists X under each.
    for (std::size_t i = 0; i < faltan.size(); ++i) {
        if (parecidas[i].empty()) continue;
        if (parecidas[i].size() == 1 && veces[parecidas[i][0]] == 1) r.renombres[parecidas[i][0]] = faltan[i]->nombre;
        else r.copias[faltan[i]->nombre] = parecidas[i];
    }
    return r;
}

Reconocidas reconocer(const Instantanea& objetivo, const Instantanea& ahora) {
    if (!objetivo.completo || !ahora.completo) return {};
    std::set<std::string> nombres;
    std::vector<Presente> leidas;
    for (const auto& e : ahora.completo->entradas) {
        nombres.insert(e.nombre);
        leidas.push_back({e.nombre, e.tipo, e.ajustes});
    }
    return reconocer(*objetivo.completo, nombres, leidas, items_de(objetivo), items_de(ahora));
}

Completo con_nombres(Completo c, const std::map<std::string, std::string>& renombres) {
    if (renombres.empty()) return c;
    // Each name is looked up once, so renames don't chain: with A→B and B→C, an A becomes B, not
    // C.
    auto nuevo = [&](std::string& n) {
        if (auto it = renombres.find(n); it != renombres.end()) n = it->second;
    };
    for (auto& e : c.entradas) nuevo(e.nombre);
    for (auto* lista : {&c.escenas, &c.grupos})
        for (auto& s : *lista)
            for (auto& x : s.elementos) nuevo(x.fuente);
    return c;
}

Instantanea con_nombres(Instantanea i, const std::map<std::string, std::string>& renombres) {
    if (renombres.empty()) return i;
    if (i.completo) i.completo = con_nombres(std::move(*i.completo), renombres);
    // These lists hold names apart from the full part; left alone, items_de would still report the
    // old ones.
    for (auto* lista : {&i.escenas, &i.grupos})
        for (auto& e : *lista)
            for (auto& f : e.fuentes)
                if (auto it = renombres.find(f.nombre); it != renombres.end()) f.nombre = it->second;
    return i;
}

}  // namespace obs::respaldo
