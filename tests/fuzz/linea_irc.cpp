// The chat's IRC line decoder: any line Twitch (or whoever answers on its
// address) sends. Nothing it reads may break the text it came in: from valid
// UTF-8, every name and text that comes out is valid UTF-8, and from a line
// without breaks, no tag value holds one; a chat message has a sender with no
// space or "!" in it; the decoder gives the same answer twice.

#include "comun.hpp"

#include <string>

#include "chat_twitch/decodificar.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view linea = fuzz::texto(datos, n);
    const bool utf8 = fuzz::utf8_valido(linea);
    const bool sin_saltos = linea.find_first_of("\r\n") == std::string_view::npos;

    if (!linea.empty() && linea.front() == '@') {
        const auto espacio = linea.find(' ');
        const auto etiquetas = chat_twitch::leer_etiquetas(linea.substr(1, espacio == std::string_view::npos ? linea.size() - 1 : espacio - 1));
        for (const auto& [clave, valor] : etiquetas) {
            FUZZ_EXIGIR(clave.find(';') == std::string_view::npos);
            if (utf8) FUZZ_EXIGIR(fuzz::utf8_valido(valor));
            if (sin_saltos) FUZZ_EXIGIR(valor.find_first_of("\r\n") == std::string::npos);
        }
        (void)chat_twitch::de_otro_canal(etiquetas);
    }

    const auto alerta = chat_twitch::alerta_de_linea(linea);
    if (alerta && utf8) {
        FUZZ_EXIGIR(fuzz::utf8_valido(alerta->quien));
        FUZZ_EXIGIR(fuzz::utf8_valido(alerta->detalle));
    }
    FUZZ_EXIGIR(alerta == chat_twitch::alerta_de_linea(linea));

    const auto mensaje = chat_twitch::leer_privmsg(linea);
    if (mensaje) {
        FUZZ_EXIGIR(!mensaje->nombre.empty());
        FUZZ_EXIGIR(mensaje->nombre.find_first_of(" !") == std::string::npos);
        if (utf8) FUZZ_EXIGIR(fuzz::utf8_valido(mensaje->nombre) && fuzz::utf8_valido(mensaje->texto));
    }

    const auto control = chat_twitch::control_de_linea(linea, "canal");
    FUZZ_EXIGIR(control == chat_twitch::control_de_linea(linea, "canal"));
    // Our channel's JOIN is confirmed only by a line that names "#canal".
    if (control == chat_twitch::Control::Unido || control == chat_twitch::Control::Suspendido)
        FUZZ_EXIGIR(linea.find("#canal") != std::string_view::npos);
    return 0;
}
