/*
 * Turns OBS's figures into texts for the streamer, along two separate paths. One takes health
 * figures already gathered, lists them and derives hypotheses about lost frames, the most
 * confident first. The other asks OBS about scenes, stream, microphone, replay buffer, rendering
 * and service, then judges that measurement without asking OBS again, as points of three levels.
 * Fields OBS gave no usable answer for keep their initial value, which the judging step words as
 * unknown or passes over. Each path ends in a writer that gives JSON with its keys in a fixed
 * order.
 */
#include "obs/chequeo.hpp"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "obs/leer.hpp"
#include "obs/peticion.hpp"
#include "obs/servicio_emision.hpp"
#include "obs/vigia.hpp"
#include "lib/base/numeros.hpp"

namespace obs::chequeo {

using nlohmann::json;
using nlohmann::ordered_json;

std::string numero(double x) { return lib::decimal_corto(x); }

namespace {

std::string entero(std::uint64_t n) { return std::to_string(n); }

double porcentaje(std::uint64_t perdidos, std::uint64_t total) {
    return std::round(static_cast<double>(perdidos) / static_cast<double>(total) * 1000.0) / 10.0;
}

const char* confianza_texto(Confianza c) {
    switch (c) {
        case Confianza::baja: return "baja";
        case Confianza::media: return "media";
        case Confianza::alta: return "alta";
    }
    // Reached only by a value outside the cases above, which gets the lowest confidence.
    return "baja";
}

const char* nivel_texto(Nivel n) {
    switch (n) {
        case Nivel::bien: return "bien";
        case Nivel::aviso: return "aviso";
        case Nivel::mal: return "mal";
    }
    // A value outside the cases above reads as the worst level.
    return "mal";
}

std::string entre_comillas(const std::string& nombre) { return "«" + nombre + "»"; }

}  // namespace

// Works on `s` alone, without asking OBS. The figures go in first, so they are there even when the
// function returns early without hypotheses.
Diagnostico diagnosticar(const Salud& s) {
    Diagnostico d;
    d.medido.emplace_back("Fotogramas por segundo", numero(s.fps));
    d.medido.emplace_back("CPU", numero(s.cpu) + "%");
    // Without output frames there is no loss ratio to show, so both lines stay out; the render
    // line below follows the same rule.
    if (s.totalSalida > 0) {
        d.medido.emplace_back("Fotogramas perdidos al emitir", entero(s.perdidosSalida) + " de " + entero(s.totalSalida) +
                                                                   " (" + numero(s.porcentajePerdidos) + "%)");
        d.medido.emplace_back("Congestión de la emisión", numero(s.congestion));
    }
    if (s.totalRender > 0) {
        d.medido.emplace_back("Fotogramas que OBS no llegó a dibujar",
                              entero(s.perdidosRender) + " de " + entero(s.totalRender));
    }

    // Both conditions are needed: a stream that has ended but left its frame counts is still
    // diagnosed, and so is one that has started and has no frames yet.
    if (s.totalSalida == 0 && !s.emitiendo) {
        d.resumen =
            "No hay ninguna emisión en marcha, así que todavía no hay nada que medir. Ponte a emitir un par de minutos "
            "y vuelve a pedírmelo.";
        return d;
    }

    const std::string cpu = numero(s.cpu);
    // This percentage comes ready in `s`, unlike the two below, which are worked out here. At 1.5%
    // lost, a congestion of 0.4 gives high confidence and one of 0.1 gives medium.
    if (s.porcentajePerdidos >= 0.5) {
        d.hipotesis.push_back({
            "La emisión no está saliendo tan rápido como OBS la genera",
            (s.perdidosSalida == 1 ? "Se perdió " : "Se perdieron ") + entero(s.perdidosSalida) + " de " + entero(s.totalSalida) + " fotogramas al emitir (" +
                numero(s.porcentajePerdidos) + "%), con una congestión de " + numero(s.congestion) + ".",
            s.congestion >= 0.3 ? Confianza::alta : Confianza::media,
            "Probar con un bitrate más bajo y volver a medir. david puede cambiarlo y deshacerlo después.",
        });
    }
    // The check on the total keeps `porcentaje` from dividing by zero. The loss decides whether
    // the hypothesis appears, the CPU only how confident it is: 2% undrawn gives high at 85% CPU
    // and medium at 60%.
    if (s.totalRender > 0 && s.perdidosRender > 0) {
        const double p = porcentaje(s.perdidosRender, s.totalRender);
        if (p >= 0.5) {
            d.hipotesis.push_back({
                "La máquina no está dando abasto para componer la escena",
                "OBS no llegó a dibujar " + entero(s.perdidosRender) + " de " + entero(s.totalRender) + " fotogramas (" +
                    numero(p) + "%), con la CPU al " + cpu + "%.",
                s.cpu >= 80 ? Confianza::alta : Confianza::media,
                "Probar a bajar la resolución de salida o los FPS y volver a medir.",
            });
        }
    }
    // Independent of the two causes above, so all three can appear together. The encoder's counts
    // are not among the measured figures and show up only in this text.
    if (s.totalCodificacion > 0 && s.perdidosCodificacion > 0) {
        const double p = porcentaje(s.perdidosCodificacion, s.totalCodificacion);
        if (p >= 0.5) {
            d.hipotesis.push_back({
                "El codificador no da abasto con lo que le pides",
                "El codificador se saltó " + entero(s.perdidosCodificacion) + " de " + entero(s.totalCodificacion) +
                    " fotogramas (" + numero(p) + "%), con la CPU al " + cpu + "%.",
                s.cpu >= 80 ? Confianza::alta : Confianza::media,
                "Probar a subir la prioridad de OBS (se puede ya, sin cortar) y, al acabar el directo, un preset más "
                "rápido o el codificador de la gráfica.",
            });
        }
    }
    // Only when nothing else was found: at 85% CPU with 2% of frames undrawn, the render
    // hypothesis already mentions the CPU and this one stays out. It carries no next step.
    if (s.cpu >= 80 && d.hipotesis.empty()) {
        d.hipotesis.push_back({
            "La CPU va muy cargada, aunque de momento no se pierde nada",
            "CPU al " + cpu + "% mientras OBS trabaja.",
            Confianza::baja,
            std::nullopt,
        });
    }
    // Compares the enumerators' underlying values, so `Confianza` has to be declared from low to
    // high. Being stable, it keeps ties in the order they were added: output, render, encoder. A
    // medium output cause and a high render cause come out with render first.
    std::stable_sort(d.hipotesis.begin(), d.hipotesis.end(),
                     [](const Hipotesis& a, const Hipotesis& b) { return a.confianza > b.confianza; });

    if (d.hipotesis.empty()) {
        d.resumen =
            "Lo que puedo medir se ve bien: no veo fotogramas perdidos ni la máquina ahogada. Si aun así lo notas raro, "
            "cuéntame qué ves y lo miro.";
    } else {
        d.resumen = std::string("Esto es lo que veo, con lo que OBS me deja medir. ") +
                    (d.hipotesis.size() == 1 ? "Hay una causa probable:" : "Hay varias causas posibles:") +
                    " no es un veredicto, es por dónde empezaría.";
    }
    return d;
}

// Sends its requests one after another, since some need an earlier answer: the mute state needs
// the microphone's name, and the service is asked for only when no stream is known to run.
QCoro::Task<ResultadoObs<Medicion>> medir(ClienteObs& cliente) {
    Medicion m;
    auto escenas = co_await lectura::escenas(cliente);
    // The scene list is the one answer the check cannot do without; a failure further down only
    // leaves its own field as it was.
    if (!escenas) co_return lib::Falla<ErrorObs>{escenas.error()};
    m.escena_actual = escenas->actual;

    if (auto r = co_await protocolo::peticion(cliente, "GetStreamStatus"); r && r->is_object()) {
        if (auto a = r->find("outputActive"); a != r->end() && a->is_boolean()) m.en_directo = a->get<bool>();
    }

    if (auto micro = co_await vigia::buscar_micro(cliente)) m.micro = *micro;

    // Without a readable answer `micro_silenciado` stays unset, which `informe` words as a warning
    // and not as a muted microphone.
    if (m.micro) {
        json datos = json::object();
        datos["inputName"] = *m.micro;
        auto r = co_await protocolo::peticion(cliente, "GetInputMute", std::move(datos));
        if (r && r->is_object()) {
            if (auto s = r->find("inputMuted"); s != r->end() && s->is_boolean()) m.micro_silenciado = s->get<bool>();
        }
    }

    // Three outcomes: on, off, or unset when OBS failed for some other reason, so that a broken
    // request is not told to the streamer as a buffer switched off.
    if (auto r = co_await protocolo::peticion(cliente, "GetReplayBufferStatus")) {
        if (r->is_object()) {
            if (auto a = r->find("outputActive"); a != r->end() && a->is_boolean()) m.repeticion = a->get<bool>();
        }
    } else if (r.error().mensaje.find("not available") != std::string::npos) {
        // OBS refuses the request when the replay buffer is off in its settings.
        m.repeticion = false;
    }

    // One request per scene. A scene whose read failed is not taken for an empty one.
    for (const auto& e : escenas->escenas) {
        auto items = co_await lectura::fuentes_de_escena(cliente, e.nombre);
        if (items && items->empty()) m.escenas_vacias.push_back(e.nombre);
    }

    if (auto r = co_await protocolo::peticion(cliente, "GetStats"); r && r->is_object()) {
        auto perdidos = r->find("renderSkippedFrames");
        auto total = r->find("renderTotalFrames");
        // The total must be above zero to divide by it. With 3 of 200 frames skipped the field
        // becomes 1.5, a percentage and not a fraction.
        if (perdidos != r->end() && total != r->end() && perdidos->is_number() && total->is_number() &&
            total->get<double>() > 0) {
            m.render_perdido = perdidos->get<double>() / total->get<double>() * 100.0;
        }
    }

    // Whether the profile can stream at all, only before the stream: its
    // answer holds the key, of which only whether it is there is kept.
    if (!m.en_directo) {
        // Stays empty when the profile list cannot be read; the service is asked for all the same.
        std::string perfil;
        if (auto r = co_await protocolo::peticion(cliente, "GetProfileList"); r && r->is_object())
            perfil = leer::texto(*r, "currentProfileName").value_or("");
        const Pedido p = pedido_servicio_emision();
        if (auto r = co_await protocolo::peticion(cliente, p.tipo, p.datos, p.origen)) {
            // Parsing has to come first, because the next line replaces the raw answer with null.
            // If it cannot be read, `falta_emision` stays unset and the report has no point about
            // it.
            const auto s = leer_servicio_emision(*r);
            *r = nullptr;
            if (s) m.falta_emision = falta_para_emitir(*s, perfil);
        }
    }
    co_return m;
}

// The points are added in a fixed order, the one in which the streamer reads them, and nothing
// here reorders them by level.
Chequeo informe(const Medicion& m) {
    Chequeo c;
    if (m.en_directo) {
        c.puntos.push_back({"Ya estás en directo", Nivel::aviso,
                            "El chequeo es para antes de empezar; aun así, esto es lo que veo ahora."});
    }

    if (m.falta_emision) c.puntos.push_back({"Emisión", Nivel::mal, *m.falta_emision});

    // The order of the branches matters: the name and the mute state are dereferenced only after
    // the branches for their absence.
    if (!m.micro) {
        c.puntos.push_back({"Micro", Nivel::mal, "No encuentro ningún micro en OBS. Sin él, el directo sale mudo."});
    } else if (!m.micro_silenciado) {
        c.puntos.push_back(
            {"Micro", Nivel::aviso, "Encontré " + entre_comillas(*m.micro) + " pero OBS no me dijo si está silenciado."});
    } else if (*m.micro_silenciado) {
        c.puntos.push_back({"Micro", Nivel::mal,
                            entre_comillas(*m.micro) + " está silenciado en OBS. Quítale el silencio antes de empezar."});
    } else {
        c.puntos.push_back({"Micro", Nivel::bien, entre_comillas(*m.micro) + " no está silenciado."});
    }

    // Lowercasing through QString also covers letters outside ASCII. The words match anywhere in
    // the name, so "Minijuegos" counts as a game scene; that is only a warning and does not stop
    // the start.
    const QString minusculas = QString::fromStdString(m.escena_actual).toLower();
    if (minusculas.contains(u"game") || minusculas.contains(u"juego") || minusculas.contains(u"partida")) {
        c.puntos.push_back({"Escena de inicio", Nivel::aviso,
                            "Saldrías directamente con " + entre_comillas(m.escena_actual) + ". ¿Querías empezar con otra?"});
    } else {
        c.puntos.push_back({"Escena de inicio", Nivel::bien, "Saldrás con " + entre_comillas(m.escena_actual) + " al aire."});
    }

    if (!m.escenas_vacias.empty()) {
        // An empty scene on air outranks the others: if it and a second scene are empty, only the
        // one on air is named, as a level that blocks. Empty scenes off air give a single warning
        // that lists them.
        const bool al_aire_vacia =
            std::find(m.escenas_vacias.begin(), m.escenas_vacias.end(), m.escena_actual) != m.escenas_vacias.end();
        if (al_aire_vacia) {
            c.puntos.push_back({"Escenas", Nivel::mal,
                                "La escena al aire, " + entre_comillas(m.escena_actual) + ", está vacía: saldrías en negro."});
        } else {
            std::string lista;
            for (const auto& n : m.escenas_vacias) {
                if (!lista.empty()) lista += ", ";
                lista += entre_comillas(n);
            }
            c.puntos.push_back({"Escenas", Nivel::aviso, "Vacías: " + lista + ". Si cambias a una, se verá en negro."});
        }
    }

    // The unset state is handled first, because the next branch dereferences the value.
    if (!m.repeticion) {
        c.puntos.push_back({"Clips", Nivel::aviso, "No pude saber si la repetición instantánea está encendida."});
    } else if (*m.repeticion) {
        c.puntos.push_back({"Clips", Nivel::bien, "La repetición instantánea está encendida."});
    } else {
        c.puntos.push_back({"Clips", Nivel::aviso,
                            "La repetición está apagada: si pasa algo bueno, no lo podrás clipear. Dime «activa los clips»."});
    }

    // An unset figure adds no point at all. From 1.0 percent on it is a warning, so 1.5 warns and
    // 0.9 reads as fine.
    if (m.render_perdido) {
        if (*m.render_perdido >= 1.0) {
            const std::string p = lib::con_decimales(*m.render_perdido, 1);
            c.puntos.push_back({"Rendimiento", Nivel::aviso,
                                "Tu PC ya no llega a dibujar el " + p +
                                    " % de los fotogramas antes de empezar. Con el juego abierto irá a peor."});
        } else {
            c.puntos.push_back({"Rendimiento", Nivel::bien, "OBS dibuja todos los fotogramas sin apuros."});
        }
    }

    // Warnings do not count against being ready; a single point at the worst level does.
    c.listo = std::none_of(c.puntos.begin(), c.puntos.end(), [](const PuntoChequeo& p) { return p.nivel == Nivel::mal; });
    return c;
}

// A hypothesis without a next step still gets its `siguiente` key, with null, so each entry has
// the same four keys.
ordered_json escribir_diagnostico(const Diagnostico& d) {
    ordered_json hipotesis = ordered_json::array();
    for (const auto& h : d.hipotesis) {
        hipotesis.push_back({
            {"titulo", h.titulo},
            {"porque", h.porque},
            {"confianza", confianza_texto(h.confianza)},
            {"siguiente", h.siguiente ? ordered_json(*h.siguiente) : ordered_json(nullptr)},
        });
    }
    ordered_json medido = ordered_json::array();
    // Each figure is a two-element array, label and then value, which keeps the order in which
    // they were measured.
    for (const auto& [etiqueta, valor] : d.medido) medido.push_back(ordered_json::array({etiqueta, valor}));
    return {{"resumen", d.resumen}, {"hipotesis", std::move(hipotesis)}, {"medido", std::move(medido)}};
}

// Levels go out as their texts, not as numbers, so the enum's values can change without altering
// the JSON.
ordered_json escribir_chequeo(const Chequeo& c) {
    ordered_json puntos = ordered_json::array();
    for (const auto& p : c.puntos) {
        puntos.push_back({{"titulo", p.titulo}, {"nivel", nivel_texto(p.nivel)}, {"detalle", p.detalle}});
    }
    return {{"listo", c.listo}, {"puntos", std::move(puntos)}};
}

}  // namespace obs::chequeo
