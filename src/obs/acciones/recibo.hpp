#pragma once
// What every change answers: the action, the state before and after as the
// streamer reads them, whether reading OBS back confirmed it, the snapshot
// written before it, whether it can be undone, and when it happened. One field
// list serves the JSON answer and the history line.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace obs::acciones {

struct Recibo {
    static constexpr std::string_view nombre_json = "Recibo";
    std::string accion;
    std::string titulo;
    std::string antes;
    std::string despues;
    bool verificado = false;
    std::string respaldo;  // the snapshot's file name, or empty when none was written
    bool reversible = true;
    std::uint64_t cuando = 0;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("accion", r.accion);
        v.requerido("titulo", r.titulo);
        v.requerido("antes", r.antes);
        v.requerido("despues", r.despues);
        v.requerido("verificado", r.verificado);
        v.requerido("respaldo", r.respaldo);
        v.requerido("reversible", r.reversible);
        v.requerido("cuando", r.cuando);
    }
    bool operator==(const Recibo&) const = default;
};

// A receipt from its eight fields, in the record's order.
inline Recibo recibo(std::string accion, std::string titulo, std::string antes, std::string despues,
                     bool verificado, std::string respaldo, bool reversible, std::uint64_t cuando) {
    return Recibo{std::move(accion), std::move(titulo), std::move(antes), std::move(despues),
                  verificado,        std::move(respaldo), reversible,      cuando};
}

// The receipt as a command's answer: its eight keys in order.
nlohmann::ordered_json recibo_en_json(const Recibo& recibo);

}  // namespace obs::acciones
