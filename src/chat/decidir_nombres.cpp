// The decider's proposal set against OBS's names: its scene and source
// names turned into OBS's own, a message that names a scene turned into
// putting it on air, a short name of several things left for the card to
// offer, a slip in a name kept for the refusal to correct; and a scene asked
// for that this collection does not have.

#include "chat/decidir_interno.hpp"

#include "decisor/texto.hpp"
#include "obs/acciones/audio.hpp"

#include <algorithm>

namespace chat {

using namespace decidir_interno;

namespace {

// The argument `clave` set to OBS's `nombre`, and the card's sentence
// naming OBS's thing as OBS spells it.
void poner_nombre(decisor::Propuesta& p, const std::string& clave, const std::string& nombre) {
    auto it = p.argumentos.find(clave);
    if (it == p.argumentos.end()) return;
    if (it->second.is_string()) {
        const std::string antes = "«" + it->second.get<std::string>() + "»";
        if (const auto en = p.razon.find(antes); en != std::string::npos) p.razon.replace(en, antes.size(), "«" + nombre + "»");
    }
    it->second = nombre;
}

// Resolves the text argument `clave` against `lista` in place; the name
// found, or nothing (the value then stays as the decider wrote it).
std::optional<std::string> resolver(decisor::Propuesta& p, const char* clave, const std::vector<std::string>& lista,
                                    std::optional<NombreParecido>& parecido, std::string_view mensaje) {
    auto it = p.argumentos.find(clave);
    if (it == p.argumentos.end() || !it->second.is_string()) return std::nullopt;
    // The decider reads a folded message: the name goes back to the
    // streamer's spelling, so that of «Juego» and «JUEGO» the one written is
    // the one found.
    const std::string dicho =
        decisor::como_se_escribio(mensaje, it->second.get<std::string>()).value_or(it->second.get<std::string>());
    auto nombre = decisor::resolver_nombre(dicho, lista);
    // «el texto de las redes» for «Texto Redes»: the one name most of the
    // words point at.
    // So does «el texto de las redes» beside a group «Redes»: more of its
    // words point at «Texto Redes», which holds the group's name.
    if (!decisor::mismo_nombre(dicho, lista)) {
        auto mas = decisor::nombres_por_palabras(palabras_de_nombre(" " + decisor::clave_nombre(dicho) + " "), lista);
        if (mas.size() == 1 && (!nombre || (mas.front() != *nombre && !decisor::nombres_por_parte(*nombre, mas).empty())))
            nombre = std::move(mas.front());
    }
    if (nombre) {
        poner_nombre(p, clave, *nombre);
        return nombre;
    }
    it->second = dicho;
    if (auto cerca = decisor::nombre_parecido(dicho, lista); cerca && !parecido)
        parecido = NombreParecido{clave, dicho, *cerca};
    return nombre;
}

// OBS's own name, case and accents aside, replaces what was written; then
// the one name the spoken one is a part of («música» for «Música de Fondo»,
// «micro» for «Micrófono»). Several such names: the card offers them,
// unless what was said is a mixer word ("micro"), which the audio actions
// read as a kind of input.
void resolver_audio(decisor::Propuesta& p, const std::vector<std::string>& fuentes,
                    std::optional<NombreParecido>& parecido, Opciones* opciones) {
    auto it = p.argumentos.find("fuente");
    if (it == p.argumentos.end() || !it->second.is_string()) return;
    const std::string dicho = it->second.get<std::string>();
    // The name as written, case and accents aside; of names alike but for
    // those, the one spelt so; then the longest name inside what was said.
    auto mismos = decisor::mismos_nombres(dicho, fuentes);
    if (mismos.empty()) mismos = decisor::nombres_en_texto(dicho, fuentes, dicho);
    if (mismos.size() == 1) {
        it->second = std::move(mismos.front());
        return;
    }
    if (mismos.size() > 1 && opciones) {
        p.argumentos.erase(it);
        (*opciones)["fuente"] = std::move(mismos);
        return;
    }
    auto partes = decisor::nombres_por_parte(dicho, fuentes);
    // «el audio del juego» for «Audio Juego»: the one name most of its
    // words point at.
    if (partes.empty()) partes = decisor::nombres_por_palabras(palabras_de_nombre(" " + decisor::clave_nombre(dicho) + " "), fuentes);
    // «el juego» with «Captura de Juego» and «Audio del Juego»: the one of
    // them whose name says it sounds.
    if (partes.size() > 1) {
        std::vector<std::string> suenan;
        for (const auto& n : partes)
            if (decisor::simulado::nombre_que_suena(n)) suenan.push_back(n);
        if (suenan.size() == 1) partes = std::move(suenan);
    }
    if (partes.size() == 1) {
        it->second = partes.front();
        return;
    }
    if (obs::acciones::palabra_del_mezclador(dicho)) return;
    if (partes.size() > 1 && opciones) {
        p.argumentos.erase(it);
        (*opciones)["fuente"] = std::move(partes);
        return;
    }
    if (auto cerca = decisor::nombre_parecido(dicho, fuentes); cerca && !parecido)
        parecido = NombreParecido{"fuente", dicho, *cerca};
}

void sin_accion(decisor::Propuesta& p) {
    p.accion.reset();
    p.argumentos.clear();
    p.razon = std::string(decisor::simulado::NO_LO_SE);
}

}  // namespace

std::optional<NombreParecido> resolver_nombres(decisor::Propuesta& p, std::string_view mensaje,
                                               const ContextoObs& contexto, Opciones* opciones) {
    std::optional<NombreParecido> parecido;
    // «¿la escena de juego se ve bien?»: a complaint or a question that
    // names a scene speaks of it; it never puts it on air.
    if (p.accion && *p.accion == CAMBIAR_ESCENA && queja_o_pregunta(mensaje)) {
        sin_accion(p);
        p.regla = decisor::REGLA_POR_DEFECTO;
    }
    // With OBS's names at hand, a source and a scene are taken as the
    // streamer writes them, as the scene fixing below does: «oculta el logo
    // en juego» hides OBS's «Logo» in «Juego», whatever the alias table
    // knows; «pon la escena de juego» is the scene, not a source named
    // after it. Without OBS the rules answer as they do.
    const bool ver_o_nada = (!p.accion && p.regla == decisor::REGLA_POR_DEFECTO) ||
                            (p.accion && (*p.accion == "obs.ver_fuente" || *p.accion == CAMBIAR_ESCENA));
    // The inputs and the groups are what a source is; a nested scene is one
    // only when nothing of those is named («oculta el logo en capa alertas»
    // hides the logo there; «quita las alertas» hides the nested scene).
    std::vector<std::string> fuentes = contexto.fuentes;
    for (const auto& g : contexto.grupos)
        if (std::find(fuentes.begin(), fuentes.end(), g) == fuentes.end()) fuentes.push_back(g);
    if (ver_o_nada && !pide_widget(mensaje, contexto)) {
        const EscenaNombrada nombrada = escena_nombrada(mensaje, contexto.escenas);
        const Verbo verbo = verbo_de_ver(mensaje);
        if (verbo != Verbo::ninguno) {
            const bool ocultar = verbo == Verbo::ocultar;
            std::vector<std::string> varias;
            std::optional<std::string> fuente = fuente_nombrada(nombrada.resto, fuentes, mensaje, &varias);
            if (!fuente && varias.empty())
                fuente = nombre_en_clave(nombrada.resto, contexto.anidadas, mensaje, &varias);
            std::string resto = nombrada.resto;
            if (fuente && resto.find(" " + decisor::clave_nombre(*fuente) + " ") == std::string::npos)
                resto = sin_palabras_de(resto, *fuente);
            if (fuente) {
                if (const auto k = " " + decisor::clave_nombre(*fuente) + " "; resto.find(k) != std::string::npos)
                    resto.replace(resto.find(k), k.size(), " ");
            } else if (varias.empty()) {
                // «oculta la cam en juego»: a word that is a whole scene's
                // name says where, never which source.
                std::string sin_escenas = " ";
                for (const auto& w : palabras_de_nombre(resto))
                    if (!nombra_alguno(" " + w + " ", contexto.escenas)) sin_escenas += w + " ";
                fuente = nombre_por_partes(sin_escenas, fuentes, varias);
                if (!fuente && varias.empty()) fuente = nombre_por_partes(resto, contexto.anidadas, varias);
                if (fuente) resto = sin_palabras_de(resto, *fuente);
            }
            std::optional<std::string> escena = nombrada.escena;
            if (!escena) escena = nombre_en_clave(resto, contexto.escenas, mensaje);
            if (!escena && fuente) {
                // A part of a scene's name says where only after «en» or
                // «de» («muestra el logo en la pausa»); elsewhere it is
                // another thing asked for («enseña las redes y las alertas»).
                std::size_t lugar = std::string::npos;
                for (std::string_view en : {" en ", " de ", " del "})
                    lugar = std::min(lugar, resto.find(en));
                std::vector<std::string> otras;
                if (lugar != std::string::npos)
                    escena = nombre_por_partes(resto.substr(lugar), contexto.escenas, otras);
            }
            // «vuelve a enseñar las redes» with «Texto Redes» and «Redes
            // Sociales», only the group hidden: the one that is not yet as
            // asked in the scene on air is the one meant.
            if (!escena || *escena == contexto.al_aire) {
                if (!fuente && !varias.empty()) {
                    fuente = la_que_falta(varias, ocultar, contexto);
                    if (fuente) varias.clear();
                } else if (fuente) {
                    const auto v = contexto.visibles.find(*fuente);
                    if (v != contexto.visibles.end() && v->second != ocultar) {
                        std::vector<std::string> candidatas;
                        for (const auto& w : palabras_de_nombre(nombrada.resto))
                            for (auto& n : decisor::nombres_por_parte(w, fuentes))
                                if (std::find(candidatas.begin(), candidatas.end(), n) == candidatas.end())
                                    candidatas.push_back(std::move(n));
                        if (auto otra = la_que_falta(candidatas, ocultar, contexto)) fuente = std::move(otra);
                    }
                }
            }
            if (!fuente && !varias.empty() && opciones) {
                p.accion = "obs.ver_fuente";
                p.argumentos.clear();
                p.argumentos["visible"] = !ocultar;
                if (escena) p.argumentos["escena"] = *escena;
                p.razon = "Más de una fuente puede ser la que dices (" + lista_de_nombres(varias) +
                          "): elige aquí cuál " + (ocultar ? "oculto." : "muestro.");
                (*opciones)["fuente"] = std::move(varias);
                return std::nullopt;
            }
            if (!fuente) {
                // «ocualta la camra»: a slip in the name; the refusal offers OBS's.
                for (const auto& w : palabras_de_nombre(nombrada.resto)) {
                    const auto cerca = decisor::nombre_parecido(w, fuentes);
                    if (!cerca) continue;
                    const std::string dicho = decisor::como_se_escribio(mensaje, w).value_or(w);
                    p.accion = "obs.ver_fuente";
                    p.argumentos.clear();
                    p.argumentos["fuente"] = dicho;
                    p.argumentos["visible"] = !ocultar;
                    if (nombrada.escena) p.argumentos["escena"] = *nombrada.escena;
                    p.razon = std::string(ocultar ? "Oculto «" : "Muestro «") + dicho + "».";
                    return NombreParecido{"fuente", dicho, *cerca};
                }
            }
            if (fuente) {
                p.accion = "obs.ver_fuente";
                p.argumentos.clear();
                p.argumentos["fuente"] = *fuente;
                p.argumentos["visible"] = !ocultar;
                if (escena) p.argumentos["escena"] = *escena;
                p.razon = std::string(ocultar ? "Oculto «" : "Muestro «") + *fuente + "»" +
                          (escena ? " en «" + *escena + "»." : std::string("."));
                return std::nullopt;
            }
        } else if (!p.accion && queja_o_pregunta(mensaje)) {
            // Spoken of, not asked for: left to the catch-all below.
        } else if (!nombrada.escena && !nombrada.varias.empty() && opciones &&
                   !nombra_alguno(nombrada.resto, fuentes)) {
            p.accion = std::string(CAMBIAR_ESCENA);
            p.argumentos.clear();
            (*opciones)["escena"] = nombrada.varias;
            p.razon = "Más de una escena puede ser la que dices (" + lista_de_nombres(nombrada.varias) +
                      "): elige aquí cuál pongo al aire.";
            return std::nullopt;
        } else if (nombrada.escena && !nombra_alguno(nombrada.resto, fuentes)) {
            const auto ya = p.argumentos.find("escena");
            const bool igual = p.accion && *p.accion == CAMBIAR_ESCENA && ya != p.argumentos.end() &&
                               ya->second == nlohmann::json(*nombrada.escena);
            if (igual) return std::nullopt;
            p.accion = std::string(CAMBIAR_ESCENA);
            p.argumentos.clear();
            p.argumentos["escena"] = *nombrada.escena;
            p.razon = "Pongo «" + *nombrada.escena + "» al aire.";
            return std::nullopt;
        }
    }
    const bool sin_accion_antes = !p.accion.has_value();
    if (sin_accion_antes || *p.accion == CAMBIAR_ESCENA) {
        // Only the catch-all "I do not know that" may become a scene change;
        // a refusal with a reason ("borra la carpeta de la escena Juego")
        // stays a refusal, whatever scene it mentions. Nor does a message
        // that asks for something else ("oculta el logo en pausa"): putting
        // the wrong scene on air is seen by every viewer.
        if (sin_accion_antes && p.regla != decisor::REGLA_POR_DEFECTO) return std::nullopt;
        if (decisor::simulado::pide_otra_accion(mensaje)) {
            sin_accion(p);
            return std::nullopt;
        }
        // «el juego no me deja oírme»: a complaint or a question speaks of
        // a scene; it never asks to put it on air.
        if (sin_accion_antes && queja_o_pregunta(mensaje)) return std::nullopt;
        auto escena = resolver(p, "escena", contexto.escenas, parecido, mensaje);
        std::vector<std::string> varias;
        if (!escena) escena = escena_en_mensaje(mensaje, contexto.escenas, varias);
        // «pon la charla» for «Charla con el Chat»: a part of one scene's
        // name, in a message that asks to put something on.
        if (!escena && varias.empty() && pide_poner(mensaje))
            escena = nombre_por_partes(" " + decisor::clave_nombre(mensaje) + " ", contexto.escenas, varias);
        if (!escena && !varias.empty() && opciones) {
            p.accion = std::string(CAMBIAR_ESCENA);
            p.argumentos.clear();
            p.razon = "Más de una escena puede ser la que dices (" + lista_de_nombres(varias) +
                      "): elige aquí cuál pongo al aire.";
            (*opciones)["escena"] = std::move(varias);
            return std::nullopt;
        }
        if (!escena && !parecido && pide_poner(mensaje)) {
            // «cambia a la entrevsita»: a slip in a scene's name; the refusal
            // offers OBS's, as for a source.
            for (const auto& w : palabras_de_nombre(" " + decisor::clave_nombre(mensaje) + " ")) {
                const auto cerca = decisor::nombre_parecido(w, contexto.escenas);
                if (!cerca) continue;
                const std::string dicho = decisor::como_se_escribio(mensaje, w).value_or(w);
                p.accion = std::string(CAMBIAR_ESCENA);
                p.argumentos.clear();
                p.argumentos["escena"] = dicho;
                p.razon = "Pongo «" + dicho + "» al aire.";
                return NombreParecido{"escena", dicho, *cerca};
            }
        }
        if (!escena) return parecido;
        if (sin_accion_antes) p.razon = "Pongo «" + *escena + "» al aire.";
        p.accion = std::string(CAMBIAR_ESCENA);
        p.argumentos["escena"] = *escena;
        return std::nullopt;
    }
    const bool de_obs = p.accion->starts_with("obs.");
    const bool de_audio = p.accion->starts_with("audio.");
    // A scene the message names is the scene the action uses, never the one
    // on air by default («quita la cámara de la escena juego»).
    if (de_obs && !p.argumentos.contains("escena") && p.argumentos.contains("fuente"))
        if (const auto nombrada = escena_nombrada(mensaje, contexto.escenas); nombrada.escena)
            p.argumentos["escena"] = *nombrada.escena;
    // A move reads its source as showing and hiding do: the longest name
    // the message holds, the one spelt as typed among names alike («la
    // cámara 2» is «Cámara 2», never «Cámara»).
    if (*p.accion == "obs.mover_fuente" && p.argumentos.contains("fuente")) {
        const auto nombrada = escena_nombrada(mensaje, contexto.escenas);
        std::vector<std::string> varias;
        if (auto f = fuente_nombrada(nombrada.resto, nombres_de_items(contexto), mensaje, &varias)) {
            poner_nombre(p, "fuente", *f);
        } else if (!varias.empty() && opciones) {
            p.argumentos.erase("fuente");
            p.razon = "Más de una fuente puede ser la que dices (" + lista_de_nombres(varias) +
                      "): elige aquí cuál muevo.";
            (*opciones)["fuente"] = std::move(varias);
        }
    }
    resolver(p, "escena", contexto.escenas, parecido, mensaje);
    if (de_obs) resolver(p, "fuente", nombres_de_items(contexto), parecido, mensaje);
    if (de_audio) resolver_audio(p, contexto.fuentes, parecido, opciones);
    // The mic's filter chain is for the input the message names as every
    // action reads one («ponle filtros al Micro 2»); none named, the handler
    // finds the mic.
    if (*p.accion == "audio.preparar_micro" && !p.argumentos.contains("entrada"))
        if (auto f = nombre_en_clave(" " + decisor::clave_nombre(mensaje) + " ", contexto.fuentes, mensaje))
            p.argumentos["entrada"] = *f;
    // Only what acts on OBS's existing names: an action that creates a scene
    // may name it close to one that exists.
    if (!de_obs && !de_audio) return std::nullopt;
    return parecido;
}

std::optional<std::string> escena_que_falta(std::string_view mensaje, const ContextoObs& contexto) {
    if (contexto.escenas.empty() || !pide_poner(mensaje, false) || decisor::simulado::pide_otra_accion(mensaje))
        return std::nullopt;
    const auto palabras = palabras_de_nombre(" " + decisor::clave_nombre(mensaje) + " ");
    if (palabras.empty() || palabras.size() > 3) return std::nullopt;
    // «pon el directo», «pon música»: words of the stream, never a scene's name.
    static constexpr std::string_view DEL_DIRECTO[] = {
        "stream", "directo", "emision", "grabacion", "video", "audio", "sonido", "musica", "micro", "microfono",
        "camara", "volumen", "bitrate", "resolucion", "clip", "clips", "repeticion", "replay"};
    for (const auto& w : palabras)
        if (std::find(std::begin(DEL_DIRECTO), std::end(DEL_DIRECTO), w) != std::end(DEL_DIRECTO)) return std::nullopt;
    auto nombres = nombres_de_items(contexto);
    nombres.insert(nombres.end(), contexto.escenas.begin(), contexto.escenas.end());
    for (const auto& w : palabras)
        if (!decisor::nombres_por_parte(w, nombres).empty() || decisor::nombre_parecido(w, nombres)) return std::nullopt;
    std::string dicho;
    for (const auto& w : palabras) dicho += (dicho.empty() ? "" : " ") + w;
    return decisor::como_se_escribio(mensaje, dicho).value_or(dicho);
}

}  // namespace chat
