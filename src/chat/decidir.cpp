#include "chat/decidir.hpp"

#include "decisor/bitacora.hpp"
#include "decisor/texto.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/base/numeros.hpp"
#include "lib/base/utf8.hpp"
#include "obs/acciones/audio.hpp"
#include "obs/acciones/catalogo.hpp"
#include "obs/estado.hpp"
#include "obs/lectura.hpp"
#include "obs/leer.hpp"
#include "obs/peticion.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "plataforma/reloj.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace chat {

namespace catalogo = obs::acciones::catalogo;

namespace {

constexpr std::string_view CAMBIAR_ESCENA = "obs.cambiar_escena";

std::uint64_t ms_entre(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    const auto d = std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
    return d > 0 ? static_cast<std::uint64_t>(d) : 0;
}

std::size_t palabras(std::string_view texto) {
    std::size_t n = 0;
    bool dentro = false;
    for (char32_t c : lib::utf8::decodificar(texto)) {
        const bool espacio = lib::utf8::es_espacio(c);
        if (!espacio && !dentro) ++n;
        dentro = !espacio;
    }
    return n;
}

// The scene of `escenas` that the message names in whole words, as a
// source's name is read (nombre_en_clave): the longest key, the one spelt as
// typed among names alike; two named alike long go to `varias`. The first
// word "escena" is what the streamer asks for ("ponme la escena brb"), never
// the name of a scene called "Escena": only a second one is.
std::optional<std::string> escena_en_mensaje(std::string_view mensaje, const std::vector<std::string>& escenas,
                                             std::vector<std::string>& varias) {
    std::string acolchado = " " + decisor::clave_nombre(mensaje) + " ";
    if (const auto p = acolchado.find(" escena "); p != std::string::npos) acolchado.erase(p, 7);
    auto nombres = decisor::nombres_en_texto(acolchado, escenas, mensaje);
    if (nombres.size() == 1) return std::move(nombres.front());
    if (nombres.size() > 1) varias = std::move(nombres);
    return std::nullopt;
}

std::vector<std::string> palabras_de_nombre(std::string_view acolchado);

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

// The name of `lista` whose key the padded key text holds in whole words,
// the longest first; keys under 3 bytes never count. Of names alike but for
// case and accents, the one spelt as in `escrito` (the message as typed);
// where the spelling does not tell them apart, or two names are named alike
// long, none, and those names in `varias` when asked for. Every action that
// names a source reads it through here.
std::optional<std::string> nombre_en_clave(const std::string& acolchado, const std::vector<std::string>& lista,
                                           std::string_view escrito = {},
                                           std::vector<std::string>* varias = nullptr) {
    auto nombres = decisor::nombres_en_texto(acolchado, lista, escrito.empty() ? std::string_view(acolchado) : escrito);
    if (nombres.size() == 1) return std::move(nombres.front());
    if (varias && nombres.size() > 1) *varias = std::move(nombres);
    return std::nullopt;
}

// Whether the padded key text names one or more of `lista` in whole words.
bool nombra_alguno(const std::string& acolchado, const std::vector<std::string>& lista) {
    return !decisor::nombres_en_texto(acolchado, lista, acolchado).empty();
}

// The words of a padded key text that may be (part of) a name: what says
// what to do, and the small words around it, are left out.
std::vector<std::string> palabras_de_nombre(std::string_view acolchado) {
    static constexpr std::string_view DE_LA_PETICION[] = {
        "pon",    "ponme",  "poner",    "pongas", "cambia",  "cambiame",  "pasa",     "pasame", "vamos",
        "escena", "fuente", "quita",    "quitame", "oculta", "ocultame",  "esconde",  "escondeme",
        "muestra", "muestrame", "ensena", "ensename", "saca", "enciende", "apaga", "ahora", "favor", "plis",
        "porfa", "vuelve", "volvemos", "regresa", "otra", "vez", "nuevo"};
    std::vector<std::string> palabras;
    std::size_t i = 0;
    while (i < acolchado.size()) {
        const auto fin = std::min(acolchado.find(' ', i), acolchado.size());
        const std::string_view w = acolchado.substr(i, fin - i);
        i = fin + 1;
        if (w.size() < 3 || decisor::palabra_vacia(w)) continue;
        if (std::find(std::begin(DE_LA_PETICION), std::end(DE_LA_PETICION), w) != std::end(DE_LA_PETICION)) continue;
        palabras.emplace_back(w);
    }
    return palabras;
}

// Whether a message the rules could not place says to put something on
// («pon», «cambia a», «pásame a»), or (con_escena) names a scene as such.
bool pide_poner(std::string_view mensaje, bool con_escena = true) {
    const std::string t = " " + decisor::clave_nombre(mensaje) + " ";
    for (std::string_view v : {" pon ", " ponme ", " poner ", " pones ", " pongas ", " pondrias ", " cambia ",
                               " cambias ", " cambiame ", " pasa ", " pasame ", " vamos ",
                               " vuelve a ", " vuelve con ", " volvemos a ", " volvemos con ", " regresa a "})
        if (t.find(v) != std::string::npos) return true;
    return con_escena && t.find(" escena ") != std::string::npos;
}

// The source a message names, read one way for every action that names
// one (show, hide, move): nombre_en_clave's name, unless more of the words
// point at one other name that holds it («el texto de las redes» is «Texto
// Redes», not the group «Redes»).
std::optional<std::string> fuente_nombrada(const std::string& acolchado, const std::vector<std::string>& lista,
                                           std::string_view escrito, std::vector<std::string>* varias) {
    auto fuente = nombre_en_clave(acolchado, lista, escrito, varias);
    if (!fuente) return fuente;
    auto mas = decisor::nombres_por_palabras(palabras_de_nombre(acolchado), lista);
    if (mas.size() == 1 && mas.front() != *fuente && !decisor::nombres_por_parte(*fuente, mas).empty())
        return std::move(mas.front());
    return fuente;
}

// Whether a message the rules could not place complains or asks rather
// than asks for something: it speaks of what it names («el audio del juego
// está re fuerte», «¿se ve bien la escena de charla?»), and a scene named so
// is never the one to put on air. A message that says to put something on
// is a request whatever else it says.
bool queja_o_pregunta(std::string_view mensaje) {
    const std::string t = " " + decisor::clave_nombre(mensaje) + " ";
    for (std::string_view w : {" que ", " q ", " como ", " por que ", " porque ", " cuando ", " donde ", " cual ",
                               " quien "})
        if (t.starts_with(w)) return true;
    if (pide_poner(mensaje, false)) return false;
    if (mensaje.find('?') != std::string_view::npos || mensaje.find("\u00BF") != std::string_view::npos) return true;
    if (sonido::queja(mensaje) || decisor::simulado::habla_de_eco(mensaje)) return true;
    // Words of a complaint; not «está» («quiero esta escena») nor «deja»
    // («deja la de juego»), which a request says as well.
    static constexpr std::string_view DE_QUEJA[] = {
        " no ",     " ni ",       " nunca ",  " oye ",    " oyen ",    " oir ",       " oirme ",    " oigo ",
        " escucha ", " escucho ", " escucharme ", " suena ", " sonido ", " audio ",   " volumen ",  " fuerte ",
        " alto ",   " alta ",     " bajo ",   " flojo ",  " eco ",     " ruido ",     " funciona ", " falla ",
        " mal ",    " fatal ",    " raro ",   " lag ",    " negro ",   " congela ",   " congelado "};
    for (auto w : DE_QUEJA)
        if (t.find(w) != std::string::npos) return true;
    return false;
}

// `acolchado` without the words of 3 bytes and more that point at one of
// `nombres` (as a part of it), padded with spaces.
std::string sin_palabras_de(const std::string& acolchado, const std::vector<std::string>& nombres) {
    std::string resto = " ";
    std::size_t i = 1;
    while (i < acolchado.size()) {
        const auto fin = std::min(acolchado.find(' ', i), acolchado.size());
        const std::string w = acolchado.substr(i, fin - i);
        i = fin + 1;
        if (w.empty()) continue;
        const bool suya = w.size() >= 3 && !decisor::nombres_por_parte(w, nombres).empty();
        if (!suya) resto += w + " ";
    }
    return resto;
}
std::string sin_palabras_de(const std::string& acolchado, const std::string& nombre) {
    return sin_palabras_de(acolchado, std::vector<std::string>{nombre});
}

// The one name of `lista` that the words of `acolchado` point at as parts
// of it; several that tie go to `varias`.
std::optional<std::string> nombre_por_partes(const std::string& acolchado, const std::vector<std::string>& lista,
                                             std::vector<std::string>& varias) {
    auto nombres = decisor::nombres_por_palabras(palabras_de_nombre(acolchado), lista);
    if (nombres.size() == 1) return std::move(nombres.front());
    varias = std::move(nombres);
    return std::nullopt;
}

// «la escena de X», «la escena X», «en la escena X»: the scene the message
// names as a scene, whatever its verb, and the message's key text without
// those words (where a source may still be named). A short name of several
// scenes leaves them in `varias`.
struct EscenaNombrada {
    std::optional<std::string> escena;
    std::string resto;  // padded with spaces
    std::vector<std::string> varias;
};
EscenaNombrada escena_nombrada(std::string_view mensaje, const std::vector<std::string>& escenas) {
    EscenaNombrada r{std::nullopt, " " + decisor::clave_nombre(mensaje) + " "};
    const auto p = r.resto.find(" escena ");
    if (p == std::string::npos) return r;
    std::size_t desde = p + 8;
    for (std::string_view enlace : {"de la ", "del ", "de "})
        if (r.resto.compare(desde, enlace.size(), enlace) == 0) {
            desde += enlace.size();
            break;
        }
    const std::string tras = " " + r.resto.substr(desde);
    const std::string* elegida = nullptr;
    std::size_t largo = 0;
    for (const auto& e : escenas) {
        const std::string k = decisor::clave_nombre(e);
        if (k.empty() || tras.compare(0, k.size() + 2, " " + k + " ") != 0) continue;
        // Among names with the same key, the one spelt as in the message.
        const bool escrita = mensaje.find(e) != std::string_view::npos;
        if (k.size() > largo || (k.size() == largo && escrita && elegida && mensaje.find(*elegida) == std::string_view::npos)) {
            largo = k.size();
            elegida = &e;
        }
    }
    if (!elegida) {
        // «la escena de charla» for «Charla con el Chat»: the words right
        // after it that are parts of scene names, a part of one name.
        std::string nombra = " ";
        for (const auto& w : palabras_de_nombre(tras)) {
            if (decisor::nombres_por_parte(w, escenas).empty()) break;
            nombra += w + " ";
        }
        const auto escena = nombre_por_partes(nombra, escenas, r.varias);
        if (!escena) return r;
        r.escena = *escena;
        r.resto = r.resto.substr(0, p + 1) + sin_palabras_de(tras, *escena).substr(1);
        return r;
    }
    r.escena = *elegida;
    r.resto = r.resto.substr(0, p + 1) + r.resto.substr(desde + largo + 1);
    return r;
}

enum class Verbo { ninguno, ocultar, mostrar };
Verbo verbo_de_ver(std::string_view mensaje) {
    const std::string t = " " + decisor::clave_nombre(mensaje) + " ";
    for (std::string_view v : {" quita ", " quitame ", " oculta ", " ocultame ", " esconde ", " escondeme ", " apaga "})
        if (t.find(v) != std::string::npos) return Verbo::ocultar;
    // «vuelve a poner la cámara», «pon otra vez el logo»: putting a thing
    // back is showing it again (a scene named so is still put on air below).
    for (std::string_view v : {" muestra ", " muestrame ", " ensena ", " ensename ", " saca ", " enciende ",
                               " vuelve a poner ", " vuelve a sacar ", " vuelve a mostrar ", " vuelve a ensenar ",
                               " pon otra vez ", " pon de nuevo ", " ponme otra vez ", " ponme de nuevo "})
        if (t.find(v) != std::string::npos) return Verbo::mostrar;
    return Verbo::ninguno;
}

// Whether the message asks for a widget or a design, once the words that
// name one of OBS's own things are left out: «esconde la alerta del sub» is
// about OBS's «Alerta Sub», «pon un reloj en juego» about a clock.
bool pide_widget(std::string_view mensaje, const ContextoObs& contexto) {
    if (!decisor::simulado::pide_widget_o_diseno(mensaje)) return false;
    auto nombres = nombres_de_items(contexto);
    nombres.insert(nombres.end(), contexto.escenas.begin(), contexto.escenas.end());
    return decisor::simulado::pide_widget_o_diseno(
        sin_palabras_de(" " + decisor::clave_nombre(mensaje) + " ", nombres));
}

// Of `candidatas`, the only one not yet as asked (shown, for a hide; hidden,
// for a show) in the scene on air; none when several or none are, or one of
// them is not in that scene.
std::optional<std::string> la_que_falta(const std::vector<std::string>& candidatas, bool ocultar,
                                        const ContextoObs& contexto) {
    std::optional<std::string> una;
    for (const auto& n : candidatas) {
        const auto v = contexto.visibles.find(n);
        if (v == contexto.visibles.end()) return std::nullopt;
        if (v->second != ocultar) continue;
        if (una && *una != n) return std::nullopt;
        una = n;
    }
    return una;
}

// «Cámara» y «Camara»; «A», «B» y «C».
std::string lista_de_nombres(const std::vector<std::string>& nombres) {
    std::string s;
    for (std::size_t i = 0; i < nombres.size(); ++i)
        s += (i == 0 ? "" : i + 1 == nombres.size() ? " y " : ", ") + ("«" + nombres[i] + "»");
    return s;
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

namespace {

// «pon la de juego y silencia la música»: a card does one thing, the first
// request's, which replaces `tomada`. The first later part of the message,
// split at its «y», that asks for something else, as the streamer wrote it;
// none when every part asks for that or for nothing the rules know.
std::optional<std::string> parte_no_tomada(std::string_view mensaje, decisor::Propuesta& tomada,
                                           const ContextoObs& contexto) {
    if (mensaje.size() > 400) return std::nullopt;
    std::vector<std::string_view> partes;
    std::size_t desde = 0;
    for (std::size_t i = 0; i + 3 <= mensaje.size(); ++i) {
        const bool y = mensaje[i] == ' ' && (mensaje[i + 1] == 'y' || mensaje[i + 1] == 'Y') &&
                       (i + 2 == mensaje.size() || mensaje[i + 2] == ' ');
        if (!y) continue;
        partes.push_back(mensaje.substr(desde, i - desde));
        desde = i + 2;
    }
    if (partes.empty()) return std::nullopt;
    partes.push_back(mensaje.substr(desde));
    struct Parte {
        std::string_view texto;
        decisor::Propuesta propuesta;
    };
    std::vector<Parte> con_accion;
    std::string_view anterior;
    for (auto parte : partes) {
        parte = lib::utf8::recortar(parte);
        if (parte.empty()) continue;
        decisor::Propuesta p = decisor::simulado::decidir(parte, contexto.escenas, contexto.fuentes);
        bool sirve = !resolver_nombres(p, parte, contexto) && p.accion;
        // «enseña las redes y las alertas»: a part with no verb of its own
        // takes the one the part before it began with.
        if (!sirve && !anterior.empty()) {
            const auto espacio = anterior.find(' ');
            const std::string con_verbo = std::string(anterior.substr(0, espacio)) + " " + std::string(parte);
            decisor::Propuesta q = decisor::simulado::decidir(con_verbo, contexto.escenas, contexto.fuentes);
            if (!resolver_nombres(q, con_verbo, contexto) && q.accion) {
                p = std::move(q);
                sirve = true;
            }
        }
        anterior = parte;
        if (!sirve) continue;
        con_accion.push_back({parte, std::move(p)});
    }
    // The same action on the same thing, maybe said in fewer words.
    const auto misma = [](const decisor::Propuesta& a, const decisor::Propuesta& b) {
        if (!a.accion || !b.accion || *a.accion != *b.accion) return false;
        for (const auto& [k, v] : a.argumentos) {
            const auto t = b.argumentos.find(k);
            if (t == b.argumentos.end() || t->second != v) return false;
        }
        return true;
    };
    if (con_accion.size() < 2) return std::nullopt;
    // Two requests: the card is the first one's, whatever the whole message
    // was read as, and the line names the first other one.
    const auto& primera = con_accion.front();
    const auto otra = std::find_if(con_accion.begin() + 1, con_accion.end(),
                                   [&](const Parte& x) { return !misma(x.propuesta, primera.propuesta); });
    if (otra == con_accion.end()) return std::nullopt;
    tomada = primera.propuesta;
    return std::string(otra->texto);
}

// The scenes that hold `fuente`, as an item or inside one of their groups,
// in OBS's order.
std::vector<std::string> escenas_con(const ContextoObs& contexto, const std::string& fuente) {
    const auto tiene = [&](const std::string& lista) {
        const auto it = contexto.items.find(lista);
        return it != contexto.items.end() && std::find(it->second.begin(), it->second.end(), fuente) != it->second.end();
    };
    std::vector<std::string> escenas;
    for (const auto& e : contexto.escenas) {
        bool en = tiene(e);
        if (const auto it = contexto.items.find(e); !en && it != contexto.items.end())
            for (const auto& g : contexto.grupos)
                en = en || (std::find(it->second.begin(), it->second.end(), g) != it->second.end() && tiene(g));
        if (en) escenas.push_back(e);
    }
    return escenas;
}

// A source shown, hidden or moved with no scene said acts in the scene on
// air when that holds it, else in the one scene that does: the card names
// that scene and carries it, so the click acts where the card said. Held
// by several scenes, none on air: the streamer says which.
void decir_donde(decisor::Propuesta& p, const ContextoObs& contexto) {
    if (!p.accion || (*p.accion != "obs.ver_fuente" && *p.accion != "obs.mover_fuente")) return;
    const auto f = p.argumentos.find("fuente");
    if (f == p.argumentos.end() || !f->second.is_string() || p.argumentos.contains("escena") || contexto.items.empty())
        return;
    const std::string fuente = f->second.get<std::string>();
    const bool ver = *p.accion == "obs.ver_fuente";
    const auto escenas = escenas_con(contexto, fuente);
    std::string escena;
    if (std::find(escenas.begin(), escenas.end(), contexto.al_aire) != escenas.end()) {
        escena = contexto.al_aire;
    } else if (escenas.size() == 1) {
        escena = escenas.front();
    } else if (escenas.size() > 1) {
        const auto v = p.argumentos.find("visible");
        const std::string verbo = !ver ? "mueve" : (v != p.argumentos.end() && v->second == true) ? "muestra" : "oculta";
        p.razon = "«" + fuente + "» no está en la escena al aire" +
                  (contexto.al_aire.empty() ? std::string() : " «" + contexto.al_aire + "»") + ": está en " +
                  lista_de_nombres(escenas) + ". Dime en cuál (por ejemplo «" + verbo + " " + fuente + " en " +
                  escenas.front() + "»).";
        p.accion.reset();
        p.argumentos.clear();
        p.sin_alternativas = true;
        return;
    } else {
        return;
    }
    p.argumentos["escena"] = escena;
    const std::string nombre = "«" + fuente + "»";
    if (const auto en = p.razon.find(nombre); en != std::string::npos)
        p.razon.insert(en + nombre.size(), std::string(ver ? " en «" : " de «") + escena + "»");
}

// What the refusal says when OBS's names could not be read: without a
// connection, how to make one; with one too busy, to ask again.
constexpr std::string_view SIN_OBS =
    "david no está conectado a OBS todavía, así que no sé qué escenas ni fuentes tienes. Abre OBS, pulsa "
    "«Conectar» en la pestaña «OBS» de david y vuelve a pedírmelo.";
constexpr std::string_view OBS_PERDIDO =
    "OBS no está conectado: se perdió la conexión con él (se cerró o dejó de contestar), y david lo está intentando "
    "de nuevo cada segundo. Mientras, no sé qué escenas ni fuentes tienes: en cuanto vuelva, pídemelo otra vez.";
constexpr std::string_view OBS_NO_CONTESTA =
    "OBS no me ha dicho a tiempo qué escenas y fuentes tienes, así que no sé a cuál te refieres. Vuelve a "
    "pedírmelo en un momento.";

// Whether the proposal names, or must name, one of OBS's scenes or sources:
// without OBS's lists such a name is a guess (an alias of a collection the
// streamer may not have). A message the rules could not place counts when it
// asks to put something on.
bool pide_nombres_de_obs(const decisor::Propuesta& p, std::string_view mensaje) {
    if (!p.accion) return p.regla == decisor::REGLA_POR_DEFECTO && pide_poner(mensaje, false);
    if (p.argumentos.contains("escena") || p.argumentos.contains("fuente")) return true;
    if (const auto* fila = catalogo::buscar(*p.accion))
        for (const auto& a : fila->argumentos)
            if (a.requerido && (a.nombre == "escena" || a.nombre == "fuente")) return true;
    return false;
}

// Whether a refusal may offer `id` in place of what was asked: never an
// action that deletes or cuts the stream (an offer is one click away from
// running), nor one that the present state makes wrong (starting a stream
// that is live, stopping a recording that is not running).
bool ofrecible(std::string_view id, const ContextoObs& contexto) {
    const auto* fila = catalogo::buscar(id);
    if (!fila) return false;
    if (id.starts_with("obs.borrar_") || fila->confirmacion == catalogo::ConfirmacionAccion::palabra) return false;
    const auto contradice = [](const std::optional<bool>& activo, bool iniciar) { return activo && *activo == iniciar; };
    if (id == "obs.iniciar_emision" && contradice(contexto.emitiendo, true)) return false;
    if (id == "obs.detener_emision" && contradice(contexto.emitiendo, false)) return false;
    if (id == "obs.iniciar_grabacion" && contradice(contexto.grabando, true)) return false;
    if (id == "obs.detener_grabacion" && contradice(contexto.grabando, false)) return false;
    return true;
}

// The refusal for a checked action that names a scene or a source OBS does
// not have (the streamer's words left as typed); none when every name is
// OBS's, or a word of the mixer («micro», «juego») that the audio actions
// read as a kind of input.
std::optional<std::string> nombre_que_no_tiene(const catalogo::AccionValidada& v, const ContextoObs& contexto) {
    const std::string_view id = v.accion->id;
    const bool de_obs = id.starts_with("obs."), de_audio = id.starts_with("audio.");
    if (!de_obs && !de_audio) return std::nullopt;
    const auto en = [](const std::vector<std::string>& lista, const std::string& n) {
        return std::find(lista.begin(), lista.end(), n) != lista.end();
    };
    if (const auto e = v.argumentos.find("escena"); e != v.argumentos.end() && e->second.is_string()) {
        const auto n = e->second.get<std::string>();
        if (!en(contexto.escenas, n)) return "En OBS no hay ninguna escena que se llame «" + n + "».";
    }
    if (const auto f = v.argumentos.find("fuente"); f != v.argumentos.end() && f->second.is_string()) {
        const auto n = f->second.get<std::string>();
        const bool tiene = de_audio ? en(contexto.fuentes, n) || obs::acciones::palabra_del_mezclador(n)
                                    : en(nombres_de_items(contexto), n);
        if (!tiene) return "En OBS no hay ninguna fuente que se llame «" + n + "».";
    }
    return std::nullopt;
}

// «pon la charla» on a collection without it: said of this collection, and
// the others OBS lists named, where it may be (OBS tells no other
// collection's scenes while this one is on).
std::string escena_de_otra_coleccion(const std::string& dicho, const ContextoObs& contexto) {
    std::string s = "En OBS no hay ninguna escena «" + dicho + "»";
    s += contexto.coleccion.empty() ? "." : " en esta colección de escenas, «" + contexto.coleccion + "».";
    std::vector<std::string> otras;
    for (const auto& c : contexto.colecciones)
        if (c != contexto.coleccion) otras.push_back("«" + c + "»");
    if (otras.empty()) return s;
    std::string lista;
    for (std::size_t i = 0; i < otras.size(); ++i)
        lista += (i == 0 ? "" : i + 1 == otras.size() ? " o " : ", ") + otras[i];
    s += otras.size() == 1 ? " Si está en tu otra colección, " + lista + ","
                           : " Si está en otra de tus colecciones (" + lista + "),";
    s += " cámbiala en OBS en el menú «Colección de escenas»: el cambio de colección no lo hago yo.";
    return s;
}

constexpr std::string_view CONVERSACION =
    " Pídemelo en «Conversación»: allí te lo preparo en un plan y lo ves antes de que se haga.";

constexpr std::string_view MOVER_SIN_SITIO =
    "Dime a qué sitio la muevo: arriba, abajo, a la izquierda, a la derecha, en una esquina o en el centro (por "
    "ejemplo «mueve la cámara arriba a la derecha»).";

// What a volume card without its source says it will do.
std::string razon_sin_fuente(const std::map<std::string, nlohmann::json>& argumentos) {
    const auto paso = argumentos.find("paso");
    if (paso != argumentos.end() && paso->second.is_number()) {
        const double x = paso->second.get<double>();
        return std::string(x < 0 ? "Bajo " : "Subo ") + lib::en_db(std::abs(x)) +
               " la fuente de sonido que elijas aquí, desde el volumen que tiene.";
    }
    return "Elige aquí la fuente de sonido y lo hago.";
}

}  // namespace

namespace {

// The last messages of each chat, for the next one to be read with them
// (one a line, oldest first, as the redactor reads them): the start that
// the unserved-request log reads of a message. Three, as many as a secret
// named and not given waits through. Few chats ever speak (the app's and
// the linked Telegram chat).
std::string tomar_anterior(const std::string& conversacion, std::string_view mensaje) {
    if (conversacion.empty()) return {};
    constexpr std::size_t kMensajes = 3;
    static std::mutex cerrojo;
    static std::map<std::string, std::deque<std::string>, std::less<>> ultimos;
    std::lock_guard bloqueo(cerrojo);
    std::deque<std::string>& ultimo = ultimos[conversacion];
    std::string anterior;
    for (const std::string& m : ultimo) anterior.append(m).append("\n");
    std::string este(lib::utf8::primeros(mensaje, 4 * decisor::MAXIMO_CARACTERES_PEDIDO));
    for (char& c : este)
        if (c == '\n' || c == '\r') c = ' ';
    if (ultimo.size() == kMensajes) ultimo.pop_front();
    ultimo.push_back(std::move(este));
    return anterior;
}

}  // namespace

Anotador anotador_del_sistema(std::string conversacion) {
    Anotador a;
    a.conversacion = std::move(conversacion);
    // A refused data folder is one more log that cannot be written: dropped.
    if (auto c = obs::respaldo::carpeta_respaldos(); c.ok()) a.carpeta = *c;
    a.ahora = &obs::respaldo::ahora_unix;
    return a;
}

Eleccion decidir(std::string_view mensaje, const ContextoObs& contexto) {
    return decidir(mensaje, contexto, anotador_del_sistema());
}

Eleccion decidir(std::string_view mensaje, const ContextoObs& contexto, const Anotador& anotador) {
    const std::string anterior = tomar_anterior(anotador.conversacion, mensaje);
    auto& reloj = plataforma::reloj();
    const auto inicio = reloj.monotono();
    // «ocualta la camra»: a slip in the verb is read as the verb, «mui» as
    // «muy», «scene» as «escena»; the name is left as typed, for the names
    // below to judge.
    auto nombres = nombres_de_items(contexto);
    nombres.insert(nombres.end(), contexto.escenas.begin(), contexto.escenas.end());
    const std::string leido = decisor::palabras_de_prisa(decisor::verbos_corregidos(mensaje), nombres);
    decisor::Propuesta propuesta = decisor::simulado::decidir(leido, contexto.escenas, contexto.fuentes);
    if (const auto hueco = propuesta.hueco_conversacion; hueco && contexto.con_ia && *hueco <= propuesta.razon.size())
        propuesta.razon.insert(*hueco, CONVERSACION);
    Opciones opciones;
    auto parecido = resolver_nombres(propuesta, leido, contexto, &opciones);
    // «pon la charla» with no «Charla» in this collection: said so, never
    // the catch-all.
    if (!propuesta.accion && propuesta.regla == decisor::REGLA_POR_DEFECTO && !parecido && opciones.empty())
        if (const auto falta = escena_que_falta(leido, contexto)) {
            propuesta.razon = escena_de_otra_coleccion(*falta, contexto);
            propuesta.alternativas = {"obs.listar_escenas"};
        }
    const bool sin_nombres = contexto.escenas.empty() && contexto.fuentes.empty() &&
                             pide_nombres_de_obs(propuesta, leido);
    if (sin_nombres) {
        propuesta.accion.reset();
        propuesta.argumentos.clear();
        propuesta.alternativas.clear();
        propuesta.razon = std::string(contexto.perdida ? OBS_PERDIDO : contexto.sin_conexion ? SIN_OBS : OBS_NO_CONTESTA);
        parecido.reset();
    }
    // «no se me oye»: what OBS says of that sound comes first; only when it
    // is all fine does the message go on as the rules read it.
    const auto queja = sonido::queja(leido);
    bool revisado = false;
    if (queja && contexto.sonido && !sin_nombres) {
        auto revision = sonido::revisar(*queja, leido, *contexto.sonido);
        if (revision.arreglo) {
            propuesta = std::move(*revision.arreglo);
            opciones.clear();
            parecido.reset();
            revisado = true;
        } else if (!revision.bien.empty() && !propuesta.accion) {
            propuesta.razon = revision.bien +
                              " Si aun así no se oye, el fallo está antes de OBS: mira que el aparato esté conectado y "
                              "elegido en su fuente.";
        }
    }
    // «tengo eco»: what OBS says of the mic's monitoring comes first.
    if (!queja && contexto.sonido && !sin_nombres && decisor::simulado::habla_de_eco(leido))
        if (auto eco = sonido::revisar_eco(*contexto.sonido)) {
            propuesta = std::move(*eco);
            opciones.clear();
            parecido.reset();
            revisado = true;
        }
    std::optional<std::string> otra;
    if (!parecido && !sin_nombres && !revisado) otra = parte_no_tomada(leido, propuesta, contexto);
    if (!parecido && !sin_nombres) decir_donde(propuesta, contexto);
    if (otra && propuesta.accion)
        propuesta.razon += " Hago una sola cosa por tarjeta: «" + *otra + "» no entra en esta, pídemelo aparte.";
    const auto elegido = reloj.monotono();

    std::vector<PasoEleccion> pasos;
    pasos.push_back({"Entender lo que pediste", lib::cuenta(palabras(mensaje), "palabra", "palabras"), true, 0});
    pasos.push_back({"Elegir una acción", propuesta.accion.value_or("ninguna encaja"), propuesta.accion.has_value(),
                     ms_entre(inicio, elegido)});

    const auto antes_de_comprobar = reloj.monotono();
    auto comprobado = catalogo::validar_argumentos(propuesta.para_catalogo());
    const auto* valida = std::get_if<catalogo::AccionValidada>(&comprobado);
    // «sube el volumen» names no source: the card asks for it (a picker of
    // OBS's audio inputs) rather than a refusal with nowhere to give it; so
    // does a short name of several scenes or sources (a picker of those).
    // Everything else it was told is checked as usual.
    std::optional<std::string> en_tarjeta;
    const auto* falta =
        valida ? nullptr : std::get_if<catalogo::error::FaltaArgumento>(&std::get<catalogo::ErrorCatalogo>(comprobado));
    if (falta && (opciones.contains(falta->nombre) || (falta->nombre == "fuente" && falta->id.starts_with("audio.")))) {
        const std::string nombre = falta->nombre;
        decisor::Propuesta completa = propuesta;
        completa.argumentos[nombre] = "?";
        comprobado = catalogo::validar_argumentos(completa.para_catalogo());
        valida = std::get_if<catalogo::AccionValidada>(&comprobado);
        if (valida) {
            std::get<catalogo::AccionValidada>(comprobado).argumentos.erase(nombre);
            en_tarjeta = nombre;
        } else {
            comprobado = catalogo::validar_argumentos(propuesta.para_catalogo());
        }
    }
    const bool sin_fuente = en_tarjeta == "fuente" && propuesta.accion && propuesta.accion->starts_with("audio.");
    // A name OBS does not have, spelt almost like one it has: nothing runs
    // on a guess; the refusal offers the action with OBS's name.
    std::optional<AccionSugerida> querias;
    if (parecido && valida) {
        decisor::Propuesta corregida = propuesta;
        corregida.argumentos[parecido->argumento] = parecido->nombre;
        const auto otra = catalogo::validar_argumentos(corregida.para_catalogo());
        if (const auto* v = std::get_if<catalogo::AccionValidada>(&otra)) {
            querias = AccionSugerida{v->accion->id, "¿Querías decir «" + parecido->nombre + "»?", v->argumentos};
            valida = nullptr;
        }
    }
    // A card's button only for a name OBS has: «sube la musica q es la
    // ultima cancion» must never offer to raise a source of that name.
    std::optional<std::string> desconocido;
    if (valida && !contexto.escenas.empty())
        if (auto nombre = nombre_que_no_tiene(*valida, contexto)) {
            desconocido = std::move(nombre);
            valida = nullptr;
        }
    const auto comprobado_en = reloj.monotono();
    std::string detalle = "no pasan";
    if (valida)
        detalle = valida->argumentos.empty() ? "no hacen falta"
                                             : lib::cuenta(valida->argumentos.size(), "comprobado", "comprobados");
    if (en_tarjeta) detalle += "; la " + *en_tarjeta + " se elige en la tarjeta";
    pasos.push_back({"Comprobar los argumentos", detalle, valida != nullptr, ms_entre(antes_de_comprobar, comprobado_en)});

    // The logs never change the answer: a write that fails is dropped.
    const auto ahora = [&] { return anotador.ahora ? anotador.ahora() : obs::respaldo::ahora_unix(); };
    if (anotador.carpeta) {
        decisor::Evento e;
        e.cuando = ahora();
        e.tipo = valida ? "eleccion" : "sin_accion";
        if (valida) e.accion = std::string(valida->accion->id);
        e.ok = valida != nullptr;
        e.ms = pasos[1].ms + pasos[2].ms;
        e.motor = std::string(decisor::simulado::MOTOR);
        (void)decisor::anotar_evento(*anotador.carpeta, e);
    }

    if (valida) {
        const auto& fila = *valida->accion;
        Plan plan;
        plan.accion = fila.id;
        plan.titulo = fila.titulo;
        plan.agente = catalogo::nombre(fila.agente);
        plan.razon = propuesta.razon;
        if (sin_fuente) plan.razon = razon_sin_fuente(valida->argumentos);
        plan.argumentos = valida->argumentos;
        plan.confirmacion = catalogo::nombre(fila.confirmacion);
        plan.efecto = catalogo::nombre(fila.efecto);
        plan.reversible = fila.reversible;
        plan.ejecutable = false;
        plan.pasos = std::move(pasos);
        if (en_tarjeta)
            if (auto o = opciones.find(*en_tarjeta); o != opciones.end()) plan.opciones[o->first] = std::move(o->second);
        return plan;
    }

    Negativa no;
    no.pasos = std::move(pasos);
    // Offers for a sound complaint are never about the picture or the
    // encoder; a refusal that says where OBS does it offers nothing.
    // Nor is a scene change offered for a complaint or a question: one
    // click on it would put on air what was only spoken of.
    const bool solo_habla = queja_o_pregunta(leido);
    const auto puede = [&](std::string_view id) {
        return ofrecible(id, contexto) && (!queja || sonido::ofrecible_por_sonido(id)) &&
               !(solo_habla && id == CAMBIAR_ESCENA);
    };
    if (propuesta.sin_alternativas) {
        no.mensaje = propuesta.razon;
        return no;
    }
    if (desconocido) {
        // Offers of the same kind as the action refused (a volume, not a bitrate).
        no.mensaje = *desconocido;
        const std::string pedida = propuesta.accion.value_or("");
        const std::string familia = pedida.substr(0, pedida.find('.') + 1);
        for (const auto& s : decisor::sugerencias(leido))
            if (no.enCambio.size() < 3 && s.accion.starts_with(familia) && puede(s.accion))
                no.enCambio.push_back({s.accion, std::string(s.titulo)});
        return no;
    }
    if (querias) {
        no.mensaje = "En OBS no hay ninguna " + parecido->argumento + " que se llame «" + parecido->dicho + "».";
        no.enCambio.push_back(std::move(*querias));
        for (const auto& s : decisor::sugerencias(leido))
            if (no.enCambio.size() < 3 && s.accion != no.enCambio.front().accion && puede(s.accion))
                no.enCambio.push_back({s.accion, std::string(s.titulo)});
        return no;
    }
    const auto& error = std::get<catalogo::ErrorCatalogo>(comprobado);
    no.mensaje = std::string(lib::utf8::recortar(catalogo::mostrar_error(error)));
    // A move with no place said: the place in the streamer's words, never
    // the description of the coordinates the card would need.
    if (const auto* f = std::get_if<catalogo::error::FaltaArgumento>(&error);
        f && f->id == "obs.mover_fuente" && (f->nombre == "x" || f->nombre == "y"))
        no.mensaje = std::string(MOVER_SIN_SITIO);
    // Understood, and nothing else serves until OBS answers.
    if (sin_nombres) return no;
    // A refusal that knows what serves instead offers that; otherwise what
    // the message's words find in the catalogue.
    for (const auto& id : propuesta.alternativas)
        if (const auto* fila = catalogo::buscar(id); fila && no.enCambio.size() < 3 && puede(id))
            no.enCambio.push_back({fila->id, std::string(fila->titulo)});
    if (no.enCambio.empty())
        for (const auto& s : decisor::sugerencias(leido))
            if (puede(s.accion)) no.enCambio.push_back({s.accion, std::string(s.titulo)});
    // Only a request nothing in the catalogue serves is an unmet one; an
    // action refused over its arguments was understood.
    const bool no_cubierto = std::holds_alternative<catalogo::error::SinAccion>(error) ||
                             std::holds_alternative<catalogo::error::AccionDesconocida>(error);
    if (no_cubierto && anotador.carpeta)
        (void)decisor::anotar_pedido(*anotador.carpeta, {ahora(), std::string(mensaje)}, anterior);
    return no;
}

namespace {

// One scene's (or group's) items as they show, and the groups and nested
// scenes among them, each once.
std::vector<sonido::Item> anotar_items(const nlohmann::json& lista, ContextoObs& contexto) {
    const auto anotar = [](std::vector<std::string>& v, const std::string& n) {
        if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
    };
    std::vector<sonido::Item> items;
    for (const auto& item : obs::leer::lista(lista, "sceneItems")) {
        const auto nombre = obs::leer::texto(item, "sourceName");
        if (!nombre) continue;
        const bool grupo = obs::leer::booleano(item, "isGroup").value_or(false);
        items.push_back({*nombre, obs::leer::booleano(item, "sceneItemEnabled").value_or(true), grupo});
        if (grupo) anotar(contexto.grupos, *nombre);
        else if (std::find(contexto.escenas.begin(), contexto.escenas.end(), *nombre) != contexto.escenas.end())
            anotar(contexto.anidadas, *nombre);
    }
    return items;
}

// The wait for the connection's lock until `limite`, on the state's clock.
// Made outside the coroutines: GCC 12 destroys a lambda temporary inside a
// co_await expression twice, and this one holds the clock.
auto esperar_conexion(obs::EstadoObs& estado, std::chrono::steady_clock::time_point limite) {
    auto reloj = estado.reloj;
    lib::CerrojoAsync::Armar armar = [reloj, limite](std::function<void()> aviso) {
        return std::shared_ptr<void>(reloj->alarma(limite, std::move(aviso)));
    };
    return estado.conexion->tomar_hasta(std::move(armar));
}

// The level OBS reads for an input: none for −∞ (its fader at the bottom,
// which OBS sends as a multiplier of 0 and no finite decibels).
std::optional<double> nivel_db(const nlohmann::json& r) {
    if (const auto mul = obs::leer::numero(r, "inputVolumeMul"); mul && *mul <= 0) return std::nullopt;
    const auto db = obs::leer::numero(r, "inputVolumeDb");
    if (!db || !std::isfinite(*db)) return std::nullopt;
    return db;
}

}  // namespace

std::vector<std::string> nombres_de_items(const ContextoObs& contexto) {
    std::vector<std::string> v = contexto.fuentes;
    for (const auto* lista : {&contexto.grupos, &contexto.anidadas})
        for (const auto& n : *lista)
            if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
    return v;
}

namespace {

// The scenes the last reading on a connection listed. Their items are asked
// for in that connection's next first batch, right after the scene list, so
// that the scenes as they were then cost no round trip of their own; a
// scene added since is read in a second batch, and a read of one since
// removed is simply not used. A new connection (a new heartbeat) starts with
// nothing.
struct EscenasVistas {
    std::mutex cerrojo;
    std::weak_ptr<const std::chrono::steady_clock::time_point> conexion;
    std::vector<std::string> escenas;
};
EscenasVistas& escenas_vistas() {
    static EscenasVistas e;
    return e;
}

std::vector<std::string> escenas_de_la_ultima_lectura(const obs::ClienteObs& cliente) {
    auto& e = escenas_vistas();
    std::lock_guard g(e.cerrojo);
    const auto suya = cliente.latido();
    if (!suya || e.conexion.lock() != suya) return {};
    return e.escenas;
}

void recordar_escenas(const obs::ClienteObs& cliente, const std::vector<std::string>& escenas) {
    auto& e = escenas_vistas();
    std::lock_guard g(e.cerrojo);
    e.conexion = cliente.latido();
    e.escenas = escenas;
}

}  // namespace

QCoro::Task<ContextoObs> contexto_obs(std::shared_ptr<obs::EstadoObs> estado, bool con_sonido) {
    ContextoObs contexto;
    contexto.sin_conexion = true;
    if (!estado) co_return contexto;
    contexto.sin_conexion = false;
    auto reloj = estado->reloj;
    const auto limite = reloj->monotono() + LIMITE_CONTEXTO;
    auto espera = esperar_conexion(*estado, limite);
    auto acceso = co_await std::move(espera);
    // Busy beyond the limit, or not connected: decide without OBS's names.
    if (!acceso) co_return contexto;
    if (!(*acceso)->has_value()) {
        contexto.sin_conexion = true;
        co_return contexto;
    }
    obs::ClienteObs& cliente = ***acceso;
    // OBS closed the link (or it broke) and the page is trying again.
    if (cliente.cerrada()) {
        contexto.sin_conexion = true;
        contexto.perdida = true;
        co_return contexto;
    }
    const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj->monotono());
    if (queda.count() <= 0) co_return contexto;
    const std::vector<std::string> previstas = escenas_de_la_ultima_lectura(cliente);
    std::vector<obs::protocolo::PeticionLote> peticiones(4 + previstas.size());
    peticiones[0].tipo = "GetSceneList";
    peticiones[1].tipo = "GetInputList";
    peticiones[2].tipo = "GetStreamStatus";
    peticiones[3].tipo = "GetRecordStatus";
    for (std::size_t i = 0; i < previstas.size(); ++i) {
        peticiones[4 + i].tipo = "GetSceneItemList";
        peticiones[4 + i].datos = nlohmann::json{{"sceneName", previstas[i]}};
    }
    auto lote = co_await obs::protocolo::lote(cliente, std::move(peticiones), queda);
    // Out of time: whatever had been read is dropped with the rest.
    if (!lote.ok() || lote->size() != 4 + previstas.size()) co_return contexto;
    if ((*lote)[0].ok()) {
        auto leidas = obs::lectura::leer_escenas(*(*lote)[0]);
        for (auto& e : leidas.escenas) contexto.escenas.push_back(std::move(e.nombre));
        contexto.al_aire = std::move(leidas.actual);
    }
    std::vector<std::string> tipos;
    if ((*lote)[1].ok())
        for (const auto& entrada : obs::leer::lista(*(*lote)[1], "inputs"))
            if (auto nombre = obs::leer::texto(entrada, "inputName")) {
                contexto.fuentes.push_back(std::move(*nombre));
                tipos.push_back(obs::leer::texto(entrada, "inputKind").value_or(""));
            }
    if ((*lote)[2].ok()) contexto.emitiendo = obs::leer::booleano(*(*lote)[2], "outputActive");
    if ((*lote)[3].ok()) contexto.grabando = obs::leer::booleano(*(*lote)[3], "outputActive");
    // The groups and nested scenes are items of the scenes: one more batch,
    // within the same limit, and out of time it drops everything as above.
    if (!contexto.escenas.empty()) {
        // Each listed scene's items: read in the first batch when the scene
        // was foreseen, else in one more batch within the same limit (out of
        // time, everything is dropped as above).
        std::vector<std::optional<obs::ResultadoObs<nlohmann::json>>> listas(contexto.escenas.size());
        std::vector<std::size_t> faltan;
        for (std::size_t i = 0; i < contexto.escenas.size(); ++i) {
            const auto j = std::find(previstas.begin(), previstas.end(), contexto.escenas[i]) - previstas.begin();
            if (static_cast<std::size_t>(j) < previstas.size())
                listas[i] = std::move((*lote)[4 + static_cast<std::size_t>(j)]);
            else
                faltan.push_back(i);
        }
        if (!faltan.empty()) {
            const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj->monotono());
            if (resto.count() <= 0) co_return ContextoObs{};
            std::vector<obs::protocolo::PeticionLote> items(faltan.size());
            for (std::size_t k = 0; k < faltan.size(); ++k) {
                items[k].tipo = "GetSceneItemList";
                items[k].datos = nlohmann::json{{"sceneName", contexto.escenas[faltan[k]]}};
            }
            auto leidas = co_await obs::protocolo::lote(cliente, std::move(items), resto);
            if (!leidas.ok() || leidas->size() != faltan.size()) co_return ContextoObs{};
            for (std::size_t k = 0; k < faltan.size(); ++k) listas[faltan[k]] = std::move((*leidas)[k]);
        }
        recordar_escenas(cliente, contexto.escenas);
        sonido::ItemsPorEscena por_escena;
        for (std::size_t i = 0; i < listas.size(); ++i)
            if (listas[i] && listas[i]->ok())
                por_escena.emplace_back(contexto.escenas[i], anotar_items(**listas[i], contexto));
        // What follows only adds to the names: out of time, it is left out.
        const auto hasta = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj->monotono());
        };
        if (!contexto.grupos.empty() && hasta().count() > 0) {
            std::vector<obs::protocolo::PeticionLote> de_grupos(contexto.grupos.size());
            for (std::size_t i = 0; i < de_grupos.size(); ++i) {
                de_grupos[i].tipo = "GetGroupSceneItemList";
                de_grupos[i].datos = nlohmann::json{{"sceneName", contexto.grupos[i]}};
            }
            auto r = co_await obs::protocolo::lote(cliente, std::move(de_grupos), hasta());
            if (r.ok() && r->size() == contexto.grupos.size())
                for (std::size_t i = 0; i < r->size(); ++i)
                    if ((*r)[i].ok()) por_escena.emplace_back(contexto.grupos[i], anotar_items(*(*r)[i], contexto));
        }
        for (const auto& [escena, lista] : por_escena) {
            auto& nombres = contexto.items[escena];
            for (const auto& i : lista) nombres.push_back(i.nombre);
        }
        for (const auto& [escena, lista] : por_escena) {
            const bool del_aire =
                escena == contexto.al_aire ||
                std::any_of(por_escena.begin(), por_escena.end(), [&](const auto& e) {
                    return e.first == contexto.al_aire &&
                           std::any_of(e.second.begin(), e.second.end(),
                                       [&](const sonido::Item& i) { return i.grupo && i.nombre == escena; });
                });
            if (del_aire)
                for (const auto& i : lista) contexto.visibles.emplace(i.nombre, i.visible);
        }
        if (con_sonido && hasta().count() > 0) {
            std::vector<obs::protocolo::PeticionLote> de_sonido(1 + 3 * contexto.fuentes.size());
            de_sonido[0].tipo = "GetSpecialInputs";
            for (std::size_t i = 0; i < contexto.fuentes.size(); ++i) {
                const nlohmann::json nombre = {{"inputName", contexto.fuentes[i]}};
                de_sonido[1 + 3 * i] = {"GetInputMute", nombre};
                de_sonido[2 + 3 * i] = {"GetInputVolume", nombre};
                de_sonido[3 + 3 * i] = {"GetInputAudioMonitorType", nombre};
            }
            auto r = co_await obs::protocolo::lote(cliente, std::move(de_sonido), hasta());
            if (r.ok() && r->size() == 1 + 3 * contexto.fuentes.size()) {
                std::vector<std::string> globales;
                if ((*r)[0].ok())
                    for (const auto& [clave, valor] : (*(*r)[0]).items())
                        if (valor.is_string()) globales.push_back(valor.get<std::string>());
                std::vector<sonido::Entrada> entradas;
                for (std::size_t i = 0; i < contexto.fuentes.size(); ++i) {
                    // An input without sound (an image, a text) has no mute.
                    const auto& mute = (*r)[1 + 3 * i];
                    if (!mute.ok()) continue;
                    sonido::Entrada e;
                    e.nombre = contexto.fuentes[i];
                    e.tipo = tipos[i];
                    e.silenciada = obs::leer::booleano(*mute, "inputMuted").value_or(false);
                    const auto& volumen = (*r)[2 + 3 * i];
                    e.db = volumen.ok() ? nivel_db(*volumen) : std::optional<double>(0.0);
                    if (const auto& m = (*r)[3 + 3 * i]; m.ok())
                        e.monitor = obs::leer::texto(*m, "monitorType").value_or("");
                    entradas.push_back(std::move(e));
                }
                contexto.sonido = sonido::situar(contexto.al_aire, por_escena, globales, std::move(entradas));
            }
        }
    }
    acceso->soltar();
    co_return contexto;
}

namespace {

// OBS's scene collection in use and its list, within the context's limit;
// left empty when the lock or OBS does not answer in time.
QCoro::Task<void> leer_colecciones(std::shared_ptr<obs::EstadoObs> estado, ContextoObs* contexto) {
    auto reloj = estado->reloj;
    const auto limite = reloj->monotono() + LIMITE_CONTEXTO;
    auto espera = esperar_conexion(*estado, limite);
    auto acceso = co_await std::move(espera);
    if (!acceso || !(*acceso)->has_value()) co_return;
    obs::ClienteObs& cliente = ***acceso;
    const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj->monotono());
    if (cliente.cerrada() || queda.count() <= 0) co_return;
    std::vector<obs::protocolo::PeticionLote> peticion(1);
    peticion[0].tipo = "GetSceneCollectionList";
    auto lote = co_await obs::protocolo::lote(cliente, std::move(peticion), queda);
    acceso->soltar();
    if (!lote.ok() || lote->size() != 1 || !(*lote)[0].ok()) co_return;
    const auto& r = *(*lote)[0];
    contexto->coleccion = obs::leer::texto(r, "currentSceneCollectionName").value_or("");
    for (const auto& c : obs::leer::lista(r, "sceneCollections"))
        if (c.is_string()) contexto->colecciones.push_back(c.get<std::string>());
}

}  // namespace

QCoro::Task<ContextoObs> contexto_para(std::shared_ptr<obs::EstadoObs> estado, std::string mensaje) {
    const std::string leido = decisor::verbos_corregidos(mensaje);
    ContextoObs contexto =
        co_await contexto_obs(estado, sonido::queja(leido).has_value() || decisor::simulado::habla_de_eco(leido));
    if (estado && escena_que_falta(leido, contexto)) co_await leer_colecciones(estado, &contexto);
    co_return contexto;
}

}  // namespace chat
