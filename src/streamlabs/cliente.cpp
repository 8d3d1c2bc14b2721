/*
 * Runs requests over the local pipe as coroutines that suspend on the event loop while they wait.
 * peticion passes each call through the rules, then una_peticion writes the line and reads until
 * leer_linea recognises the reply. The connection object carries state from one request to the
 * next: the id counter, the bytes read past the last reply and the stored events. Requests on one
 * connection must therefore not overlap. resolver_escena builds on the same path to turn a name
 * into an id.
 */
#include "streamlabs/cliente.hpp"

#include <QCoroSignal>
#include <QLocalSocket>

#include "lib/base/utf8.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/tuberia.hpp"
#include "streamlabs/protocolo.hpp"
#include "streamlabs/reglas.hpp"

namespace streamlabs {

namespace {

// Wakes the waiting request when bytes arrive, the pipe closes or fails, or
// the deadline's alarm fires; the request then looks at what happened. It
// wakes once per wait: the awaiter hears its signal through the event loop,
// and a second queued wake-up must never reach an awaiter that is gone.
class Despertador : public QObject {
    Q_OBJECT
public:
    explicit Despertador(QLocalSocket* s) {
        QObject::connect(s, &QLocalSocket::readyRead, this, &Despertador::tocar);
        // The write loop sleeps until bytesToWrite reaches zero, so it needs this signal as well
        // as the reading ones.
        QObject::connect(s, &QLocalSocket::bytesWritten, this, &Despertador::tocar);
        QObject::connect(s, &QLocalSocket::disconnected, this, &Despertador::tocar);
        QObject::connect(s, &QLocalSocket::errorOccurred, this, &Despertador::tocar);
    }
    // Call it right before the co_await, after checking the state. A signal that comes while
    // unarmed is dropped, which loses nothing because the loops look at the socket and the
    // deadline again before they arm.
    void armar() { armado_ = true; }
    void tocar() {
        if (!armado_) return;
        armado_ = false;
        Q_EMIT despierta();
    }
Q_SIGNALS:
    void despierta();

private:
    bool armado_ = false;
};

// Anything but ConnectedState counts, so a pipe that is still closing is closed too, even if it
// has bytes left to read.
bool cerrada(const QLocalSocket& s) { return s.state() != QLocalSocket::ConnectedState; }

std::string texto_nulo(std::string_view nombre) {
    return "no hay ninguna escena «" + std::string(nombre) + "» en Streamlabs";
}

}  // namespace

ConexionStreamlabs::ConexionStreamlabs(std::unique_ptr<QLocalSocket> s) : socket(std::move(s)) {}
// The destructor and the moves are defined here because the header only forward-declares
// QLocalSocket, and unique_ptr needs the complete type to delete it.
ConexionStreamlabs::~ConexionStreamlabs() = default;
ConexionStreamlabs::ConexionStreamlabs(ConexionStreamlabs&&) noexcept = default;
ConexionStreamlabs& ConexionStreamlabs::operator=(ConexionStreamlabs&&) noexcept = default;

QCoro::Task<lib::Resultado<ConexionStreamlabs>> conectar(unsigned intentos) {
    // With zero the loop would never run and the error would carry no reason.
    if (intentos == 0) intentos = 1;
    std::string ultimo;
    for (unsigned i = 1; i <= intentos; ++i) {
        auto s = plataforma::abrir_tuberia(kTuberia);
        if (s) co_return ConexionStreamlabs(std::move(s).valor());
        ultimo = s.error();
        // There is no pause after the last attempt: three failed attempts wait twice, 240 ms in
        // all.
        if (i < intentos) co_await plataforma::reloj().esperar(kPausaApertura);
    }
    co_return lib::falla("Streamlabs Desktop no está abierto (" + ultimo + ")");
}

namespace {

// The busy flag travels apart from the result, so peticion decides on the second try without
// reading error texts.
struct Intento {
    bool ocupado = false;
    lib::Resultado<nlohmann::json> resultado = nlohmann::json();
};

Intento fallo(std::string texto) { return Intento{false, lib::falla(std::move(texto))}; }

// The parameters are references held across suspensions, so they must outlive the task; peticion
// keeps the strings and args in its own frame.
QCoro::Task<Intento> una_peticion(ConexionStreamlabs& conexion, const std::string& recurso, const std::string& metodo,
                                  const std::vector<nlohmann::json>& args) {
    // The id is spent even if the request fails. If request 7 times out and its reply comes during
    // request 8, the ids differ and the late line is skipped.
    const std::uint64_t id = conexion.siguiente_id++;
    QLocalSocket& s = *conexion.socket;
    if (cerrada(s)) co_return fallo(std::string(CERRO));
    Despertador despertador(&s);
    auto& reloj = plataforma::reloj();
    bool vencido = false;

    // The write: whole, with the same limit (a peer that never reads would
    // otherwise hold us forever).
    const std::string linea = linea_peticion(id, recurso, metodo, args);
    if (s.write(linea.data(), static_cast<qint64>(linea.size())) < 0) co_return fallo(s.errorString().toStdString());
    {
        auto alarma = reloj.alarma(reloj.monotono() + kPlazoRespuesta, [&] {
            // Set before the wake-up: tocar does nothing while unarmed, and the loop then finds
            // the flag at its next check.
            vencido = true;
            despertador.tocar();
        });
        while (s.bytesToWrite() > 0) {
            if (cerrada(s)) co_return fallo(s.errorString().toStdString());
            if (vencido) co_return fallo(std::string(NO_CONTESTO));
            despertador.armar();
            co_await qCoro(&despertador, &Despertador::despierta);
        }
    }

    // The deadline counts from the end of the write and covers every line
    // that arrives meanwhile.
    auto alarma = reloj.alarma(reloj.monotono() + kPlazoRespuesta, [&] {
        vencido = true;
        despertador.tocar();
    });
    while (true) {
        if (s.bytesAvailable() > 0) {
            const QByteArray llegado = s.readAll();
            conexion.buffer.append(llegado.constData(), static_cast<std::size_t>(llegado.size()));
        }
        // One line is taken per turn and the rest stays in the buffer, which may already hold
        // lines left by an earlier request.
        const auto fin = conexion.buffer.find('\n');
        std::string linea_leida;
        if (fin != std::string::npos) {
            linea_leida = conexion.buffer.substr(0, fin + 1);
            conexion.buffer.erase(0, fin + 1);
        } else if (conexion.buffer.size() > kLineaMaxima) {
            conexion.buffer.clear();
            co_return fallo("Streamlabs mandó una línea demasiado larga");
        } else if (cerrada(s) && s.bytesAvailable() == 0) {
            if (conexion.buffer.empty()) co_return fallo(std::string(CERRO));
            // The pipe closed in the middle of a line, so what is left is tried as a last line. If
            // it is not the reply, the next turn finds the buffer empty and reports the close.
            linea_leida = std::move(conexion.buffer);
            conexion.buffer.clear();
        } else {
            // Checked only when no whole line is waiting, so a reply already received wins over
            // the deadline.
            if (vencido) co_return fallo(std::string(NO_CONTESTO));
            despertador.armar();
            co_await qCoro(&despertador, &Despertador::despierta);
            continue;
        }
        // Checked on the whole line, since a read may end in the middle of a character.
        if (!lib::utf8::valido(linea_leida)) co_return fallo("stream did not contain valid UTF-8");
        auto r = leer_linea(linea_leida, id);
        if (r.es_la_respuesta) co_return Intento{r.ocupado, std::move(r.resultado)};
        if (r.evento) {
            // At 64 stored events the oldest goes before the new one is added.
            if (conexion.eventos.size() >= kEventosGuardados) conexion.eventos.erase(conexion.eventos.begin());
            conexion.eventos.push_back(std::move(*r.evento));
        }
        // Without this check a steady run of events could hold the request past its deadline.
        if (vencido) co_return fallo(std::string(NO_CONTESTO));
    }
}

}  // namespace

QCoro::Task<lib::Resultado<nlohmann::json>> peticion(ConexionStreamlabs& conexion, std::string recurso,
                                                     std::string metodo, std::vector<nlohmann::json> args) {
    // The last look before the pipe, whoever built the call: a source's kind
    // and settings pass the same table as OBS's, and nothing is sent otherwise.
    if (auto e = revisar_llamada(metodo, args))
        co_return lib::falla(std::string(NO_LO_MANDO) + *e);
    auto primera = co_await una_peticion(conexion, recurso, metodo, args);
    // Only a busy answer is tried again. A timeout goes straight back to the caller, and the
    // request may have taken effect by then.
    if (!primera.ocupado) co_return std::move(primera.resultado);
    ++conexion.reintentos;
    co_await plataforma::reloj().esperar(kPausaOcupado);
    auto segunda = co_await una_peticion(conexion, recurso, metodo, args);
    if (segunda.ocupado) co_return lib::falla(std::string(SIGUE_OCUPADO));
    co_return std::move(segunda.resultado);
}

QCoro::Task<lib::Resultado<nlohmann::json>> pedir(ConexionStreamlabs& conexion, const char* recurso,
                                                  const char* metodo) {
    return peticion(conexion, recurso, metodo, {});
}

QCoro::Task<lib::Resultado<std::string>> resolver_escena(ConexionStreamlabs& conexion, std::string nombre) {
    // Outer whitespace goes first so that the quotes behind it can be reached.
    std::string_view limpio = lib::utf8::recortar(nombre);
    while (limpio.starts_with('"')) limpio.remove_prefix(1);
    while (limpio.ends_with('"')) limpio.remove_suffix(1);
    const std::string buscado(limpio);
    auto escenas = co_await pedir(conexion, "ScenesService", "getScenes");
    if (!escenas) co_return lib::falla(escenas.error());
    const auto pares = pares_escena(*escenas);
    // Ids are compared before names, so a scene whose id is the given text wins over one that has
    // it as its name.
    for (const auto& [id, n] : pares)
        if (id == buscado) co_return id;
    std::vector<std::string> nombres;
    for (const auto& par : pares) nombres.push_back(par.second);
    // resolver_nombre gives back a name, not a position; among scenes sharing that name, the first
    // in the getScenes order is taken.
    if (auto elegido = resolver_nombre(buscado, nombres))
        for (const auto& [id, n] : pares)
            if (n == *elegido) co_return id;
    co_return lib::falla(texto_nulo(buscado));
}

}  // namespace streamlabs

#include "cliente.moc"
