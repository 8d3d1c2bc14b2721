#include "telegram/bucle.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <map>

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

// Everything one run holds.
struct Corrida {
    explicit Corrida(Inicio i) : in(std::move(i)) {}
    Inicio in;
    std::unique_ptr<lib::http::Cliente> cliente;
    std::int64_t offset = 0;
    std::uint64_t fallos = 0;
    bool webhook_borrado = false;
    std::optional<std::int64_t> vinculado;
    std::map<std::int64_t, unsigned> fallos_chat;

    void aviso(const EventoTelegram& e) const {
        if (const auto* m = std::get_if<evento::Mensaje>(&e); m && in.estado) {
            auto& u = in.estado->ultimos;
            u.emplace_back(m->de, m->texto);
            if (u.size() > kUltimosMensajes) u.erase(u.begin());
        }
        if (in.avisar) in.avisar(e);
        else avisar(e);
    }

    QCoro::Task<bool> dormir(std::chrono::milliseconds t) { co_return co_await in.escucha.dormir(t); }

    QCoro::Task<void> enviar(std::int64_t chat, std::string texto) {
        Dormir d = [e = &in.escucha, s = in.segundo](std::chrono::milliseconds t) {
            return e->dormir(t * s.count() / 1000);
        };
        std::string base = in.base, token = in.token;
        auto r = co_await enviar_mensaje_en(*cliente, std::move(base), std::move(token), chat, std::move(texto),
                                            std::move(d));
        (void)r;
    }

    // Taken on: the next poll confirms it, and a restart never brings it back.
    QCoro::Task<void> tomar(std::int64_t update_id) {
        offset = update_id + 1;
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
    // in a private chat, links; wrong codes are counted per chat and per code.
    QCoro::Task<void> sin_vincular(const MensajeTelegram& m) {
        const std::string resto = resto_de_vincular(m.texto);
        const bool persona = m.privado && m.de != 0 && m.de == m.chat_id;
        if (!persona || !parece_codigo(resto)) {
            aviso(evento::Intruso{});
            co_await enviar(m.chat_id, std::string(textos::PRIVADO_LARGO));
            co_return;
        }
        if (fallos_chat[m.chat_id] >= kFallosPorChat) {
            aviso(evento::Intruso{});
            co_await enviar(m.chat_id, std::string(textos::DEMASIADOS_INTENTOS));
            co_return;
        }
        const std::uint64_t ahora = in.ahora ? in.ahora() : obs::respaldo::ahora_unix();
        enum class Que { Vincula, Caducado, Mal, Agotado, SinCodigo } que;
        {
            auto g = co_await in.estado->cerrojo_codigo.tomar();
            auto& c = in.estado->codigo;
            if (!c) que = Que::SinCodigo;
            else if (ahora >= c->vence) que = Que::Caducado;
            else if (resto == c->texto) que = Que::Vincula;
            else que = ++c->fallos >= kFallosPorCodigo ? Que::Agotado : Que::Mal;
        }
        switch (que) {
        case Que::Vincula:
            co_await vincular(m);
            co_return;
        case Que::Caducado:
            co_await codigo_nuevo(ahora);
            aviso(evento::Intruso{});
            co_await enviar(m.chat_id, std::string(textos::CODIGO_CADUCADO));
            co_return;
        case Que::Agotado:
            co_await codigo_nuevo(ahora);
            [[fallthrough]];
        case Que::Mal:
        case Que::SinCodigo:
            break;
        }
        const bool bloqueado = que != Que::SinCodigo && ++fallos_chat[m.chat_id] >= kFallosPorChat;
        aviso(evento::Intruso{});
        co_await enviar(m.chat_id, std::string(bloqueado ? textos::DEMASIADOS_INTENTOS : textos::PRIVADO_LARGO));
    }

    QCoro::Task<void> atender(const MensajeTelegram& m) {
        co_await tomar(m.update_id);
        if (!vinculado) {
            co_await sin_vincular(m);
            co_return;
        }
        // Only the linked person, in their private chat, is obeyed.
        if (m.chat_id != *vinculado || !m.privado || m.de != *vinculado) {
            aviso(evento::Intruso{});
            co_await enviar(m.chat_id, std::string(textos::PRIVADO));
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
            // it once, and poll again at once.
            webhook_borrado = true;
            const bool borrado = co_await borrar_webhook(*cliente, in.base, in.token);
            if (borrado) co_return false;
        }
        aviso(evento::Caido{sin_token(f.texto, in.token)});
        if (f.tipo == T::Esperar) {
            co_return co_await dormir(std::chrono::milliseconds(f.reintentar * in.segundo.count()));
        }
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
        for (;;) {
            if (in.escucha.pedida()) co_return;
            Sondeo s = co_await pedir_updates(*cliente, in.base, in.token, offset, in.espera);
            if (in.escucha.pedida()) co_return;
            if (const auto* f = std::get_if<FalloSondeo>(&s)) {
                const bool fin = co_await tras_fallo(*f);
                if (fin) co_return;
                continue;
            }
            fallos = 0;
            for (const auto& e : std::get<std::vector<nlohmann::json>>(s)) {
                auto m = leer_update(e);
                if (!m) continue;
                co_await atender(*m);
            }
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
        auto g = co_await estado->tarea.cerrojo().tomar();
        estado->tarea.soltar_si_es(id);
    }
}

}  // namespace telegram
