#include "lib/errores_frontend.hpp"

#include <algorithm>

#include "lib/base/archivos.hpp"
#include "lib/base/unicode.hpp"
#include "lib/redactor.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/datos.hpp"

namespace lib {
namespace {

constexpr std::size_t kLineasLeerLogs = 100;
constexpr std::size_t kLineasErroresDesde = 200;
constexpr std::size_t kMaxErroresDesde = 10;

// The error log keeps 4000 characters of a message, and the redactor reads
// four times what a log keeps.
constexpr std::size_t kCaracteresMirados = 4 * 4000;

std::optional<std::uint64_t> segundos(std::string_view t) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        if (n > (UINT64_MAX - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

}  // namespace

void BitacoraFrontend::agregar(std::string_view nivel, std::string_view mensaje) {
    std::string linea;
    linea.reserve(nivel.size() + 1 + std::min(mensaje.size(), kCaracteresLineaFrontend * 4));
    linea.append(nivel).append(" ").append(utf8::primeros(mensaje, kCaracteresLineaFrontend));
    std::lock_guard lock(mutex_);
    if (lineas_.size() >= capacidad_) lineas_.pop_front();
    lineas_.push_back(std::move(linea));
}

std::string BitacoraFrontend::anteriores(std::string_view mensaje) {
    // As many messages as a secret named and not given waits through.
    constexpr std::size_t kMensajesAnteriores = 3;
    std::string este(utf8::primeros(mensaje, kCaracteresLineaFrontend * 4));
    for (char& c : este)
        if (c == '\n' || c == '\r') c = ' ';
    std::lock_guard lock(mutex_);
    std::string unidos;
    for (const std::string& a : anteriores_) unidos.append(a).append("\n");
    if (anteriores_.size() == kMensajesAnteriores) anteriores_.pop_front();
    anteriores_.push_back(std::move(este));
    return unidos;
}

std::vector<std::string> BitacoraFrontend::lineas() const {
    std::lock_guard lock(mutex_);
    return {lineas_.begin(), lineas_.end()};
}

BitacoraFrontend& bitacora_frontend() {
    static BitacoraFrontend bitacora;
    return bitacora;
}

bool mensaje_con_credencial(std::string_view mensaje) {
    // Folded as the redactor folds (invisible characters out, NFKC, lowercase),
    // so "ＰＡＳＳＷＯＲＤ" or a zero-width split word is the word. Only the part
    // that either log could keep is looked at.
    const std::string plegado =
        utf8::codificar(unicode::plegar(utf8::decodificar_inicio(mensaje, kCaracteresMirados).texto));
    for (std::string_view palabra : {"bearer ", "access_token", "refresh_token", "password", "supabasejwt", "eyj"})
        if (plegado.find(palabra) != std::string::npos) return true;
    return false;
}

bool es_nivel_error(std::string_view nivel) {
    if (nivel.size() != 5) return false;
    for (std::size_t i = 0; i < 5; ++i) {
        char c = nivel[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != "error"[i]) return false;
    }
    return true;
}

void anotar_frontend(BitacoraFrontend& bitacora, std::string_view nivel, std::string_view mensaje,
                     const EscritorErrores& escribir_error) {
    // Read after the messages before it, even one that is dropped: it may
    // have named the secret the next one gives.
    const std::string antes = bitacora.anteriores(mensaje);
    if (mensaje_con_credencial(mensaje)) return;
    // Any other secret is hidden in place: the error around it is worth keeping.
    bitacora.agregar(nivel, redactar_inicio(mensaje, kCaracteresLineaFrontend, antes));
    // The whole message: the error log applies its own scrubbing and cut.
    // Read here after the lines before it first, which the error log does
    // not know: a password named in one line and given in this one goes.
    if (es_nivel_error(nivel) && escribir_error)
        escribir_error(kOrigenVentana, antes.empty() ? std::string(mensaje) : redactar_inicio(mensaje, kCaracteresMirados / 4, antes));
}

Resultado<std::filesystem::path> ruta_errores() {
    return plataforma::preparar_datos("errores.log");
}

std::vector<std::string> leer_errores(const std::filesystem::path& ruta, std::size_t n) {
    auto leido = leer_archivo(ruta);
    if (!leido.ok()) return {};
    const std::string& texto = *leido;
    if (!utf8::valido(texto)) return {};

    std::vector<std::string_view> todas;
    std::string_view resto = texto;
    while (!resto.empty()) {
        auto fin = resto.find('\n');
        std::string_view linea = resto.substr(0, fin);
        if (fin != std::string_view::npos && !linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        todas.push_back(linea);
        if (fin == std::string_view::npos) break;
        resto.remove_prefix(fin + 1);
    }
    std::size_t desde = todas.size() > n ? todas.size() - n : 0;
    return {todas.begin() + static_cast<std::ptrdiff_t>(desde), todas.end()};
}

std::vector<std::string> leer_errores(std::size_t n) {
    auto ruta = ruta_errores();
    return ruta.ok() ? leer_errores(*ruta, n) : std::vector<std::string>{};
}

nlohmann::ordered_json a_json(const ErrorReciente& e) {
    nlohmann::ordered_json j;
    j["cuando"] = e.cuando;
    j["origen"] = e.origen;
    j["texto"] = e.texto;
    return j;
}

std::optional<ErrorReciente> linea_error(std::string_view linea, std::uint64_t desde) {
    auto espacio = linea.find(' ');
    if (espacio == std::string_view::npos || espacio + 1 >= linea.size()) return std::nullopt;
    std::string_view tiempo = linea.substr(0, espacio);
    std::string_view resto = linea.substr(espacio + 1);
    if (resto.front() != '[') return std::nullopt;
    auto cierre = resto.find("] ", 1);
    if (cierre == std::string_view::npos) return std::nullopt;
    std::string_view origen = resto.substr(1, cierre - 1);
    std::string_view tras = resto.substr(cierre + 2);  // "v0.3.7 <texto>"
    auto tras_version = tras.find(' ');
    std::string_view texto = tras_version == std::string_view::npos ? std::string_view{} : tras.substr(tras_version + 1);

    auto cuando = segundos(tiempo);
    if (!cuando || *cuando <= desde) return std::nullopt;
    return ErrorReciente{*cuando, std::string(utf8::primeros(origen, 20)), std::string(utf8::primeros(texto, 300))};
}

std::vector<ErrorReciente> errores_desde(const std::filesystem::path& ruta, std::uint64_t desde) {
    std::vector<ErrorReciente> hallados;
    for (const auto& linea : leer_errores(ruta, kLineasErroresDesde))
        if (auto e = linea_error(linea, desde)) hallados.push_back(std::move(*e));
    if (hallados.size() > kMaxErroresDesde)
        hallados.erase(hallados.begin(), hallados.end() - static_cast<std::ptrdiff_t>(kMaxErroresDesde));
    return hallados;
}

std::vector<std::string> leer_bitacora(const std::filesystem::path& ruta, const BitacoraFrontend& bitacora) {
    auto lineas = leer_errores(ruta, kLineasLeerLogs);  // the file first, before the lock
    auto memoria = bitacora.lineas();
    lineas.insert(lineas.end(), std::make_move_iterator(memoria.begin()), std::make_move_iterator(memoria.end()));
    return lineas;
}

}  // namespace lib
