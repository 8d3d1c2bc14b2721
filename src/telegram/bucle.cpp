#include "telegram/bucle.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <set>
#include <vector>

#include "lib/base/utf8.hpp"
#include "lib/eventos.hpp"
#include "obs/ajustes_telegram.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "telegram/cliente.hpp"

namespace telegram {

namespace {

// A text from Telegram never carries the token, but a description is the
// peer's words: make sure.
std::string sin_token(std::string texto, const std::string& token) {
    if (token.empty()) return texto;
    for (auto i = texto.find(token); i != std::string::npos; i = texto.find(token, i)) texto.replace(i, token.size(), "[oculto]");
    return texto;
}

bool parece_codigo(std::string_view t) {
    if (t.empty() || t.size() > 12) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

using Reloj = std::chrono::steady_clock;

// Everything one run holds.
struct Corrida {
    explicit Corrida(Inicio i) : in(std::move(i)) {}
    Inicio in;
    std::unique_ptr<lib::http::Cliente> cliente;
    std::int64_t offset = 0;
    std::optional<std::int64_t> repetida;  // see elegir_updates
    std::uint64_t fallos = 0;
    bool webhook_borrado = false;
    std::optional<std::int64_t> vinculado;
    // Strangers that had their one answer of the run, and this minute's count.
    std::set<std::int64_t> contestados;
    std::uint64_t minuto = 0;
    unsigned contestados_minuto = 0;
    std::optional<std::uint64_t> ultimo_intruso;  // Unix seconds

    std::uint64_t ahora() const { return in.ahora ? in.ahora() : obs::respaldo::ahora_unix(); }

    void aviso(const EventoTelegram& e) const {
        if (const auto* m = std::get_if<evento::Mensaje>(&e); m && in.estado) {
            auto& u = in.estado->ultimos;
            u.emplace_back(m->de, m->texto);
            if (u.size() > kUltimosMensajes) u.erase(u.begin());
        }
        if (in.avisar) in.avisar(e);
        else avisar(e);
    }

    // Every wait of the loop goes through here, cut to an hour whatever asked
    // for it.
    QCoro::Task<bool> dormir(std::chrono::milliseconds t) {
        t = std::clamp<std::chrono::milliseconds>(t, std::chrono::milliseconds(0),
                                                  std::chrono::seconds(kEsperaMaxima));
        if (in.dormir) co_return co_await in.dormir(in.escucha, t);
        co_return co_await in.escucha.dormir(t);
    }

    // What `segundos` of Telegram's clock last here (already cut to an hour).
    std::chrono::milliseconds segundos(std::int64_t s) const { return in.segundo * acotar_reintento(s); }

    // The streamer sees that the bot waits and until when; the status says
    // it too while the wait lasts.
    void esperando(std::uint64_t hasta) {
        if (in.estado) in.estado->espera = hasta;
        aviso(evento::Esperando{hasta});
    }
    void fin_espera() {
        if (in.estado) in.estado->espera.reset();
    }

    // Telegram refuses sendMessage for `s` seconds from now.
    void cerrar_envio(std::int64_t s) {
        in.estado->envio_libre = Reloj::now() + segundos(s);
        in.estado->envio_libre_unix = ahora() + static_cast<std::uint64_t>(acotar_reintento(s));
    }

    void intruso() {
        const std::uint64_t t = ahora();
        // (A clock set back does not silence them for longer.)
        if (ultimo_intruso && t >= *ultimo_intruso && t < *ultimo_intruso + kIntervaloIntruso) return;
        ultimo_intruso = t;
        aviso(evento::Intruso{});
    }

    // An answer to the owner: it waits out a short flood wait (once), and a
    // long one drops it.
    QCoro::Task<void> enviar(std::int64_t chat, std::string texto) {
        for (int intento = 0; intento < 2; ++intento) {
            const auto falta = in.estado->envio_libre - Reloj::now();
            if (falta > Reloj::duration::zero()) {
                if (falta > in.segundo * kEsperaMaximaEnvio) co_return;
                esperando(in.estado->envio_libre_unix);
                const bool parado = co_await dormir(std::chrono::ceil<std::chrono::milliseconds>(falta));
                fin_espera();
                if (parado) co_return;
            }
            std::string base = in.base, token = in.token, t = texto;
            Envio e = co_await intentar_envio(*cliente, std::move(base), std::move(token), chat, std::move(t));
            if (!e.reintentar) co_return;
            cerrar_envio(*e.reintentar);
        }
    }

    // An answer to a stranger: at most one per chat and run, a few a minute in
    // all, none while Telegram holds sendMessage back, and never a wait.
    QCoro::Task<void> rechazar(std::int64_t chat, std::string_view texto) {
        if (Reloj::now() < in.estado->envio_libre) co_return;
        const std::uint64_t m = ahora() / 60;
        if (m != minuto) {
            minuto = m;
            contestados_minuto = 0;
        }
        if (contestados_minuto >= kRespuestasExtranosPorMinuto || contestados.size() >= kChatsContestados) co_return;
        if (!contestados.insert(chat).second) co_return;
        ++contestados_minuto;
        std::string base = in.base, token = in.token, t(texto);
        Envio e = co_await intentar_envio(*cliente, std::move(base), std::move(token), chat, std::move(t));
        if (e.reintentar) cerrar_envio(*e.reintentar);
    }

    // The poll's updates are taken on before any is handled, with one write:
    // a restart never brings them back, and ten thousand strangers cost one
    // write, not ten thousand.
    QCoro::Task<void> tomar(std::int64_t nuevo) {
        if (nuevo == offset) co_return;
        offset = nuevo;
        {
            auto g = co_await in.estado->cerrojo_offset.tomar();
            in.estado->offset = offset;
        }
        if (!in.ruta_offset.empty()) (void)obs::escribir_offset_telegram(in.ruta_offset, offset);
    }

    QCoro::Task<void> codigo_nuevo(std::uint64_t ahora) {
        CodigoEnlace c = nuevo_codigo(ahora);
        evento::Codigo e{c.texto, c.vence};
        {
            auto g = co_await in.estado->cerrojo_codigo.tomar();
            in.estado->codigo = std::move(c);
        }
        aviso(e);
    }

    QCoro::Task<void> vincular(const MensajeTelegram& m) {
        vinculado = m.chat_id;
        if (!in.ajustes.empty()) {
            if (auto a = obs::leer_ajustes_telegram(in.ajustes)) {
                a->chatId = m.chat_id;
                (void)obs::escribir_ajustes_telegram(in.ajustes, *a);
            }
        }
        {
            auto g = co_await in.estado->cerrojo_codigo.tomar();
            in.estado->codigo.reset();
        }
        aviso(evento::Vinculado{m.chat_id});
        co_await enviar(m.chat_id, std::string(textos::VINCULADO));
    }

    // A message while no chat is linked: only the right code, from a person
    // in a private chat, links. Wrong codes are counted per code and per
    // chat; a chat's count lives in the bot's state as long as the code it
    // guessed at, so stopping and starting the bot does not clear it.
    QCoro::Task<void> sin_vincular(const MensajeTelegram& m) {
        const std::string resto = resto_de_vincular(m.texto);
        const bool persona = m.privado && m.de != 0 && m.de == m.chat_id;
        if (!persona || !parece_codigo(resto)) {
            intruso();
            co_await rechazar(m.chat_id, textos::PRIVADO_LARGO);
            co_return;
        }
        const std::uint64_t t = ahora();
        enum class Que { Vincula, Caducado, Mal, Agotado, SinCodigo, Bloqueado } que;
        bool bloqueado = false;
        {
            auto g = co_await in.estado->cerrojo_codigo.tomar();
            auto& c = in.estado->codigo;
            auto& intentos = in.estado->intentos;
            std::erase_if(intentos, [t](const auto& e) { return t >= e.second.vence; });
            auto it = intentos.find(m.chat_id);
            if (it != intentos.end() && it->second.fallos >= kFallosPorChat) que = Que::Bloqueado;
            else if (!c) que = Que::SinCodigo;
            else if (t >= c->vence) que = Que::Caducado;
            else if (resto == c->texto) que = Que::Vincula;
            else {
                que = ++c->fallos >= kFallosPorCodigo ? Que::Agotado : Que::Mal;
                if (it == intentos.end() && intentos.size() < kChatsConIntentos)
                    it = intentos.emplace(m.chat_id, IntentosChat{0, c->vence}).first;
                if (it != intentos.end()) bloqueado = ++it->second.fallos >= kFallosPorChat;
            }
        }
        switch (que) {
        case Que::Vincula:
            co_await vincular(m);
            co_return;
        case Que::Bloqueado:
            intruso();
            co_await rechazar(m.chat_id, textos::DEMASIADOS_INTENTOS);
            co_return;
        case Que::Caducado:
            co_await codigo_nuevo(t);
            intruso();
            co_await rechazar(m.chat_id, textos::CODIGO_CADUCADO);
            co_return;
        case Que::Agotado:
            co_await codigo_nuevo(t);
            [[fallthrough]];
        case Que::Mal:
        case Que::SinCodigo:
            break;
        }
        intruso();
        co_await rechazar(m.chat_id, bloqueado ? textos::DEMASIADOS_INTENTOS : textos::PRIVADO_LARGO);
    }

    QCoro::Task<void> atender(const MensajeTelegram& m) {
        // A channel post, an edit or anything else that is no message of a
        // chat: nothing to answer, and nobody to answer it to.
        if (m.chat_id == 0) co_return;
        if (!vinculado) {
            co_await sin_vincular(m);
            co_return;
        }
        // Only the linked person, in their private chat, is obeyed.
        if (m.chat_id != *vinculado || !m.privado || m.de != *vinculado) {
            intruso();
            co_await rechazar(m.chat_id, textos::PRIVADO);
            co_return;
        }
        if (lib::utf8::recortar(m.texto).empty()) co_return;
        aviso(evento::Mensaje{"tu", m.texto});
        std::string respuesta;
        if (in.conversar) respuesta = co_await in.conversar(m.texto);
        if (respuesta.empty()) co_return;
        aviso(evento::Mensaje{"david", cortar_utf16(respuesta, kMaximoMensaje)});
        co_await enviar(m.chat_id, std::move(respuesta));
    }

    // Ends the run when true.
    QCoro::Task<bool> tras_fallo(const FalloSondeo& f) {
        using T = FalloSondeo::Tipo;
        if (f.tipo == T::Token) {
            aviso(evento::Caido{f.texto});
            co_return true;
        }
        if (f.tipo == T::Webhook && !webhook_borrado) {
            // A webhook left by another tool keeps every poll refused; clear
            // it once, and poll again (after the floor).
            webhook_borrado = true;
            const bool borrado = co_await borrar_webhook(*cliente, in.base, in.token);
            if (borrado) co_return false;
        }
        if (f.tipo == T::Esperar) {
            // Flood control is no failure: say until when the bot waits.
            esperando(ahora() + static_cast<std::uint64_t>(acotar_reintento(f.reintentar)));
            const bool parado = co_await dormir(segundos(f.reintentar));
            fin_espera();
            co_return parado;
        }
        aviso(evento::Caido{sin_token(f.texto, in.token)});
        ++fallos;
        co_return co_await dormir(espera_tras(fallos, in.paso));
    }

    QCoro::Task<void> correr() {
        auto nombre = co_await nombre_bot(in.base, in.token);
        if (!nombre) {
            aviso(evento::Caido{nombre.error()});
            co_return;
        }
        aviso(evento::Escuchando{*nombre});
        cliente = lib::http::cliente(kLimite);
        if (!cliente) {
            aviso(evento::Caido{std::string(textos::NO_CONTESTA)});
            co_return;
        }
        {
            auto g = co_await in.estado->cerrojo_offset.tomar();
            if (in.estado->offset) offset = *in.estado->offset;
            else if (!in.ruta_offset.empty()) offset = obs::leer_offset_telegram(in.ruta_offset);
        }
        // A stop aborts the poll in flight; an answer on its way to the chat
        // still goes out.
        QNetworkAccessManager* red = cliente->red.get();
        auto cancelar = in.escucha.al_parar([red] {
            for (auto* r : red->findChildren<QNetworkReply*>())
                if (r->url().path().endsWith(QLatin1String("/getUpdates"))) r->abort();
        });
        std::optional<Reloj::time_point> anterior;
        for (;;) {
            if (in.escucha.pedida()) co_return;
            // A server that answers at once (nothing, or the same old
            // updates) never makes the loop spin.
            if (anterior) {
                const auto pasado = Reloj::now() - *anterior;
                if (pasado < in.piso) {
                    const bool parado =
                        co_await dormir(std::chrono::ceil<std::chrono::milliseconds>(in.piso - pasado));
                    if (parado) co_return;
                }
            }
            anterior = Reloj::now();
            Sondeo s = co_await pedir_updates(*cliente, in.base, in.token, offset, in.espera);
            if (in.escucha.pedida()) co_return;
            if (const auto* f = std::get_if<FalloSondeo>(&s)) {
                const bool fin = co_await tras_fallo(*f);
                if (fin) co_return;
                continue;
            }
            fallos = 0;
            std::vector<MensajeTelegram> leidos;
            for (const auto& e : std::get<std::vector<nlohmann::json>>(s))
                if (auto m = leer_update(e)) leidos.push_back(std::move(*m));
            Lote lote = elegir_updates(offset, leidos, repetida);
            co_await tomar(lote.offset);
            for (const auto& m : lote.nuevos) co_await atender(m);
        }
    }
};

}  // namespace

void avisar(const EventoTelegram& evento) {
    lib::emitir("david://telegram", nlohmann::json::parse(evento_en_json(evento).dump()));
}

std::chrono::milliseconds espera_tras(std::uint64_t fallos, std::chrono::milliseconds paso) {
    return paso * static_cast<std::int64_t>(std::min<std::uint64_t>(fallos, 12));
}

QCoro::Task<void> escuchar(Inicio inicio) {
    auto corrida = std::make_unique<Corrida>(std::move(inicio));
    corrida->vinculado = corrida->in.chat;
    co_await corrida->correr();
    // Empties the slot only while it still holds this run: a stop and a new
    // start may already have put a newer run there.
    auto estado = corrida->in.estado;
    const auto id = corrida->in.corrida;
    corrida.reset();
    if (estado) {
        estado->espera.reset();
        auto g = co_await estado->tarea.cerrojo().tomar();
        estado->tarea.soltar_si_es(id);
    }
}

}  // namespace telegram
