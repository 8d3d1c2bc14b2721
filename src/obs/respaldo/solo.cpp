/*
 * Works on a single setting by which two snapshots differ: finds it, words it for the streamer,
 * writes it into another snapshot, or sends it to OBS by itself. ajuste_de fills an AjusteSolo
 * with the value from the earlier snapshot, and the other functions take that struct as their
 * description of what to read or write. Values are compared as the texts the streamer reads, so
 * two numbers that print alike count as equal. Volume and mute live in a snapshot's full part;
 * visibility and place are looked up in the simple part's scenes and groups.
 */
#include "obs/respaldo/solo.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "obs/leer.hpp"
#include "obs/respaldo/diferencias.hpp"

namespace obs::respaldo {

namespace {

std::string entre(const std::string& nombre) { return "«" + nombre + "»"; }

// A canvas coordinate with at most one decimal, point whatever the locale.
std::string coordenada(double v) {
    // devolver_solo uses NAN for a coordinate OBS did not give back, which shows here as "?" and
    // so differs from the text of a real number.
    if (!std::isfinite(v)) return "?";
    char buf[32];
    // Rounding comes before printing: 12.34 gives "12.3", 99.96 gives "100.0" and then "100". A
    // value such as -0.04 rounds to "-0.0", which loses its ".0" and then its sign below. A number
    // too long for the buffer ends as "?".
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, std::round(v * 10) / 10, std::chars_format::fixed, 1);
    if (ec != std::errc()) return "?";
    std::string t(buf, fin);
    if (t.ends_with(".0")) t.resize(t.size() - 2);
    if (t == "-0") t = "0";
    return t;
}

std::string sitio(const std::array<double, 2>& p) { return coordenada(p[0]) + ", " + coordenada(p[1]); }
const char* sonido(bool silenciada) { return silenciada ? "silenciada" : "con sonido"; }
const char* vista(bool visible) { return visible ? "visible" : "oculta"; }

// Gives back only inputs with recorded audio, so callers may read e->audio once the pointer is not
// null. A snapshot without its full part holds no inputs for this lookup.
const EntradaCompleta* entrada_de(const Instantanea& i, const std::string& nombre) {
    if (!i.completo) return nullptr;
    for (const auto& e : i.completo->entradas)
        if (e.nombre == nombre && e.audio) return &e;
    return nullptr;
}

// An item id means something only within its own scene or group, so the lookup needs the list, the
// holder's name and the id together.
const FuenteGuardada* item_de(const Instantanea& i, const std::string& escena, std::int64_t id, bool en_grupo) {
    for (const auto& e : en_grupo ? i.grupos : i.escenas) {
        if (e.nombre != escena) continue;
        for (const auto& f : e.fuentes)
            if (f.id == id) return &f;
    }
    return nullptr;
}

// The result means nothing when `conocida` comes back false: the volume returned then merely fills
// the return value, so the flag has to be checked first.
Ajuste ajuste_de_accion(std::string_view accion, bool& conocida) {
    conocida = true;
    if (accion == "audio.ajustar_volumen") return Ajuste::volumen;
    if (accion == "audio.silenciar_fuente") return Ajuste::silencio;
    if (accion == "obs.ver_fuente") return Ajuste::visibilidad;
    if (accion == "obs.mover_fuente") return Ajuste::sitio;
    conocida = false;
    return Ajuste::volumen;
}

}  // namespace

std::optional<AjusteSolo> ajuste_de(std::string_view accion, std::string_view titulo, const Instantanea& antes,
                                    const Instantanea& despues) {
    bool conocida = false;
    const Ajuste ajuste = ajuste_de_accion(accion, conocida);
    if (!conocida) return std::nullopt;
    std::vector<AjusteSolo> candidatos;
    if (ajuste == Ajuste::volumen || ajuste == Ajuste::silencio) {
        if (antes.completo)
            for (const auto& e : antes.completo->entradas) {
                // The input is looked up by its old name, so one that was renamed or removed
                // between the two snapshots is no candidate.
                const EntradaCompleta* d = entrada_de(despues, e.nombre);
                if (!e.audio || !d) continue;
                AjusteSolo a{.ajuste = ajuste, .fuente = e.nombre};
                a.db = e.audio->volumenDb;
                a.silenciada = e.audio->silenciada;
                // Compares texts, not numbers, so a difference too small to show does not make a
                // candidate.
                if (valor_en(a, despues) != valor_de(a)) candidatos.push_back(std::move(a));
            }
    } else {
        for (const bool en_grupo : {false, true})
            for (const auto& e : en_grupo ? antes.grupos : antes.escenas)
                for (const auto& f : e.fuentes) {
                    const FuenteGuardada* d = item_de(despues, e.nombre, f.id, en_grupo);
                    // The same id showing another source is not taken for the same item.
                    if (!d || d->nombre != f.nombre) continue;
                    // Without this check an item lacking a place in `despues` would make valor_en
                    // return nothing, which is unequal to any text, and it would pass for a moved
                    // item.
                    if (ajuste == Ajuste::sitio && (!f.posicion || !d->posicion)) continue;
                    AjusteSolo a{.ajuste = ajuste, .fuente = f.nombre, .escena = e.nombre, .id = f.id, .en_grupo = en_grupo};
                    a.visible = f.visible;
                    if (f.posicion) a.posicion = *f.posicion;
                    if (valor_en(a, despues) != valor_de(a)) candidatos.push_back(std::move(a));
                }
    }
    // The title is consulted only to choose among several. It is a plain substring search: with
    // "Cam" and "Cam 2" both changed, a title naming "Cam 2" contains both names, two candidates
    // remain and the answer is nothing.
    if (candidatos.size() > 1) {
        std::vector<AjusteSolo> nombrados;
        for (auto& c : candidatos)
            if (titulo.find(c.fuente) != std::string_view::npos) nombrados.push_back(std::move(c));
        candidatos = std::move(nombrados);
    }
    if (candidatos.size() != 1) return std::nullopt;
    // OBS refits a group around its items on a frame of its own, moving the
    // group one way and its items the other: an item's place in the group's
    // frame means nothing without the group's place of that moment.
    if (candidatos[0].ajuste == Ajuste::sitio && candidatos[0].en_grupo) return std::nullopt;
    return candidatos[0];
}

// Uses the same wording helpers as valor_en, which is what lets the two results be compared as
// strings. A change of format has to reach both.
std::string valor_de(const AjusteSolo& a) {
    switch (a.ajuste) {
        case Ajuste::volumen: return decibelios(a.db);
        case Ajuste::silencio: return sonido(a.silenciada);
        case Ajuste::visibilidad: return vista(a.visible);
        case Ajuste::sitio: return sitio(a.posicion);
    }
    return {};
}

// Searches by `fuente`, the recorded name, and ignores `en_obs`: in a snapshot that holds the
// source under a new name this finds nothing. For an item, the id and the source's name must both
// agree.
std::optional<std::string> valor_en(const AjusteSolo& a, const Instantanea& i) {
    if (a.ajuste == Ajuste::volumen || a.ajuste == Ajuste::silencio) {
        const EntradaCompleta* e = entrada_de(i, a.fuente);
        if (!e) return std::nullopt;
        return a.ajuste == Ajuste::volumen ? decibelios(e->audio->volumenDb) : std::string(sonido(e->audio->silenciada));
    }
    const FuenteGuardada* f = item_de(i, a.escena, a.id, a.en_grupo);
    if (!f || f->nombre != a.fuente) return std::nullopt;
    if (a.ajuste == Ajuste::visibilidad) return std::string(vista(f->visible));
    if (!f->posicion) return std::nullopt;
    return sitio(*f->posicion);
}

std::string que_es(const AjusteSolo& a) {
    const std::string& fuente = a.en_obs.empty() ? a.fuente : a.en_obs;
    switch (a.ajuste) {
        case Ajuste::volumen: return "Volumen de " + entre(fuente);
        case Ajuste::silencio: return "Sonido de " + entre(fuente);
        case Ajuste::visibilidad: return entre(fuente) + " en " + entre(a.escena);
        case Ajuste::sitio: return "Sitio de " + entre(fuente) + " en " + entre(a.escena);
    }
    return {};
}

// Changes nothing when the snapshot lacks the input or the item. The value goes in as a number or
// a flag, not as the rounded text, so no precision is lost.
void poner_en(Instantanea& i, const AjusteSolo& a) {
    if (a.ajuste == Ajuste::volumen || a.ajuste == Ajuste::silencio) {
        const std::string& nombre = a.en_obs.empty() ? a.fuente : a.en_obs;
        if (!i.completo) return;
        for (auto& e : i.completo->entradas) {
            if (e.nombre != nombre || !e.audio) continue;
            if (a.ajuste == Ajuste::volumen) e.audio->volumenDb = a.db;
            else e.audio->silenciada = a.silenciada;
        }
        return;
    }
    // The item in the simple part by its id, and in the full part as the
    // lists of differences match items: the n-th that shows its source.
    for (auto& e : a.en_grupo ? i.grupos : i.escenas) {
        if (e.nombre != a.escena) continue;
        for (std::size_t k = 0; k < e.fuentes.size(); ++k) {
            FuenteGuardada& f = e.fuentes[k];
            if (f.id != a.id) continue;
            // Counts the earlier items of the scene that show the same source. For Cam, Logo, Cam
            // and the item at k = 2, n is 1, so the search below takes the second Cam of the full
            // part.
            const auto n = static_cast<std::size_t>(std::count_if(e.fuentes.begin(), e.fuentes.begin() + static_cast<std::ptrdiff_t>(k),
                                                       [&](const FuenteGuardada& x) { return x.nombre == f.nombre; }));
            if (a.ajuste == Ajuste::visibilidad) f.visible = a.visible;
            else if (f.posicion) f.posicion = a.posicion;
            if (!i.completo) continue;
            for (auto& c : a.en_grupo ? i.completo->grupos : i.completo->escenas) {
                if (c.nombre != a.escena) continue;
                std::size_t vistos = 0;
                Elemento* hallado = nullptr;
                // `vistos` advances only on items with the right source, because the name is
                // tested first.
                for (auto& x : c.elementos)
                    if (x.fuente == f.nombre && vistos++ == n) {
                        hallado = &x;
                        break;
                    }
                if (!hallado) continue;
                Elemento& el = *hallado;
                if (a.ajuste == Ajuste::visibilidad) {
                    el.visible = a.visible;
                } else if (el.transformacion.is_object()) {
                    el.transformacion["positionX"] = a.posicion[0];
                    el.transformacion["positionY"] = a.posicion[1];
                }
            }
        }
    }
}

// Both requests go in one batch, the write first and the read second, so the text returned tells
// what OBS holds afterwards rather than what was asked. The setting is taken by value because the
// coroutine still needs it after suspending; the channel is a reference and must outlive the task.
QCoro::Task<ResultadoObs<std::string>> devolver_solo(Canal& canal, AjusteSolo a) {
    std::vector<Pedido> lote;
    if (a.ajuste == Ajuste::volumen || a.ajuste == Ajuste::silencio) {
        const nlohmann::json nombre = {{"inputName", a.en_obs.empty() ? a.fuente : a.en_obs}};
        nlohmann::json poner = nombre;
        if (a.ajuste == Ajuste::silencio) {
            poner["inputMuted"] = a.silenciada;
            lote = {pedido("SetInputMute", std::move(poner)), pedido("GetInputMute", nombre)};
        } else {
            // OBS's JSON has no -inf: a fader at silence goes back by its multiplier.
            if (std::isfinite(a.db)) poner["inputVolumeDb"] = a.db;
            else poner["inputVolumeMul"] = 0;
            lote = {pedido("SetInputVolume", std::move(poner)), pedido("GetInputVolume", nombre)};
        }
    } else {
        // The item is addressed by scene and id, so a renamed source makes no difference here,
        // unlike the input requests above.
        const nlohmann::json item = {{"sceneName", a.escena}, {"sceneItemId", a.id}};
        nlohmann::json poner = item;
        if (a.ajuste == Ajuste::visibilidad) {
            poner["sceneItemEnabled"] = a.visible;
            lote = {pedido("SetSceneItemEnabled", std::move(poner)), pedido("GetSceneItemEnabled", item)};
        } else {
            // Sends the two position keys alone, so scale, rotation and crop are not part of the
            // request.
            poner["sceneItemTransform"] = {{"positionX", a.posicion[0]}, {"positionY", a.posicion[1]}};
            lote = {pedido("SetSceneItemTransform", std::move(poner)), pedido("GetSceneItemTransform", item)};
        }
    }
    auto r = co_await lote_hasta_fallo_por_pedido(canal, std::move(lote));
    // Either request failing ends the call with its error. Past this loop r[1], the answer to the
    // read, can be dereferenced.
    for (const auto& c : r)
        if (!c.ok()) co_return lib::falla(c.error());
    const nlohmann::json& leido = *r[1];
    AjusteSolo visto = a;
    switch (a.ajuste) {
        case Ajuste::volumen:
            // A missing or non-numeric level is read as silence, since JSON cannot carry -inf.
            visto.db = leer::numero(leido, "inputVolumeDb").value_or(-INFINITY);
            break;
        // A missing flag becomes the opposite of the one requested, so an unreadable answer cannot
        // look like success: after asking for mute, no `inputMuted` reads as "con sonido".
        case Ajuste::silencio: visto.silenciada = leer::booleano(leido, "inputMuted").value_or(!a.silenciada); break;
        case Ajuste::visibilidad: visto.visible = leer::booleano(leido, "sceneItemEnabled").value_or(!a.visible); break;
        case Ajuste::sitio: {
            const auto t = leido.find("sceneItemTransform");
            const nlohmann::json vacio = nlohmann::json::object();
            const nlohmann::json& tr = t != leido.end() && t->is_object() ? *t : vacio;
            // NAN turns a missing coordinate into "?", so the text returned cannot equal a
            // recorded finite place.
            visto.posicion = {leer::numero(tr, "positionX").value_or(NAN), leer::numero(tr, "positionY").value_or(NAN)};
            break;
        }
    }
    co_return valor_de(visto);
}

}  // namespace obs::respaldo
