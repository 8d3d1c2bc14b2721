#include "obs/respaldo/renombradas.hpp"

#include <algorithm>

namespace obs::respaldo {

std::vector<const EntradaCompleta*> por_recrear(const Completo& objetivo, const std::set<std::string>& presentes) {
    std::vector<const EntradaCompleta*> r;
    for (const auto& e : objetivo.entradas) {
        if (presentes.count(e.nombre) || !e.ajustes.is_object() || e.ajustes.empty()) continue;
        const bool mostrada = std::any_of(objetivo.escenas.begin(), objetivo.escenas.end(), [&](const EscenaCompleta& s) {
            return std::any_of(s.elementos.begin(), s.elementos.end(), [&](const Elemento& x) { return x.fuente == e.nombre; });
        });
        if (mostrada) r.push_back(&e);
    }
    return r;
}

Reconocidas reconocer(const Completo& objetivo, const std::set<std::string>& presentes,
                      const std::vector<Presente>& leidas) {
    std::set<std::string> conocidas;
    for (const auto& e : objetivo.entradas) conocidas.insert(e.nombre);
    const auto faltan = por_recrear(objetivo, presentes);
    // For each recorded source gone, the present ones alike to it; and how
    // many recorded sources each present one is alike to.
    std::vector<std::vector<std::string>> parecidas(faltan.size());
    std::map<std::string, int> veces;
    for (std::size_t i = 0; i < faltan.size(); ++i)
        for (const auto& p : leidas)
            if (!conocidas.count(p.nombre) && presentes.count(p.nombre) && p.tipo == faltan[i]->tipo &&
                p.ajustes == faltan[i]->ajustes) {
                parecidas[i].push_back(p.nombre);
                ++veces[p.nombre];
            }
    Reconocidas r;
    for (std::size_t i = 0; i < faltan.size(); ++i) {
        if (parecidas[i].empty()) continue;
        if (parecidas[i].size() == 1 && veces[parecidas[i][0]] == 1) r.renombres[parecidas[i][0]] = faltan[i]->nombre;
        else r.copias[faltan[i]->nombre] = parecidas[i];
    }
    return r;
}

Completo con_nombres(Completo c, const std::map<std::string, std::string>& renombres) {
    if (renombres.empty()) return c;
    auto nuevo = [&](std::string& n) {
        if (auto it = renombres.find(n); it != renombres.end()) n = it->second;
    };
    for (auto& e : c.entradas) nuevo(e.nombre);
    for (auto* lista : {&c.escenas, &c.grupos})
        for (auto& s : *lista)
            for (auto& x : s.elementos) nuevo(x.fuente);
    return c;
}

}  // namespace obs::respaldo
