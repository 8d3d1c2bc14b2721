#pragma once
// The in-memory OBS behind the fake's wire: what needs a live connection (a
// plan's undo holds the connection lock of the program's OBS state) meets an
// OBS that keeps its scenes and sources, renames and removals included. Every
// request type the test does not script itself goes to `obs`, whose answers
// never suspend; the client's own last gate judges on the wire, so the
// model's is off.

#include <charconv>
#include <string>

#include "fakes/obs_falso.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace prueba {

inline void servir_desde_memoria(ObsFalso& falso, ObsEnMemoria& obs) {
    obs.con_puerta = false;
    falso.al_pedir_lo_demas([&obs](SesionFalsa&, const Pedido& p) {
        obs::Pedido pedido{p.tipo, p.datos};
        auto r = correr(obs.una(std::move(pedido)));
        if (r.ok()) return r->is_null() ? Respuesta::ok_sin_datos() : Respuesta::ok(*r);
        // Back to OBS's code and comment from the text the refusal carries.
        const std::string& m = r.error().mensaje;
        const std::string antes = "(código ";
        std::uint64_t codigo = 600;
        std::string comentario = m;
        if (const auto a = m.find(antes); a != std::string::npos) {
            const char* ini = m.data() + a + antes.size();
            std::from_chars(ini, m.data() + m.size(), codigo);
            if (const auto b = m.find("): ", a); b != std::string::npos) comentario = m.substr(b + 3);
        }
        return Respuesta::rechazo(codigo, comentario);
    });
}

}  // namespace prueba
