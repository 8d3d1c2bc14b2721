/*
 * Asks OBS for its input list and gives back the name of the first capture input. The client
 * overload only opens a channel and hands over to the other. A failed request is passed on as it
 * came, while a reply of unexpected shape ends in the same refusal as a list without a microphone.
 */
#include "obs/vigia.hpp"

namespace obs::vigia {

using nlohmann::json;

QCoro::Task<ResultadoObs<std::string>> buscar_micro(ClienteObs& cliente) {
    auto canal = canal_de(cliente);
    // Awaited here rather than returned as a task, so `canal` outlives the search that refers to
    // it.
    co_return co_await buscar_micro(*canal);
}

QCoro::Task<ResultadoObs<std::string>> buscar_micro(Canal& canal) {
    auto r = co_await canal.una(pedido("GetInputList"));
    if (!r) co_return lib::Falla<ErrorObs>{r.error()};
    static constexpr std::string_view FIN = "input_capture";
    if (r->is_object()) {
        if (auto entradas = r->find("inputs"); entradas != r->end() && entradas->is_array()) {
            for (const json& e : *entradas) {
                if (!e.is_object()) continue;
                auto tipo = e.find("inputKind");
                if (tipo == e.end() || !tipo->is_string()) continue;
                const auto& t = tipo->get_ref<const std::string&>();
                // The length goes first because the subtraction would wrap on a shorter kind:
                // "dshow_input" has 11 characters against 13.
                if (t.size() < FIN.size() || t.compare(t.size() - FIN.size(), FIN.size(), FIN) != 0) continue;
                // The first capture input decides, even when its name is unusable.
                auto nombre = e.find("inputName");
                if (nombre != e.end() && nombre->is_string()) co_return nombre->get<std::string>();
                break;
            }
        }
    }
    co_return error_obs(TipoErrorObs::Rechazada,
                        "No encuentro ningún micro en OBS. Añade tu micrófono como fuente de audio y vuelve a "
                        "encender el autoclip.");
}

}  // namespace obs::vigia
