/*
 * Turns a chat request into scenes in OBS plus a receipt for the history. The design pages are
 * written on the pool; the coroutine then builds a plan from the resulting page set and hands it
 * to montar over the caller's channel. The one-scene path builds the same full plan and cuts one
 * scene out by index, so its pages and names follow the full set-up. Page errors are rewrapped as
 * Rechazada, while montar's own errors pass through unchanged. The overloads without a folder
 * resolve it first and delegate.
 */
#include "obs/montaje/acciones_chat.hpp"

#include <QCoroFuture>

#include <array>
#include <cmath>

#include "estudio/disenos/escritura.hpp"
#include "estudio/disenos/tema.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/base/utf8.hpp"
#include "lib/pool.hpp"
#include "obs/montaje/montar.hpp"
#include "obs/montaje/plan.hpp"
#include "obs/montaje/registro.hpp"

namespace obs::montaje {

namespace fs = std::filesystem;
using estudio::disenos::ConjuntoDisenos;
using estudio::disenos::Pieza;
using estudio::disenos::Tema;
using obs::acciones::Recibo;

namespace {

struct TipoEscena {
    std::array<std::string_view, 4> palabras;
    std::optional<Pieza> pieza;  // the design that carries the scene's own texts
};

// The row number is the scene's index in the plan and ends up in the kit name, so rows must keep
// the order of plan_directo's scenes. Words are stored already folded («camara», no accent)
// because they are compared with folded text. Slots without a word stay empty views.
const std::array<TipoEscena, kEscenas> TIPOS = {{
    {{"empezamos", "inicio", "starting"}, Pieza::Empezamos},
    {{"juego", "gameplay", "jugando"}, std::nullopt},
    {{"charla", "charlando", "camara", "chatting"}, Pieza::Charla},
    {{"pausa", "vuelvo", "brb"}, Pieza::Pausa},
    {{"final", "gracias", "ending"}, Pieza::Final},
}};

lib::Falla<ErrorObs> fallo(std::string texto) { return error_obs(TipoErrorObs::Rechazada, std::move(texto)); }

std::string unidos(const std::vector<std::string>& textos) {
    std::string r;
    for (const auto& t : textos) r += (r.empty() ? "" : ", ") + t;
    return r;
}

// The theme and its seven pages; file work, off the back-end thread.
struct Disenos {
    Tema tema;
    ConjuntoDisenos conjunto;
};

// The theme is resolved first because the pages are written from it; the first failing step ends
// the work with its text. Both results are moved out only at the end, after the last read of the
// theme.
lib::Resultado<Disenos> preparar_disenos(const PedidoMontaje& p, bool ingles) {
    auto tema = estudio::disenos::tema_de_la_carpeta(p.tema, p.colores, p.ambiente);
    if (!tema) return lib::falla(tema.error());
    auto conjunto = estudio::disenos::escribir_con_kit(*tema, p.nombre, p.colores, ingles);
    if (!conjunto) return lib::falla(conjunto.error());
    return Disenos{std::move(tema).valor(), std::move(conjunto).valor()};
}

// Shared by both actions. With one omitted piece X and the text Y, despues becomes «Sin poner: X.
// Montado: Y»; with nothing omitted it stays Y. The record's file goes into respaldo.
Recibo recibo_de(const Montaje& m, std::string accion, std::string titulo, std::string antes, std::string despues,
                 std::uint64_t cuando) {
    // What failed leads the receipt: a streamer who reads only its start
    // must not take a half set-up for a whole one.
    if (!m.omitidas.empty()) despues = "Sin poner: " + unidos(m.omitidas) + ". Montado: " + despues;
    Recibo r;
    r.accion = std::move(accion);
    r.titulo = std::move(titulo);
    r.antes = std::move(antes);
    r.despues = std::move(despues);
    r.verificado = m.verificado;
    r.respaldo = m.archivo;
    r.reversible = true;
    r.cuando = cuando;
    return r;
}

std::string escenas_en_palabras(const Montaje& m) {
    const std::size_t n = m.escenasCreadas.size();
    return lib::cuenta(n, "escena", "escenas") + ": " + unidos(m.escenasCreadas);
}

}  // namespace

Recibo recibo_directo(const Montaje& m, std::string_view tema, std::uint64_t cuando) {
    return recibo_de(m, "estudio.montar_directo", "Directo montado con «" + std::string(tema) + "»",
                     "sin las escenas de david", escenas_en_palabras(m), cuando);
}

std::optional<std::size_t> indice_de_tipo(std::string_view normalizado) {
    for (std::size_t i = 0; i < TIPOS.size(); ++i)
        for (auto palabra : TIPOS[i].palabras)
            if (!palabra.empty() && palabra == normalizado) return i;
    return std::nullopt;
}

std::optional<std::uint32_t> minutos_de_escena(double minutos) {
    if (!std::isfinite(minutos) || minutos <= 0) return std::nullopt;
    // 0.4 rounds to 0 and is raised to 1, 2.5 gives 3, and 500 is cut to 180. The limits come
    // before the cast because converting a double outside the uint32 range is undefined behaviour.
    const double m = std::round(minutos);
    if (m < 1) return 1;
    if (m > 180) return 180;
    return static_cast<std::uint32_t>(m);
}

// The channel is held by reference across the awaits, so it must outlive the task.
QCoro::Task<ResultadoObs<Recibo>> montar_directo(PedidoMontaje p, Canal& canal, fs::path montajes) {
    const bool ingles = p.idioma == "en";
    // The pool job gets its own copy of the request, since p.cuando is still read here after the
    // await.
    auto trabajo = lib::en_pool([p, ingles] { return preparar_disenos(p, ingles); });
    auto disenos = co_await std::move(trabajo);
    if (!disenos) co_return fallo(disenos.error());
    PlanMontaje plan = plan_directo(disenos->conjunto);
    if (ingles) nombres_en_ingles(plan);
    auto m = co_await montar(canal, montajes, std::move(plan), p.cuando);
    if (!m) co_return lib::falla(m.error());
    co_return recibo_directo(*m, disenos->tema.nombre, p.cuando);
}

QCoro::Task<ResultadoObs<Recibo>> montar_escena(PedidoMontaje p, Canal& canal, fs::path montajes) {
    // An unknown type is refused before any page is written or OBS is asked for anything.
    const std::string normalizado = estudio::disenos::plegar_texto(p.tipo);
    const auto indice = indice_de_tipo(normalizado);
    if (!indice)
        co_return fallo("No sé montar una escena de tipo «" + normalizado +
                        "». Hay: empezamos, juego, charla, pausa y final");
    const bool ingles = p.idioma == "en";
    const std::optional<Pieza> pieza = TIPOS[*indice].pieza;
    auto trabajo = lib::en_pool([p, ingles, pieza]() -> lib::Resultado<Disenos> {
        auto disenos = preparar_disenos(p, ingles);
        if (!disenos) return disenos;
        const std::string titulo(lib::utf8::recortar(p.titulo));
        const std::string subtitulo(lib::utf8::recortar(p.subtitulo));
        const auto minutos = minutos_de_escena(p.minutos);
        // A row without a design, such as «juego», skips this, so a title or countdown sent for it
        // has no effect. Blank texts and a countdown of 0 also leave the standard page in place.
        if (pieza && (!titulo.empty() || !subtitulo.empty() || minutos)) {
            auto propia = estudio::disenos::escribir_un_diseno(disenos->tema, *pieza, p.nombre, ingles, titulo,
                                                               subtitulo, minutos, disenos->conjunto);
            if (!propia) return lib::falla(propia.error());
            // When a page of its own was written, its path replaces the standard one in the set,
            // and the plan built below picks it up. No path means the standard page stays.
            if (*propia)
                for (auto& par : disenos->conjunto)
                    if (par.first == *pieza) par.second = **propia;
        }
        return disenos;
    });
    auto disenos = co_await std::move(trabajo);
    if (!disenos) co_return fallo(disenos.error());
    PlanMontaje entero = plan_directo(disenos->conjunto);
    if (ingles) nombres_en_ingles(entero);
    auto plan = plan_de_una_escena(entero, *indice, p.escena);
    if (!plan) co_return fallo("No sé montar una escena de tipo «" + normalizado + "»");
    // The index keeps the kit name independent of which synonym was typed: «charla» and «camara»
    // both give escena-2.
    plan->kit = "escena-" + std::to_string(*indice);
    auto m = co_await montar(canal, montajes, std::move(*plan), p.cuando);
    if (!m) co_return lib::falla(m.error());
    co_return recibo_de(*m, "estudio.montar_escena", "Escena montada con «" + disenos->tema.nombre + "»",
                        "sin esa escena", "escena «" + unidos(m->escenasCreadas) + "»", p.cuando);
}

QCoro::Task<ResultadoObs<Recibo>> montar_directo(PedidoMontaje pedido, Canal& canal) {
    auto montajes = carpeta_montajes();
    if (!montajes) co_return fallo(montajes.error());
    co_return co_await montar_directo(std::move(pedido), canal, *montajes);
}

QCoro::Task<ResultadoObs<Recibo>> montar_escena(PedidoMontaje pedido, Canal& canal) {
    auto montajes = carpeta_montajes();
    if (!montajes) co_return fallo(montajes.error());
    co_return co_await montar_escena(std::move(pedido), canal, *montajes);
}

}  // namespace obs::montaje
