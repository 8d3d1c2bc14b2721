// The rules' walk over a text read into pieces: which words of a line that
// names a secret are its value, what is written for them, and what a text
// leaves to the next one.

#include "lib/redactor_lectura.hpp"
#include "lib/redactor_vistazo.hpp"

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "lib/redactor_piezas.hpp"
#include "lib/redactor_reglas.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace lib::redaccion {

namespace u = lib::unicode;
namespace u8 = lib::utf8;
using namespace rol;

namespace {

// The rules run over the pieces: the redacted text goes to `salida`, and
// `valores` says which pieces went as a value (not as a keyword or a known
// secret). `continuan`: the pieces where a value goes on from a secret named
// just before.
// `arrastre`: where a stretch of lines starts and leaves off; `en_espera`:
// set when a value is still awaited after its last piece.
void recorrer(const Leido& x, const std::vector<bool>& marcada, const std::vector<bool>& continuan, std::string& salida,
              std::vector<bool>& valores, Arrastre* arrastre = nullptr, bool* en_espera = nullptr) {
    const std::u32string& t = x.t;
    const std::vector<Trozo>& trozos = x.trozos;
    const std::vector<Lectura>& lecturas = x.lecturas;
    const std::size_t ultimo = x.ultimo;
    valores.assign(trozos.size(), false);
    // Whether the line so far is the name of a secret after articles and
    // possessives (`nombre_solo`), and whether its last piece asks for a
    // value («twitch:»).
    std::size_t linea_vista = SIZE_MAX;
    bool nombre_solo = false, con_nombre = false, pide_valor = false;
    // The date, time and sender that open a line copied from a chat: no
    // value, and the line's words start after them.
    std::size_t linea_del_prefijo = SIZE_MAX, tras_prefijo = 0;
    salida.reserve(t.size());
    Espera espera = arrastre && arrastre->valor_ahi ? Espera::valor : Espera::nada;
    Espera tras_calificativo = Espera::por_decir;
    char32_t cierre = 0;
    int piezas_entre_comillas = 0;
    // «un token», «una contraseña»: a secret spoken of, not one given; the
    // word that says what it is like ends the wait for a value right after it.
    bool indefinida = arrastre && arrastre->indefinida;
    std::string_view palabra_anterior = arrastre && arrastre->tras_indefinido ? "un" : "";
    std::size_t pieza_anterior = SIZE_MAX;
    // A name after a hard keyword («la contraseña del wifi»), and whether
    // the piece at hand comes right after it with an article in it.
    bool nombre_de_clave_dura = false;
    bool tras_nombre_con_articulo = false;
    // A soft keyword whose value the rules hide names a secret, as it does
    // once that value reads «[oculto]».
    auto nombra = [&](std::size_t k) {
        return lecturas[k].a.nombra || nombra_lo_oculto(lecturas, k, [&](std::size_t i) { return marcada[i]; });
    };
    // Whether the piece at `k` ends its sentence, a clause («tortuga,
    // gracias») or its line. («…servidor WebSocket y david…» goes on.)
    auto fin_de_frase = [&](std::size_t k) {
        const std::string_view p = lecturas[k].plano;
        if (!p.empty() && std::string_view(".!?,;").find(p.back()) != std::string_view::npos) return true;
        return siguiente(lecturas, k + 1, lecturas[k].linea) == lecturas.size();
    };
    for (std::size_t k = 0; k < trozos.size(); ++k) {
        const Trozo& z = trozos[k];
        const Lectura& l = lecturas[k];
        const std::u32string_view nucleo = l.nucleo;
        if (nucleo.empty()) {
            // Whitespace alone: copied, and a pending value is still ahead.
            u8::anexar(salida, t[z.fin]);
            continue;
        }
        const std::string_view plano = l.plano;
        const std::string_view palabra = l.palabra;
        const Analisis& a = l.a;
        if (l.linea != std::exchange(linea_del_prefijo, l.linea)) tras_prefijo = tras_prefijo_de_chat(lecturas, k);
        const char32_t cierre_de_la_linea = l.abierto;
        if (k < tras_prefijo) {
            salida += l.original;
            if (z.con_espacio) u8::anexar(salida, t[z.fin]);
            continue;
        }
        if (l.linea != std::exchange(linea_vista, l.linea)) {
            nombre_solo = true;
            con_nombre = false;
        }
        if (!con_nombre && nombra(k)) con_nombre = true;
        else if (!con_nombre && !acompana(l)) nombre_solo = false;
        pide_valor = !plano.empty() && separador_de_valor(plano.back());
        const std::string_view antes = std::exchange(palabra_anterior, palabra);
        const std::size_t previa = std::exchange(pieza_anterior, k);
        const bool tras_un_nombre = previa < k && lecturas[previa].linea == l.linea && nombra(previa);
        const bool justo_tras_nombre = std::exchange(tras_nombre_con_articulo, false);
        const bool hay_mas = k < ultimo;

        // What follows a hidden piece: one space, or the line break it
        // ended in, so the lines stay the lines they were.
        auto espacio_tras_oculto = [&] {
            if (!z.con_espacio) return;
            if (t[z.fin] == U'\n' || t[z.fin] == U'\r') u8::anexar(salida, t[z.fin]);
            else salida += ' ';
        };
        auto ocultar = [&] {
            salida += OCULTO;
            espacio_tras_oculto();
        };
        auto copiar = [&] {
            salida += l.original;
            if (z.con_espacio) u8::anexar(salida, t[z.fin]);
        };
        auto ocultar_valor = [&] {
            valores[k] = true;
            anexar_valor_oculto(salida, nucleo, cierre_de_la_linea);
            espacio_tras_oculto();
            espera = Espera::nada;
            // A scheme word hidden as a value still has its credential ahead.
            if (es_esquema(l.baja)) espera = Espera::valor;
            // A quote before what is hidden already («“[oculto]») opens no
            // value: its first reading hid the words up to the closing quote,
            // the closing quote too, and left no quote to close it.
            const char32_t c = cierre_de(nucleo.front());
            if (c != 0 && nucleo.substr(1).find(c) == std::u32string_view::npos && !solo_marcas(nucleo)) {
                espera = Espera::comillas;
                cierre = c;
                piezas_entre_comillas = 1;
            }
        };

        // An address with its key hidden in place is neither a value nor a name.
        if (!l.direccion.empty()) {
            salida += l.direccion;
            if (z.con_espacio) u8::anexar(salida, t[z.fin]);
            if (espera != Espera::comillas) espera = Espera::nada;
            continue;
        }
        // A new clause: what was awaited is not coming.
        if (espera != Espera::comillas && corte(lecturas, k)) espera = Espera::nada;
        if (espera == Espera::comillas) {
            valores[k] = true;
            const bool cerrada = nucleo.find(cierre) != std::u32string_view::npos;
            const bool ultima = cerrada || ++piezas_entre_comillas >= MAXIMO_PIEZAS_ENTRE_COMILLAS;
            // A quote that never closes ends at its last piece: a comma
            // there ends the clause too, and stays so when read again.
            // «、» as «,».
            const char32_t signo = sin_tilde_ni_signos(nucleo.back());
            if (ultima && !cerrada && (signo == U',' || signo == U';')) {
                salida += OCULTO;
                u8::anexar(salida, nucleo.back());
                espacio_tras_oculto();
            } else if (cerrada && nucleo.size() > 1 && nucleo.front() == cierre &&
                       nucleo.find_first_not_of(SIGNOS_TRAS_UNA_CITA, 1) == std::u32string_view::npos) {
                // The closing quote alone, and the signs after it («',»,
                // «'、» as «',»):
                // nothing of the value, and no quote to open when read again.
                copiar();
            } else if (cerrada) {
                anexar_valor_oculto(salida, nucleo, cierre);
                espacio_tras_oculto();
            } else if (const char32_t c = cierre_de(nucleo.front()); c != 0 && nucleo.find(c, 1) != std::u32string_view::npos) {
                // A word in quotes of its own keeps them, as it does alone;
                // quotes with nothing between them («») hold nothing to hide
                // and stay, so that read again the value's quote around
                // them closes where it did.
                if (nucleo[1] == c && std::none_of(nucleo.begin() + 2, nucleo.end(),
                                                   [](char32_t x) { return u::es_letra_o_digito(x); })) {
                    copiar();
                } else {
                    anexar_valor_oculto(salida, nucleo);
                    espacio_tras_oculto();
                }
            } else {
                ocultar();
            }
            if (ultima) espera = Espera::nada;
            continue;
        }
        if (a.secreto) {
            // A keyword joined to its value ("password=x"), or a key or an
            // address with a password where a value was awaited, is a value
            // given: the line gave a secret, as it does once the piece reads
            // "[oculto]".
            const bool sola = a.dura && palabra_clave_sola(plano);
            if (!sola && (a.nombra || espera == Espera::valor || marcada[k] || continuan[k] ||
                          (justo_tras_nombre && espera == Espera::por_decir)))
                valores[k] = true;
            // A keyword alone stays readable; its value, ahead, goes.
            // It goes as a value does: the comma that ends its clause stays.
            if (sola) {
                copiar();
            } else {
                // «contraseña:“x”»: the quote that opens the value after its
                // name closes after the mark, as it does apart from the name.
                char32_t cierre_del_valor = cierre_de_la_linea;
                if (cierre_del_valor == 0 && a.nombra) {
                    const std::size_t signo = nucleo.find_first_of(U":=");
                    const char32_t c = signo != std::u32string_view::npos && signo + 1 < nucleo.size()
                                           ? cierre_de(nucleo[signo + 1]) : 0;
                    // One quoted value, closing signs alone after it: not a
                    // JSON text of several members in one piece, nor a name
                    // that announces another value («"password":»).
                    const std::size_t fin = c != 0 ? nucleo.rfind(c) : std::u32string_view::npos;
                    if (fin != std::u32string_view::npos && fin > signo + 1 && nucleo.find(c, signo + 2) == fin &&
                        nucleo.find_first_not_of(CIERRES_TRAS_UNA_CITA, fin + 1) == std::u32string_view::npos)
                        cierre_del_valor = c;
                }
                anexar_valor_oculto(salida, nucleo, cierre_del_valor);
                espacio_tras_oculto();
            }
            espera = a.espera_valor ? Espera::valor : Espera::nada;
            indefinida = es_indefinido(antes);
            continue;
        }
        if (marcada[k]) {
            ocultar_valor();
            continue;
        }
        if (continuan[k]) espera = Espera::valor;
        const bool anuncia = !plano.empty() && separador_de_valor(plano.back());
        // A soft keyword whose value the rules hide awaits it, as it does
        // once that value reads «[oculto]».
        const bool espera_valor = a.espera_valor || (!a.nombra && nombra(k));
        auto tras_clave = [&] {
            if (l.callada_dura && marcada[l.callada_por]) return Espera::valor;
            return a.blanda || !a.nombra ? Espera::por_decir : Espera::valor;
        };
        if (espera == Espera::calificativo) {
            copiar();
            // "de la cuenta": the name is still ahead. A name already hidden
            // was a secret itself, taken for the value, a quote or a sign
            // opened before it too («“[oculto]», as a key after «“» was),
            // and the sign that ended its sentence after it («[oculto]。»).
            std::string_view sin_cierre = palabra;
            while (!sin_cierre.empty() && std::string_view(".,;?!)").find(sin_cierre.back()) != std::string_view::npos)
                sin_cierre.remove_suffix(1);
            if (marca(l) && sin_cierre.ends_with(OCULTO)) espera = Espera::nada;
            else if (anuncia) espera = Espera::valor;
            else if (hay_mas && (l.rp & DETERMINA)) tras_calificativo = Espera::por_decir;
            else {
                espera = tras_calificativo;
                tras_nombre_con_articulo = nombre_de_clave_dura && espera == Espera::por_decir;
            }
            continue;
        }
        // «la contraseña del wifi tortuga», «… de mi cuenta 482193»: right
        // after such a name, a word that ends the line or the sentence, or
        // one that holds more than letters, is the value all the same.
        // Not a second word of whose it is: «… for the OBS websocket?».
        if (justo_tras_nombre && espera == Espera::por_decir && !no_es_valor(l) && !(l.rp & PREPOSICION) &&
            !es(sin_signos(plano), EMISION) && (parece_valor(nucleo) || fin_de_frase(k))) {
            ocultar_valor();
            continue;
        }
        if (espera == Espera::por_decir) {
            copiar();
            if (codigo_de_error(plano)) {
                espera = Espera::nada;
            } else if ((l.rp & DEBIL) && !tras_un_nombre && !nombre_de_clave_dura && !anuncia) {
                // «mueve el código del sorteo a la esquina»: past whose it
                // is, a weak linking word says where or how much; a word
                // shaped as a value after it is one all the same («… a
                // Pepino77»), but not a measure after «al» («… al 50»).
                std::size_t j = siguiente(lecturas, k + 1, l.linea);
                while (j < lecturas.size() && acompana(lecturas[j])) j = siguiente(lecturas, j + 1, l.linea);
                if (j < lecturas.size() && palabra != "al" && con_forma_de_valor(lecturas[j].nucleo))
                    espera = Espera::valor;
            } else if (palabra.empty() || anuncia || (l.rp & DECLARA)) {
                espera = Espera::valor;
            } else if (hay_mas && (l.rp & PREPOSICION)) {
                espera = Espera::calificativo;
                tras_calificativo = Espera::por_decir;
                nombre_de_clave_dura = false;
            } else if (espera_valor) {
                espera = tras_clave();
            } else if (!(hay_mas && (l.rp & ACOMPANA))) {
                espera = Espera::nada;
            }
            continue;
        }
        if (espera == Espera::valor) {
            // «la contraseña de OBS la tengo apuntada»: «la» right after the
            // name, with no linking word, is the pronoun of the verb after it.
            if (hay_mas && (l.rp & PRONOMBRE) && (l.rp & ACOMPANA) && previa < k && lecturas[previa].linea == l.linea &&
                !anuncia_valor(lecturas[previa]) && !acompana(lecturas[previa])) {
                copiar();
                espera = Espera::nada;
                continue;
            }
            // «la contraseña: la tengo en el móvil y es x»: a clause about
            // it, which gives its value after its linking word.
            if (hay_mas && (l.rp & PRONOMBRE) && valor_tras_relativa(lecturas, k)) {
                copiar();
                espera = Espera::nada;
                continue;
            }
            if (hay_mas && (palabra.empty() || anuncia || (l.rp & (DECLARA | ACOMPANA)) ||
                            espera_valor || (tras_un_nombre && de_quien_sin_preposicion(lecturas, k, valores)))) {
                copiar();
                // «un token nuevo corta…»: a word that says what a secret
                // spoken of is like; a value comes only once something says
                // so («mi token actual abc» still gives one).
                if (indefinida && !anuncia && (l.rp & ACOMPANA) && !(l.rp & DETERMINA))
                    espera = Espera::por_decir;
                continue;
            }
            if (hay_mas && (l.rp & PREPOSICION)) {
                copiar();
                // «la contraseña de obs x»: the value may follow a bare
                // name. After a name with an article it comes only once
                // something says so: «la contraseña del servidor WebSocket no
                // coincide», «el token de la alerta…» go on with the name.
                espera = Espera::calificativo;
                tras_calificativo = palabra == "del" ? Espera::por_decir : Espera::valor;
                nombre_de_clave_dura = true;
                continue;
            }
            // «el token de la alerta no sale»: the sentence went on, no value
            // came. A keyword at the end awaits its own, as it does after
            // any other word («Basic pin=», read again «[oculto] pin=»).
            if (no_es_valor(l)) {
                copiar();
                espera = espera_valor ? tras_clave() : Espera::nada;
                continue;
            }
            ocultar_valor();
            continue;
        }
        copiar();
        if (espera_valor) espera = tras_clave();
    }
    if (arrastre) {
        arrastre->indefinida = indefinida;
        arrastre->tras_indefinido = es_indefinido(palabra_anterior);
        arrastre->valor_ahi = espera == Espera::valor && ((nombre_solo && con_nombre) || pide_valor);
    }
    if (en_espera) *en_espera = espera != Espera::nada;
}

// Whether a piece stays in a line that gives a secret: a word of the closed
// list (the short words of a sentence, linking words, articles and
// possessives, the words of a line that goes on with a secret), a keyword
// itself, signs alone, or what is already hidden. Every other word may be
// part of the value.
bool se_queda(const Lectura& l) {
    if (marca(l) || (l.rn & SE_QUEDA) || palabra_clave_sola(l.plano)) return true;
    return std::none_of(l.nucleo.begin(), l.nucleo.end(), [](char32_t c) { return u::es_letra_o_digito(c); });
}

// The words that name whose secret it is, right after its name, when a
// value is announced after them or comes right after them: «de OBS:», «del
// wifi es», «de mi cuenta de twitch es», «de obs tortuga». They stay; any
// other word after the name may be the value. A value hidden before
// («de obs [oculto]») is a value too: read again, the name stays as it did.
std::size_t tras_el_nombre(const std::vector<Lectura>& l, std::size_t k, const std::vector<bool>& valores) {
    const std::size_t linea = l[k].linea;
    std::size_t j = siguiente(l, k + 1, linea);
    // «la contraseña nueva de OBS será x»: a word that comes along with the
    // name stands before whose it is.
    while (j < l.size() && (l[j].rp & ACOMPANA) && !(l[j].rp & DETERMINA)) j = siguiente(l, j + 1, linea);
    std::size_t fin = j;
    // «clave wifi: x», «mi clave wifi es x»: whose, with no preposition.
    if (j < l.size() && de_quien_sin_preposicion(l, j, valores)) return siguiente(l, j + 1, linea);
    // «la clave wifi del evento: x»: and more of whose, after it.
    if (j < l.size() && !valores[j] && es(sin_signos(l[j].plano), EMISION)) {
        const std::size_t tras = siguiente(l, j + 1, linea);
        if (tras < l.size() && (l[tras].rp & PREPOSICION)) fin = j = tras;
    }
    while (j < l.size() && (l[j].rp & PREPOSICION)) {
        std::size_t w = siguiente(l, j + 1, linea);
        while (w < l.size() && (l[w].rp & DETERMINA)) w = siguiente(l, w + 1, linea);
        if (w == l.size()) break;
        std::size_t tras = siguiente(l, w + 1, linea);
        if (separador_de_valor(l[w].plano.back())) return tras;
        // «código de dos pasos es x»: a second word of letters alone, when
        // what follows it says the value comes.
        if (tras < l.size() && !valores[w] && !valores[tras] && solo_letras(l[w]) && solo_letras(l[tras]) &&
            !es(sin_signos(l[w].plano), EMISION) && !(l[tras].rn & (PREPOSICION | CORTA | DECLARA | VERBO))) {
            const std::size_t despues = siguiente(l, tras + 1, linea);
            if (separador_de_valor(l[tras].plano.back())) return despues;
            // A word joined to the sign that announces the value («… pasos
            // clave: x») stays with the name, as «pasos:» does; one that
            // looks like a value goes, and reads as the mark then, which
            // announces nothing. Either way it reads the same again.
            const bool con_signo = despues < l.size() && !se_queda(l[despues]) && separador_de_valor(l[despues].plano.back());
            if (con_signo && !con_forma_de_valor(l[despues].nucleo)) return siguiente(l, despues + 1, linea);
            if (despues < l.size() && !con_signo && anuncia_valor(l[despues])) tras = despues;
        }
        if (tras < l.size() && (anuncia_valor(l[tras]) || valores[tras] || marca(l[tras])))
            fin = tras;
        j = tras;
    }
    return fin;
}

// Where the words after a secret's name stop being a relative clause of it
// (relativa) and a linking word gives its value: that linking word, when no
// word of the clause went as a value and a value hidden comes after it;
// else `desde` as it was. The clause's words say how the secret came, so
// they stay, as the name does.
std::size_t tras_la_relativa(const std::vector<Lectura>& l, std::size_t desde, const std::vector<bool>& valores,
                             const std::vector<bool>& marcada) {
    const Relativa r = leer_relativa(l, desde);
    // With no linking word, the value right after the clause.
    const std::size_t enlace = r.enlace < l.size() ? r.enlace : r.valor;
    if (enlace == l.size()) return desde;
    for (std::size_t i = desde; i < enlace; ++i)
        if (valores[i]) return desde;
    if (enlace == r.valor) return valores[enlace] || marcada[enlace] ? enlace : desde;
    const std::size_t v = siguiente(l, enlace + 1, l[enlace].linea);
    return v < l.size() && (valores[v] || marcada[v]) ? enlace : desde;
}

// Whether the word before `k` in its line is a possessive («mi clave»).
bool tras_posesivo(const std::vector<Lectura>& l, std::size_t k) {
    std::size_t p = k;
    while (p > 0 && vacia(l[p - 1])) --p;
    return p > 0 && l[p - 1].linea == l[k].linea && (l[p - 1].rp & POSESIVO);
}

// Whether a preposition at `k` opens a place in plain words, past its
// articles: «en pantalla», «en la tarjeta roja». Not one of OBS's or a
// game's words («code for level»).
bool lugar_tras_el_valor(const std::vector<Lectura>& l, std::size_t k) {
    if (!(l[k].rp & PREPOSICION) || l[k].vocablo != SIZE_MAX) return false;
    std::size_t j = siguiente(l, k + 1, l[k].linea);
    while (j < l.size() && (l[j].rp & DETERMINA)) j = siguiente(l, j + 1, l[k].linea);
    return j < l.size() && minusculas_solas(l[j]) && !l[j].a.nombra;
}

// A value in quotes ends at its closing quote: what follows is the
// streamer's again («mi contraseña es "Gato77" en la escena Juego»), as it
// is once the value reads «"[oculto]"», but for another quoted word, a value
// too («es «luna» y no «sol»»), after which the clause goes on as it would.
// Judged on the pieces that are hidden, by the quotes that stay when they
// are (see anexar_valor_oculto and recorrer): read again, the marks between
// them open and close the quote where the value did.
class CitaDelValor {
public:
    // Each piece of the line with characters, in order, before it is
    // judged: whether a quoted value closed on the piece before it.
    bool cierra_la_clausula(std::u32string_view n) {
        abierto_antes_ = abierto_;
        if (abierto_ != 0 && n.find(abierto_) != std::u32string_view::npos) abierto_ = 0;
        else if (const char32_t c = cierre_de_signo(n.front()); c != 0 && n.find(c, 1) == std::u32string_view::npos)
            abierto_ = c;
        const bool cerrada = std::exchange(cerrada_, false);
        if (cerrada) tras_cita_ = true;
        // The name of the next member of a JSON text («"port":»): its value
        // is its own, quoted or not.
        if (tras_cita_ && nombre_de_miembro(n)) tras_cita_ = false;
        return cerrada;
    }
    // The closing quote alone, and the signs after it («”,»), which the
    // walk leaves as they are: it ends the value's quote all the same.
    bool cierra_aparte(std::u32string_view n) {
        if (cita_ == 0 || n.size() < 1 || n.front() != cita_ ||
            n.find_first_not_of(CIERRES_TRAS_UNA_CITA, 1) != std::u32string_view::npos)
            return false;
        oculta(n);
        return true;
    }
    // Whether the piece is another quoted word after the value's quote closed.
    bool otra_citada(std::u32string_view n) const { return tras_cita_ && abre(n); }
    // The piece is hidden.
    void oculta(std::u32string_view n) {
        // Inside the quote of a value before it, which the walk hides whole
        // and writes as the mark alone, a piece opens no quote of its own.
        const bool dentro = corrida_ != 0;
        if (corrida_ != 0 && (n.find(corrida_) != std::u32string_view::npos || ++en_corrida_ >= MAXIMO_PIEZAS_ENTRE_COMILLAS)) {
            corrida_ = 0;
        } else if (const char32_t c = cierre_de(n.front());
                   corrida_ == 0 && c != 0 && n.find(c, 1) == std::u32string_view::npos && !solo_marcas(n)) {
            corrida_ = c;
            en_corrida_ = 1;
        }
        if (tras_cita_ || (dentro && cita_ == 0)) return;
        const bool aqui = cita_ == 0 && abre(n);
        if (aqui) cita_ = cierre_de(n.front());
        if (cita_ == 0) return;
        // The closing quote stays when something stands between the quotes,
        // only closing signs follow it (not «:» or «=», which announce a
        // value), and, over several pieces, it closes what the line left open.
        const std::size_t p = n.rfind(cita_);
        if (p == std::u32string_view::npos || p < (aqui ? 2u : 1u) || (!aqui && abierto_antes_ != cita_) ||
            n.find_first_not_of(CIERRES_TRAS_UNA_CITA, p + 1) != std::u32string_view::npos)
            return;
        cita_ = 0;
        cerrada_ = true;
    }

private:
    // A quote joined to the characters it opens: a lone one may go with them.
    static bool abre(std::u32string_view n) { return n.size() > 1 && cierre_de(n.front()) != 0; }
    static bool nombre_de_miembro(std::u32string_view n) {
        return n.size() > 3 && n.front() == U'"' && n.ends_with(U"\":") && n.find(U'"', 1) == n.size() - 2;
    }
    char32_t cita_ = 0;      // the quote a value opened
    char32_t abierto_ = 0;   // the sign the line leaves open, as the walk follows it
    char32_t abierto_antes_ = 0;
    char32_t corrida_ = 0;   // the quote of a value the walk hides whole
    int en_corrida_ = 0;
    bool cerrada_ = false, tras_cita_ = false;
};

// A line that gives a secret (a value of it was found in the line) hides
// every word after the name that could be part of the value, to the end of
// the line: «la contraseña ya no es 1234, ahora es 5678», «La contraseña de
// OBS: Gato Azul Grande». A line that goes on with a secret given before it
// hides from its value on. Returns whether it marked any piece.
bool hasta_el_fin_de_la_linea(const std::vector<Lectura>& l, const std::vector<bool>& valores, std::vector<bool>& marcada) {
    bool alguna = false;
    auto oculta = [&](std::size_t i) { return marcada[i] || valores[i]; };
    // Room kept on the thread: the rules read one text at a time on it.
    thread_local std::vector<bool> ocultas;
    ocultas.assign(l.size(), false);
    for (std::size_t i = 0; i < l.size(); ++i) ocultas[i] = oculta(i);
    // A soft keyword that reads as OBS's words once the first word after it
    // that goes is hidden («codigo de [oculto]»): read again, it names none.
    auto calla_por_lo_que_sigue = [&](std::size_t i) {
        const std::size_t v = l[i].calla_si_se_oculta;
        if (v >= l.size() || !oculta(v)) return false;
        std::size_t j = i + 1;
        while (j < v && !oculta(j)) ++j;
        return j == v;
    };
    for (std::size_t k = 0; k < l.size();) {
        const std::size_t linea = l[k].linea;
        std::size_t fin = k;
        std::size_t nombre = l.size(), valor = l.size();
        for (; fin < l.size() && l[fin].linea == linea; ++fin) {
            if (vacia(l[fin])) continue;
            // A soft keyword that names no secret here («key» before another
            // name's value) is no name to hide from.
            // One whose value the rules hide is a name, as read again.
            if (nombre == l.size() && !calla_por_lo_que_sigue(fin) &&
                ((l[fin].a.nombra && (l[fin].a.dura || blanda_nombra_secreto(l, fin, &ocultas))) ||
                 nombra_lo_oculto(l, fin, oculta)))
                nombre = fin;
            if (valores[fin] && valor == l.size()) valor = fin;
        }
        auto es_valor = [&](std::size_t i) { return valores[i]; };
        if (valor < l.size()) {
            // From the name on, or from the value when it comes first (a
            // value the line before awaited, «tortuga es mi contraseña»),
            // to the next clause: «la clave del wifi es [oculto] pon
            // música». A value further on starts again.
            const std::size_t desde =
                nombre < valor ? tras_la_relativa(l, tras_el_nombre(l, nombre, valores), valores, marcada) : valor;
            // The clause of a value ends at a new one from the first value
            // of the line on, hidden before («[oculto]») or now, before the
            // name or after it: read again, «clave [oculto] dale contraseña:
            // [oculto]» keeps «dale», and so does «[oculto] dale contraseña:
            // [oculto]», whose first word was a value found now.
            std::size_t primero = valor;
            for (std::size_t i = k; i < valor; ++i)
                if (marca(l[i])) {
                    primero = i;
                    break;
                }
            // Each name after the first keeps the words that say whose it
            // is, as the first does: «contraseña de obs [oculto] contraseña
            // de twitch [oculto]». Not a name that goes itself, as a value
            // or joined to one («pin=clave de croma»): it reads as the mark,
            // which names no one.
            // Nor one that names none once the word before it is hidden,
            // or the first word after it that goes («codigo de [oculto]»).
            auto calla = [&](std::size_t i) {
                if (calla_por_lo_que_sigue(i)) return true;
                if (!l[i].calla_tras_marca) return false;
                std::size_t p = i;
                while (p > 0 && vacia(l[p - 1])) --p;
                // A key that goes whole by its shape reads as the mark too.
                return p > 0 && l[p - 1].linea == l[i].linea && (oculta(p - 1) || oculta_por_si(l[p - 1]));
            };
            thread_local std::vector<std::pair<std::size_t, std::size_t>> de_quien;
            de_quien.clear();
            for (std::size_t i = nombre + 1; nombre < valor && i < fin; ++i)
                if (!vacia(l[i]) && l[i].a.nombra && !oculta(i) && !oculta_por_si(l[i]) && !calla(i))
                    de_quien.emplace_back(i, tras_el_nombre(l, i, valores));
            auto de_otro_nombre = [&](std::size_t i) {
                return std::any_of(de_quien.begin(), de_quien.end(), [&](const auto& r) { return r.first < i && i < r.second; });
            };
            // After the value, whose it is stays: «Margarita88 es mi
            // contraseña del obs», «ponle de contraseña x al websocket»,
            // «el código x por sms».
            auto de_quien_tras_el_valor = [&](std::size_t i) {
                if (!es(sin_signos(l[i].plano), EMISION)) return false;
                // One past the piece with characters before `q` in the line.
                auto tras_la_anterior = [&](std::size_t q) {
                    while (q > k && vacia(l[q - 1])) --q;
                    return q;
                };
                std::size_t p = tras_la_anterior(i);
                while (p > k && (l[p - 1].rp & DETERMINA) && !oculta(p - 1)) p = tras_la_anterior(p - 1);
                return p > k && !oculta(p - 1) && (l[p - 1].rp & (PREPOSICION | DEBIL)) != 0;
            };
            bool en_curso = true;
            // A soft name's value looks like one («¿código? ANA10»), unless
            // the secret is someone's own («mi clave es perro azul»): a place
            // in plain words after it is the streamer's («… en pantalla»).
            // Only where the line is that name and its value: nothing hidden
            // before the name, no hard name in it.
            bool suelta = nombre == l.size() || (nombre < valor && !l[nombre].a.dura && !l[nombre].dura_sin_forma &&
                                                 !tras_posesivo(l, nombre));
            for (std::size_t i = k; i < fin && suelta; ++i) {
                if (vacia(l[i])) continue;
                if (i < std::min(nombre, valor)) suelta = !oculta(i) && !marca(l[i]) && !l[i].a.secreto;
                else suelta = !l[i].a.dura && !(l[i].a.nombra && tras_posesivo(l, i));
            }
            // A word hidden now that opens a quote hides what follows up to
            // its closing quote, as any quoted value: those words are the
            // value too, a new clause among them included, so the words
            // after them read as they will once hidden.
            char32_t cierre = 0;
            int entre_comillas = 0;
            CitaDelValor cita;
            for (std::size_t i = k; i < fin; ++i) {
                if (vacia(l[i])) continue;
                const bool citada = cierre != 0;
                if (citada && (l[i].nucleo.find(cierre) != std::u32string_view::npos ||
                               ++entre_comillas >= MAXIMO_PIEZAS_ENTRE_COMILLAS))
                    cierre = 0;
                if (!citada && i >= primero && corte(l, i)) en_curso = false;
                if (cita.cierra_la_clausula(l[i].nucleo)) en_curso = false;
                // After the first value, or the mark of one hidden before.
                if (!citada && i > primero && !es_valor(i) && suelta && lugar_tras_el_valor(l, i)) en_curso = false;
                if (es_valor(i) || citada || cita.otra_citada(l[i].nucleo)) en_curso = true;
                // Marks and signs alone («。[oculto]:») read the same hidden
                // or not: left as they are, they read as they will again.
                if (marcada[i] || l[i].a.secreto || !l[i].direccion.empty() || solo_marcas(l[i].nucleo)) {
                    if (marcada[i] || oculta_por_si(l[i]) || solo_marcas(l[i].nucleo)) cita.oculta(l[i].nucleo);
                    continue;
                }
                if (!es_valor(i) && !citada && cita.cierra_aparte(l[i].nucleo)) continue;
                // The words that make a keyword one of OBS's or a
                // streamer's stay with it («clave de croma»).
                const bool de_vocablo = l[i].vocablo < l.size() && !oculta(l[i].vocablo);
                if (!es_valor(i) && !citada &&
                    (i < desde || !en_curso || se_queda(l[i]) || de_vocablo || de_otro_nombre(i) || de_quien_tras_el_valor(i)))
                    continue;
                marcada[i] = true;
                alguna = true;
                cita.oculta(l[i].nucleo);
                const char32_t c = cierre_de(l[i].nucleo.front());
                if (!citada && !valores[i] && c != 0 && l[i].nucleo.substr(1).find(c) == std::u32string_view::npos &&
                    !solo_marcas(l[i].nucleo)) {
                    cierre = c;
                    entre_comillas = 1;
                }
            }
        }
        k = fin;
    }
    return alguna;
}

// More words than a line that goes on with a secret has: a message or a
// line that says this many turns to something else.
constexpr std::size_t PALABRAS_DE_OTRO_ASUNTO = 12;

// Whether the pieces from `desde` to `hasta` turn to something else: a
// request of the catalogue, a new clause, or more words than a line that
// goes on with a secret has.
bool otro_asunto(const std::vector<Lectura>& l, std::size_t desde, std::size_t hasta) {
    std::size_t palabras = 0;
    for (std::size_t k = desde; k < hasta; ++k) {
        if (vacia(l[k])) continue;
        if (++palabras > PALABRAS_DE_OTRO_ASUNTO || corte(l, k)) return true;
    }
    return false;
}

// How many messages, or lines of one text, a secret named and not given
// waits for its value.
constexpr int MENSAJES_DE_ESPERA = 3;

// Which lines of a text a secret named and not given yet awaits a value in,
// line after line as a conversation does message after message: a line
// that names one and gives none makes the next lines go on with it, until
// one gives a value, MENSAJES_DE_ESPERA of them have passed, or one turns
// to something else. Lines without words count for nothing. A message
// before that still awaits one (`a.pendiente`) makes every line go on with
// it. `pendiente` and `espera`: where the last line leaves off.
struct EsperaPorLineas {
    std::vector<bool> pendientes;
    bool pendiente = false;
    int espera = 0;
};

EsperaPorLineas espera_por_lineas(const std::vector<Lectura>& l, const std::vector<bool>& nombran,
                                  const std::vector<bool>& valores, const Arrastre& a) {
    EsperaPorLineas e;
    e.pendientes.assign(l.empty() ? 0 : l.back().linea + 1, a.pendiente);
    e.pendiente = a.linea_pendiente;
    e.espera = a.lineas_de_espera;
    for (std::size_t k = 0; k < l.size();) {
        const std::size_t desde = k, linea = l[k].linea;
        bool palabras = false, dado = false;
        for (; k < l.size() && l[k].linea == linea; ++k) {
            palabras = palabras || !vacia(l[k]);
            // A value hidden before («[oculto]») was given too: read again,
            // the text waits where it waited.
            dado = dado || valores[k] || marca(l[k]);
        }
        if (!palabras) continue;
        if (e.pendiente) e.pendientes[linea] = true;
        if (dado) {
            e.pendiente = false;
        } else if (nombran[linea]) {
            e.pendiente = true;
            e.espera = MENSAJES_DE_ESPERA;
        } else if (e.pendiente && e.espera > 1 && !otro_asunto(l, desde, k)) {
            --e.espera;
        } else {
            e.pendiente = false;
        }
    }
    if (!e.pendiente) e.espera = 0;
    return e;
}

// One reading of the rules, with the lines that await a value given.
Resultado leer_con_reglas(const Leido& x, Arrastre arrastre, const std::vector<bool>& pendientes) {
    std::vector<bool> lineas = lineas_con_secreto(x.lecturas);
    bool apuntada = arrastre.apuntada;
    const std::vector<bool> continuan =
        continuaciones(x.lecturas, lineas, arrastre.nombrada, pendientes, x.apuntan, apuntada);
    Resultado r;
    bool mira_mas_alla = false, en_espera = false;
    const Arrastre al_empezar = arrastre;
    std::vector<bool> marcada = sospechosas(x.lecturas, lineas, &arrastre, &mira_mas_alla);
    // A soft keyword whose value this look hid names a secret for the words
    // before it too («x was pin= ¡F9»), as read again: looked at once more.
    const bool nombra_por_lo_hallado = std::any_of(x.lecturas.begin(), x.lecturas.end(), [&](const Lectura& l) {
        return l.valor_sin_forma < marcada.size() && marcada[l.valor_sin_forma];
    });
    if (nombra_por_lo_hallado) {
        Arrastre otra = al_empezar;
        const std::vector<bool> mas = sospechosas(x.lecturas, lineas, &otra, &mira_mas_alla, &marcada);
        for (std::size_t k = 0; k < mas.size(); ++k) marcada[k] = marcada[k] || mas[k];
        arrastre.verbo_antes = otra.verbo_antes;
    }
    // The value right after a keyword that names a secret once OBS's word
    // before it is hidden goes as a value by its shape does.
    auto directos = [&] {
        for (const Lectura& l : x.lecturas)
            if (l.valor_tras_callada < marcada.size() && marcada[l.callada_por]) marcada[l.valor_tras_callada] = true;
    };
    for (std::size_t k = 0; k < x.lecturas.size(); ++k)
        if (x.lecturas[k].valor_directo) marcada[k] = true;
    directos();
    const Arrastre antes_de_recorrer = arrastre;
    recorrer(x, marcada, continuan, r.salida, r.valores, &arrastre, &en_espera);
    // A line that gave a value is read again with the rest of its words
    // hidden. A key or an address with a password given where a value was
    // awaited counts as any other value: once hidden it reads «[oculto]»,
    // which tells nothing of where it ended, and a second redaction would
    // hide the words after it («mi token es 123456:AAH… gracias»).
    // The words it hides read as the mark then, which opens no clause and
    // links no value: what they read so no longer stops the line's name
    // from announcing a value further on. And a soft keyword whose value
    // they hide names a secret, its line too, as «pin= [oculto]» does.
    // A value the walk hid of itself (one a line before announced) is as
    // hidden to the look as one it marked: «pin= [oculto] :» names its
    // secret, whichever reading hid the value, and a sign after it that
    // looks past the text's end for a value leaves the text open.
    thread_local std::vector<bool> ocultas, nombran;
    ocultas = marcada;
    nombran.assign(x.lecturas.size(), false);
    auto nombran_lo_oculto = [&] {
        bool alguna = false;
        for (std::size_t k = 0; k < x.lecturas.size(); ++k) ocultas[k] = marcada[k] || r.valores[k];
        auto oculta = [&](std::size_t k) { return ocultas[k]; };
        for (std::size_t k = 0; k < x.lecturas.size(); ++k) {
            if (nombran[k] || !nombra_lo_oculto(x.lecturas, k, oculta)) continue;
            nombran[k] = true;
            lineas[x.lecturas[k].linea] = true;
            alguna = true;
        }
        return alguna;
    };
    for (;;) {
        const bool mas_valores = hasta_el_fin_de_la_linea(x.lecturas, r.valores, marcada);
        if (!nombran_lo_oculto() && !mas_valores) break;
        Arrastre otra = al_empezar;
        const std::vector<bool> mas = sospechosas(x.lecturas, lineas, &otra, &mira_mas_alla, &ocultas);
        for (std::size_t k = 0; k < mas.size(); ++k) marcada[k] = marcada[k] || mas[k];
        directos();
        arrastre = antes_de_recorrer;
        arrastre.verbo_antes = otra.verbo_antes;
        r.salida.clear();
        recorrer(x, marcada, continuan, r.salida, r.valores, &arrastre, &en_espera);
    }
    r.nombra = std::find(lineas.begin(), lineas.end(), true) != lineas.end();
    arrastre.nombrada = arrastre.nombrada || r.nombra;
    arrastre.apuntada = apuntada;
    r.arrastre = arrastre;
    r.abierto = mira_mas_alla || en_espera;
    r.lineas = std::move(lineas);
    return r;
}

// How many readings settle which lines await a value before the lines any
// of them found awaiting one are taken together.
constexpr int LECTURAS_DE_LA_ESPERA = 4;

}  // namespace

Resultado aplicar_reglas(const Leido& x, Arrastre arrastre) {
    // Which lines await a value depends on which lines before them gave
    // one, and a line awaiting one may give it: read again until the lines
    // awaiting one are the lines the reading leaves awaiting one. Most
    // texts have no line that names a secret and gives none, and are read
    // once.
    const std::size_t n = x.lecturas.empty() ? 0 : x.lecturas.back().linea + 1;
    // No line named a secret and no piece went as a value, yet: one row of
    // «no» for both, kept on the thread. With nothing awaited from before,
    // no line awaits a value then.
    EsperaPorLineas e;
    if (arrastre.pendiente || arrastre.linea_pendiente) {
        thread_local std::vector<bool> ninguna;
        ninguna.assign(std::max(n, x.lecturas.size()), false);
        e = espera_por_lineas(x.lecturas, ninguna, ninguna, arrastre);
    } else {
        e.pendientes.assign(n, false);
    }
    std::vector<bool> pendientes = std::move(e.pendientes);
    Resultado r;
    for (int lectura = 1;; ++lectura) {
        r = leer_con_reglas(x, arrastre, pendientes);
        e = espera_por_lineas(x.lecturas, r.lineas, r.valores, arrastre);
        if (e.pendientes == pendientes) break;
        if (lectura == LECTURAS_DE_LA_ESPERA) {
            // Still unsettled: every line found awaiting one is read so.
            for (std::size_t i = 0; i < pendientes.size(); ++i) pendientes[i] = pendientes[i] || e.pendientes[i];
            r = leer_con_reglas(x, arrastre, pendientes);
            e = espera_por_lineas(x.lecturas, r.lineas, r.valores, arrastre);
            break;
        }
        pendientes = std::move(e.pendientes);
    }
    r.arrastre.linea_pendiente = e.pendiente;
    r.arrastre.lineas_de_espera = e.espera;
    return r;
}

// The whole redaction of a decoded text, from where the messages before it
// left off (`inicio`: a secret named just before, or still awaited).
std::string redactar_decodificado(std::u32string t, bool cortado, const std::vector<std::string>& conocidos,
                                  Arrastre inicio, Huella* huella) {
    ocultar_piezas(t, piezas_de(conocidos));
    ocultar_conocidos(t, cortado, conocidos);
    const Leido x(std::move(t), cortado, conocidos);
    Resultado r = aplicar_reglas(x, inicio);
    if (huella) {
        *huella = {};
        huella->anotar(x, r);
    }
    return std::move(r.salida);
}

void Huella::anotar(const Leido& x, const Resultado& r) {
    // Whether the message turns to something else counts only while one
    // before it awaits a value (the reading carries that wait unchanged).
    const bool en_espera = r.arrastre.pendiente && r.arrastre.espera > 1;
    for (std::size_t k = 0; k < x.lecturas.size(); ++k) {
        const Lectura& l = x.lecturas[k];
        valor = valor || r.valores[k];
        if (vacia(l)) continue;
        marca = marca || redaccion::marca(l);
        if (!en_espera) continue;
        // Past this many words, or a new clause, the message turns to
        // something else whatever its other words say.
        if (++palabras <= PALABRAS_DE_OTRO_ASUNTO + 1 && !con_corte) con_corte = corte(x.lecturas, k);
        sin_valores = sin_valores && no_es_valor(l);
    }
    nombra = nombra || r.nombra;
    abierto = r.abierto;
    fin = r.arrastre;
}

namespace {

// Whether a piece of the message reads as hidden already, read as its
// redaction reads it: with what is held hidden.
bool con_marca(std::string_view mensaje, const std::vector<std::string>& conocidos) {
    std::u32string t = u8::decodificar(mensaje);
    ocultar_piezas(t, piezas_de(conocidos));
    ocultar_conocidos(t, false, conocidos);
    const Leido x(std::move(t), false, conocidos);
    return std::any_of(x.lecturas.begin(), x.lecturas.end(), [](const Lectura& l) { return marca(l); });
}

}  // namespace

Arrastre tras_mensaje(const Arrastre& antes, const Huella& h, std::string_view mensaje,
                      const std::vector<std::string>& conocidos) {
    // In a message that names a secret, a value hidden before («[oculto]»)
    // was given too: the message read again leaves to the next what it
    // left the first time. The rules did not read the lines copied whole,
    // and only a message that named a secret, gave none and awaits none
    // at its end asks what they hold.
    bool dado = h.valor || (h.nombra && h.marca);
    if (!dado && h.nombra && h.copiadas && !h.abierto && !h.fin.linea_pendiente) dado = con_marca(mensaje, conocidos);
    Arrastre despues;
    // A message that gave a value and then named another secret without
    // giving it awaits that one's.
    if (dado && !h.abierto && !h.fin.linea_pendiente) {
        despues.nombrada = true;
    } else if (h.nombra) {
        despues.nombrada = despues.pendiente = true;
        despues.espera = MENSAJES_DE_ESPERA;
    } else if (antes.pendiente && antes.espera > 1 && h.palabras <= PALABRAS_DE_OTRO_ASUNTO && !h.con_corte) {
        // While a message awaits a value, its redaction reads every line
        // of the next with the rules: the words are all counted.
        despues = antes;
        --despues.espera;
        // A message of a laugh or of words that are never a value («jaja»,
        // «vale, ya»): the value is still where the name left it.
        if (h.sin_valores) {
            despues.apuntada = antes.apuntada || h.fin.apuntada;
            despues.valor_ahi = antes.valor_ahi || h.fin.valor_ahi;
            return despues;
        }
    }
    // A value given names a secret for the next message, whose rest may
    // follow, also when something after it still awaits more («clave:
    // digest», a scheme word that goes with its credential ahead): read
    // again, the value reads as the mark, which awaits nothing.
    despues.nombrada = despues.nombrada || dado;
    despues.apuntada = h.fin.apuntada;
    despues.valor_ahi = h.fin.valor_ahi;
    return despues;
}

Arrastre tras_mensaje(Arrastre antes, std::u32string mensaje, const std::vector<std::string>& conocidos) {
    if (mensaje.empty()) return antes;
    Arrastre a;
    a.nombrada = antes.nombrada;
    a.pendiente = antes.pendiente;
    a.espera = antes.espera;
    a.apuntada = antes.apuntada;
    a.valor_ahi = antes.valor_ahi;
    // Read whole, with no line left to the quick look: its text is not
    // asked for again.
    Huella h;
    redactar_decodificado(std::move(mensaje), false, conocidos, a, &h);
    return tras_mensaje(antes, h, {}, conocidos);
}

// Where the messages in `anterior` (one a line, oldest first) leave off.
Arrastre tras_anteriores(std::string_view anterior, const std::vector<std::string>& conocidos) {
    const PiezasConocidas& piezas = piezas_de(conocidos);
    Arrastre a;
    while (!anterior.empty()) {
        const auto n = anterior.find('\n');
        const std::string_view mensaje = anterior.substr(0, n);
        // A message that names nothing, after one that awaits nothing,
        // leaves nothing to the next: the quick look says so without the
        // rules. A held secret, or a piece of one, is read as its
        // redaction reads it: hidden, it may leave a name awaiting its
        // value («[oculto]pin=»).
        if (!mensaje.empty() && !a.pendiente && !a.apuntada && !a.valor_ahi &&
            !con_conocidos_sin_piezas(mensaje, conocidos, piezas) && sin_nada_que_leer(mensaje, a.nombrada, &piezas))
            a = {};
        else
            a = tras_mensaje(a, u8::decodificar(mensaje), conocidos);
        if (n == std::string_view::npos) break;
        anterior.remove_prefix(n + 1);
    }
    return a;
}

}  // namespace lib::redaccion
