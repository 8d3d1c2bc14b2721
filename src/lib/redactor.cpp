#include "lib/redactor.hpp"

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "lib/redactor_formas.hpp"
#include "lib/redactor_lectura.hpp"
#include "lib/redactor_piezas.hpp"
#include "lib/redactor_reglas.hpp"
#include "lib/redactor_vistazo.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <bitset>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <mutex>
#include <optional>
#include <utility>

namespace lib {

namespace {

namespace u = lib::unicode;
namespace u8 = lib::utf8;
using namespace redaccion;
using namespace redaccion::rol;

// One stretch of lines read by the rules, from where the stretch before it
// left off. `abierto`: what follows may still be its business (a value is
// awaited, or a word that announces one looked past its end for it).
struct Tramo {
    std::string salida;
    Arrastre arrastre;
    bool abierto = false;
};

// `con_formas`: whether a held secret's form may stand in the stretch (one
// that cannot is not sought again).
Tramo redactar_tramo(std::string_view texto, const std::vector<std::string>& conocidos, Arrastre arrastre, bool sigue,
                     bool con_formas, Huella* huella) {
    std::u32string t = u8::decodificar(texto);
    if (con_formas) ocultar_conocidos(t, false, conocidos);
    const Leido x(std::move(t), false, conocidos, sigue);
    Resultado leido = aplicar_reglas(x, arrastre);
    if (huella) huella->anotar(x, leido);
    return {std::move(leido.salida), leido.arrastre, leido.abierto};
}



// The redaction of a whole text, a line at a time: the lines the quick look
// lets through are copied whole, the others read by the rules with what the
// lines before them left pending, and a stretch the rules read goes on
// while what it says may still reach the next line. Gives what reading the
// whole text at once gives. `huella`: what the reading shows of the text for
// the next message. `visto`: what the look said of a text of one line in
// which it found no piece of a held secret (not looked at again).
void una_lectura_por_tramos(std::string_view texto, const std::vector<std::string>& conocidos, Arrastre inicio,
                            std::string& salida, Huella* huella = nullptr, const Vistazo* visto = nullptr) {
    salida.clear();
    if (huella) *huella = {};
    auto entero = [&] { salida = redactar_decodificado(u8::decodificar(texto), false, conocidos, inicio, huella); };
    // A text with a piece of a known secret is read whole: rare, and the
    // pieces are sought over the whole text, in one pass before the lines'.
    // A secret's every form holds pieces of it, but for the few too short to
    // give one.
    const PiezasConocidas& piezas = piezas_de(conocidos);
    // A line that holds a known secret is read by the rules. A secret that
    // spans lines, or that holds the replacement character, is sought over
    // the whole text.
    std::vector<std::size_t> con_secreto;
    auto buscar = [&](std::string_view f) {
        if (f.find_first_of("\n\r") != std::string_view::npos || f.find("\xEF\xBF\xBD") != std::string_view::npos)
            return false;
        for (auto i = texto.find(f); i != std::string_view::npos; i = texto.find(f, i + 1)) con_secreto.push_back(i);
        return true;
    };
    for (const std::string& f : piezas.sin_piezas)
        if (!buscar(f)) return entero();
    for (const std::string& s : conocidos)
        if (!s.empty() && s.size() < LARGO_MINIMO_SECRETO_CONOCIDO && !buscar(s)) return entero();
    std::sort(con_secreto.begin(), con_secreto.end());
    if (!visto && hay_piezas(texto, piezas)) return entero();
    // With no piece in the text, a form of a held secret can stand only
    // where one too short to give a piece was found above, byte for byte:
    // a stretch with none of those is not searched for them again. Byte for
    // byte is character for character only for a form that is whole UTF-8.
    const bool formas_por_bytes =
        std::all_of(piezas.sin_piezas.begin(), piezas.sin_piezas.end(), [](const std::string& f) { return u8::valido(f); });
    auto con_formas = [&](std::size_t desde, std::size_t hasta) {
        if (!formas_por_bytes) return true;
        const auto p = std::lower_bound(con_secreto.begin(), con_secreto.end(), desde);
        return p != con_secreto.end() && *p < hasta;
    };

    // The last byte that is surely a character: a stretch before it is not
    // the end of the text.
    std::size_t ultimo_seguro = std::string_view::npos;
    for (std::size_t i = texto.size(); i-- > 0;) {
        const auto c = static_cast<unsigned char>(texto[i]);
        if (c < 0x80 && !espacio_ascii(c)) {
            ultimo_seguro = i;
            break;
        }
    }

    salida.reserve(texto.size() + texto.size() / 8);
    Arrastre arrastre = inicio;
    std::size_t proximo_secreto = 0;
    for (std::size_t a = 0; a < texto.size();) {
        std::size_t b = fin_de_linea(texto, a);
        while (proximo_secreto < con_secreto.size() && con_secreto[proximo_secreto] < a) ++proximo_secreto;
        const bool con_conocido = proximo_secreto < con_secreto.size() && con_secreto[proximo_secreto] < b;
        const Vistazo v = con_conocido ? Vistazo{.sucia = true} : visto ? *visto : mirar_linea(texto.substr(a, b - a));
        if (!v.sucia && !(v.continuacion && arrastre.nombrada) && !arrastre.pendiente && !arrastre.linea_pendiente &&
            !arrastre.apuntada && !arrastre.valor_ahi) {
            salida.append(texto, a, b - a);
            if (v.con_palabras) {
                arrastre.tras_indefinido = v.acaba_indefinido;
                if (huella) huella->copiar_linea();
            }
            a = b;
            continue;
        }
        // Lines further on join the stretch, one, then two, then four…, so
        // a stretch that stays open costs its length a few times, not once
        // per line.
        for (std::size_t mas = 1;; mas *= 2) {
            if (ultimo_seguro == std::string_view::npos || ultimo_seguro < b) b = texto.size();
            Huella del_tramo = huella ? *huella : Huella{};
            Tramo t = redactar_tramo(texto.substr(a, b - a), conocidos, arrastre, b < texto.size(), con_formas(a, b),
                                     huella ? &del_tramo : nullptr);
            if (!t.abierto || b == texto.size()) {
                salida += t.salida;
                arrastre = t.arrastre;
                if (huella) *huella = del_tramo;
                a = b;
                break;
            }
            for (std::size_t k = 0; k < mas && b < texto.size(); ++k) b = fin_de_linea(texto, b);
        }
    }
    if (huella) huella->fin = arrastre;
}

// One reading gives a text that a second redaction leaves as it is: the
// rules read a word they hide as the mark that takes its place, within the
// same reading, and keep the words that decide what a keyword is.
std::string redactar_por_tramos(std::string_view texto, const std::vector<std::string>& conocidos, Arrastre inicio,
                                Huella* huella = nullptr, const std::optional<Vistazo>& visto = std::nullopt) {
    std::string leido;
    una_lectura_por_tramos(texto, conocidos, inicio, leido, huella, visto ? &*visto : nullptr);
    return leido;
}

bool pasa_entero(std::string_view texto, const std::vector<std::string>& conocidos, const Arrastre& a,
                 std::optional<Vistazo>* visto = nullptr);

// The start of a text, its first 4 × `caracteres` characters: a text that
// fits is read as a whole one is; a longer one is cut unread, and a key
// that runs into the cut counts as whole.
std::string redactar_el_inicio(std::string_view texto, std::size_t caracteres, const std::vector<std::string>& conocidos,
                               Arrastre inicio) {
    if (texto.size() <= 4 * caracteres) {
        std::optional<Vistazo> visto;
        if (pasa_entero(texto, conocidos, inicio, &visto)) return std::string(texto);
        return redactar_por_tramos(texto, conocidos, inicio, nullptr, visto);
    }
    auto cortado = u8::decodificar_inicio(texto, 4 * caracteres);
    // The start of a held secret that the cut leaves at the end goes first:
    // the pieces before it are sought beside its mark, as a second
    // redaction of the start seeks them.
    if (cortado.cortado) ocultar_conocidos(cortado.texto, true, conocidos);
    return redactar_decodificado(std::move(cortado.texto), cortado.cortado, conocidos, inicio);
}

// Whether a known secret, or a piece of one, may stand in the text.
bool con_conocidos(std::string_view texto, const std::vector<std::string>& conocidos, const PiezasConocidas& piezas) {
    return con_conocidos_sin_piezas(texto, conocidos, piezas) || hay_piezas(texto, piezas);
}

// A text of the program's own read piece by piece: the held secrets and
// their pieces, keys by their shape, a keyword joined to its value, the
// keys inside addresses.
std::string propio_leido(std::string_view texto, const std::vector<std::string>& conocidos) {
    std::u32string t = u8::decodificar(texto);
    ocultar_piezas(t, piezas_de(conocidos));
    ocultar_conocidos(t, false, conocidos);
    const Leido x(std::move(t), false, conocidos);
    std::string salida;
    salida.reserve(x.t.size());
    for (std::size_t k = 0; k < x.trozos.size(); ++k) {
        const Lectura& l = x.lecturas[k];
        if (!l.direccion.empty()) salida += l.direccion;
        else if (!vacia(l) && l.a.secreto && !(l.a.dura && palabra_clave_sola(l.plano))) anexar_valor_oculto(salida, l.nucleo);
        else salida += l.original;
        if (x.trozos[k].con_espacio) u8::anexar(salida, x.t[x.trozos[k].fin]);
    }
    return salida;
}

// Whether a text read after `a` comes out as it is and leaves nothing to
// the next: nothing awaited, no known secret in it, and no line the rules
// need to read. `visto`, when asked for: what the look said of a text of
// one line it sends to the rules, with no piece of a held secret in it.
bool pasa_entero(std::string_view texto, const std::vector<std::string>& conocidos, const Arrastre& a,
                 std::optional<Vistazo>* visto) {
    if (a.pendiente || a.linea_pendiente || a.apuntada || a.valor_ahi) return false;
    const PiezasConocidas& piezas = piezas_de(conocidos);
    if (con_conocidos_sin_piezas(texto, conocidos, piezas)) return false;
    if (!visto || fin_de_linea(texto, 0) < texto.size()) return sin_nada_que_leer(texto, a.nombrada, &piezas);
    // One line, looked at as sin_nada_que_leer looks at each.
    BuscadorDePiezas buscador(piezas);
    const Vistazo v = mirar_linea(texto, &buscador);
    if (v.con_pieza) return false;
    if (!v.sucia && !(v.continuacion && a.nombrada)) return true;
    *visto = v;
    return false;
}

constexpr std::size_t MAXIMO_RECIENTES = 16;

std::mutex& cerrojo_conocidos() {
    static std::mutex m;
    return m;
}

// Counts the changes of the held set, each made under its lock: a thread
// that saw the same count last time redacts with the list it kept then,
// with no lock and no count of references to take for each log line.
std::atomic<std::uint64_t>& cambios_de_conocidos() {
    static std::atomic<std::uint64_t> n{1};
    return n;
}

// The secrets in use, each under the name of its use, kept while that use
// holds it; and the other values seen lately, the least recently seen dropped
// first.
struct Conocidos {
    std::map<std::string, std::string, std::less<>> en_uso;
    std::deque<std::string> recientes;
    // Every one of them, longest first, built once after each change: a
    // log line does not copy the list.
    std::shared_ptr<const std::vector<std::string>> lista;

    bool fijado(std::string_view valor) const {
        return std::any_of(en_uso.begin(), en_uso.end(), [&](const auto& par) { return par.second == valor; });
    }
    // Under the lock, whenever the list is to be built again.
    void cambiada() {
        lista.reset();
        cambios_de_conocidos().fetch_add(1, std::memory_order_release);
    }
    void ver(std::string_view valor) {
        if (valor.empty() || fijado(valor)) return;
        cambiada();
        if (auto it = std::find(recientes.begin(), recientes.end(), valor); it != recientes.end()) recientes.erase(it);
        if (recientes.size() == MAXIMO_RECIENTES) recientes.pop_front();
        recientes.emplace_back(valor);
    }
};

Conocidos& conocidos_del_proceso() {
    static Conocidos c;
    return c;
}

// What the lines of the error log written so far leave to the next one.
// `sin_nada`: whether that is nothing, written with it under the lock, so
// that the lines after a line that left nothing read it with no lock.
struct HiloDelRegistro {
    std::mutex cerrojo;
    Arrastre tras_la_ultima;
    std::atomic<bool> sin_nada{true};

    // Under the lock.
    void dejar(const Arrastre& a) {
        tras_la_ultima = a;
        sin_nada.store(a == Arrastre{}, std::memory_order_release);
    }
};

HiloDelRegistro& hilo_del_registro() {
    static HiloDelRegistro h;
    return h;
}

struct ListaYCambios {
    std::shared_ptr<const std::vector<std::string>> lista;
    std::uint64_t cambios = 0;
};

ListaYCambios conocidos_actuales() {
    std::lock_guard bloqueo(cerrojo_conocidos());
    auto& c = conocidos_del_proceso();
    const std::uint64_t cambios = cambios_de_conocidos().load(std::memory_order_relaxed);
    if (c.lista) return {c.lista, cambios};
    std::vector<std::string> copia(c.recientes.begin(), c.recientes.end());
    for (const auto& [uso, valor] : c.en_uso)
        if (std::find(copia.begin(), copia.end(), valor) == copia.end()) copia.push_back(valor);
    // Longest first, so that a secret holding another is hidden whole.
    std::stable_sort(copia.begin(), copia.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    c.lista = std::make_shared<const std::vector<std::string>>(std::move(copia));
    return {c.lista, cambios};
}

// The held list for one redaction on this thread: the one the thread kept,
// while no change came since, and a list of its own for a redaction that
// starts inside another (the kept one is not replaced under it). Keeps the
// list's pieces fixed for as long as it stands.
class Vigentes {
public:
    Vigentes() {
        Guardada& g = guardada();
        if (g.en_uso) {
            propia_ = conocidos_actuales().lista;
            lista_ = propia_.get();
        } else {
            if (!g.lista || cambios_de_conocidos().load(std::memory_order_acquire) != g.cambios) {
                ListaYCambios actual = conocidos_actuales();
                g.lista = std::move(actual.lista);
                g.cambios = actual.cambios;
            }
            lista_ = g.lista.get();
        }
        fija_.emplace(propia_ ? propia_ : g.lista);
        // Taken once nothing above can throw: a failure leaves it free.
        if (!propia_) mia_ = g.en_uso = true;
    }
    ~Vigentes() {
        fija_.reset();
        if (mia_) guardada().en_uso = false;
    }
    Vigentes(const Vigentes&) = delete;
    Vigentes& operator=(const Vigentes&) = delete;
    const std::vector<std::string>& operator*() const { return *lista_; }

private:
    struct Guardada {
        std::shared_ptr<const std::vector<std::string>> lista;
        std::uint64_t cambios = 0;
        bool en_uso = false;
    };
    static Guardada& guardada() {
        thread_local Guardada g;
        return g;
    }
    std::shared_ptr<const std::vector<std::string>> propia_;
    const std::vector<std::string>* lista_ = nullptr;
    bool mia_ = false;
    std::optional<ListaFija> fija_;
};

}  // namespace

std::string redactar(std::string_view texto, const std::vector<std::string>& conocidos) {
    ListaFija fija(conocidos);
    return redactar_por_tramos(texto, conocidos, {});
}

std::string redactar(std::string_view texto) {
    const Vigentes conocidos;
    return redactar_por_tramos(texto, *conocidos, {});
}

std::string redactar(std::string_view texto, const std::vector<std::string>& conocidos, std::string_view anterior) {
    ListaFija fija(conocidos);
    return redactar_por_tramos(texto, conocidos, tras_anteriores(anterior, conocidos));
}

std::vector<std::string> redactar_conversacion(const std::vector<std::string>& mensajes,
                                               const std::vector<std::string>& conocidos) {
    ListaFija fija(conocidos);
    std::vector<std::string> salida;
    salida.reserve(mensajes.size());
    Arrastre hilo;
    for (const std::string& m : mensajes) {
        std::optional<Vistazo> visto;
        if (pasa_entero(m, conocidos, hilo, &visto)) {
            salida.push_back(m);
            hilo = {};
            continue;
        }
        Huella huella;
        salida.push_back(redactar_por_tramos(m, conocidos, hilo, &huella, visto));
        if (!m.empty()) hilo = tras_mensaje(hilo, huella, m, conocidos);
    }
    return salida;
}

std::vector<std::string> redactar_conversacion(const std::vector<std::string>& mensajes) {
    const Vigentes conocidos;
    return redactar_conversacion(mensajes, *conocidos);
}

std::string redactar_propio(std::string_view texto, const std::vector<std::string>& conocidos) {
    ListaFija fija(conocidos);
    // The lines the quick look lets through are copied whole, when no
    // known secret stands anywhere (its pieces are sought first, in one
    // pass over the whole text).
    const PiezasConocidas& piezas = piezas_de(conocidos);
    if (con_conocidos_sin_piezas(texto, conocidos, piezas) || hay_piezas(texto, piezas)) return propio_leido(texto, conocidos);
    std::string salida;
    salida.reserve(texto.size());
    for (std::size_t a = 0; a < texto.size();) {
        const std::size_t b = fin_de_linea(texto, a);
        const std::string_view linea = texto.substr(a, b - a);
        const Vistazo v = mirar_linea(linea);
        if (v.sucia) salida += propio_leido(linea, conocidos);
        else salida.append(linea);
        a = b;
    }
    return salida;
}

std::string redactar_propio(std::string_view texto) {
    const Vigentes conocidos;
    return redactar_propio(texto, *conocidos);
}

std::string redactar_inicio(std::string_view texto, std::size_t caracteres) {
    return redactar_inicio(texto, caracteres, {});
}

std::string redactar_inicio(std::string_view texto, std::size_t caracteres, std::string_view anterior) {
    const Vigentes conocidos;
    return redactar_el_inicio(texto, caracteres, *conocidos, tras_anteriores(anterior, *conocidos));
}

std::string redactar_linea_de_registro(std::string_view texto, std::size_t caracteres) {
    const Vigentes conocidos;
    // Held only to be read and replaced, never while the line is read: a
    // panic on the way has nothing to wait for.
    HiloDelRegistro& hilo = hilo_del_registro();
    Arrastre antes;
    if (!hilo.sin_nada.load(std::memory_order_acquire)) {
        std::lock_guard bloqueo(hilo.cerrojo);
        antes = hilo.tras_la_ultima;
    }
    std::optional<Vistazo> visto;
    if (texto.size() <= 4 * caracteres && pasa_entero(texto, *conocidos, antes, &visto)) {
        // After a line that left nothing, the log is left as it was: no
        // second lock for the lines that hold nothing.
        if (!(antes == Arrastre{})) {
            std::lock_guard bloqueo(hilo.cerrojo);
            hilo.dejar({});
        }
        return std::string(texto);
    }
    // A line that fits was looked at above: what it leaves to the next
    // comes from its own reading. A longer one is read cut, and its start
    // read again as a message of its own.
    Huella huella;
    std::string salida = texto.size() <= 4 * caracteres ? redactar_por_tramos(texto, *conocidos, antes, &huella, visto)
                                                        : redactar_el_inicio(texto, caracteres, *conocidos, antes);
    const Arrastre despues = texto.size() > 4 * caracteres
                                 ? tras_mensaje(antes, u8::decodificar_inicio(texto, 4 * caracteres).texto, *conocidos)
                             : texto.empty() ? antes
                                             : tras_mensaje(antes, huella, texto, *conocidos);
    std::lock_guard bloqueo(hilo.cerrojo);
    hilo.dejar(despues);
    return salida;
}

std::string direccion_para_mostrar(std::string_view direccion) {
    std::string d = direccion_sin_claves(direccion, true);
    return d.empty() ? std::string(direccion) : d;
}

std::string sin_secretos_conocidos(std::string_view texto, const std::vector<std::string>& conocidos) {
    ListaFija fija(conocidos);
    // Most texts hold none: those come back byte for byte. UTF-8 is matched
    // as bytes exactly where it matches as characters.
    const PiezasConocidas& piezas = piezas_de(conocidos);
    if (!con_conocidos(texto, conocidos, piezas)) return std::string(texto);
    std::u32string t = u8::decodificar(texto);
    ocultar_piezas(t, piezas);
    ocultar_conocidos(t, false, conocidos);
    std::string salida;
    salida.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        std::size_t j = i;
        while (j < t.size() && !u8::es_espacio(t[j])) ++j;
        const std::string original = u8::codificar(std::u32string_view(t.data() + i, j - i));
        const std::string_view nucleo = sin_puntuacion(original);
        const bool corto = std::any_of(conocidos.begin(), conocidos.end(), [&](const std::string& s) {
            return !s.empty() && s.size() < LARGO_MINIMO_SECRETO_CONOCIDO && nucleo == s;
        });
        salida += corto ? std::string(OCULTO) : original;
        if (j < t.size()) u8::anexar(salida, t[j]);
        i = j < t.size() ? j + 1 : j;
    }
    return salida;
}

std::string sin_secretos_conocidos(std::string_view texto) {
    const Vigentes conocidos;
    return sin_secretos_conocidos(texto, *conocidos);
}

void recordar_secreto(std::string_view valor) {
    std::lock_guard bloqueo(cerrojo_conocidos());
    conocidos_del_proceso().ver(valor);
}

void fijar_secreto(std::string_view uso, std::string_view valor) {
    std::lock_guard bloqueo(cerrojo_conocidos());
    auto& c = conocidos_del_proceso();
    std::string anterior;
    c.cambiada();
    if (auto it = c.en_uso.find(uso); it != c.en_uso.end()) {
        if (it->second == valor) return;
        anterior = std::move(it->second);
        c.en_uso.erase(it);
    }
    if (!valor.empty()) {
        if (auto it = std::find(c.recientes.begin(), c.recientes.end(), valor); it != c.recientes.end())
            c.recientes.erase(it);
        c.en_uso.emplace(std::string(uso), std::string(valor));
    }
    // Released, it may still turn up in what was said about it a moment ago.
    c.ver(anterior);
}

std::vector<std::string> secretos_conocidos() { return *conocidos_actuales().lista; }

void olvidar_secretos() {
    {
        std::lock_guard bloqueo(cerrojo_conocidos());
        conocidos_del_proceso() = {};
        cambios_de_conocidos().fetch_add(1, std::memory_order_release);
    }
    std::lock_guard bloqueo(hilo_del_registro().cerrojo);
    hilo_del_registro().dejar({});
}

}  // namespace lib
