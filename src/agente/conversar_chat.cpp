/*
 * Handles one chat message from start to reply: a command, an answer to what is waiting, or a new
 * agent turn. The waiting plan or quick fix is taken out of the shared EstadoAgente first; a yes
 * runs it, a no drops it, and any other text goes on to a turn. A turn's plan becomes the next
 * waiting thing if the chat may confirm it. The waiting slot, the plans and the chat history each
 * have their own lock, and none of the three is held while a turn or a plan runs.
 */
#include "agente/conversar_chat.hpp"

#include <algorithm>
#include <array>

#include "agente/arreglo.hpp"
#include "chat/informe_texto.hpp"
#include "decisor/texto.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/reloj.hpp"

namespace agente {

namespace {

// Entries must be in folded form, without accents or capitals, since they are compared with folded
// text. The array size must match the list: a spare slot would be an empty string, and a message
// that folds to nothing would count as a yes.
constexpr std::array<std::string_view, 11> SI = {"si",    "va",    "ok",       "yes",      "dale",     "okay",
                                                 "sale",  "hazlo", "arregla",  "adelante", "arreglalo"};
constexpr std::array<std::string_view, 6> NO = {"no", "nel", "nope", "dejalo", "cancela", "ahora no"};

// An install can come as either of two kinds of action. A further kind that installs has to be
// added here, or confirmable_por_chat would let it through.
bool pide_instalar(const plan::Accion& a) {
    if (const auto* pc = std::get_if<plan::accion::Pc>(&a.que)) return pc->accion == "instalar_programa";
    if (const auto* d = std::get_if<plan::accion::David>(&a.que)) return d->accion == "sistema.instalar_programa";
    return false;
}

// The search goes on after the inserted text, so a `por` that contains `de` does not loop. `de`
// must not be empty, as an empty string is found at every position.
std::string reemplazar(std::string texto, std::string_view de, std::string_view por) {
    for (auto i = texto.find(de); i != std::string::npos; i = texto.find(de, i + por.size()))
        texto.replace(i, de.size(), por);
    return texto;
}

std::string cifra(std::uint64_t n) { return std::to_string(n); }

// The one-line result of a run after «sí».
std::string respuesta_de_corrida(const plan::ResultadoPlan& r) {
    // A reason given for the whole run replaces the count. Otherwise 2 of 3 steps gives "Hice 2 de
    // 3 y paré.", followed by the first entry that failed, if there is one.
    if (r.motivo) return *r.motivo;
    std::string s = r.hechos == r.total ? "Hecho (" + cifra(r.hechos) + " de " + cifra(r.total) + ")."
                                        : "Hice " + cifra(r.hechos) + " de " + cifra(r.total) + " y paré.";
    auto fallo = std::find_if(r.entradas.begin(), r.entradas.end(), [](const plan::Entrada& e) { return !e.ok; });
    if (fallo != r.entradas.end()) s += " «" + fallo->que + "»: " + fallo->detalle;
    if (r.deshacer) s += " Si no te gusta, escribe «déjalo como estaba».";
    return s;
}

// Takes `id` by value, since the wait for the lock may suspend it and a reference might not last
// that long.
QCoro::Task<void> sacar_de_pendientes(std::shared_ptr<EstadoAgente> agente, std::string id) {
    auto g = co_await agente->cerrojo_planes.tomar();
    agente->planes.erase(id);
}

}  // namespace

std::string plegar_respuesta(std::string_view mensaje) {
    const std::u32string t = lib::utf8::decodificar(decisor::normalizar(mensaje));
    std::string salida;
    std::u32string palabra;
    auto cerrar = [&] {
        if (palabra.empty()) return;
        std::string p = lib::utf8::codificar(palabra);
        // Cleared before the stop-word test, so that a dropped word does not run into the next
        // one.
        palabra.clear();
        if (decisor::palabra_vacia(p)) return;
        if (!salida.empty()) salida += ' ';
        salida += p;
    };
    for (char32_t c : t) {
        if (lib::unicode::es_letra_o_digito(c)) palabra += c;
        else cerrar();
    }
    // The last word has no separator after it to close it.
    cerrar();
    return salida;
}

// The whole folded text must equal one entry: "si" is a yes, but "si dale" is not and goes on as a
// new message.
bool es_si(std::string_view p) { return std::find(SI.begin(), SI.end(), p) != SI.end(); }
bool es_no(std::string_view p) { return std::find(NO.begin(), NO.end(), p) != NO.end(); }

// Asked twice: before a plan is offered in the chat, and again just before it runs, which also
// covers quick fixes, as they are built only after the yes.
bool confirmable_por_chat(const plan::Plan& plan) {
    if (plan.palabra) return false;
    return std::none_of(plan.pasos.begin(), plan.pasos.end(),
                        [](const plan::Paso& p) { return p.admin || pide_instalar(p.accion); });
}

QCoro::Task<std::string> conversar_por_chat(proveedor::Proveedor ajustes, std::string mensaje,
                                            std::shared_ptr<obs::EstadoObs> obs,
                                            std::shared_ptr<EstadoAgente> agente, EntornoChat entorno) {
    const std::string m(lib::utf8::recortar(mensaje));
    if (m == "/start" || m == "/ayuda") co_return std::string(textos_chat::AYUDA);
    if (!agente) co_return std::string(textos_chat::SIN_IA);

    // The one thing waiting in the chat is taken by every other message.
    std::optional<PendienteChat> pendiente;
    {
        auto g = co_await agente->cerrojo_pendiente_chat.tomar();
        // The swap empties the shared slot under the lock, so two messages arriving together
        // cannot both run the same plan.
        pendiente.swap(agente->pendiente_chat);
    }
    // A quick fix past its time is forgotten: the message is a new turn.
    if (pendiente) {
        const auto* arreglo = std::get_if<ArregloPendiente>(&*pendiente);
        // The limit itself counts as past: with `vence` at 100, the fix is gone at second 100.
        // Shown plans have no such check here.
        if (arreglo && plataforma::ahora_unix() >= arreglo->vence) pendiente.reset();
    }
    if (pendiente) {
        const std::string plegado = plegar_respuesta(m);
        const plan::Plan* mostrado = std::get_if<plan::Plan>(&*pendiente);
        if (es_no(plegado)) {
            // A quick fix has no plan yet at this point, so there is nothing to take out for it.
            if (mostrado) co_await sacar_de_pendientes(agente, mostrado->id);
            co_return std::string(textos_chat::NO);
        }
        if (es_si(plegado)) {
            plan::Plan plan;
            if (mostrado) {
                plan = *mostrado;
            } else {
                const std::string tipo = std::get<ArregloPendiente>(*pendiente).tipo;
                // A starting value only; one of the two branches below replaces it.
                lib::Resultado<plan::Plan> armado = lib::falla(std::string());
                if (entorno.arreglo) armado = co_await entorno.arreglo(obs, tipo);
                else armado = co_await armar_arreglo(obs, tipo);
                if (!armado) co_return armado.error();
                plan = std::move(*armado);
            }
            // Checked again at the run: nothing that needs the app runs from here.
            if (!confirmable_por_chat(plan)) {
                co_await sacar_de_pendientes(agente, plan.id);
                co_return std::string(plan.palabra ? textos_chat::SOLO_APP_PALABRA : textos_chat::SOLO_APP_ADMIN);
            }
            // A copy, so that silencing the step events leaves the caller's environment as it was.
            plan::Entorno pe = entorno.plan;
            pe.avisar = [](const plan::AvisoPaso&) {};
            // Copied out before `plan` is moved into the run; both are needed afterwards.
            const std::string titulo = plan.titulo, id = plan.id;
            const plan::ResultadoPlan r = co_await plan::correr_plan(obs, std::move(plan), std::string("si"), pe);
            co_await sacar_de_pendientes(agente, id);
            std::string respuesta = respuesta_de_corrida(r);
            {
                auto g = co_await agente->cerrojo_historial_chat.tomar();
                // The note tells the next turn what was run and how it ended; the yes itself is
                // not stored.
                agente->historial_chat.push_back(
                    Vuelta{"david", "(Qué pasó: dijo «sí» al plan «" + titulo + "». " + respuesta + ")"});
            }
            co_return respuesta;
        }
    }

    std::vector<Vuelta> historial;
    {
        auto g = co_await agente->cerrojo_historial_chat.tomar();
        // Copied under the lock and then released, so that a long turn does not block other users
        // of the history.
        historial = agente->historial_chat;
    }
    EntradaTurno e{std::move(historial), m, obs, agente, std::move(ajustes)};
    lib::Resultado<ResultadoTurno> turno_hecho = lib::falla(std::string());
    if (entorno.turno) turno_hecho = co_await entorno.turno(std::move(e));
    else turno_hecho = co_await turno(std::move(e));
    // Returns before the history is written, so a failed turn leaves neither the message nor an
    // answer in it.
    if (!turno_hecho) co_return "No pude responderte: " + turno_hecho.error();
    const ResultadoTurno& t = *turno_hecho;

    // Two texts grow side by side from here: `r` is what the user reads, `nota` is what the
    // history keeps for later turns.
    std::string r = t.texto, nota = t.texto;
    if (t.chequeo) {
        const std::string texto = chat::informe_en_texto(chat::Informe{chat::informe::Chequeo{*t.chequeo}});
        r += "\n\n" + texto;
        nota += "\n(Le enseñé la revisión antes de salir: " + reemplazar(texto, "\n", " · ") + ")";
    }
    if (t.permiso) {
        r += "\n\nEse permiso dámelo desde la app de david.";
        nota += "\n(Le pedí permiso; lo da desde la app.)";
    }
    if (t.plan) {
        r += "\n";
        for (std::size_t i = 0; i < t.plan->pasos.size(); ++i) r += "\n" + cifra(i + 1) + ". " + t.plan->pasos[i].que;
        // Tested first because such a plan also fails confirmable_por_chat, and would otherwise be
        // given the administrator reason.
        if (t.plan->palabra) {
            r += "\n\n" + std::string(textos_chat::SOLO_APP_PALABRA);
        } else if (!confirmable_por_chat(*t.plan)) {
            r += "\n\n" + std::string(textos_chat::SOLO_APP_ADMIN);
        } else {
            r += "\n\n" + std::string(textos_chat::PREGUNTA);
            nota += "\n(Le enseñé el plan «" + t.plan->titulo + "» y espero su «sí».)";
            auto g = co_await agente->cerrojo_pendiente_chat.tomar();
            // Set only for a plan that the question was asked about, so a later yes cannot reach
            // one left to the app.
            agente->pendiente_chat = PendienteChat{*t.plan};
        }
    }
    {
        // Both entries go in under one lock, so another message cannot slip in between question
        // and answer. From 24 entries the two make 26, and the oldest 2 are erased.
        auto g = co_await agente->cerrojo_historial_chat.tomar();
        agente->historial_chat.push_back(Vuelta{"usuario", m});
        agente->historial_chat.push_back(Vuelta{"david", nota});
        auto& h = agente->historial_chat;
        if (h.size() > textos_chat::MAXIMO_CHARLA)
            h.erase(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(h.size() - textos_chat::MAXIMO_CHARLA));
    }
    co_return r;
}

}  // namespace agente
