// The Stream Deck channel's line reader, from any bytes a connection may
// send: the lines cut off the buffer are never longer than the channel takes,
// a request read from one gives an action within its rules or a Spanish
// refusal, and every reply is one line of JSON that names the request's id.

#include "comun.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <variant>

#include "lib/base/utf8.hpp"
#include "streamdeck/protocolo.hpp"

namespace sd = streamdeck;

namespace {

void revisar_respuesta(const sd::RespuestaDeck& r) {
    const std::string linea = sd::linea_respuesta(r);
    FUZZ_EXIGIR(!linea.empty() && linea.back() == '\n');
    FUZZ_EXIGIR(linea.find('\n') == linea.size() - 1);
    const auto j = nlohmann::json::parse(linea, nullptr, false);
    FUZZ_EXIGIR(j.is_object() && j["id"] == r.id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    std::string buffer(fuzz::texto(datos, n));
    for (;;) {
        const std::size_t antes = buffer.size();
        sd::CorteLinea corte = sd::cortar_linea(buffer);
        if (corte.tipo == sd::CorteLinea::Tipo::Falta) {
            FUZZ_EXIGIR(buffer.size() == antes && buffer.size() <= sd::LARGO_MAXIMO);
            FUZZ_EXIGIR(buffer.find('\n') == std::string::npos);
            break;
        }
        if (corte.tipo == sd::CorteLinea::Tipo::Demasiado) {
            FUZZ_EXIGIR(buffer.size() == antes && buffer.size() > sd::LARGO_MAXIMO);
            break;
        }
        FUZZ_EXIGIR(corte.linea.size() + 1 <= sd::LARGO_MAXIMO);
        FUZZ_EXIGIR(buffer.size() + corte.linea.size() + 1 == antes);
        FUZZ_EXIGIR(corte.linea.find('\n') == std::string::npos);

        auto pedido = sd::leer_pedido(corte.linea);
        if (!pedido) {
            revisar_respuesta({0, false, std::string(sd::textos::NO_ES_PEDIDO), std::nullopt});
            continue;
        }
        FUZZ_EXIGIR(fuzz::utf8_valido(pedido->accion) && fuzz::utf8_valido(pedido->token));
        auto accion = sd::decodificar_accion(*pedido);
        if (const auto* rechazo = std::get_if<std::string>(&accion)) {
            FUZZ_EXIGIR(fuzz::utf8_valido(*rechazo) && !rechazo->empty());
            revisar_respuesta({pedido->id, false, *rechazo, std::nullopt});
            continue;
        }
        const auto& a = std::get<sd::AccionDeck>(accion);
        FUZZ_EXIGIR(sd::palabra(a.tipo) == pedido->accion);
        if (a.tipo == sd::AccionDeck::Tipo::Escena) {
            const std::u32string puntos = lib::utf8::decodificar(a.escena);
            FUZZ_EXIGIR(!puntos.empty() && puntos.size() <= 100);
            FUZZ_EXIGIR(lib::utf8::recortar(a.escena) == a.escena);
            for (char32_t c : puntos) FUZZ_EXIGIR(c > 0x1F && (c < 0x7F || c > 0x9F));
        } else {
            FUZZ_EXIGIR(a.escena.empty());
        }
        // A state as a key may give it (any JSON the request carried).
        sd::RespuestaDeck r{pedido->id, true, a.escena, std::nullopt};
        if (!pedido->parametros.is_null()) r.estado = nlohmann::ordered_json(pedido->parametros);
        revisar_respuesta(r);
    }
    return 0;
}
