/*
 * Asks the model for one part of a kit and lets it correct its own answer, up to three attempts.
 * Each answer is read over the kit gathered so far and then checked; findings go back as the next
 * user message, and an empty list ends the loop with the finished part. Two states advance
 * together: the conversation the model sees and the working kit its partial corrections are laid
 * over. Usage is added to a total shared with the caller, so it counts even when the part fails.
 */
#include "estudio/a_medida/generar.hpp"

#include <chrono>
#include <cstdio>

#include "agente/proveedor/cliente.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/base/numeros.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/reloj.hpp"

namespace estudio::a_medida {

namespace {

namespace prov = agente::proveedor;

// Wait before the single repeat of a request that failed for a passing reason.
constexpr std::chrono::seconds kPausaReintento{8};

void trazar(const std::string& linea) {
    // One write per line, so the lines of three groups never mix.
    const std::string l = linea + "\n";
    std::fwrite(l.data(), 1, l.size(), stderr);
}

bool trazando() { return plataforma::entorno::leer("DAVID_DISENO_TRAZA").has_value(); }

std::string etiqueta(const std::string& grupo) { return grupo.empty() ? "sistema" : grupo; }

void trazar_respuesta(const std::string& grupo, std::uint32_t n, std::int64_t segundos, const prov::RespuestaModelo& r) {
    const char* fin = r.cortada ? "cortada" : (r.rechazada ? "rechazo" : "bien");
    trazar("[diseño] " + etiqueta(grupo) + " intento " + std::to_string(n) + ": " + std::to_string(segundos) +
           " s, salida " + std::to_string(r.uso.salida) + " tokens, entrada " + std::to_string(r.uso.entrada) +
           " (caché " + std::to_string(r.uso.cache) + "), fin=" + fin + ", " + lib::con_decimales(r.uso.dolares, 4) + " $");
    // For this group the text before the first "===" is traced too, cut to 600.
    if (grupo == "ojos") {
        std::string_view visto = r.texto;
        if (auto p = visto.find("==="); p != std::string_view::npos) visto = visto.substr(0, p);
        trazar("[diseño] ojos vio: " + std::string(lib::utf8::primeros(lib::utf8::recortar(visto), 600)));
    }
}

void sumar(UsoDiseno& uso, const prov::UsoModelo& u) {
    uso.entrada += u.entrada;
    uso.salida += u.salida;
    uso.cache += u.cache;
    uso.escrito += u.escrito;
    uso.escrito1h += u.escrito1h;
    uso.dolares += u.dolares;
}

}  // namespace

// Matches fragments of the error wording, letter case included: if those messages are reworded,
// the repeat in generar silently stops happening.
bool fallo_pasajero(std::string_view texto) {
    for (std::string_view s : {"saturado", "tardó demasiado", "callada", "Se cortó la conexión", "No pude hablar"})
        if (texto.find(s) != std::string_view::npos) return true;
    return false;
}

// With three items, n = 2 and "; " it gives "a; b"; nothing marks what was left out.
std::string primeros_unidos(const std::vector<std::string>& items, std::size_t n, std::string_view separador) {
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < n; ++i) {
        if (i) out += separador;
        out += items[i];
    }
    return out;
}

std::string texto_correccion(const std::vector<std::string>& hallazgos) {
    return "david encontró esto. Corrígelo y devuelve **sólo los bloques que cambies o que falten**, con el mismo "
           "formato «=== nombre ===» (lo que no devuelvas se queda como está):\n- " +
           primeros_unidos(hallazgos, hallazgos.size(), "\n- ");
}

// The parameters are taken by value so they live in the coroutine across its waits. `uso` is
// dereferenced unchecked, so it must not be null; `avisar` may be empty.
QCoro::Task<lib::Resultado<ParteKit>> generar(ParteGeneracion parte, prov::Proveedor ajustes,
                                              std::shared_ptr<UsoDiseno> uso, Avisar avisar) {
    std::vector<nlohmann::json> conversacion = {{{"role", "user"}, {"content", parte.contenido}}};
    std::optional<Kit> trabajo = parte.base;
    std::string modelo = ajustes.modelo;

    for (std::uint32_t n = 1; n <= 3; ++n) {
        const auto inicio = plataforma::reloj().monotono();
        auto pedida = prov::pedir_disenador(ajustes, conversacion);
        auto primera = co_await std::move(pedida);
        std::optional<lib::Resultado<prov::RespuestaModelo>> otra;
        // The repeat belongs to the same attempt and does not advance n, so three attempts can
        // make up to six requests. A second failure ends the part.
        if (!primera.ok() && fallo_pasajero(primera.error())) {
            co_await plataforma::reloj().esperar(kPausaReintento);
            auto repetida = prov::pedir_disenador(ajustes, conversacion);
            otra.emplace(co_await std::move(repetida));
        }
        const auto& r = otra ? *otra : primera;
        if (!r.ok()) co_return lib::falla(r.error());
        const prov::RespuestaModelo respuesta = r.valor();

        // Added before the refusal check, so refused answers are counted as well.
        sumar(*uso, respuesta.uso);
        if (!respuesta.modelo.empty()) modelo = respuesta.modelo;
        if (trazando()) {
            const auto s = std::chrono::duration_cast<std::chrono::seconds>(plataforma::reloj().monotono() - inicio);
            trazar_respuesta(parte.grupo, n, s.count(), respuesta);
        }
        if (respuesta.rechazada) co_return lib::falla(kRechazo);

        std::vector<std::string> hallazgos;
        const Kit* base = trabajo ? &*trabajo : nullptr;
        auto leido = leer_kit_json(respuesta.texto, base, parte.requeridos, parte.grupo);
        if (leido.ok()) {
            // Without a check function, an answer that can be read is accepted as it is.
            hallazgos = parte.comprobar ? parte.comprobar(*leido) : Hallazgos{};
            if (hallazgos.empty()) {
                if (avisar) avisar(Avance{parte.grupo, n, 0});
                co_return ParteKit{std::move(leido).valor(), n, modelo};
            }
            // Kept although it failed, because the correction asks only for the changed blocks and
            // the rest must come from here.
            trabajo = std::move(leido).valor();
        } else {
            hallazgos = leido.error();
            // What the answer did bring stays for the next attempt.
            auto parcial = leer_kit_json(respuesta.texto, base, {}, parte.grupo);
            if (parcial.ok()) trabajo = std::move(parcial).valor();
        }
        // Put first so the shortened lists below always include it. A cut answer that passes the
        // checks has already returned above.
        if (respuesta.cortada) hallazgos.insert(hallazgos.begin(), kCortada);
        if (trazando())
            trazar("[diseño] " + etiqueta(parte.grupo) + " intento " + std::to_string(n) + ": " +
                   lib::cuenta(hallazgos.size(), "fallo", "fallos") + ": " + primeros_unidos(hallazgos, 4, " | "));
        if (avisar) avisar(Avance{parte.grupo, n, hallazgos.size()});
        if (n == 3) co_return lib::falla(kSinPasar + primeros_unidos(hallazgos, 5, "; "));

        // Both turns are appended, so the second attempt sends three messages and the third five.
        conversacion.push_back({{"role", "assistant"}, {"content", respuesta.contenido}});
        conversacion.push_back({{"role", "user"}, {"content", texto_correccion(hallazgos)}});
    }
    co_return lib::falla(kSinPasar);  // not reached: the third attempt answers above
}

}  // namespace estudio::a_medida
