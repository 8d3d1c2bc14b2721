#pragma once
// What the action chat leaves on the streamer's PC: one line per decision in
// `telemetria.jsonl` (switched off with DAVID_TELEMETRIA=0), one line per
// message that no action served in `pedidos-no-cubiertos.jsonl`, both beside
// the backups folder; the closest catalogue actions for a message; and the
// readers behind the three log commands. Nothing here leaves the PC.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"

namespace decisor {

inline constexpr std::string_view VERSION_PROGRAMA = "0.3.7";

struct Evento {
    static constexpr std::string_view nombre_json = "Evento";
    std::uint64_t cuando = 0;
    std::string tipo;  // eleccion, sin_accion, ejecucion, deshacer, plan_abandonado, limite_alcanzado
    std::optional<std::string> accion;
    std::optional<bool> ok;
    std::optional<std::uint64_t> ms;
    std::optional<std::string> motor;
    std::string version{VERSION_PROGRAMA};
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("cuando", r.cuando);
        v.requerido("tipo", r.tipo);
        v.nulo_o("accion", r.accion);
        v.nulo_o("ok", r.ok);
        v.nulo_o("ms", r.ms);
        v.nulo_o("motor", r.motor);
        v.requerido("version", r.version);
    }
    bool operator==(const Evento&) const = default;
};

struct PedidoNoCubierto {
    static constexpr std::string_view nombre_json = "PedidoNoCubierto";
    std::uint64_t cuando = 0;
    std::string mensaje;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("cuando", r.cuando);
        v.requerido("mensaje", r.mensaje);
    }
    bool operator==(const PedidoNoCubierto&) const = default;
};

struct Sugerencia {
    std::string_view accion;
    std::string_view titulo;
    bool operator==(const Sugerencia&) const = default;
};

// The two files, beside the backups folder `carpeta`.
std::filesystem::path archivo_eventos(const std::filesystem::path& carpeta);
std::filesystem::path archivo_pedidos(const std::filesystem::path& carpeta);

// Whether DAVID_TELEMETRIA switches the decision log off: exactly "0" once
// trimmed.
bool telemetria_apagada();

// What is kept of an unserved message: its first characters, as many as the
// chat shows of a message, then "…" when there was more.
inline constexpr std::size_t MAXIMO_CARACTERES_PEDIDO = 500;
// The unserved-request log stays within this size: a line that would take it
// past keeps only the newest half of its lines, rewritten whole, before it is
// appended.
inline constexpr std::uintmax_t TOPE_PEDIDOS = 1u << 20;

// The message as the unserved-request log keeps it: redacted (read after
// `anterior`, the streamer's message before it in the same conversation, so
// a secret given in two messages goes in both), then cut to
// MAXIMO_CARACTERES_PEDIDO characters.
std::string recortar_pedido(std::string_view mensaje, std::string_view anterior = {});

// One compact line each, appended, its texts redacted (lib::redactar); the
// decision log writes nothing (and makes no folder) while it is switched off.
lib::Resultado<void> anotar_evento(const std::filesystem::path& carpeta, Evento evento);
lib::Resultado<void> anotar_pedido(const std::filesystem::path& carpeta, PedidoNoCubierto pedido,
                                   std::string_view anterior = {});

// Up to three catalogue rows whose text holds most of the message's
// keywords, best first, catalogue order among equals.
std::vector<Sugerencia> sugerencias(std::string_view mensaje);

// Every readable line, in file order, whatever its `tipo`; a missing or
// unreadable file is empty, one past the read cap gives its newest lines.
std::vector<Evento> leer_eventos(const std::filesystem::path& carpeta);
std::vector<PedidoNoCubierto> leer_pedidos(const std::filesystem::path& carpeta);

// {eventos, porAccion, exito, msMedio, sinAccion}, in this order.
nlohmann::ordered_json resumen(const std::vector<Evento>& eventos);

}  // namespace decisor
