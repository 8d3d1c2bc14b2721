/*
 * Turns a plan's JSON text into typed records and back, and compares JSON values for equality.
 * Reading and writing share the field lists in the records; the parts whose shape depends on the
 * input, a step's action and its risk, are read by hand here. The action's kind is a position
 * shared by the name table, the variant and the read switch, so the three keep one order. The
 * equality test stands apart from the records and walks two values side by side with a depth
 * limit.
 */
#include "agente/plan/registros.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"

namespace agente::plan {

namespace {
// Same order as the alternatives of Accion::que: tipo() indexes this table with the variant's
// index, and leer() switches on the position found here. Index 3, for example, is "deshacer" and
// accion::Deshacer.
constexpr std::array<std::string_view, 6> TIPOS = {"obs", "david", "pc", "deshacer", "aparato", "streamlabs"};
}

std::string_view Accion::tipo() const { return TIPOS[que.index()]; }

void Accion::leer(json::Objeto& o, Accion& a) {
    std::string tipo;
    o.requerido("tipo", tipo);
    // Without this stop a missing `tipo` would go on as an empty text and be looked up as an
    // unknown kind.
    if (o.lectura().fallo()) return;
    const auto it = std::find(TIPOS.begin(), TIPOS.end(), tipo);
    if (it == TIPOS.end()) {
        o.fallar(json::variante_desconocida(tipo, {TIPOS.begin(), TIPOS.end()}), o.buscar("tipo"));
        return;
    }
    switch (it - TIPOS.begin()) {
        case 0: {
            accion::Obs x;
            o.requerido("peticion", x.peticion);
            o.requerido("datos", x.datos);
            a.que = std::move(x);
            break;
        }
        case 1: {
            accion::David x;
            // A map turns into a JSON object even when it is empty, which keeps David's
            // `argumentos` an object as its record promises.
            std::map<std::string, nlohmann::json> argumentos;
            o.requerido("accion", x.accion);
            o.requerido("argumentos", argumentos);
            x.argumentos = nlohmann::json(std::move(argumentos));
            a.que = std::move(x);
            break;
        }
        case 2: {
            accion::Pc x;
            o.requerido("accion", x.accion);
            o.requerido("argumentos", x.argumentos);
            a.que = std::move(x);
            break;
        }
        case 3: {
            accion::Deshacer x;
            o.requerido("archivo", x.archivo);
            o.requerido("titulo", x.titulo);
            a.que = std::move(x);
            break;
        }
        case 4: {
            accion::Aparato x;
            o.requerido("aparato", x.aparato);
            o.requerido("cambio", x.cambio);
            a.que = std::move(x);
            break;
        }
        // Position 5, the last one left: a name outside the table has already returned above.
        default: {
            accion::Streamlabs x;
            o.requerido("recurso", x.recurso);
            o.requerido("metodo", x.metodo);
            o.requerido("args", x.args);
            a.que = std::move(x);
            break;
        }
    }
}

void Paso::leer_riesgo(json::Objeto& o, Riesgo& r) {
    const json::Valor* v = o.buscar("riesgo");
    if (!v) {
        if (!o.lectura().fallo()) o.requerido("riesgo", r);  // reports the missing field
        return;
    }
    if (v->tipo == json::Valor::Tipo::Objeto && v->miembros.size() == 1 && v->miembros[0].valor.es_nulo()) {
        // Rewrites {"x": null} as the plain text "x" and hands it to the usual reader, so both
        // forms accept the same names. The span of the whole object is kept as the text's own
        // position.
        json::Valor nombre;
        nombre.tipo = json::Valor::Tipo::Texto;
        nombre.texto = v->miembros[0].clave;
        nombre.inicio = v->inicio;
        nombre.fin = v->fin;
        json::Leer<Riesgo>::leer(nombre, o.lectura(), r);
        return;
    }
    json::Leer<Riesgo>::leer(*v, o.lectura(), r);
}

nlohmann::ordered_json plan_en_json(const Plan& plan) { return json::a_ordenado(plan); }

std::string plan_compacto(const Plan& plan) { return json::compacto(plan_en_json(plan)); }

lib::Resultado<Plan> leer_plan(std::string_view texto) { return json::leer<Plan>(texto); }

namespace {

// Values compared come from OBS and from journals, both read with a depth
// limit; anything deeper than this is never taken for equal.
constexpr int kNivelesComparables = 256;

bool iguales_en(const nlohmann::json& a, const nlohmann::json& b, int nivel) {
    using T = nlohmann::json::value_t;
    const auto entero = [](const nlohmann::json& x) {
        return x.type() == T::number_integer || x.type() == T::number_unsigned;
    };
    if (entero(a) && entero(b)) {
        if (a.type() == b.type()) return a == b;
        // One signed, one unsigned: equal only when the signed one is not negative.
        const auto& s = a.type() == T::number_integer ? a : b;
        const auto& u = a.type() == T::number_integer ? b : a;
        const auto sv = s.get<std::int64_t>();
        // The sign is tested before the cast because -1 cast to unsigned is 18446744073709551615
        // and would match that number.
        return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get<std::uint64_t>();
    }
    if (a.type() != b.type()) return false;
    // Only containers stop at the limit: two plain values at level 256 are still compared, while
    // two arrays there count as different even when both are empty.
    if ((a.is_array() || a.is_object()) && nivel >= kNivelesComparables) return false;
    switch (a.type()) {
        case T::number_float: return a.get<double>() == b.get<double>();
        case T::array: {
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!iguales_en(a[i], b[i], nivel + 1)) return false;
            return true;
        }
        case T::object: {
            if (a.size() != b.size()) return false;
            // Both objects iterate in name order, so equal ones line up pair by pair; the size
            // check above keeps ib from running past its end.
            for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
                if (ia.key() != ib.key() || !iguales_en(ia.value(), ib.value(), nivel + 1)) return false;
            }
            return true;
        }
        default: return a == b;
    }
}

}  // namespace

bool valores_iguales(const nlohmann::json& a, const nlohmann::json& b) { return iguales_en(a, b, 0); }

}  // namespace agente::plan
