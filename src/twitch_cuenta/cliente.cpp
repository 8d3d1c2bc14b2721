/*
 * Sends HTTP requests for the Twitch account code and turns transport failures into Spanish texts.
 * enviar_formulario builds a form POST and hands it to pedir, which creates a client for that
 * single request, awaits the answer and returns either the response or a text made by
 * describir_fallo.
 */
#include "twitch_cuenta/cliente.hpp"

#include "nube/http.hpp"

namespace twitch_cuenta {

lib::Resultado<std::unique_ptr<lib::http::Cliente>> cliente(std::chrono::milliseconds limite) {
    auto c = lib::http::cliente(limite);
    // The HTTP layer's own error is replaced by one fixed text.
    if (!c) return lib::falla(kSinConexionSegura);
    return c;
}

std::string describir_fallo(lib::http::Fallo fallo, std::chrono::milliseconds limite) {
    using lib::http::Fallo;
    switch (fallo) {
        case Fallo::DireccionInvalida:
            return "la dirección de Twitch no es válida";
        case Fallo::SinRespuesta:
            return "no hubo respuesta (¿hay conexión a internet?)";
        case Fallo::Vencido:
            // Whole seconds by integer division: 40000 ms reads "40 s", and 1500 ms reads "1 s".
            return "no respondió en " + std::to_string(limite.count() / 1000) + " s";
        case Fallo::Grande:
            return "su respuesta era demasiado grande";
        case Fallo::Cortado:
            return "su respuesta llegó cortada";
    }
    // Reached only by a value outside the cases above.
    return "error desconocido";
}

QCoro::Task<lib::Resultado<lib::http::Respuesta>> pedir(lib::http::Peticion peticion, std::vector<std::string> secretos,
                                                        std::chrono::milliseconds limite) {
    // The client is a local of the coroutine, so it stays alive while the send below is suspended.
    auto c = cliente(limite);
    if (!c.ok()) co_return lib::falla(c.error());
    auto r = co_await lib::http::enviar(**c, std::move(peticion), std::move(secretos));
    if (auto* f = std::get_if<lib::http::Fallo>(&r)) co_return lib::falla(std::string(kNoContesto) + describir_fallo(*f, limite));
    co_return std::get<lib::http::Respuesta>(std::move(r));
}

QCoro::Task<lib::Resultado<lib::http::Respuesta>> enviar_formulario(
    std::string url, std::vector<std::pair<std::string, std::string>> campos, std::vector<std::string> secretos,
    std::chrono::milliseconds limite) {
    lib::http::Peticion p;
    p.metodo = "POST";
    p.url = std::move(url);
    p.cuerpo = lib::http::formulario(campos);
    p.tipo = "application/x-www-form-urlencoded";
    co_return co_await pedir(std::move(p), std::move(secretos), limite);
}

std::string estado_con_frase(int estado) { return nube::estado_con_frase(estado); }

}  // namespace twitch_cuenta
