#pragma once
// The shapes of keys and tokens, and what one piece of a text is to the
// rules by itself: a keyword, a keyword joined to its value, a key by its
// shape, an address whose keys go. The words around it are judged by the
// reading (redactor_lectura).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/redactor_piezas.hpp"
#include "lib/redactor_reglas.hpp"

namespace lib::redaccion {

// What one piece is matched in. `cortado`: the piece runs into the cut of a
// long text, so a key that reaches its end may have been longer.
struct Pieza {
    std::string_view normal;  // compatible form, case kept
    std::string_view baja;    // folded
    std::string_view plano;   // folded, Spanish accents and ñ taken off
    bool cortado = false;

    // A run of `n` characters starting at `desde` is long enough; one that runs
    // into the cut needs only `piso`.
    bool basta(std::string_view s, std::size_t desde, std::size_t n, std::size_t minimo, std::size_t piso = 0) const {
        return n >= minimo || (cortado && desde + n == s.size() && n >= piso);
    }
};

struct Analisis {
    bool secreto = false;
    bool espera_valor = false;  // keyword with nothing after it: the next piece is its value
    // A soft keyword (below) whose value is ahead only once something says
    // so: "es", ":", "=" ("la clave es x"; "Clave de croma, Corrección" names
    // no value).
    bool blanda = false;
    // The piece names a secret: a keyword, hard or soft, with or without its
    // value.
    bool nombra = false;
    bool dura = false;  // ...by a hard keyword ("contraseña", "token")
};

bool digito(char c);
bool hex(char c);
bool tiene_token_telegram(const Pieza& p);
bool aleatorio(std::string_view r);
bool al_azar(std::string_view r);
bool tiene_url_con_clave(const Pieza& p);
std::string direccion_sin_claves(std::string_view s, bool usuario = false);
std::string_view sin_puntuacion(std::string_view s);
std::string_view sin_signos(std::string_view s);
char32_t sin_tilde_ni_signos(char32_t c);
bool es_esquema(std::string_view baja);
bool separador_de_valor(char c);
Analisis blanda(std::string_view plano);
bool casi_clave(std::string_view palabra);
// Only the first kind: within one letter of CLAVES_CON_ERRATA.
bool clave_con_errata(std::string_view palabra);
std::string direccion_leida(std::string_view original);
Analisis analizar(const Pieza& p, std::string_view original, const std::vector<std::string>& conocidos);

}  // namespace lib::redaccion
