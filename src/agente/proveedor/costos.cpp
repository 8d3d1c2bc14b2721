/*
 * Keeps a log of spending as JSON lines and turns it into a per-user report. GastoTurno adds up
 * the usage of a turn's requests and yields one Apunte; apuntar_coste writes an entry through
 * linea_apunte, and leer_costos later takes the file apart through leer_linea. Reading is lenient:
 * lines that are not a whole record are skipped, and a file that cannot be read counts as an empty
 * log. informe_costos works on entries in memory and touches no file. Writer and reader must agree
 * on the key names, which linea_apunte spells out itself while leer_linea takes them from kClaves.
 */
#include "agente/proveedor/costos.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

#include "json/analizador.hpp"
#include "json/escritor.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "lib/base/numeros.hpp"

namespace agente::proveedor {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kArchivo = "costos.jsonl";

// The record's keys in their order; the array form follows it too.
constexpr const char* kClaves[] = {"cuando", "usuario", "modelo", "dolares", "entrada",  "cache",
                                   "escrito", "escrito1h", "salida", "vueltas", "tarea", "habilidades"};
// The first four keys, cuando to dolares, must be present; the rest fall back to Apunte's
// defaults. Raising this number makes lines that were valid before unreadable.
constexpr std::size_t kObligatorias = 4;

// Takes non-negative integers: -1, 3.0 and "3" are refused and leave `destino` as it was. The
// second branch covers a zero or positive value that is held as a signed integer.
bool leer_cuenta(const json& v, std::uint64_t& destino) {
    if (v.is_number_unsigned()) destino = v.get<std::uint64_t>();
    else if (v.is_number_integer() && v.get<std::int64_t>() >= 0) destino = static_cast<std::uint64_t>(v.get<std::int64_t>());
    else return false;
    return true;
}

// `campo` is the position in kClaves, so the case numbers and that array must change together. One
// field of the wrong type makes leer_linea refuse the whole record.
bool leer_campo(Apunte& a, std::size_t campo, const json& v) {
    switch (campo) {
        case 0: return leer_cuenta(v, a.cuando);
        case 1: if (!v.is_string()) return false; a.usuario = v.get<std::string>(); return true;
        case 2: if (!v.is_string()) return false; a.modelo = v.get<std::string>(); return true;
        case 3: if (!v.is_number()) return false; a.dolares = v.get<double>(); return true;
        case 4: return leer_cuenta(v, a.entrada);
        case 5: return leer_cuenta(v, a.cache);
        case 6: return leer_cuenta(v, a.escrito);
        case 7: return leer_cuenta(v, a.escrito1h);
        case 8: return leer_cuenta(v, a.salida);
        case 9: return leer_cuenta(v, a.vueltas);
        case 10: if (!v.is_string()) return false; a.tarea = v.get<std::string>(); return true;
        case 11:
            if (!v.is_array()) return false;
            a.habilidades.clear();
            for (const json& h : v) {
                if (!h.is_string()) return false;
                a.habilidades.push_back(h.get<std::string>());
            }
            return true;
        default: return false;
    }
}

std::string dos_decimales(double x) { return lib::con_decimales(x, 2); }

}  // namespace

// What is left out here is what leer_linea restores from the defaults, so the entry reads back the
// same. The first four keys are written even when zero or empty, because a line without them is
// not accepted.
std::string linea_apunte(const Apunte& a) {
    ordered_json o;
    o["cuando"] = a.cuando;
    o["usuario"] = a.usuario;
    o["modelo"] = a.modelo;
    o["dolares"] = a.dolares;
    auto cuenta = [&](const char* clave, std::uint64_t n) {
        if (n != 0) o[clave] = n;
    };
    cuenta("entrada", a.entrada);
    cuenta("cache", a.cache);
    cuenta("escrito", a.escrito);
    cuenta("escrito1h", a.escrito1h);
    cuenta("salida", a.salida);
    cuenta("vueltas", a.vueltas);
    if (!a.tarea.empty()) o["tarea"] = a.tarea;
    if (!a.habilidades.empty()) o["habilidades"] = a.habilidades;
    return ::json::compacto(o);
}

std::optional<Apunte> leer_linea(std::string_view linea) {
    auto valor = ::json::interpretar(linea);
    if (!valor) return std::nullopt;
    Apunte a;
    if (valor->is_object()) {
        // In the object form the keys may come in a different order, and unknown ones are ignored,
        // since the lookup goes from kClaves to the object.
        for (std::size_t campo = 0; campo < std::size(kClaves); ++campo) {
            auto it = valor->find(kClaves[campo]);
            if (it == valor->end()) {
                if (campo < kObligatorias) return std::nullopt;
                continue;
            }
            if (!leer_campo(a, campo, *it)) return std::nullopt;
        }
        return a;
    }
    if (valor->is_array()) {
        // In the array form the position stands for the key: [5,"u","m",0.2,100] sets entrada to
        // 100 and leaves the later fields at their defaults. Fewer than 4 or more than 12 values
        // refuse the line.
        if (valor->size() < kObligatorias || valor->size() > std::size(kClaves)) return std::nullopt;
        for (std::size_t campo = 0; campo < valor->size(); ++campo)
            if (!leer_campo(a, campo, (*valor)[campo])) return std::nullopt;
        return a;
    }
    return std::nullopt;
}

lib::Resultado<void> apuntar_coste(const std::filesystem::path& carpeta, const Apunte& apunte) {
    auto hecho = lib::crear_carpetas(carpeta);
    if (!hecho) return hecho;
    // One write on a handle opened for appending: two writers never mix lines.
    return lib::anexar_linea(carpeta / kArchivo, linea_apunte(apunte));
}

std::vector<Apunte> leer_costos(const std::filesystem::path& carpeta) {
    std::vector<Apunte> apuntes;
    auto texto = lib::leer_archivo(carpeta / kArchivo);
    // Validity is checked over the whole text, so one invalid byte empties the result, unlike a
    // bad record, which costs just its own line.
    if (!texto || !lib::utf8::valido(*texto)) return apuntes;
    std::string_view resto = *texto;
    while (!resto.empty()) {
        const std::size_t fin = resto.find('\n');
        std::string_view linea = resto.substr(0, fin);
        // The last line may lack its line feed: `fin` is then npos, the substr above took
        // everything left, and an empty `resto` ends the loop.
        resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        if (auto a = leer_linea(linea)) apuntes.push_back(std::move(*a));
    }
    return apuntes;
}

void GastoTurno::sumar(const RespuestaModelo& respuesta) {
    uso_ += respuesta.uso;
    // The last model named wins. Until a reply names one, the model that was requested stands.
    if (!respuesta.modelo.empty()) modelo_ = respuesta.modelo;
}

std::optional<Apunte> GastoTurno::apunte(std::uint64_t cuando, std::vector<std::string> habilidades) const {
    // Written as a negation so that a NaN cost also gives no line; `dolares <= 0` would let it
    // through.
    if (!(uso_.dolares > 0)) return std::nullopt;
    Apunte a;
    a.cuando = cuando;
    a.usuario = "local";
    a.modelo = modelo_;
    a.dolares = uso_.dolares;
    a.entrada = uso_.entrada;
    a.cache = uso_.cache;
    a.escrito = uso_.escrito;
    a.escrito1h = uso_.escrito1h;
    a.salida = uso_.salida;
    a.vueltas = vueltas_;
    a.tarea = "chat";
    a.habilidades = std::move(habilidades);
    return a;
}

ordered_json informe_costos(const std::vector<Apunte>& apuntes, double precio_plan) {
    // The ceiling is 30% of the plan's price: a plan of 29.0 gives 8.7 per user.
    const double techo = precio_plan * 0.3;
    std::map<std::string, double> por_usuario;
    for (const Apunte& a : apuntes) por_usuario[a.usuario] += a.dolares;

    ordered_json r;
    r["usuarios"] = static_cast<std::uint64_t>(por_usuario.size());
    // An empty log returns here with the same keys as the full report. Below this point there is
    // at least one user, which the division by `n` and totales.back() rely on.
    if (por_usuario.empty()) {
        for (const char* clave : {"total", "media", "mediana", "p90", "p99", "peor"}) r[clave] = 0.0;
        r["techoPorUsuario"] = techo;
        r["sobreTecho"] = ordered_json::array();
        r["veredicto"] = "Todavía no hay gasto registrado. Sin datos no hay conclusión.";
        return r;
    }

    // A sum that overflowed both ways is NaN, which has no place in an order:
    // it sorts as the smallest, so the sorts stay well defined.
    auto orden = [](double x) { return std::isnan(x) ? -std::numeric_limits<double>::infinity() : x; };
    std::vector<std::pair<std::string, double>> usuarios(por_usuario.begin(), por_usuario.end());
    // Biggest spender first. The map hands users over in name order and the sort is stable, so
    // equal totals stay in name order.
    std::stable_sort(usuarios.begin(), usuarios.end(),
                     [&](const auto& a, const auto& b) { return orden(a.second) > orden(b.second); });
    std::vector<double> totales;
    for (const auto& [_, t] : por_usuario) totales.push_back(t);
    std::sort(totales.begin(), totales.end(), [&](double a, double b) { return orden(a) < orden(b); });

    const std::size_t n = totales.size();
    double total = 0.0;
    for (double t : totales) total += t;
    const double media = total / static_cast<double>(n);
    const double peor = totales.back();
    auto cuantil = [&](double q) {
        // Nearest rank, with no interpolation. With 10 users p90 takes ceil(9) = 9, index 8; with
        // 4 users the median takes ceil(2) = 2, index 1, the lower of the two middle totals.
        const double k = std::ceil(q * static_cast<double>(n));
        std::size_t i = k <= 0 ? 0 : static_cast<std::size_t>(k) - 1;
        return totales[std::min(i, n - 1)];
    };

    ordered_json sobre = ordered_json::array();
    std::size_t cuantos = 0;
    for (const auto& [usuario, t] : usuarios) {
        // Strictly above: a user who spends exactly the ceiling is not listed.
        if (t > techo) {
            sobre.push_back(ordered_json::array({usuario, t}));
            ++cuantos;
        }
    }
    r["total"] = total;
    r["media"] = media;
    r["mediana"] = cuantil(0.5);
    r["p90"] = cuantil(0.9);
    r["p99"] = cuantil(0.99);
    r["peor"] = peor;
    r["techoPorUsuario"] = techo;
    r["sobreTecho"] = std::move(sobre);
    if (cuantos == 0) {
        r["veredicto"] = "Ningún usuario pasa del techo de " + dos_decimales(techo) + " USD. El peor gasta " +
                         dos_decimales(peor) + ".";
    } else {
        r["veredicto"] = std::to_string(cuantos) + " de " + std::to_string(n) + " usuarios pasan del techo de " +
                         dos_decimales(techo) + " USD. El peor gasta " + dos_decimales(peor) + ", y la media de " +
                         dos_decimales(media) + " no lo enseña: los límites del plan están mal puestos.";
    }
    return r;
}

}  // namespace agente::proveedor
