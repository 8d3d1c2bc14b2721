// The EventSub frame reader: any text frame Twitch's socket delivers. What it
// reads stays within what the listener can use: a keepalive promise is a
// whole number of seconds from 0 to a day, so the silence limit built from
// it never overflows; a welcome's session id makes a subscription body that
// is JSON and carries that id back unchanged; reading is the same twice.

#include "comun.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

#include "twitch_cuenta/eventsub.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    namespace es = twitch_cuenta::eventsub;
    const std::string_view trama = fuzz::texto(datos, n);
    const auto m = es::leer(trama);
    if (!m) return 0;
    const auto otra = es::leer(trama);
    FUZZ_EXIGIR(otra && otra->tipo == m->tipo && otra->id == m->id && otra->sesion == m->sesion &&
                otra->seguidor == m->seguidor && otra->reconexion == m->reconexion && otra->estado == m->estado);
    if (m->keepalive) FUZZ_EXIGIR(*m->keepalive >= 0 && *m->keepalive <= 86400);
    const auto silencio = es::silencio_tras_bienvenida(m->keepalive);
    FUZZ_EXIGIR(silencio >= std::chrono::seconds(10) && silencio <= std::chrono::seconds(86400 + 10));
    if (m->tipo == es::Tipo::Bienvenida) {
        const std::string cuerpo = es::cuerpo_suscripcion("1234", m->sesion);
        const auto j = nlohmann::json::parse(cuerpo, nullptr, false);
        FUZZ_EXIGIR(j.is_object());
        FUZZ_EXIGIR(j["transport"]["session_id"] == m->sesion);
    }
    (void)es::texto_revocacion(m->estado);
    return 0;
}
