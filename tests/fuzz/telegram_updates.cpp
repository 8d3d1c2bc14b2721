// The Bot API's answer to getUpdates as the bot reads it: the envelope, each
// update, and the choice of what to take on, whatever the server sends. The
// answer is read twice in a row, as a server that ignores the offset gives
// it. The offset never overflows and never goes back, but for a renumbered
// queue, which is followed from its head; nothing below the offset is taken
// on otherwise; every flood wait lies between a second and an hour; every
// text is valid UTF-8 of at most 500 characters.

#include "comun.hpp"

#include <limits>

#include "lib/base/utf8.hpp"
#include "telegram/protocolo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    constexpr std::int64_t kTope = std::numeric_limits<std::int64_t>::max();
    auto c = telegram::leer_contestacion(200, fuzz::texto(datos, n));
    if (!c) return 0;
    if (c->reintentar) {
        const auto s = telegram::acotar_reintento(*c->reintentar);
        FUZZ_EXIGIR(s >= 1 && s <= telegram::kEsperaMaxima);
    }
    if (!c->resultado.is_array()) return 0;
    std::vector<telegram::MensajeTelegram> leidos;
    for (const auto& e : c->resultado) {
        auto m = telegram::leer_update(e);
        if (!m) continue;
        FUZZ_EXIGIR(fuzz::utf8_valido(m->texto));
        FUZZ_EXIGIR(lib::utf8::decodificar(m->texto).size() <= telegram::kMaximoEntrada);
        leidos.push_back(std::move(*m));
    }
    for (std::int64_t inicio : {std::int64_t{0}, std::int64_t{19}, kTope}) {
        std::int64_t offset = inicio;
        std::optional<std::int64_t> repetida;
        for (int vuelta = 0; vuelta < 2; ++vuelta) {
            const auto l = telegram::elegir_updates(offset, leidos, repetida);
            FUZZ_EXIGIR(l.offset >= 0);
            if (!l.renumerado) FUZZ_EXIGIR(l.offset >= offset);
            for (const auto& m : l.nuevos) {
                FUZZ_EXIGIR(m.update_id >= 0 && m.update_id < kTope);
                FUZZ_EXIGIR(l.offset > m.update_id);
                if (!l.renumerado) FUZZ_EXIGIR(m.update_id >= offset);
            }
            offset = l.offset;
        }
    }
    return 0;
}
