#include "agente/obs_puerta/tachar.hpp"

#include <algorithm>
#include <vector>

#include "json/escritor.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/rutas.hpp"

namespace agente::obs_puerta {

namespace {

// Fragments of member names whose values are secrets. The first ten are the
// model view's own; the rest cover the names stream tools give their
// passwords and keys (SRT passphrases, "pwd", credentials, private keys,
// signed-address signatures).
constexpr std::array<std::string_view, 15> FRAGMENTOS = {
    "key", "token", "password", "passwd", "secret", "auth", "cookie", "session", "bearer", "jwt",
    "passphrase", "pwd", "credential", "private", "signature"};

constexpr std::array<std::string_view, 4> COMIENZOS_URL = {"http://", "https://", "wss://", "rtmp"};

char minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string minusculas(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = minuscula(c);
    return out;
}

bool empieza_como_url(std::string_view s) {
    for (auto c : COMIENZOS_URL) {
        if (s.size() < c.size()) continue;
        bool igual = true;
        for (std::size_t i = 0; i < c.size() && igual; ++i) igual = minuscula(s[i]) == c[i];
        if (igual) return true;
    }
    return false;
}

bool es_letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool es_digito(char c) { return c >= '0' && c <= '9'; }

bool pieza_de_token(std::string_view p) {
    if (p.size() < MINIMO_PIEZA_OCULTA) return false;
    bool digito = false, letra = false;
    for (char c : p) {
        if (es_digito(c)) digito = true;
        else if (es_letra(c)) letra = true;
        else if (c != '-' && c != '_' && c != '.') return false;
    }
    return digito && letra;
}

// Where an address ends inside a longer text: at white space or at a quote
// or angle bracket that closes it.
bool termina_url(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '"' || c == '\'' ||
           c == '<' || c == '>' || c == '`';
}

bool de_esquema(char c) { return es_letra(c) || es_digito(c) || c == '+' || c == '-' || c == '.'; }

// Every "scheme://address" inside the text shortened with resumir_url.
std::string limpiar_urls(std::string_view texto) {
    std::string out;
    std::size_t copiado = 0;
    std::size_t desde = 0;
    while (true) {
        const std::size_t marca = texto.find("://", desde);
        if (marca == std::string_view::npos) break;
        std::size_t inicio = marca;
        while (inicio > copiado && de_esquema(texto[inicio - 1])) --inicio;
        while (inicio < marca && !es_letra(texto[inicio])) ++inicio;  // a scheme starts with a letter
        if (inicio == marca) {
            desde = marca + 3;
            continue;
        }
        std::size_t fin = marca + 3;
        while (fin < texto.size() && !termina_url(texto[fin])) ++fin;
        out.append(texto.substr(copiado, inicio - copiado));
        out += resumir_url(texto.substr(inicio, fin - inicio));
        copiado = desde = fin;
    }
    if (copiado == 0) return std::string(texto);
    out.append(texto.substr(copiado));
    return out;
}

// An address that begins a text takes the rest with it (a query runs to the
// end); any other address in what is left is shortened too. The marker of a
// dropped query holds a blank, so it is set apart and not read as text again.
std::string resumir_y_limpiar(std::string_view texto) {
    std::string r = resumir_url(texto);
    std::string marca = "?";
    marca += SIN_PARAMETROS;
    if (r.ends_with(marca)) return limpiar_urls(std::string_view(r).substr(0, r.size() - marca.size())) + marca;
    return limpiar_urls(r);
}

bool separador(char c) { return c == '/' || c == '\\'; }

// The end of the run of separators that starts at i (i itself when none).
std::size_t tras_separadores(std::string_view t, std::size_t i) {
    while (i < t.size() && separador(t[i])) ++i;
    return i;
}

// `palabra` at i, ASCII letters in any case; where it ends, or npos.
std::size_t palabra_en(std::string_view t, std::size_t i, std::string_view palabra) {
    if (t.size() - i < palabra.size()) return std::string_view::npos;
    for (std::size_t k = 0; k < palabra.size(); ++k)
        if (minuscula(t[i + k]) != minuscula(palabra[k])) return std::string_view::npos;
    return i + palabra.size();
}

constexpr std::array<std::string_view, 2> MARCAS_CARPETA = {"users", "home"};

// The length of the user-folder mark that starts at i, or 0: a run of
// separators, "Users" or "home" in any case, another run. Separators of either
// kind and doubled ones count ("C:\Users/ana", "C:\\Users\\ana" in JSON
// text, "/home//ana").
std::size_t marca_en(std::string_view t, std::size_t i) {
    if (!separador(t[i]) || (i > 0 && separador(t[i - 1]))) return 0;
    const std::size_t palabra = tras_separadores(t, i);
    for (auto m : MARCAS_CARPETA) {
        const std::size_t fin = palabra_en(t, palabra, m);
        if (fin == std::string_view::npos || fin >= t.size() || !separador(t[fin])) continue;
        return tras_separadores(t, fin) - i;
    }
    return 0;
}

// The user's own home folder as the system reports it, in pieces: a home
// outside the usual places (/var/lib/ana, D:\Perfiles\ana) is no mark's.
struct Hogar {
    bool absoluto = false;  // starts with a separator
    std::vector<std::string> piezas;
};

Hogar hogar() {
    Hogar h;
    const auto ruta = plataforma::carpeta_personal();
    if (!ruta) return h;
    h.absoluto = !ruta->empty() && separador(ruta->front());
    std::size_t i = 0;
    while (i < ruta->size()) {
        i = tras_separadores(*ruta, i);
        std::size_t fin = i;
        while (fin < ruta->size() && !separador((*ruta)[fin])) ++fin;
        if (fin > i) h.piezas.emplace_back(ruta->substr(i, fin - i));
        i = fin;
    }
    return h;
}

bool de_nombre(char c) { return es_letra(c) || es_digito(c) || c == '.' || c == '_' || c == '-'; }

// Where the home folder written at i ends, or npos. Any run of separators of
// either kind stands between its pieces, and it ends where a name would.
std::size_t hogar_en(std::string_view t, std::size_t i, const Hogar& h) {
    if (h.piezas.empty()) return std::string_view::npos;
    if (i > 0 && (de_nombre(t[i - 1]) || separador(t[i - 1]))) return std::string_view::npos;
    std::size_t p = i;
    if (h.absoluto) {
        if (!separador(t[p])) return std::string_view::npos;
        p = tras_separadores(t, p);
    }
    for (std::size_t k = 0; k < h.piezas.size(); ++k) {
        if (k > 0) {
            if (p >= t.size() || !separador(t[p])) return std::string_view::npos;
            p = tras_separadores(t, p);
        }
        p = palabra_en(t, p, h.piezas[k]);
        if (p == std::string_view::npos) return p;
    }
    if (p < t.size() && (de_nombre(t[p]) || static_cast<unsigned char>(t[p]) >= 0x80)) return std::string_view::npos;
    return p;
}

// Every user folder, in any case, with its name as "…". In a JSON string the
// name runs to the next separator; in free text also to a blank or a line
// feed. Then the home folder itself, wherever it lives, becomes "~".
std::string tapar_carpetas(std::string_view t, bool libre) {
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t m = marca_en(t, i);
        if (m == 0) {
            out += t[i++];
            continue;
        }
        out.append(t.substr(i, m));
        out += "…";
        i += m;
        while (i < t.size()) {
            const char c = t[i];
            if (separador(c) || (libre && (c == ' ' || c == '\n'))) break;
            ++i;
        }
    }
    const Hogar h = hogar();
    if (h.piezas.empty()) return out;
    std::string sin_hogar;
    sin_hogar.reserve(out.size());
    for (std::size_t k = 0; k < out.size();) {
        const std::size_t fin = hogar_en(out, k, h);
        if (fin == std::string_view::npos) {
            sin_hogar += out[k++];
            continue;
        }
        sin_hogar += '~';
        k = fin;
    }
    return sin_hogar;
}

// The first `n` characters (a byte that starts no valid sequence counts as one).
std::string_view primeros(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t k = 0; k < n && i < s.size(); ++k) i += lib::utf8::secuencia(p + i, s.size() - i).largo;
    return s.substr(0, i);
}

std::string tachar_texto(const std::string& s) {
    std::string t = tapar_carpetas(s, false);
    if (empieza_como_url(s)) return resumir_y_limpiar(t);
    t = limpiar_urls(t);
    if (s.size() > MAXIMO_TEXTO_ENTERO) {
        std::string out(primeros(t, LARGO_RECORTE));
        out += RECORTADO;
        return out;
    }
    return t;
}

bool clave_secreta(std::string_view clave) {
    const std::string c = minusculas(clave);
    return std::any_of(FRAGMENTOS.begin(), FRAGMENTOS.end(),
                       [&](std::string_view f) { return c.find(f) != std::string::npos; });
}

}  // namespace

std::string resumir_url(std::string_view url) {
    if (const auto h = url.find('#'); h != std::string_view::npos) url = url.substr(0, h);
    bool consulta = false;
    if (const auto q = url.find('?'); q != std::string_view::npos) {
        url = url.substr(0, q);
        consulta = true;
    }
    std::string resto(url);
    // A login in the address (user:password@host) goes whole.
    if (const auto m = resto.find("://"); m != std::string::npos) {
        const std::size_t host = m + 3;
        std::size_t fin = resto.find('/', host);
        if (fin == std::string::npos) fin = resto.size();
        const auto arroba = resto.rfind('@', fin == 0 ? 0 : fin - 1);
        if (arroba != std::string::npos && arroba >= host && arroba < fin) resto.erase(host, arroba + 1 - host);
    }
    std::string out;
    std::size_t inicio = 0;
    for (std::size_t pieza = 0;; ++pieza) {
        const std::size_t barra = resto.find('/', inicio);
        const std::string_view p = std::string_view(resto).substr(
            inicio, barra == std::string::npos ? std::string::npos : barra - inicio);
        if (pieza > 0) out += '/';
        if (pieza >= 3 && pieza_de_token(p)) out += OCULTO;
        else out += p;
        if (barra == std::string::npos) break;
        inicio = barra + 1;
    }
    if (consulta) {
        out += '?';
        out += SIN_PARAMETROS;
    }
    return out;
}

std::string tapar_rutas_json(std::string_view texto) { return tapar_carpetas(texto, false); }

std::string resumir_palabra(std::string_view pieza) {
    // Trailing white space set apart (one or more characters).
    std::size_t fin_palabra = pieza.size();
    {
        const auto* p = reinterpret_cast<const unsigned char*>(pieza.data());
        std::size_t i = 0;
        fin_palabra = 0;
        bool en_espacio = false;
        std::size_t inicio_espacio = 0;
        while (i < pieza.size()) {
            const auto s = lib::utf8::secuencia(p + i, pieza.size() - i);
            const bool espacio = s.valida && lib::utf8::es_espacio(s.punto);
            if (espacio && !en_espacio) inicio_espacio = i;
            en_espacio = espacio;
            i += s.largo;
        }
        fin_palabra = en_espacio ? inicio_espacio : pieza.size();
    }
    const std::string_view palabra = pieza.substr(0, fin_palabra);
    const std::string_view espacio = pieza.substr(fin_palabra);
    std::string out = empieza_como_url(palabra) ? resumir_y_limpiar(palabra) : limpiar_urls(palabra);
    out.append(espacio);
    return out;
}

std::string tapar_rutas(std::string_view texto) {
    std::string unido;
    unido.reserve(texto.size());
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    std::size_t inicio = 0, i = 0;
    while (i < texto.size()) {
        const auto s = lib::utf8::secuencia(p + i, texto.size() - i);
        i += s.largo;
        if (s.valida && lib::utf8::es_espacio(s.punto)) {
            unido += resumir_palabra(texto.substr(inicio, i - inicio));
            inicio = i;
        }
    }
    if (inicio < texto.size()) unido += resumir_palabra(texto.substr(inicio));
    return tapar_carpetas(unido, true);
}

namespace {

// Deeper than any reader of ours accepts: what lies below is hidden whole
// rather than walked, so a value built elsewhere cannot exhaust the stack.
constexpr int kNivelesTachables = 256;

nlohmann::json tachar_en(const nlohmann::json& valor, int nivel) {
    const bool contenedor = valor.is_array() || valor.is_object();
    if (contenedor && nivel >= kNivelesTachables) return nlohmann::json(OCULTO);
    switch (valor.type()) {
        case nlohmann::json::value_t::array: {
            nlohmann::json out = nlohmann::json::array();
            for (const auto& e : valor) out.push_back(tachar_en(e, nivel + 1));
            return out;
        }
        case nlohmann::json::value_t::object: {
            nlohmann::json out = nlohmann::json::object();
            for (auto it = valor.begin(); it != valor.end(); ++it) {
                const auto& v = it.value();
                const bool tapable = !(v.is_null() || v.is_boolean());
                out[it.key()] = tapable && clave_secreta(it.key()) ? nlohmann::json(OCULTO) : tachar_en(v, nivel + 1);
            }
            return out;
        }
        case nlohmann::json::value_t::string: return tachar_texto(valor.get_ref<const std::string&>());
        default: return valor;
    }
}

}  // namespace

nlohmann::json tachar_secretos(const nlohmann::json& valor) { return tachar_en(valor, 0); }

std::string mostrar_peticion(const nlohmann::json& valor) {
    std::string texto = json::compacto(tachar_secretos(valor));
    if (texto.size() <= MAXIMO_RESPUESTA) return texto;
    std::size_t corte = MAXIMO_RESPUESTA;
    while (corte > 0 && (static_cast<unsigned char>(texto[corte]) & 0xC0) == 0x80) --corte;
    texto.resize(corte);
    texto += RECORTADA_RESPUESTA;
    return texto;
}

}  // namespace agente::obs_puerta
