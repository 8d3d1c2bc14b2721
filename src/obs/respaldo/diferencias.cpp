/*
 * Builds the list of lines telling what a restore would change by comparing two snapshots, present
 * and target, and appending to one vector `d` that is handed from helper to helper. `diferencias`
 * picks the route: when both snapshots carry the full part, `completos` compares scenes, sources,
 * items, filters and audio; otherwise `simples` compares only visibility and position. Video,
 * bitrate and scene on air are compared afterwards on either route. The order of the calls is the
 * order of the lines, since nothing sorts `d` later. The walks start from the target, so something
 * only the present holds yields no line of its own.
 */
#include "obs/respaldo/diferencias.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "lib/base/numeros.hpp"
#include "obs/respaldo/completo.hpp"
#include "obs/respaldo/renombradas.hpp"

namespace obs::respaldo {

namespace {

std::string entre(const std::string& nombre) { return "«" + nombre + "»"; }

// A whole rate prints without decimals and the others with two: 60/1 gives "60", 30000/1001 gives
// "29.97". A zero denominator gives "?" and must be caught before the modulo, which would divide
// by zero.
std::string fps(std::uint64_t num, std::uint64_t den) {
    if (den == 0) return "?";
    if (num % den == 0) return std::to_string(num / den);
    char buf[32];
    // The buffer is ample: a quotient of two 64-bit integers has at most 20 digits before the
    // point, and two follow it.
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(num) / static_cast<double>(den),
                                   std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buf, fin) : "?";
}

std::string tamano(std::uint64_t ancho, std::uint64_t alto) {
    return std::to_string(ancho) + "×" + std::to_string(alto);
}

std::string cambio(const std::string& que, const std::string& de, const std::string& a) {
    return que + ": " + de + " → " + a;
}

// First entry with that name, or null. The pointer refers into `c`, so it is valid only while that
// snapshot lives and its vector is left alone; `escena` and `filtro` work the same way.
const EntradaCompleta* entrada(const Completo& c, const std::string& nombre) {
    for (const auto& e : c.entradas)
        if (e.nombre == nombre) return &e;
    return nullptr;
}

const EscenaCompleta* escena(const Completo& c, const std::string& nombre) {
    for (const auto& e : c.escenas)
        if (e.nombre == nombre) return &e;
    return nullptr;
}

const FiltroCompleto* filtro(const EntradaCompleta& e, const std::string& nombre) {
    for (const auto& f : e.filtros)
        if (f.nombre == nombre) return &f;
    return nullptr;
}

bool es_escena(const Completo& c, const std::string& nombre) { return escena(c, nombre) != nullptr; }

// Items are matched as the restore matches them: by source name, the n-th
// recorded item of a source with the n-th present one.
// A group's items are only set, never added or reordered: what the restore
// does not do is not said.
void elementos(const EscenaCompleta& ahora, const EscenaCompleta& objetivo, std::vector<std::string>& d,
               bool grupo = false) {
    // The present items of each source, in scene order, so that an index into the list is the n-th
    // appearance of that source.
    std::map<std::string, std::vector<const Elemento*>> presentes;
    for (const auto& e : ahora.elementos) presentes[e.fuente].push_back(&e);
    std::map<std::string, std::size_t> vistos;
    const std::string en = " en " + entre(objetivo.nombre);
    for (const auto& e : objetivo.elementos) {
        // Counts how often this source has come up so far. With two recorded items of «A» and one
        // present, the first is compared with the present one (n = 0) and the second (n = 1) finds
        // no partner and is said to come back.
        const std::size_t n = vistos[e.fuente]++;
        // Indexing the map adds an empty list for a source the present scene lacks, so from here
        // on a key being there does not mean that the source is; the order check below tests for
        // empty lists because of it.
        const auto& lista = presentes[e.fuente];
        if (n >= lista.size()) {
            if (!grupo) d.push_back(entre(e.fuente) + " vuelve a " + entre(objetivo.nombre));
            continue;
        }
        const Elemento& p = *lista[n];
        if (p.visible != e.visible) d.push_back(entre(e.fuente) + en + (e.visible ? ": vuelve a verse" : ": vuelve a ocultarse"));
        // Both sides go through the same function before comparing, so a difference it levels out
        // gives no line.
        if (completo::transformacion_aplicable(p.transformacion) != completo::transformacion_aplicable(e.transformacion))
            d.push_back(entre(e.fuente) + en + " vuelve a su sitio y tamaño");
        if (p.bloqueado != e.bloqueado) d.push_back(entre(e.fuente) + en + (e.bloqueado ? ": bloqueada" : ": desbloqueada"));
    }
    // The layer order, over the sources both hold.
    std::vector<std::string> orden_ahora, orden_objetivo;
    // Each side keeps just the items whose source the other also has. Present A, B, X against
    // recorded B, A, C leaves A, B against B, A, and the order line is added.
    for (const auto& e : ahora.elementos)
        if (std::any_of(objetivo.elementos.begin(), objetivo.elementos.end(), [&](const Elemento& o) { return o.fuente == e.fuente; }))
            orden_ahora.push_back(e.fuente);
    for (const auto& e : objetivo.elementos)
        if (presentes.count(e.fuente) && !presentes[e.fuente].empty()) orden_objetivo.push_back(e.fuente);
    // Different sizes mean that some shared source has more items on one side than on the other;
    // the two sequences then don't pair up one to one, and no order line is given.
    if (!grupo && orden_ahora.size() == orden_objetivo.size() && orden_ahora != orden_objetivo)
        d.push_back("Orden de las capas de " + entre(objetivo.nombre));
}

// Settings, filters and audio of one recorded input against the present input of the same name.
// `ahora` must already carry the names given back by `con_nombres`, or a renamed source would not
// be found and its changes would go unsaid.
void entradas(const Completo& ahora, const EntradaCompleta& objetivo, std::vector<std::string>& d) {
    const EntradaCompleta* p = entrada(ahora, objetivo.nombre);
    if (!p) return;  // rebuilt: already said with its scene
    const std::string de = " de " + entre(objetivo.nombre);
    if (p->ajustes != objetivo.ajustes) d.push_back("Ajustes" + de);
    for (const auto& f : objetivo.filtros) {
        const FiltroCompleto* actual = filtro(*p, f.nombre);
        if (!actual) {
            d.push_back("Vuelve el filtro " + entre(f.nombre) + de);
            continue;
        }
        if (actual->ajustes != f.ajustes) d.push_back("Ajustes del filtro " + entre(f.nombre) + de);
        if (actual->activado != f.activado)
            d.push_back("Filtro " + entre(f.nombre) + de + (f.activado ? ": activado" : ": desactivado"));
    }
    // Audio is compared only when both sides have it; an input without it on either side gets no
    // volume or mute line.
    if (p->audio && objetivo.audio) {
        const auto& a = *p->audio;
        const auto& o = *objetivo.audio;
        // Levels are compared as the text shown, not as numbers: -8.04 and -7.96 both round to
        // -8.0 and give no line, so a line never reads the same on both sides of its arrow.
        if (decibelios(a.volumenDb) != decibelios(o.volumenDb))
            d.push_back(cambio("Volumen" + de, decibelios(a.volumenDb), decibelios(o.volumenDb)));
        if (a.silenciada != o.silenciada)
            d.push_back(cambio("Sonido" + de, a.silenciada ? "silenciada" : "con sonido",
                               o.silenciada ? "silenciada" : "con sonido"));
    }
}

// «A», «A» y «B», «A», «B» y «C».
std::string lista(const std::vector<std::string>& nombres) {
    std::string t;
    for (std::size_t i = 0; i < nombres.size(); ++i)
        t += (i == 0 ? "" : i + 1 == nombres.size() ? " y " : ", ") + entre(nombres[i]);
    return t;
}

void completos(const Completo& presente, const Completo& objetivo, const std::vector<ItemVisto>& items_objetivo,
               const std::vector<ItemVisto>& items_presente, std::vector<std::string>& d) {
    for (const auto& e : objetivo.escenas)
        if (!es_escena(presente, e.nombre)) d.push_back("Vuelve la escena " + entre(e.nombre));
    // A source renamed since is known by what it is and gets its name back
    // (the restore does the same: renombradas.hpp); the rest is compared with
    // OBS as it will be once it has.
    std::set<std::string> nombres;
    // Name, type and settings of each present input, which `reconocer` receives along with the
    // items of both snapshots to match renamed sources.
    std::vector<Presente> leidas;
    for (const auto& e : presente.entradas) {
        nombres.insert(e.nombre);
        leidas.push_back({e.nombre, e.tipo, e.ajustes});
    }
    const Reconocidas reconocidas = reconocer(objetivo, nombres, leidas, items_objetivo, items_presente);
    for (const auto& [actual, antiguo] : reconocidas.renombres)
        d.push_back(entre(actual) + std::string(kVuelveALlamarse) + entre(antiguo));
    const Completo ahora = con_nombres(presente, reconocidas.renombres);
    // A deleted input comes back only where a recorded item shows it.
    for (const auto& e : objetivo.entradas) {
        if (entrada(ahora, e.nombre)) continue;
        // Only scene items are searched, in keeping with `elementos`, which adds no missing items
        // to a group.
        const bool usada = std::any_of(objetivo.escenas.begin(), objetivo.escenas.end(), [&](const EscenaCompleta& s) {
            return std::any_of(s.elementos.begin(), s.elementos.end(), [&](const Elemento& x) { return x.fuente == e.nombre; });
        });
        if (!usada) continue;
        // Alike to more than one source of OBS's, or they to more than one of
        // the snapshot's: which one it was cannot be told, and it comes back
        // as one more.
        const auto copia = reconocidas.copias.find(e.nombre);
        if (copia == reconocidas.copias.end()) {
            d.push_back("Vuelve la fuente " + entre(e.nombre));
        } else {
            d.push_back("Vuelve la fuente " + entre(e.nombre) + std::string(kCopiaMas) + lista(copia->second) +
                        (copia->second.size() == 1 ? ", que muestra lo mismo" : ", que muestran lo mismo"));
        }
    }
    // A recorded scene absent from the present is skipped here, as its return was already
    // announced above; its items are not listed one by one.
    for (const auto& e : objetivo.escenas)
        if (const EscenaCompleta* p = escena(ahora, e.nombre)) elementos(*p, e, d);
    for (const auto& g : objetivo.grupos)
        for (const auto& p : ahora.grupos)
            if (p.nombre == g.nombre) elementos(p, g, d, true);
    for (const auto& e : objetivo.entradas) entradas(ahora, e, d);
}

// Snapshots without the full part put back only visibility and position, by item id.
void simples(const std::vector<EscenaGuardada>& ahora, const std::vector<EscenaGuardada>& objetivo,
             std::vector<std::string>& d) {
    // Scenes pair by name and items by id, and whatever finds no partner is passed over in
    // silence, because this kind of restore creates nothing. The name in the line is the recorded
    // one.
    for (const auto& e : objetivo) {
        const auto pe = std::find_if(ahora.begin(), ahora.end(), [&](const EscenaGuardada& x) { return x.nombre == e.nombre; });
        if (pe == ahora.end()) continue;
        for (const auto& f : e.fuentes) {
            const auto pf = std::find_if(pe->fuentes.begin(), pe->fuentes.end(),
                                         [&](const FuenteGuardada& x) { return x.id == f.id; });
            if (pf == pe->fuentes.end()) continue;
            const std::string en = entre(f.nombre) + " en " + entre(e.nombre);
            if (pf->visible != f.visible) d.push_back(en + (f.visible ? ": vuelve a verse" : ": vuelve a ocultarse"));
            // An item recorded without a position has none to go back to, so only its visibility
            // is compared.
            if (f.posicion && pf->posicion != f.posicion) d.push_back(en + " vuelve a su sitio");
        }
    }
}

// The first matching profile entry as text, or nothing when the snapshot has none, which the
// caller tells apart from a different value.
std::optional<std::string> bitrate(const Instantanea& i) {
    for (const auto& p : i.perfil)
        if (p.categoria == "SimpleOutput" && p.nombre == "VBitrate") return p.valor;
    return std::nullopt;
}

}  // namespace

std::string decibelios(double db) {
    // The finite check also sends NaN and the infinities to silence, before any rounding. The
    // limit is strict: -99 itself still prints as a number.
    if (!std::isfinite(db) || db < -99) return "en silencio total";
    return lib::en_db(std::round(db * 10) / 10, 1);
}

std::vector<std::string> diferencias(const Instantanea& ahora, const Instantanea& objetivo) {
    std::vector<std::string> d;
    // One snapshot without the full part is enough to take the simple route, since `completos`
    // needs both.
    if (ahora.completo && objetivo.completo)
        completos(*ahora.completo, *objetivo.completo, items_de(objetivo), items_de(ahora), d);
    else {
        simples(ahora.escenas, objetivo.escenas, d);
        simples(ahora.grupos, objetivo.grupos, d);
    }

    const Video& a = ahora.video;
    const Video& o = objetivo.video;
    // A base width of 0 in the target skips canvas, output size and frame rate together, so no
    // line announces a change to a 0×0 canvas.
    if (o.anchoBase != 0) {
        if (a.anchoBase != o.anchoBase || a.altoBase != o.altoBase)
            d.push_back(cambio("Lienzo", tamano(a.anchoBase, a.altoBase), tamano(o.anchoBase, o.altoBase)));
        if (a.anchoSalida != o.anchoSalida || a.altoSalida != o.altoSalida)
            d.push_back(cambio("Resolución de salida", tamano(a.anchoSalida, a.altoSalida),
                               tamano(o.anchoSalida, o.altoSalida)));
        // Cross-multiplying compares the rates exactly and without dividing: 60/1 and 120/2 are
        // equal (60·2 = 120·1), while 30000/1001 and 30/1 differ (30000 against 30030).
        if (a.fpsNumerador * o.fpsDenominador != o.fpsNumerador * a.fpsDenominador)
            d.push_back(cambio("Fotogramas por segundo", fps(a.fpsNumerador, a.fpsDenominador),
                               fps(o.fpsNumerador, o.fpsDenominador)));
    }
    const auto br_a = bitrate(ahora), br_o = bitrate(objetivo);
    // A present without a bitrate also counts as different; having no old value to show, its line
    // gives only the new one.
    if (br_o && br_a != br_o)
        d.push_back(br_a ? cambio("Bitrate", *br_a + " kbps", *br_o + " kbps") : "Bitrate a " + *br_o + " kbps");
    if (!objetivo.escenaActual.empty() && objetivo.escenaActual != ahora.escenaActual)
        d.push_back(std::string(kEscenaAlAire) + entre(ahora.escenaActual) + " → " + entre(objetivo.escenaActual));
    return d;
}

}  // namespace obs::respaldo
