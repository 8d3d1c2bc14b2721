/*
 * Answers one Telegram message with one text. With an AI provider configured, the message goes to
 * the agent's conversation; otherwise clase_de sorts it by fixed rules and atender_telegram runs
 * the matching step. Pendiente ties messages together: por_pedido leaves a list of programs or an
 * action to confirm in it, and a later number, yes or no takes it out. Its lock covers just that
 * exchange, not the installs and other waits. On this path a request never changes the system by
 * itself; the number or the yes that follows does.
 */
#include "obs/mod/telegram_chat.hpp"

#include <QCoroFuture>

#include <charconv>

#include "chat/decidir.hpp"
#include "chat/ejecutar.hpp"
#include "chat/perfil.hpp"
#include "chat/informe_texto.hpp"
#include "lib/base/numeros.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "lib/pool.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "programas/abrir.hpp"
#include "winget/winget.hpp"

namespace obs::mod {

namespace {

using Recibo = obs::acciones::Recibo;

// Lowers whole code points instead of bytes, so " SÍ " becomes "sí" with its accent intact.
std::string normalizado(std::string_view texto) {
    return lib::utf8::codificar(lib::unicode::minusculas(lib::utf8::decodificar(lib::utf8::recortar(texto))));
}

template <class T>
QCoro::Task<T> en_el_pool(std::function<T()> f) {
    co_return co_await lib::en_pool(std::move(f));
}

// e is a reference, here and in por_pedido, so the caller must await the task while its own
// entorno is alive, as atender_telegram does.
QCoro::Task<std::string> por_numero(std::shared_ptr<Pendiente> pendiente, std::uint64_t n, const EntornoTelegram& e) {
    std::optional<Lista> lista;
    {
        auto g = co_await pendiente->cerrojo.tomar();
        if (auto* l = std::get_if<Lista>(&pendiente->valor)) lista = std::move(*l);
        // Emptied before the install starts, whatever it held, so a second number sent meanwhile
        // finds no list and cannot start the same install twice.
        pendiente->valor = std::monostate{};
    }
    if (!lista) co_return std::string(textos_telegram::SIN_LISTA);
    // Rows count from 1: with 3 rows, 3 takes filas[2], while 0 and 4 are refused. Testing for 0
    // first also keeps n - 1 from wrapping around.
    if (n == 0 || n > lista->filas.size())
        co_return "Ese número no está en la lista (1 a " + std::to_string(lista->filas.size()) + ").";
    const chat::informe::Programa fila = lista->filas[n - 1];
    const std::uint64_t cuando = e.ahora ? e.ahora() : obs::respaldo::ahora_unix();
    auto instalar = e.instalar;
    if (!instalar) instalar = [](std::string id, std::uint64_t c) { return winget::instalar(id, c); };
    // Built before the wait: GCC 12 destroys a temporary of an awaited
    // expression twice.
    std::function<lib::Resultado<Recibo>()> trabajo = [instalar, id = fila.id, cuando] { return instalar(id, cuando); };
    auto r = co_await en_el_pool<lib::Resultado<Recibo>>(std::move(trabajo));
    if (!r) co_return "No se pudo instalar " + fila.nombre + ": " + r.error();
    co_return "✅ " + fila.nombre + " — " + r->despues;
}

QCoro::Task<std::string> por_si(std::shared_ptr<obs::EstadoObs> obs, std::shared_ptr<Pendiente> pendiente) {
    std::optional<Confirmar> c;
    {
        auto g = co_await pendiente->cerrojo.tomar();
        if (auto* x = std::get_if<Confirmar>(&pendiente->valor)) c = std::move(*x);
        // Taken out before the action runs, so a repeated «sí» gets NADA_PENDIENTE instead of
        // running it again.
        pendiente->valor = std::monostate{};
    }
    if (!c) co_return std::string(textos_telegram::NADA_PENDIENTE);
    chat::PeticionEjecucion p{c->accion, c->argumentos, std::nullopt};
    const chat::Ejecucion r = co_await chat::ejecutar(std::move(p), std::move(obs));
    if (const auto* h = std::get_if<chat::Hecho>(&r)) {
        const Recibo& rec = h->recibo;
        std::string s = (rec.verificado ? "✅ " : "⚠️ ") + rec.titulo + ": " + rec.antes + " → " + rec.despues;
        if (rec.reversible) s += textos_telegram::DESHACER;
        co_return s;
    }
    // por_pedido already turns away plans marked "palabra"; this catches an action that ejecutar
    // itself refuses to run without the word.
    if (std::holds_alternative<chat::FaltaPalabra>(r)) co_return "«" + c->titulo + "» no tiene vuelta: hazlo desde la app.";
    co_return "No se pudo: " + std::get<chat::Fallo>(r).motivo;
}

QCoro::Task<std::string> por_pedido(std::shared_ptr<obs::EstadoObs> obs, std::shared_ptr<Pendiente> pendiente,
                                    std::string texto, const EntornoTelegram& e) {
    const chat::ContextoObs contexto = co_await chat::contexto_para(obs, texto);
    chat::Eleccion eleccion = chat::decidir(texto, contexto, chat::anotador_del_sistema("telegram"));
    // A start of the stream or a recording names the profile OBS has on.
    co_await chat::con_perfil(&eleccion, obs);
    if (const auto* no = std::get_if<chat::Negativa>(&eleccion)) {
        std::string s = no->mensaje;
        if (!no->enCambio.empty()) {
            s += "\nPuedo, en cambio: ";
            // The separator goes before every title but the first, so two titles read "A · B".
            for (std::size_t i = 0; i < no->enCambio.size(); ++i) s += (i ? " · " : "") + no->enCambio[i].titulo;
        }
        co_return s;
    }
    // plan refers into eleccion, which has to stay unchanged for as long as plan is used.
    const chat::Plan& plan = std::get<chat::Plan>(eleccion);
    nlohmann::json argumentos = nlohmann::json::object();
    for (const auto& [k, v] : plan.argumentos) argumentos[k] = v;
    // Readings run at once, with no confirmation. A reading that finds programs also keeps them
    // for a following number; one that finds none leaves the pending entry as it was.
    if (plan.efecto == "lee") {
        const chat::Informe informe = co_await chat::leer(std::string(plan.accion), argumentos, obs);
        if (const auto* p = std::get_if<chat::informe::Programas>(&informe); p && !p->encontrados.empty()) {
            auto g = co_await pendiente->cerrojo.tomar();
            pendiente->valor = Lista{p->encontrados};
        }
        co_return chat::informe_en_texto(informe);
    }
    if (plan.confirmacion == "palabra")
        co_return "«" + std::string(plan.titulo) + "» no tiene vuelta: eso sólo se hace desde la app de david.";
    std::string propuesta;
    // The program is looked up before asking, so the question names what was found. If the search
    // fails, its error is the reply and no new confirmation is stored.
    if (plan.accion == "sistema.abrir_programa") {
        std::string programa;
        if (auto it = argumentos.find("programa"); it != argumentos.end() && it->is_string()) programa = it->get<std::string>();
        auto encontrar = e.encontrar;
        if (!encontrar) encontrar = [](std::string p) { return programas::encontrar_con_otros(p); };
        std::function<lib::Resultado<std::string>()> trabajo = [encontrar, programa] { return encontrar(programa); };
        auto r = co_await en_el_pool<lib::Resultado<std::string>>(std::move(trabajo));
        if (!r) co_return r.error();
        propuesta = *r;
    } else {
        propuesta = std::string(plan.titulo) + ". " + plan.razon;
    }
    {
        auto g = co_await pendiente->cerrojo.tomar();
        // Replaces anything left from before, so a «sí» confirms only the latest proposal.
        pendiente->valor = Confirmar{std::string(plan.accion), std::string(plan.titulo), std::move(argumentos)};
    }
    co_return "Voy a: " + propuesta + "\n¿Lo hago? Responde «sí» o «no».";
}

}  // namespace

// Sorts a message by exact match after normalizing: "Dale" is a yes, but "dale ya" is a request.
// numero may be null and is written only when the answer is Clase::Numero.
Clase clase_de(std::string_view texto, std::uint64_t* numero) {
    const std::string n = normalizado(texto);
    if (n == "/start" || n == "/ayuda" || n == "ayuda") return Clase::Ayuda;
    std::string_view d = n;
    // One leading plus is allowed, so "+3" gives 3; a lone "+" leaves no digits and ends up as a
    // request.
    if (!d.empty() && d.front() == '+') d.remove_prefix(1);
    if (!d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::uint64_t v = 0;
        auto [fin, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
        // Digits too large for 64 bits make from_chars fail, and the text falls through to a
        // request.
        if (ec == std::errc() && fin == d.data() + d.size()) {
            if (numero) *numero = v;
            return Clase::Numero;
        }
    }
    for (std::string_view s : {"si", "sí", "ok", "va", "dale", "hazlo"})
        if (n == s) return Clase::Si;
    for (std::string_view s : {"no", "cancela", "déjalo", "dejalo"})
        if (n == s) return Clase::No;
    return Clase::Pedido;
}

QCoro::Task<std::string> atender_telegram(std::shared_ptr<obs::EstadoObs> obs,
                                          std::shared_ptr<agente::EstadoAgente> agente,
                                          std::shared_ptr<Pendiente> pendiente, std::string texto,
                                          EntornoTelegram entorno) {
    // The provider is asked for on each message, so a change of settings takes effect with the
    // next one. When there is one, the pending entry is neither read nor cleared.
    std::optional<agente::proveedor::Proveedor> ia = entorno.ia ? entorno.ia() : agente::proveedor::config();
    if (ia) co_return co_await agente::conversar_por_chat(std::move(*ia), std::move(texto), std::move(obs),
                                                        std::move(agente), std::move(entorno.agente));
    // This fallback lasts for one message only. To make a later «sí» or number work, the caller
    // must pass the same Pendiente each time.
    if (!pendiente) pendiente = std::make_shared<Pendiente>();
    std::uint64_t n = 0;
    switch (clase_de(texto, &n)) {
    case Clase::Ayuda:
        co_return std::string(textos_telegram::AYUDA);
    case Clase::Numero:
        co_return co_await por_numero(std::move(pendiente), n, entorno);
    case Clase::Si: {
        // Receipts and cards read as in the window: a decimal comma.
        const std::string hecho = co_await por_si(std::move(obs), std::move(pendiente));
        co_return lib::coma_decimal(hecho);
    }
    case Clase::No: {
        auto g = co_await pendiente->cerrojo.tomar();
        // Drops a pending list as well as a pending action, and gives the same answer when there
        // was nothing to drop.
        pendiente->valor = std::monostate{};
        co_return std::string(textos_telegram::NO);
    }
    case Clase::Pedido:
        break;
    }
    const std::string respuesta = co_await por_pedido(std::move(obs), std::move(pendiente), std::move(texto), entorno);
    co_return lib::coma_decimal(respuesta);
}

}  // namespace obs::mod
