/*
 * Speaks the Bot API over HTTP: builds the address and body of each method, sends them and turns
 * what comes back into a typed result. All calls pass through llamar, which reduces network
 * failures and unreadable bodies to fixed texts; the caller then judges Telegram's own refusals by
 * their code. For sending there is a single try that hands the flood wait back, used by the loop,
 * and enviar_mensaje, which waits out a short one itself. Only the replaceable base address is
 * kept between calls.
 */
#include "telegram/cliente.hpp"

#include <charconv>
#include <mutex>

#include "obs/parada.hpp"

namespace telegram {

namespace {

// Guards the replaced base address; base_api returns a copy, so its callers need no lock.
std::mutex cerrojo_base;
std::optional<std::string>& base_cambiada() {
    static std::optional<std::string> b;
    return b;
}

// The longest value, the lowest int64, takes 20 characters with its sign, so 24 always suffice and
// the error code can be ignored. to_chars writes no terminator, hence the length taken from `fin`.
std::string decimal(std::int64_t n) {
    char buf[24];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    return std::string(buf, static_cast<std::size_t>(fin - buf));
}

// One call; a network failure or a body that is not JSON as its fixed text.
QCoro::Task<lib::Resultado<Contestacion>> llamar(lib::http::Cliente& cliente, lib::http::Peticion p,
                                                 std::string token) {
    std::vector<std::string> secretos;
    secretos.push_back(std::move(token));
    auto r = co_await lib::http::enviar(cliente, std::move(p), std::move(secretos));
    if (const auto* fallo = std::get_if<lib::http::Fallo>(&r)) {
        // These two texts carry meaning further on: pedir_updates compares the error with RARO to
        // tell a strange answer from a network failure. Another text here would change that
        // sorting.
        if (*fallo == lib::http::Fallo::Grande) co_return lib::falla(std::string(textos::RARO));
        co_return lib::falla(std::string(textos::NO_CONTESTA));
    }
    const auto& respuesta = std::get<lib::http::Respuesta>(r);
    // A refusal in readable JSON is a success at this level; callers must still ask entregada().
    auto c = leer_contestacion(respuesta.estado, respuesta.cuerpo);
    if (!c) co_return lib::falla(std::string(textos::RARO));
    co_return std::move(*c);
}

// The code decides first, the description only within 400: "chat not found" gets its own text, any
// other 400 shows Telegram's words. An empty description gives "Telegram: error".
std::string texto_de_rechazo(const Contestacion& c) {
    if (c.codigo == 401 || c.codigo == 404) return std::string(textos::TOKEN_MALO);
    if (c.codigo == 403) return std::string(textos::BLOQUEADO);
    if (c.codigo == 400 && c.descripcion.find("chat not found") != std::string::npos)
        return std::string(textos::SIN_CHAT);
    return "Telegram: " + (c.descripcion.empty() ? std::string("error") : c.descripcion);
}

}  // namespace

std::string base_api() {
    std::lock_guard g(cerrojo_base);
    if (base_cambiada()) return *base_cambiada();
    return "https://api.telegram.org";
}

#ifdef DAVID_DIRECCIONES_PRUEBA
// Passing nullopt brings the default address back.
void fijar_base_pruebas(std::optional<std::string> base) {
    std::lock_guard g(cerrojo_base);
    base_cambiada() = std::move(base);
}
#endif

// Base B, token T and method getMe give B/botT/getMe, so the base must not end in a slash. The
// result contains the token and is as secret as the token itself.
std::string direccion(std::string_view base, std::string_view token, std::string_view metodo) {
    std::string s(base);
    s += "/bot";
    s += token;
    s += '/';
    s += metodo;
    return s;
}

// The value of allowed_updates is itself a JSON list; it asks Telegram for plain messages only.
std::string consulta_sondeo(std::int64_t offset, int espera) {
    return lib::http::formulario(
        {{"offset", decimal(offset)}, {"timeout", decimal(espera)}, {"allowed_updates", "[\"message\"]"}});
}

// Serves as the token check too: both saving a token and starting the loop go through it. It
// brings its own client, so it needs no running loop.
QCoro::Task<lib::Resultado<std::string>> nombre_bot(std::string base, std::string token) {
    auto cliente = lib::http::cliente(kLimite);
    if (!cliente) co_return lib::falla(std::string(textos::NO_CONTESTA));
    lib::http::Peticion p;
    p.url = direccion(base, token, "getMe");
    auto c = co_await llamar(*cliente, std::move(p), token);
    if (!c) co_return lib::falla(c.error());
    if (!c->entregada()) {
        // Only a wrong token gets 401 (or 404 for one of a shape the server
        // refuses); a flood wait or a broken server is not the token's fault.
        if (c->codigo == 429 || c->codigo >= 500) co_return lib::falla(texto_de_rechazo(*c));
        co_return lib::falla(std::string(textos::TOKEN_MALO));
    }
    if (c->resultado.is_object()) {
        auto it = c->resultado.find("username");
        if (it != c->resultado.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            co_return it->get<std::string>();
    }
    // The token was accepted, so a missing, empty or non-text username is no failure; a generic
    // name stands in.
    co_return std::string("tu bot");
}

// The url already carries the token; it is passed again so that llamar can name it as a secret to
// the HTTP layer.
QCoro::Task<lib::Resultado<Contestacion>> un_envio(lib::http::Cliente& cliente, std::string url, std::string json,
                                                   std::string token) {
    lib::http::Peticion p;
    p.metodo = "POST";
    p.url = std::move(url);
    p.cuerpo = std::move(json);
    co_return co_await llamar(cliente, std::move(p), std::move(token));
}

// Joins two kinds of failure into one: no usable answer keeps its fixed text, and a refusal is put
// into words.
lib::Resultado<void> entregado(const lib::Resultado<Contestacion>& c) {
    if (!c) return lib::falla(c.error());
    if (c->entregada()) return {};
    return lib::falla(texto_de_rechazo(*c));
}

std::string cuerpo_envio(std::int64_t chat, std::string_view texto) {
    nlohmann::ordered_json cuerpo;
    cuerpo["chat_id"] = chat;
    // A longer text is cut, not split over several messages.
    cuerpo["text"] = cortar_utf16(texto, kMaximoMensaje);
    // With `replace`, broken UTF-8 becomes the replacement character; the default handler would
    // throw.
    return cuerpo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

QCoro::Task<Envio> intentar_envio(lib::http::Cliente& cliente, std::string base, std::string token,
                                  std::int64_t chat, std::string texto) {
    std::string url = direccion(base, token, "sendMessage");
    std::string json = cuerpo_envio(chat, texto);
    auto c = co_await un_envio(cliente, std::move(url), std::move(json), std::move(token));
    Envio e{entregado(c), std::nullopt};
    // Set only when a 429 also says how long to wait. Without that number the field stays empty,
    // and callers take the failure as final.
    if (!e.resultado && c && c->codigo == 429 && c->reintentar) e.reintentar = acotar_reintento(*c->reintentar);
    co_return e;
}

QCoro::Task<lib::Resultado<void>> enviar_mensaje(std::string base, std::string token, std::int64_t chat,
                                                 std::string texto, std::function<void(std::int64_t)> al_esperar) {
    auto cliente = lib::http::cliente(kLimite);
    if (!cliente) co_return lib::falla(std::string(textos::NO_CONTESTA));
    // The first try consumes copies, because the second one below needs the originals.
    std::string b = base, t = token, x = texto;
    Envio e = co_await intentar_envio(*cliente, std::move(b), std::move(t), chat, std::move(x));
    // Nothing succeeds before the flood wait is over: wait that long, once,
    // when it is short enough for a chat message.
    if (!e.reintentar) co_return e.resultado;
    // Told before the length is judged, so the caller learns of a wait even when it is too long to
    // sit out.
    if (al_esperar) al_esperar(*e.reintentar);
    if (*e.reintentar > kEsperaMaximaEnvio) co_return lib::Resultado<void>(lib::falla(std::string(textos::ESPERA_LARGA)));
    // Made only to have something to sleep on: the stop end never leaves this function, so no
    // caller can cut the wait short.
    auto [parada, escucha] = obs::nueva_parada();
    const auto espera = std::chrono::milliseconds(*e.reintentar * 1000);
    (void)co_await escucha.dormir(espera);
    Envio otra = co_await intentar_envio(*cliente, std::move(base), std::move(token), chat, std::move(texto));
    // A second flood wait is reported but not waited out; its failure is the final result.
    if (otra.reintentar && al_esperar) al_esperar(*otra.reintentar);
    co_return otra.resultado;
}

QCoro::Task<Sondeo> pedir_updates(lib::http::Cliente& cliente, std::string base, std::string token,
                                  std::int64_t offset, int espera) {
    using T = FalloSondeo::Tipo;
    lib::http::Peticion p;
    p.url = direccion(base, token, "getUpdates") + "?" + consulta_sondeo(offset, espera);
    auto c = co_await llamar(cliente, std::move(p), token);
    if (!c) {
        const bool raro = c.error() == textos::RARO;
        co_return FalloSondeo{raro ? T::Raro : T::Red, c.error(), 0};
    }
    if (!c->entregada()) {
        // Of these kinds, Token is the one that ends the loop's run. A 404 falls through to Otro
        // and is retried with back-off.
        if (c->codigo == 401) co_return FalloSondeo{T::Token, std::string(textos::TOKEN_MALO), 0};
        if (c->codigo == 429 && c->reintentar)
            co_return FalloSondeo{T::Esperar, "Telegram: " + c->descripcion, acotar_reintento(*c->reintentar)};
        // Two causes share 409: a webhook still set, which the loop tries to delete once, or
        // another program polling with the same token.
        if (c->codigo == 409) {
            if (es_conflicto_webhook(*c)) co_return FalloSondeo{T::Webhook, "Telegram: " + c->descripcion, 0};
            co_return FalloSondeo{T::OtroLector, std::string(textos::OTRO_LECTOR), 0};
        }
        co_return FalloSondeo{T::Otro, "Telegram: " + (c->descripcion.empty() ? std::string("error") : c->descripcion), 0};
    }
    std::vector<nlohmann::json> updates;
    // A result that is no list counts as a poll without news.
    if (c->resultado.is_array())
        for (auto& e : c->resultado) updates.push_back(std::move(e));
    co_return updates;
}

// True only when Telegram confirms. On false the loop reports the fault and backs off as after
// other failed polls.
QCoro::Task<bool> borrar_webhook(lib::http::Cliente& cliente, std::string base, std::string token) {
    lib::http::Peticion p;
    p.metodo = "POST";
    p.url = direccion(base, token, "deleteWebhook");
    auto c = co_await llamar(cliente, std::move(p), token);
    co_return c.ok() && c->entregada();
}

}  // namespace telegram
