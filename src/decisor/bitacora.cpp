#include "decisor/bitacora.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <system_error>

#include "decisor/texto.hpp"
#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "lib/redactor.hpp"
#include "obs/acciones/catalogo.hpp"
#include "plataforma/entorno.hpp"

namespace decisor {

namespace {

lib::Resultado<void> anotar(const std::filesystem::path& carpeta, const std::filesystem::path& archivo,
                            const std::string& linea) {
    if (auto hecha = lib::crear_carpetas(carpeta); !hecha.ok()) return hecha;
    return lib::anexar_linea(archivo, linea);
}

// Each line on its own: a cut, broken or foreign line, or one that is not
// UTF-8, is skipped and the next one is read. A log past the read cap gives
// its newest lines.
template <class T>
std::vector<T> leer_lineas(const std::filesystem::path& archivo) {
    std::vector<T> salida;
    auto texto = lib::leer_final(archivo);
    if (!texto.ok()) return salida;
    std::string_view resto = *texto;
    while (!resto.empty()) {
        const auto fin = resto.find('\n');
        const std::string_view linea = resto.substr(0, fin);
        resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin + 1);
        if (!lib::utf8::valido(linea)) continue;
        auto r = json::leer<T>(linea);
        if (r.ok()) salida.push_back(std::move(r).valor());
    }
    return salida;
}

}  // namespace

std::filesystem::path archivo_eventos(const std::filesystem::path& carpeta) {
    return carpeta.parent_path() / "telemetria.jsonl";
}

std::filesystem::path archivo_pedidos(const std::filesystem::path& carpeta) {
    return carpeta.parent_path() / "pedidos-no-cubiertos.jsonl";
}

bool telemetria_apagada() {
    auto valor = plataforma::entorno::leer("DAVID_TELEMETRIA");
    return valor && lib::utf8::recortar(*valor) == "0";
}

// The texts of a line go through the redactor before they reach the disk: a
// message may hold the OBS password or a key the streamer pasted by mistake.
lib::Resultado<void> anotar_evento(const std::filesystem::path& carpeta, Evento evento) {
    if (telemetria_apagada()) return lib::Nada{};
    evento.tipo = lib::redactar(evento.tipo);
    if (evento.accion) evento.accion = lib::redactar(*evento.accion);
    if (evento.motor) evento.motor = lib::redactar(*evento.motor);
    return anotar(carpeta, archivo_eventos(carpeta), json::compacto(json::a_ordenado(evento)));
}

std::string recortar_pedido(std::string_view mensaje, std::string_view anterior) {
    // Only the start is read: a message of megabytes costs what a short one does.
    std::string limpio = lib::redactar_inicio(mensaje, MAXIMO_CARACTERES_PEDIDO, anterior);
    const std::string_view inicio = lib::utf8::primeros(limpio, MAXIMO_CARACTERES_PEDIDO);
    const bool cortado = inicio.size() < limpio.size() ||
                         lib::utf8::primeros(mensaje, 4 * MAXIMO_CARACTERES_PEDIDO).size() < mensaje.size();
    if (!cortado) return limpio;
    std::string salida(inicio);
    salida += "…";
    return salida;
}

lib::Resultado<void> anotar_pedido(const std::filesystem::path& carpeta, PedidoNoCubierto pedido,
                                   std::string_view anterior) {
    pedido.mensaje = recortar_pedido(pedido.mensaje, anterior);
    const std::string linea = json::compacto(json::a_ordenado(pedido));
    const auto archivo = archivo_pedidos(carpeta);
    // Decisions of several threads write here: the trim and the lines that
    // follow it must not cross.
    static std::mutex cerrojo;
    std::lock_guard bloqueo(cerrojo);
    if (auto hecha = lib::crear_carpetas(carpeta); !hecha.ok()) return hecha;
    std::error_code ec;
    const std::uintmax_t tamano = std::filesystem::file_size(archivo, ec);
    if (!ec && tamano + linea.size() + 1 > TOPE_PEDIDOS) {
        // Full: the newest half of its whole lines stays, written whole.
        auto final = lib::leer_final(archivo, TOPE_PEDIDOS / 2);
        if (!final.ok()) return lib::falla(std::move(final).error());
        if (auto escrito = lib::escribir_archivo_atomico(archivo, *final); !escrito.ok()) return escrito;
    }
    return lib::anexar_linea(archivo, linea);
}

std::vector<Sugerencia> sugerencias(std::string_view mensaje) {
    const auto palabras = palabras_clave(normalizar(mensaje));
    if (palabras.empty()) return {};
    std::vector<Puntuacion> puntuadas;
    std::size_t desde = 0;
    while (auto p = puntuar_catalogo(palabras, desde)) puntuadas.push_back(*p);
    std::stable_sort(puntuadas.begin(), puntuadas.end(),
                     [](const Puntuacion& a, const Puntuacion& b) { return a.puntos > b.puntos; });
    std::vector<Sugerencia> salida;
    for (std::size_t i = 0; i < puntuadas.size() && i < 3; ++i) {
        const auto& fila = obs::acciones::catalogo::FILAS[puntuadas[i].fila];
        salida.push_back({fila.id, fila.titulo});
    }
    return salida;
}

// Every kind of line counts: a kind written by a newer version is still a
// decision of the streamer's.
std::vector<Evento> leer_eventos(const std::filesystem::path& carpeta) {
    return leer_lineas<Evento>(archivo_eventos(carpeta));
}

std::vector<PedidoNoCubierto> leer_pedidos(const std::filesystem::path& carpeta) {
    return leer_lineas<PedidoNoCubierto>(archivo_pedidos(carpeta));
}

nlohmann::ordered_json resumen(const std::vector<Evento>& eventos) {
    std::map<std::string, std::uint64_t> por_accion;
    std::uint64_t con_ok = 0, buenos = 0, con_ms = 0, sin_accion = 0;
    std::uint64_t suma_ms = 0;
    for (const auto& e : eventos) {
        if (e.accion) ++por_accion[*e.accion];
        if (e.ok) {
            ++con_ok;
            if (*e.ok) ++buenos;
        }
        if (e.ms) {
            ++con_ms;
            suma_ms += *e.ms;
        }
        if (e.tipo == "sin_accion") ++sin_accion;
    }
    // The map gives the ids in byte order; a stable sort by count keeps it among equals.
    std::vector<std::pair<std::string, std::uint64_t>> filas(por_accion.begin(), por_accion.end());
    std::stable_sort(filas.begin(), filas.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    nlohmann::ordered_json r;
    r["eventos"] = eventos.size();
    r["porAccion"] = nlohmann::ordered_json::array();
    for (const auto& [accion, n] : filas) r["porAccion"].push_back(nlohmann::ordered_json::array({accion, n}));
    r["exito"] = con_ok ? nlohmann::ordered_json(static_cast<double>(buenos) / static_cast<double>(con_ok))
                        : nlohmann::ordered_json(nullptr);
    r["msMedio"] = con_ms ? nlohmann::ordered_json(suma_ms / con_ms) : nlohmann::ordered_json(nullptr);
    r["sinAccion"] = sin_accion;
    return r;
}

}  // namespace decisor
