#pragma once
// The rules' reading of a text: its pieces, what each is to the rule table,
// which words of a line that names a secret are its value, and what a text
// leaves to the next one (a secret named and not yet given).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/redactor_formas.hpp"
#include "lib/redactor_piezas.hpp"
#include "lib/redactor_reglas.hpp"

namespace lib::redaccion {

// and that character when there is one.
struct Trozo {
    std::size_t inicio;
    std::size_t fin;  // end of the characters, where the whitespace starts
    bool con_espacio;
};

// One piece as the rules read it. Its texts look into where its reading
// keeps them (the thread's memory of pieces read, or the Leido that read
// it), which stands as long as the Leido does: copying a piece copies no
// characters.
struct Lectura {
    std::u32string_view nucleo;  // its characters, without the whitespace after
    std::string_view original;
    std::string_view baja;
    std::string_view plano;
    // The word as a linking word: a colon, an equals sign or a comma may
    // follow it ("es:"); empty for punctuation alone ("->", "→"). A quote
    // before it makes it a value ("\"a b\""). A piece of `plano`.
    std::string_view palabra;
    std::uint32_t rp = 0;  // what `palabra` is to the rule table
    std::uint32_t rn = 0;  // what the piece without its signs is to it
    // An address whose stream key or secret parameters are hidden in place
    // («rtmp://a.rtmp.youtube.com/live2/[oculto]», «…?token=[oculto]»):
    // what is written for it. Empty for any other piece.
    std::string_view direccion;
    Analisis a;
    std::size_t linea = 0;
    // One of the words that end a line pointing at its value in the next
    // one («es la siguiente», «es la que te paso»): never the value itself.
    bool senala = false;
    // A word right after a soft keyword that looks like a value («clave
    // Tigre-5544», «código 9X7Y5Z»): the value, with no linking word.
    bool valor_directo = false;
    // A soft keyword that names nothing, as the word it gives for its value
    // looks like none («clave azul»): that word. Should the rules hide it
    // all the same, the keyword reads as the name of what they hid.
    std::size_t valor_sin_forma = SIZE_MAX;
    // ...but not when the word before it is hidden too: «[oculto] key
    // [oculto]» may have been «mute key», one of OBS's words.
    bool sin_nombre_tras_marca = false;
    // ...and it is a hard one that word only described («secret sauce»):
    // once that word is hidden, it reads as the hard name before the mark.
    bool dura_sin_forma = false;
    // A keyword that the word before it made one of OBS's words («mute
    // key»), but that names a secret once that word is hidden, as a value
    // that looks like one follows it: that word.
    std::size_t callada_por = SIZE_MAX;
    // ...and the value right after it that looks like one, which goes as
    // `valor_directo` does once that word is hidden («[oculto] key «x»).
    std::size_t valor_tras_callada = SIZE_MAX;
    // ...and it is a hard one («la fuente Contraseña», «escena clave:»):
    // once that word is hidden, any word after it may be its value.
    bool callada_dura = false;
    // A soft keyword that names a secret here, but reads as one of OBS's
    // words once a word after it is hidden («código de [oculto]», as
    // «código de color» would be): that word.
    std::size_t calla_si_se_oculta = SIZE_MAX;
    // A word of OBS's or a streamer's words beside a keyword that make it
    // name nothing («croma» of «clave de croma», «mute» of «mute key»,
    // «fuente» of «la fuente Contraseña»): that keyword. It says what the
    // keyword is, is never a value, and stays in a line that gives one
    // while the keyword stays, so that read again the keyword still names
    // nothing. SIZE_MAX for any other piece.
    std::size_t vocablo = SIZE_MAX;
    // A keyword that names a secret here, but reads as one of OBS's words,
    // or as a soft keyword, once the word before it is hidden («fallo code
    // for level» read again as «[oculto] code for level», as «error code»
    // would be; «cuenta clave» as «[oculto] clave»).
    bool calla_tras_marca = false;
    // What corte and no_es_valor answer for the piece, worked out the first
    // time the rules ask once the text is read (-1: not yet). They depend on
    // its neighbours, which change while the text is being read: asked then
    // (-2), they are worked out each time.
    mutable std::int8_t es_corte = -2;
    mutable std::int8_t sin_valor = -2;
    // The sign that an earlier piece of its line opened («(», «¿», «"») and
    // none closed before it: a value hidden here keeps it and what follows
    // it («"[oculto]":»), and reads as what is written then.
    char32_t abierto = 0;
};

// What the rules carry from one stretch of lines to the next, when a long
// text is read a stretch at a time (see redactar_por_tramos).
struct Arrastre {
    bool nombrada = false;        // a line so far named a secret
    bool pendiente = false;       // a message before named a secret and gave no value yet
    int espera = 0;               // how many more messages it waits for one
    // The same from one line to the next of one text: a line before named a
    // secret and gave no value yet, and how many more lines wait for one.
    bool linea_pendiente = false;
    int lineas_de_espera = 0;
    bool indefinida = false;      // recorrer: the last secret was spoken of with «un», «una»
    bool tras_indefinido = false; // the last word read was «un», «una», «a» or «an»
    bool verbo_antes = false;     // sospechosas: the last word it read was a linking verb
    // The last line with words named a secret, or awaited one, and pointed
    // at the next line for its value («mi clave es la siguiente»).
    bool apuntada = false;
    // recorrer: the text ended awaiting a value in a line that is the name
    // of a secret alone («password», «mi contraseña», «la contraseña de
    // OBS») or that ends on a colon («mi clave de twitch:», «token:»): the
    // next text starts with it, as the next line of one text does. Not
    // after a sentence that ends on the name («te paso mi contraseña», «no
    // se pudo guardar la contraseña de OBS»), whose next one may be anything.
    bool valor_ahi = false;

    bool operator==(const Arrastre&) const = default;
};

// The texts of a piece read by itself, where its Lectura looks.
struct TextosDePieza {
    std::string original;
    std::string baja;
    std::string plano;  // empty when it is `baja` (ASCII)
    std::string direccion;
};

// A text cut into its pieces and read. The pieces look into `t`, and into
// `propios` or the thread's memory of pieces read: built in place and never
// copied or moved.
struct Leido {
    std::u32string t;
    std::vector<Trozo> trozos;
    std::vector<Lectura> lecturas;
    std::size_t ultimo = 0;  // the last piece with characters
    // Which lines end pointing at a value in the next one, after the name
    // of a secret or a word that says a value follows: «mi clave de
    // emisión es la siguiente», «… es esta de aquí», «… te la pongo abajo».
    std::vector<bool> apuntan;
    // The texts of the pieces the thread's memory does not keep: one that
    // runs into the cut, a long one, or any while that memory is full or
    // not in use.
    std::vector<std::unique_ptr<TextosDePieza>> propios;

    // `sigue`: more words follow this text (a stretch of a longer one), so
    // no piece of it is the last.
    Leido(std::u32string texto, bool cortado, const std::vector<std::string>& conocidos, bool sigue = false);
    Leido(const Leido&) = delete;
    Leido& operator=(const Leido&) = delete;
    // Leaves the room of its pieces to the next text read on the thread.
    ~Leido();

private:
    void leer(bool cortado, const std::vector<std::string>& conocidos, bool sigue);
    void senalar_la_linea_siguiente();
    void marcar_frases_sin_valor();
    struct PalabrasDelVocablo {
        std::array<std::size_t, 5> piezas{};
        std::size_t n = 0;
        void poner(std::size_t i) {
            if (std::find(piezas.begin(), piezas.begin() + n, i) == piezas.begin() + n && n < piezas.size()) piezas[n++] = i;
        }
    };
    bool de_vocabulario(std::size_t k, std::size_t previa, PalabrasDelVocablo* suyas = nullptr) const;
    bool nombre_de_objeto(std::size_t k, std::size_t previa) const;
    bool en_la_clausula_de_un_valor(std::size_t k) const;
    bool de_vocabulario_con_marcas(std::size_t k, std::size_t previa, std::size_t v, bool previa_oculta);
    bool sin_valor_desde(std::size_t j, std::size_t linea) const;
    std::size_t valor_anunciado(std::size_t k) const;
    bool valor_tras_la_clausula(std::size_t k) const;
};

// The rules over a text read into pieces, from where the text before it
// left off (`arrastre`): the redacted text, which pieces went as a value,
// what the next stretch starts from, and whether what follows may still be
// this text's business (a value is awaited, or a word that announces one
// looked past the end for it).
struct Resultado {
    std::string salida;
    std::vector<bool> valores;
    Arrastre arrastre;
    bool abierto = false;
    bool nombra = false;       // a line of it names a secret
    std::vector<bool> lineas;  // which lines name a secret, or go on with one
};

// What the rules' reading of a message shows of it for the next message,
// gathered stretch by stretch as its redaction reads it: what the message
// leaves to the next one comes from it (tras_mensaje), with no reading of
// its own.
struct Huella {
    bool valor = false;         // a piece went as a value
    bool nombra = false;        // a line names a secret
    bool marca = false;         // a piece reads as hidden already («[oculto]…»)
    // Only while a message before awaits a value (see anotar):
    bool con_corte = false;     // a piece opens a new clause
    std::size_t palabras = 0;   // pieces with characters
    bool sin_valores = true;    // none of them can be a value
    bool copiadas = false;      // lines with words copied whole, unread by the rules
    bool abierto = false;       // what follows may still be the last line's business
    Arrastre fin;               // where the last line leaves off

    // A stretch read by the rules, after the ones before it.
    void anotar(const Leido& x, const Resultado& r);
    // A line with words copied whole after them, which leaves nothing
    // to the next (the caller keeps `fin`).
    void copiar_linea() { copiadas = true; }
};

bool abre_frase(char32_t c);
// A value hidden: «[oculto]», with the quotes that bound it; `cierre`: the
// quote that closes it, when one opened it in a piece before.
void anexar_valor_oculto(std::string& salida, std::u32string_view nucleo, char32_t cierre = 0);
bool es_indefinido(std::string_view palabra);
// Asked of most pieces by every rule: inline.
inline bool vacia(const Lectura& l) { return l.nucleo.empty(); }
bool palabra_clave_sola(std::string_view plano);
Resultado aplicar_reglas(const Leido& x, Arrastre arrastre);
std::string redactar_decodificado(std::u32string t, bool cortado, const std::vector<std::string>& conocidos,
                                  Arrastre inicio = {}, Huella* huella = nullptr);
// What a message (not empty) leaves to the next one of its conversation,
// after `antes`, from its reading's `huella`. `mensaje`: its text, read
// again only in the rare case its lines copied whole decide it.
Arrastre tras_mensaje(const Arrastre& antes, const Huella& huella, std::string_view mensaje,
                      const std::vector<std::string>& conocidos);
// The same for a message read whole, with no redaction of its own.
Arrastre tras_mensaje(Arrastre antes, std::u32string mensaje, const std::vector<std::string>& conocidos);
Arrastre tras_anteriores(std::string_view anterior, const std::vector<std::string>& conocidos);

// What the pieces are to the rules, shared by the reading of a text and the
// rules' walk over it (redactor_recorrido.cpp).
bool solo_marcas(std::u32string_view nucleo);
// What is hidden already, as its own piece: «[oculto]», «[oculto]:»,
// «¿[oculto]» (a sentence opened before what it hid), «»[oculto]» (quotes
// read as `"`). Asked of most pieces at every reading: one that opens with
// none of the signs that may open it, nor the mark, is answered inline.
inline bool abre_una_marca(char c) { return c == '"' || c == '\'' || c == '`' || c == '?' || c == '!' || c == '('; }
bool marca_tras_signos(std::string_view palabra);
inline bool marca(const Lectura& l) {
    if (l.palabra.empty() || (l.palabra.front() != OCULTO.front() && !abre_una_marca(l.palabra.front()))) return false;
    return marca_tras_signos(l.palabra);
}
bool oculta_por_si(const Lectura& l);
bool parece_valor(std::u32string_view nucleo);
bool con_forma_de_valor(std::u32string_view v);
std::size_t tras_prefijo_de_chat(const std::vector<Lectura>& l, std::size_t k);
bool codigo_de_error(std::string_view plano);
bool anuncia_valor(const Lectura& l);
bool acompana(const Lectura& l);
bool no_es_valor(const Lectura& l);
// The next piece with characters from `k` on, within the same line; or
// l.size().
inline std::size_t siguiente(const std::vector<Lectura>& l, std::size_t k, std::size_t linea) {
    while (k < l.size() && vacia(l[k])) ++k;
    return k < l.size() && l[k].linea == linea ? k : l.size();
}
bool solo_letras(const Lectura& l);
bool minusculas_solas(const Lectura& l);
bool valor_sin_enlace(const Lectura& l);
bool de_quien_sin_preposicion(const std::vector<Lectura>& l, std::size_t j, const std::vector<bool>& valores);
bool corte(const std::vector<Lectura>& l, std::size_t k);
// A relative clause of a secret's name, from `desde` on (see leer_relativa):
// the linking word that gives its value, and a value right after it with no
// linking word; l.size() for each that is not there.
struct Relativa {
    std::size_t enlace;
    std::size_t valor;
};
Relativa leer_relativa(const std::vector<Lectura>& l, std::size_t desde);
std::size_t relativa(const std::vector<Lectura>& l, std::size_t desde);
// Whether such a clause from `desde` on gives, after its linking word, a
// value that looks like one («… y es Gato77»).
bool valor_tras_relativa(const std::vector<Lectura>& l, std::size_t desde);
// `ocultas`: pieces the rules hide already, which read as the mark and open
// no clause.
bool blanda_nombra_secreto(const std::vector<Lectura>& l, std::size_t k, const std::vector<bool>* ocultas = nullptr);
std::vector<bool> lineas_con_secreto(const std::vector<Lectura>& l);
std::vector<bool> continuaciones(const std::vector<Lectura>& l, std::vector<bool>& lineas, bool antes_nombra,
                                 const std::vector<bool>& pendientes, const std::vector<bool>& apuntan,
                                 bool& apuntada);
// The room a thread keeps for the next text (its pieces and their
// readings) is kept for texts of up to this many pieces, a few lines: a
// whole file read at once gives its room back.
constexpr std::size_t PIEZAS_DE_UN_TEXTO_CORTO = 4096;

std::vector<bool> sospechosas(const std::vector<Lectura>& l, const std::vector<bool>& linea_con_secreto,
                              Arrastre* arrastre = nullptr, bool* mira_mas_alla = nullptr,
                              const std::vector<bool>* ocultas = nullptr);

// The signs that may follow a closing quote and still leave it standing
// apart («',», «”。»): with «:», which a quote before a value may carry
// («"[oculto]":»), and without it, where «:» would announce a value.
inline constexpr std::u32string_view SIGNOS_TRAS_UNA_CITA = U"}])>,;.:!?\"'`\u00BB\u201D\u2019\u3001\u3002\uFF01\uFF1F\u2026";
inline constexpr std::u32string_view CIERRES_TRAS_UNA_CITA = U"}])>,;.!?\"'`\u00BB\u201D\u2019\u3001\u3002\uFF01\uFF1F\u2026";

// Quotes that may open a value of several words, and the one that closes it.
inline char32_t cierre_de(char32_t c) {
    switch (c) {
        case U'"': return U'"';
        case U'\'': return U'\'';
        case U'`': return U'`';
        case U'\u00AB': return U'\u00BB';  // « »
        case U'\u201C': return U'\u201D';  // “ ”
        case U'\u2018': return U'\u2019';  // ‘ ’
        default: return 0;
    }
}

// The same for the signs that open a stretch of a sentence and the one that
// closes it: brackets, and Spanish questions and exclamations.
inline char32_t cierre_de_signo(char32_t c) {
    switch (c) {
        case U'(': return U')';
        case U'[': return U']';
        case U'\u00BF': return U'?';  // ¿ ?
        case U'\u00A1': return U'!';  // ¡ !
        default: return cierre_de(c);
    }
}

// A quoted value is hidden up to its closing quote, but no further than this
// many pieces when the quote never closes.
constexpr int MAXIMO_PIEZAS_ENTRE_COMILLAS = 8;

// Where the pieces after a keyword stand.
enum class Espera {
    nada,
    valor,         // the next piece is the value, unless it is a linking word
    por_decir,     // after a soft keyword: a value only once a linking word says so
    calificativo,  // the next piece names whose secret it is ("de obs")
    comillas,      // inside a quoted value
};

// A soft keyword that named nothing by its value's looks, when the rules
// hide that value all the same (`oculta`): read again, «clave [oculto]»
// names a secret, unless the word before it is hidden too and makes it one
// of OBS's words.
template <typename Oculta>
bool nombra_lo_oculto(const std::vector<Lectura>& l, std::size_t k, const Oculta& oculta) {
    if (l[k].callada_por < l.size() && oculta(l[k].callada_por)) return true;
    const std::size_t v = l[k].valor_sin_forma;
    if (v >= l.size()) return false;
    // A word right after it that the rules hide reads as the mark there
    // too: «codigos [oculto] → x» names what comes after the sign. And the
    // mark where its value stands is that value, hidden before.
    const std::size_t tras = siguiente(l, k + 1, l[k].linea);
    if (!oculta(v) && !marca(l[v]) && !(tras < v && oculta(tras))) return false;
    if (!l[k].sin_nombre_tras_marca) return true;
    std::size_t previa = k;
    while (previa > 0 && vacia(l[previa - 1])) --previa;
    return previa == 0 || l[previa - 1].linea != l[k].linea || !oculta(previa - 1);
}

}  // namespace lib::redaccion
