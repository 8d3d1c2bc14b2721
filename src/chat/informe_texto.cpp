/*
 * Renders a read-only answer as plain Spanish text by visiting the variant with one lambda per
 * alternative. The short lists are joined on a single line, while diagnosis, check and program
 * search put each item on its own line. Line feeds go before an item, never after it, which keeps
 * the end of the text free of them.
 */
#include "chat/informe_texto.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/base/numeros.hpp"

#include <cmath>
#include <cstdio>

namespace chat {

namespace {

constexpr const char* PUNTO = " · ";

// Joins the lambdas into one overload set for std::visit. An alternative of Informe that none of
// them accepts fails to compile, so a new kind of answer cannot be forgotten here.
template <class... F>
struct Visitas : F... {
    using F::operator()...;
};
template <class... F>
Visitas(F...) -> Visitas<F...>;

const char* marca(obs::Nivel n) {
    switch (n) {
        case obs::Nivel::bien: return "✓";
        case obs::Nivel::aviso: return "!";
        case obs::Nivel::mal: return "✗";
    }
    // Reached only by a value outside the three cases. The switch has no default, which lets
    // compilers warn when a new level lacks its mark.
    return "?";
}

}  // namespace

std::string con_decimales(double x, int decimales) { return lib::con_decimales(x, decimales); }

std::string informe_en_texto(const Informe& inf) {
    return std::visit(
        Visitas{
            [](const informe::Escenas& e) {
                std::string t = "Escenas: ";
                for (std::size_t i = 0; i < e.lista.escenas.size(); ++i) {
                    // The separator goes before each item but the first: two scenes with the
                    // second one current give "Escenas: A · ▶ B".
                    if (i) t += PUNTO;
                    const auto& s = e.lista.escenas[i];
                    t += s.actual ? "▶ " + s.nombre : s.nombre;
                }
                return t;
            },
            [](const informe::Fuentes& f) {
                std::string t = "Fuentes de «" + f.escena + "»: ";
                for (std::size_t i = 0; i < f.fuentes.size(); ++i) {
                    if (i) t += PUNTO;
                    t += f.fuentes[i].nombre;
                    if (!f.fuentes[i].visible) t += " (oculta)";
                }
                return t;
            },
            [](const informe::Salud& s) {
                // Whole numbers for fps and CPU, one decimal for the lost frames, where fractions
                // of a percent matter. The streaming state is stated either way; recording is
                // mentioned only while it runs.
                return "OBS va a " + con_decimales(s.salud.fps, 0) + " fps, CPU " + con_decimales(s.salud.cpu, 0) +
                       " %, se pierde el " + con_decimales(s.salud.porcentajePerdidos, 1) + " % de fotogramas. " +
                       (s.salud.emitiendo ? "Estás EN DIRECTO." : "No estás emitiendo.") +
                       (s.salud.grabando ? " Grabando." : "");
            },
            [](const informe::Diagnostico& d) {
                std::string t = d.diagnostico.resumen;
                for (const auto& h : d.diagnostico.hipotesis) t += "\n• " + h.titulo + " — " + h.porque;
                return t;
            },
            [](const informe::Respaldo& r) {
                // `fuentes` counts the sources placed in the scenes, not OBS's inputs.
                return "Respaldo guardado: " + lib::cuenta(r.resumen.escenas, "escena", "escenas") + " con " +
                       lib::cuenta(r.resumen.fuentes, "fuente colocada", "fuentes colocadas") + ".";
            },
            [](const informe::Chequeo& c) {
                std::string t = c.chequeo.listo ? "✅ Listo para salir." : "❌ Todavía no:";
                for (const auto& p : c.chequeo.puntos)
                    t += "\n" + std::string(marca(p.nivel)) + " " + p.titulo + ": " + p.detalle;
                return t;
            },
            [](const informe::Estudio& e) {
                return "Eso se ve mejor en la app: ábrela y entra en «" + e.seccion + "» (botón «estudio», arriba).";
            },
            [](const informe::Programas& p) {
                std::string t = "Para «" + p.consulta + "» encontré:";
                // At most five rows, numbered from 1, so the number in a reply is the index plus
                // one: reply 3 means encontrados[2]. leer() answers an empty search with a
                // failure, so its results bring at least one row here.
                for (std::size_t i = 0; i < p.encontrados.size() && i < 5; ++i)
                    t += "\n" + std::to_string(i + 1) + ". " + p.encontrados[i].nombre + " (" + p.encontrados[i].id + ")";
                return t + "\nResponde con el número para instalarlo.";
            },
            [](const informe::Fallo& f) { return "No pude mirarlo: " + f.motivo; },
        },
        inf);
}

}  // namespace chat
