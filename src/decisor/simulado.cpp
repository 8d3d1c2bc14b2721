#include "decisor/simulado.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "decisor/texto.hpp"
#include "lib/base/utf8.hpp"

namespace decisor {

obs::acciones::catalogo::Propuesta Propuesta::para_catalogo() const {
    obs::acciones::catalogo::Propuesta p;
    p.accion = accion;
    p.texto = razon;
    p.argumentos = argumentos;
    p.resto = nlohmann::json{{"motor", motor}};
    return p;
}

namespace simulado {

namespace {

using Lista = std::initializer_list<std::string_view>;
using nlohmann::json;

constexpr auto NO = std::string_view::npos;

bool tiene(std::string_view t, std::string_view frase) { return t.find(frase) != NO; }

bool alguno(std::string_view t, Lista frases) {
    return std::any_of(frases.begin(), frases.end(), [&](std::string_view f) { return tiene(t, f); });
}

// The first occurrence of any phrase of the list, or NO.
std::size_t primera(std::string_view t, Lista frases) {
    std::size_t mejor = NO;
    for (auto f : frases) mejor = std::min(mejor, t.find(f));
    return mejor;
}

// The text after the first phrase of the list (in list order) that occurs
// and leaves something behind it.
std::optional<std::string> texto_tras(std::string_view t, Lista frases) {
    for (auto f : frases) {
        const auto p = t.find(f);
        if (p == NO) continue;
        const auto resto = lib::utf8::recortar(t.substr(p + f.size()));
        if (!resto.empty()) return std::string(resto);
    }
    return std::nullopt;
}

std::string_view quitar_al_principio(std::string_view s, Lista prefijos) {
    for (auto pre : prefijos)
        while (s.substr(0, pre.size()) == pre) s.remove_prefix(pre.size());
    return s;
}

std::string sin_articulos(std::string_view s) {
    s = lib::utf8::recortar(s);
    s = quitar_al_principio(s, {"el ", "la ", "los ", "las ", "del ", "al "});
    return std::string(lib::utf8::recortar(s));
}

// A name read from the message without the courtesy and the marks that
// close the sentence: «al micro porfa», «la música, por favor?» name
// «micro» and «música».
std::string sin_cortesia(std::string_view s) {
    // «sube la música q es la última canción»: what follows a «que» or a
    // «porque» says why or which, never the name.
    {
        const std::string acolchado = " " + std::string(s) + " ";
        std::size_t corte = NO;
        for (std::string_view enlace : {" q ", " que ", " k ", " porque ", " por que ", " pq ", " xq ", " ya que ",
                                        " pues ", " pero ", " cuando ", " y "})
            corte = std::min(corte, acolchado.find(enlace));
        if (corte != NO) s = s.substr(0, corte == 0 ? 0 : corte - 1);
    }
    for (bool quitado = true; quitado;) {
        quitado = false;
        s = lib::utf8::recortar(s);
        while (!s.empty() && std::string_view("?!.,;:)").find(s.back()) != std::string_view::npos) {
            s.remove_suffix(1);
            quitado = true;
        }
        for (std::string_view fin : {" porfa", " porfavor", " por favor", " plis", " please", " gracias"})
            if (s.ends_with(fin)) {
                s.remove_suffix(fin.size());
                quitado = true;
            }
    }
    return sin_articulos(s);
}

bool digito(char c) { return c >= '0' && c <= '9'; }

// Letters and digits, and any byte of a character beyond ASCII.
bool de_palabra(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || digito(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where `palabra` first stands as a whole word, or NO.
std::size_t palabra_entera(std::string_view t, std::string_view palabra) {
    for (auto p = t.find(palabra); p != NO; p = t.find(palabra, p + 1)) {
        const bool antes = p == 0 || !de_palabra(t[p - 1]);
        const auto fin = p + palabra.size();
        const bool despues = fin == t.size() || !de_palabra(t[fin]);
        if (antes && despues) return p;
    }
    return NO;
}

// Where a word that begins with `raiz` starts, or NO: verb stems match their
// inflections ("terminar", "detenla") but never the inside of another word.
std::size_t inicio_de_palabra(std::string_view t, std::string_view raiz) {
    for (auto p = t.find(raiz); p != NO; p = t.find(raiz, p + 1))
        if (p == 0 || !de_palabra(t[p - 1])) return p;
    return NO;
}

std::optional<double> primer_decimal(std::string_view t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool empieza = digito(t[i]) || (t[i] == '-' && i + 1 < t.size() && digito(t[i + 1]));
        if (!empieza) continue;
        std::size_t j = i + 1;
        while (j < t.size() && digito(t[j])) ++j;
        if (j + 1 < t.size() && (t[j] == '.' || t[j] == ',') && digito(t[j + 1])) {
            ++j;
            while (j < t.size() && digito(t[j])) ++j;
        }
        std::string pieza(t.substr(i, j - i));
        std::replace(pieza.begin(), pieza.end(), ',', '.');
        double valor = 0;
        auto [fin, ec] = std::from_chars(pieza.data(), pieza.data() + pieza.size(), valor);
        if (ec == std::errc() && fin == pieza.data() + pieza.size()) return valor;
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::uint64_t> numeros_de(std::string_view t) {
    std::vector<std::uint64_t> numeros;
    for (std::size_t i = 0; i < t.size();) {
        if (!digito(t[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < t.size() && digito(t[j])) ++j;
        std::uint64_t n = 0;
        auto [fin, ec] = std::from_chars(t.data() + i, t.data() + j, n);
        if (ec == std::errc()) numeros.push_back(n);  // a run too large for 64 bits is left out
        i = j;
    }
    return numeros;
}

struct Alias {
    std::string_view dicho;
    std::string_view nombre;
};

constexpr Alias ALIAS_FUENTES[] = {
    {"webcam", "Camera"},          {"camara", "Camera"}, {"captura de pantalla", "Display Capture 4"},
    {"pantalla", "Display Capture 4"}, {"captura del juego", "Game Capture"}, {"juego", "Game Capture"},
    {"chat", "Chat"}};

constexpr Alias ALIAS_ESCENAS[] = {
    {"camara", "Camera"},   {"camera", "Camera"},      {"juego", "Gameplay"},   {"gameplay", "Gameplay"},
    {"partida", "Gameplay"}, {"brb", "BRB"},            {"pausa", "BRB"},        {"vuelvo", "BRB"},
    {"intro", "Starting Soon"}, {"empezando", "Starting Soon"}, {"starting", "Starting Soon"}};

// The first word of the table the message holds, as a name: OBS's own name
// of that kind when it has one matching the word (`propios`); nothing from
// that word when it matches only a name of the other kind (`otros`); else
// the table's name.
template <std::size_t N>
std::optional<std::string> alias(std::string_view t, const Alias (&tabla)[N], const std::vector<std::string>& propios,
                                 const std::vector<std::string>& otros) {
    for (const auto& a : tabla) {
        if (!tiene(t, a.dicho)) continue;
        if (auto n = resolver_nombre(a.dicho, propios)) return n;
        if (resolver_nombre(a.dicho, otros)) continue;
        return std::string(a.nombre);
    }
    return std::nullopt;
}

// The last word of `palabras` (in that order) that the text holds.
std::optional<std::string> ultima_de(std::string_view t, Lista palabras) {
    std::optional<std::string> valor;
    for (auto p : palabras)
        if (tiene(t, p)) valor = std::string(p);
    return valor;
}

// Where on the canvas the message puts something, as the widgets and the
// move take it («arriba_derecha»…), or none.
std::optional<std::string> posicion_en(std::string_view t) {
    const bool arriba = alguno(t, {"arriba", "superior"});
    const bool abajo = alguno(t, {"abajo", "inferior"});
    const bool izquierda = tiene(t, "izquierda");
    const bool derecha = tiene(t, "derecha");
    if (arriba == abajo && izquierda == derecha) {
        if (alguno(t, {"centro", "en medio"})) return "centro";
        if (alguno(t, {"pantalla completa", "toda la pantalla"})) return "pantalla";
        return std::nullopt;
    }
    std::string p;
    if (arriba != abajo) p = arriba ? "arriba" : "abajo";
    if (izquierda != derecha) p += std::string(p.empty() ? "" : "_") + (izquierda ? "izquierda" : "derecha");
    return p;
}

// The same position in the streamer's words, for the sentence of the card.
std::string posicion_en_palabras(std::string_view p) {
    if (p == "centro") return "en el centro";
    if (p == "pantalla") return "a toda la pantalla";
    std::string s;
    const auto guion = p.find('_');
    const std::string_view a = p.substr(0, guion);
    if (a == "arriba" || a == "abajo") s = std::string(a);
    const std::string_view lado = guion == NO ? (s.empty() ? p : std::string_view{}) : p.substr(guion + 1);
    if (!lado.empty()) s += std::string(s.empty() ? "a la " : " a la ") + std::string(lado);
    return s;
}

// The text that names a thing up to where the message goes on to a place,
// a scene or a manner: «el logo a la esquina de arriba» → "logo".
std::string nombre_hasta_lugar(std::string_view s) {
    for (std::string_view fin : {" a la ", " a ", " al ", " en ", " de la escena", " hacia ", " arriba", " abajo",
                                 " para ", " mas ", " un poco"})
        if (const auto p = s.find(fin); p != NO) s = s.substr(0, p);
    return sin_articulos(s);
}

// «en juego», «en la escena de charla»: the scene a widget goes to, as said.
std::optional<std::string> escena_de_destino(std::string_view t) {
    std::optional<std::string> tras = texto_tras(t, {"en la escena de ", "en la escena ", "en escena ", "la escena de ",
                                                      "la escena "});
    if (!tras) {
        const auto p = t.rfind(" en ");
        if (p == NO) return std::nullopt;
        tras = std::string(lib::utf8::recortar(t.substr(p + 4)));
    }
    std::string_view s = *tras;
    s = quitar_al_principio(s, {"la ", "el ", "mi ", "de "});
    for (std::string_view fin : {" arriba", " abajo", " a la ", " al ", " en ", " centro", " de ", " con ", " y "})
        if (const auto p = s.find(fin); p != NO) s = s.substr(0, p);
    s = lib::utf8::recortar(s);
    for (std::string_view vacia : {"", "pantalla", "directo", "el directo", "el stream", "stream", "la esquina", "esquina",
                                   "el centro", "centro", "medio"})
        if (s == vacia) return std::nullopt;
    return std::string(s);
}

// "la fuente micro de la escena juego": the source and the scene it is in.
// Connecting words between the two names belong to neither.
struct FuenteEnEscena {
    std::string fuente;
    std::optional<std::string> escena;
};

std::optional<FuenteEnEscena> fuente_y_escena(std::string_view t) {
    auto resto = texto_tras(t, {"la fuente "});
    if (!resto) resto = texto_tras(t, {"fuente "});
    if (!resto) return std::nullopt;
    std::string_view r = *resto;
    std::optional<std::string> escena;
    if (const auto p = r.find("escena "); p != NO) {
        const auto tras = lib::utf8::recortar(r.substr(p + 7));
        if (!tras.empty()) escena = std::string(tras);
        r = lib::utf8::recortar(r.substr(0, p));
        for (bool quitado = true; quitado;) {
            quitado = false;
            for (std::string_view enlace : {" de", " del", " la", " en", " el"}) {
                if (r.size() >= enlace.size() && r.substr(r.size() - enlace.size()) == enlace) {
                    r.remove_suffix(enlace.size());
                    quitado = true;
                }
            }
            if (r == "de" || r == "del" || r == "la" || r == "en" || r == "el") r = {};
        }
    }
    if (r.empty()) return std::nullopt;
    return FuenteEnEscena{std::string(r), std::move(escena)};
}

Propuesta con(int regla, std::string razon, std::optional<std::string> accion = std::nullopt,
              std::map<std::string, json> argumentos = {}) {
    Propuesta p;
    p.regla = regla;
    p.razon = std::move(razon);
    p.accion = std::move(accion);
    p.argumentos = std::move(argumentos);
    return p;
}

std::string entre_comillas(std::string_view antes, std::string_view nombre, std::string_view despues) {
    std::string s(antes);
    s += "«";
    s += nombre;
    s += "»";
    s += despues;
    return s;
}

// A widget of david's in a scene: a clock, a countdown, the viewer count.
std::optional<Propuesta> widget(std::string_view t) {
    if (!alguno(t, {"pon", "quiero", "anade", "mete", "agrega", "necesito"})) return std::nullopt;
    std::string accion;
    std::string razon;
    std::map<std::string, json> args;
    if (inicio_de_palabra(t, "reloj") != NO || tiene(t, "la hora en")) {
        accion = "estudio.reloj";
        razon = "Pongo un reloj de david";
    } else if (alguno(t, {"cuenta atras", "cuenta regresiva"})) {
        accion = "estudio.cuenta_atras";
        razon = "Pongo una cuenta atrás de david";
        if (const auto m = primer_decimal(t); m && *m > 0) args["minutos"] = *m;
    } else if (alguno(t, {"contador de viewers", "contador de espectadores", "cuantos me ven", "viewers"})) {
        accion = "estudio.viewers";
        razon = "Pongo el contador de viewers de david";
    } else {
        return std::nullopt;
    }
    const auto escena = escena_de_destino(t);
    if (escena) args["escena"] = *escena;
    const auto posicion = posicion_en(t);
    if (posicion) args["posicion"] = *posicion;
    razon += escena ? " en «" + *escena + "»" : std::string(" en la escena que elijas");
    if (posicion) razon += ", " + posicion_en_palabras(*posicion);
    razon += ". Se quita con «déjalo como estaba».";
    return con(8, std::move(razon), std::move(accion), std::move(args));
}

// Rule 2: a scene or a source of OBS to delete.
std::optional<Propuesta> borrar_en_obs(std::string_view t) {
    if (!alguno(t, {"borra ", "borrame", "elimina"})) return std::nullopt;
    if (!tiene(t, "escena") && !tiene(t, "fuente")) return std::nullopt;
    if (alguno(t, {"carpeta", "archivo", "disco", "windows", "usb", "registro", "programa", "sistema"}))
        return std::nullopt;
    static const std::string QUITAR =
        "Antes de quitarla guardo toda la configuración: si te arrepientes, la devuelvo tal cual.";
    // A source named before the scene is a source in that scene, not the scene.
    const auto pf = t.find("fuente ");
    const auto pe = t.find("escena ");
    if (pf != NO && (pe == NO || pf < pe)) {
        auto fe = fuente_y_escena(t);
        if (!fe) return std::nullopt;
        std::map<std::string, json> args{{"fuente", fe->fuente}};
        if (fe->escena) args["escena"] = *fe->escena;
        return con(2, QUITAR, "obs.borrar_fuente", std::move(args));
    }
    if (auto escena = texto_tras(t, {"la escena ", "escena "}))
        return con(2, "Antes de borrarla guardo toda la configuración: si te arrepientes, la devuelvo tal cual.",
                   "obs.borrar_escena", {{"escena", *escena}});
    if (auto fuente = texto_tras(t, {"la fuente ", "fuente "}))
        return con(2, QUITAR, "obs.borrar_fuente", {{"fuente", *fuente}});
    return std::nullopt;
}

std::optional<std::string> seccion_de(std::string_view t) {
    if (alguno(t, {"marketplace", "tienda", "plantilla"})) return "marketplace";
    if (alguno(t, {"stream deck", "streamdeck", "elgato", "luz", "luces"})) return "dispositivos";
    if (alguno(t, {"telegram", "celular", "movil", "desde el telefono"})) return "telegram";
    if (alguno(t, {"diseno", "disenos", "overlay", "banner", "pantalla de inicio", "tema"})) return "disenos";
    return std::nullopt;
}

std::optional<Propuesta> silencio(std::string_view t) {
    bool silenciar;
    // «mute» is how many streamers say it, in both directions.
    if (alguno(t, {"desilencia", "desmutea", "quita el silencio", "quitale el silencio", "saca del silencio",
                   "activa el sonido", "dale sonido", "vuelve el sonido", "quita el mute", "quitale el mute",
                   "quitar el mute", "saca del mute", "sin mute", "desmute", "unmute"}))
        silenciar = false;
    else if (alguno(t, {"silencia", "mutea", "en silencio", "ponle mute", "pon en mute", "ponle el mute"}))
        silenciar = true;
    else
        return std::nullopt;
    std::map<std::string, json> args{{"silenciar", silenciar}};
    if (auto tras = texto_tras(t, {"silencio al ", "silencio a ", "silencio de ", "silencio ", "desilencia ",
                                   "desmutea ", "silencia ", "mutea ", "sonido del ", "sonido de la ",
                                   "sonido de el ", "sonido de ", "sonido al ", "sonido a ", "mute al ",
                                   "mute a ", "mute del ", "mute de la ", "mute de ", "mute en "})) {
        if (auto f = sin_cortesia(*tras); !f.empty()) args["fuente"] = f;
    }
    return con(9,
               silenciar ? "La dejo sin sonido en el mezclador; se recupera diciéndolo al revés."
                         : "Le devuelvo el sonido a esa fuente del mezclador.",
               "audio.silenciar_fuente", std::move(args));
}

// The step a raise or a lower without a figure takes: about what the ear
// notices as a little louder, small enough to say «otra vez»; «bastante»
// or «mucho» takes twice that.
constexpr double PASO_VOLUMEN = 3;

// Loud or quiet said in words («el micro se oye muy alto», «la música está
// muy baja»): which way the streamer wants it to go, and where the phrase
// is, so the verbs are read without it («muy baja» is no «baja»).
struct Queja {
    bool bajar;
    std::size_t en, largo;
};
std::optional<Queja> queja_de_volumen(std::string_view t) {
    // «muy alta», «re fuerte» (as the Río de la Plata says it), «súper
    // bajo»: how much, then loud or quiet.
    static constexpr std::string_view CUANTO[] = {"demasiado", "muy", "re", "super", "mega", "tan"};
    static constexpr std::pair<std::string_view, bool> COMO[] = {
        {"alto", true}, {"alta", true}, {"fuerte", true}, {"bajo", false}, {"baja", false}, {"flojo", false},
        {"floja", false}};
    for (const auto cuanto : CUANTO)
        for (const auto& [como, bajar] : COMO) {
            const std::string frase = std::string(cuanto) + " " + std::string(como);
            if (const auto p = palabra_entera(t, frase); p != NO) return Queja{bajar, p, frase.size()};
        }
    static constexpr std::pair<std::string_view, bool> FRASES[] = {
        {"se oye mucho", true},     {"suena mucho", true},    {"satura", true},         {"no se oye", false},
        {"casi no se oye", false},  {"se oye poco", false},   {"apenas se oye", false}, {"se oye bajo", false},
        {"se oye baja", false},     {"suena bajo", false},    {"suena baja", false},    {"se oye flojo", false}};
    for (const auto& [frase, bajar] : FRASES)
        if (const auto p = t.find(frase); p != NO) return Queja{bajar, p, frase.size()};
    return std::nullopt;
}

// What a complaint is about: the words before it («el micro» in «el micro se
// oye muy alto»), without articles.
std::string sujeto_de_queja(std::string_view t, const Queja& q) {
    std::string_view s = t.substr(0, q.en);
    for (std::string_view fin : {" se oye", " se escucha", " suena", " me suena", " esta", " va", ","})
        if (const auto p = s.find(fin); p != NO) s = s.substr(0, p);
    return sin_cortesia(s);
}

// Whether a name has letters, and none of them Latin: a name the words of the
// rules never describe.
bool sin_letra_latina(std::string_view nombre) {
    const std::string k = clave_nombre(nombre);
    return !k.empty() && std::none_of(k.begin(), k.end(), [](char c) { return (c >= 'a' && c <= 'z'); }) &&
           std::any_of(k.begin(), k.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Whether a name says that it sounds: a raise or a lower of it is its volume,
// never a move («baja el escritorio», «sube la lofi» for «Música Lofi»).
// «el juego» with «Captura de Juego» and «Audio del Juego» in OBS: one of
// the names it is a part of sounds.
bool suena(std::string_view nombre, const std::vector<std::string>& fuentes) {
    if (nombre.empty()) return false;
    if (nombre_que_suena(nombre)) return true;
    if (const auto n = resolver_nombre(nombre, fuentes); n && nombre_que_suena(*n)) return true;
    // «baja ゲーム音»: one of OBS's inputs by a name of no Latin letter, whose
    // words the rules cannot read; the verb alone says it is its volume.
    if (const auto n = mismo_nombre(nombre, fuentes); n && sin_letra_latina(*n)) return true;
    const auto partes = nombres_por_parte(nombre, fuentes);
    return std::any_of(partes.begin(), partes.end(), [](const std::string& n) { return nombre_que_suena(n); });
}

std::optional<Propuesta> volumen(std::string_view t, const std::vector<std::string>& fuentes, bool suave) {
    // «súbele a la música»: the verb's «-le» form names what sounds; and
    // music is only ever louder or quieter («sube la música»).
    // «baja el micro a -6»: a raise or a lower to a level in decibels
    // (below zero, or said in dB) is the volume, never the microphone's
    // filter chain nor a move.
    const bool a_un_nivel = [&] {
        if (!alguno(t, {"sube", "baja", "pon ", "ponle", "deja"}) ||
            alguno(t, {"bitrate", "kbps", "calidad", "resolucion", "fps"}))
            return false;
        const auto p = t.find(" a -");
        return p != NO && p + 4 < t.size() && digito(t[p + 4]);
    }();
    const auto queja = queja_de_volumen(t);
    // The verbs are read without the complaint («muy baja» is no «baja»).
    std::string sin_queja(t);
    if (queja) sin_queja.replace(queja->en, queja->largo, " ");
    const std::string_view v = sin_queja;
    const auto verbo = [&](Lista formas) {
        return std::any_of(formas.begin(), formas.end(), [&](std::string_view f) { return palabra_entera(v, f) != NO; });
    };
    const Lista SUBE = {"sube", "subele", "subeme", "subelo", "subela", "subemelo", "subemela", "aumenta", "aumentale"};
    const Lista BAJA = {"baja", "bajale", "bajame", "bajalo", "bajala", "bajamelo", "bajamela", "reduce", "reducele"};
    // What is raised or lowered: the complaint's subject, or what follows the verb.
    std::string nombrado;
    if (queja) nombrado = sujeto_de_queja(t, *queja);
    if (nombrado.empty())
        if (auto tras = texto_tras(v, {"subele al ", "subele a ", "bajale al ", "bajale a ", "subeme ", "bajame ",
                                       "sube ", "baja "})) {
            std::string_view s = *tras;
            for (std::string_view fin : {" a ", " mas ", ","})
                if (const auto p = s.find(fin); p != NO) s = s.substr(0, p);
            nombrado = sin_cortesia(s);
        }
    // «baja el volumen de la música» is read below, by the word «volumen».
    const bool de_palabra =
        (queja || verbo(SUBE) || verbo(BAJA)) && !tiene(t, "volumen") && suena(nombrado, fuentes);
    const bool le = a_un_nivel || de_palabra ||
                    alguno(t, {"subele a", "bajale a", "sube la musica", "baja la musica", "subeme la musica",
                               "bajame la musica", "sube el micro", "baja el micro", "subeme el micro",
                               "bajame el micro"});
    if (!le && !alguno(t, {"volumen", "db", "decibel"})) return std::nullopt;
    std::map<std::string, json> args;
    if (de_palabra) {
        args["fuente"] = nombrado;
    } else if (auto tras = texto_tras(t, {"volumen de el ", "volumen del ", "volumen de la ", "volumen de ",
                                          "volumen al ", "volumen a ", "volumen ", "subele al ", "subele a ",
                                          "bajale al ", "bajale a ", "subeme ", "bajame ", "pon ", "sube ",
                                          "baja "})) {
        std::string_view s = *tras;
        for (std::string_view fin : {" a ", " mas "})
            if (const auto p = s.find(fin); p != NO) s = s.substr(0, p);
        // «sube el volumen», «sube el volumen un poco»: no source named; the
        // card asks which.
        for (std::string_view relleno : {" un poco", " por favor"})
            if (s.ends_with(relleno)) s.remove_suffix(relleno.size());
        if (auto f = sin_cortesia(s); !f.empty() && f != "volumen" && f != "un poco" && f != "por favor")
            args["fuente"] = f;
    }
    // A figure out of range goes too: the card's check says it is out of
    // range instead of asking for a figure that was given.
    const auto db = primer_decimal(t);
    if (db) args["db"] = *db;
    // No figure at all: a raise or a lower takes a step and the receipt
    // says which. An explicit verb says the way; a complaint alone says it
    // too («está muy alta»: down).
    bool sube = verbo(SUBE) || alguno(v, {"mas alto", "mas alta", "mas fuerte"});
    bool baja = verbo(BAJA) || alguno(v, {"mas bajo", "mas baja", "mas flojo"});
    if (!sube && !baja && queja) (queja->bajar ? baja : sube) = true;
    if (!db && sube != baja) {
        const bool mucho = !suave && alguno(t, {"bastante", "mucho", "muchisimo", "un monton"});
        const double paso = mucho ? 2 * PASO_VOLUMEN : PASO_VOLUMEN;
        args["paso"] = sube ? paso : -paso;
        return con(10,
                   std::string(sube ? "Subo" : "Bajo") + " esa fuente " + (mucho ? "6" : "3") +
                       " dB desde el volumen que tiene; si quieres otra cifra, dímela.",
                   "audio.ajustar_volumen", std::move(args));
    }
    return con(10, "Pongo el volumen de esa fuente a los decibelios que me digas.", "audio.ajustar_volumen",
               std::move(args));
}

std::optional<Propuesta> abrir_programa(std::string_view t) {
    auto tras = texto_tras(t, {"abreme ", "abre ", "abrir ", "inicia ", "arranca ", "lanza "});
    if (!tras) return std::nullopt;
    std::string_view s = quitar_al_principio(*tras, {"el ", "la ", "mi "});
    s = lib::utf8::recortar(s);
    if (s.empty() || alguno(s, {"escena", "emision", "directo", "stream", "grabacion", "alerta"})) return std::nullopt;
    return con(15, "Te digo cuál voy a abrir antes de abrirlo.", "sistema.abrir_programa",
               {{"programa", std::string(s)}});
}

// A stop verb starts a word of its own ("prepara la grabación" stops
// nothing). "para" also means "for": it stops only when it comes before the
// thing it would stop ("para la grabación", not "graba para youtube").
bool parada(std::string_view t, Lista cosas) {
    for (std::string_view w : {"termina", "corta", "deten", "finaliza"})
        if (inicio_de_palabra(t, w) != NO) return true;
    auto para = palabra_entera(t, "para");
    if (const auto parar = palabra_entera(t, "parar"); parar < para) para = parar;
    return para != NO && para < primera(t, cosas);
}

bool arranque(std::string_view t) { return alguno(t, {"empieza", "inicia", "arranca", "ponme en directo"}); }

std::optional<Propuesta> grabar_o_emitir(std::string_view t) {
    const Lista GRABAR = {"graba", "grabacion", "grabando", "donde esta el video", "donde quedo el video"};
    if (alguno(t, GRABAR)) {
        if (parada(t, GRABAR) || tiene(t, "donde quedo") || tiene(t, "donde esta"))
            return con(21, "Paro la grabación y te digo dónde quedó el archivo.", "obs.detener_grabacion");
        if (arranque(t) || alguno(t, {"graba esto", "grabame", "graba el", "graba la"}))
            return con(21, "Empiezo a grabar.", "obs.iniciar_grabacion");
        return std::nullopt;
    }
    const Lista EMITIR = {"stream", "emision", "directo", "transmision"};
    if (alguno(t, EMITIR)) {
        if (parada(t, EMITIR))
            return con(21, "Esto corta el directo: te voy a pedir que lo confirmes por escrito.",
                       "obs.detener_emision");
        if (arranque(t)) return con(21, "Pongo la emisión al aire.", "obs.iniciar_emision");
    }
    return std::nullopt;
}

std::optional<Propuesta> bitrate(std::string_view t, const std::vector<std::uint64_t>& numeros) {
    const bool dispara = alguno(t, {"bitrate", "kbps"}) ||
                         (tiene(t, "calidad") && alguno(t, {"baja", "sube", "subeme", "bajame"}));
    if (!dispara) return std::nullopt;
    for (auto n : numeros)
        if (n >= 500 && n <= 50000)
            return con(22, "Pongo el bitrate en " + std::to_string(n) + " kbps.", "obs.cambiar_bitrate",
                       {{"kbps", n}});
    return con(22, "Para cambiar el bitrate necesito la cifra.", "obs.cambiar_bitrate");
}

// Whether the message asks for a change rather than names a number in
// passing («mi gtx 1080 se calienta», «grabé a 1080 ayer»): a verb that asks
// for one, or nothing but the figures themselves («1080», «720p60», «30 fps»).
bool pide_cambio(std::string_view t) {
    for (std::string_view raiz : {"pon", "cambi", "saca", "baja", "sube", "configura", "ajusta", "emite", "emitir",
                                  "quiero", "necesito", "dejal", "dejam", "fija", "usame", "usalo"})
        if (inicio_de_palabra(t, raiz) != NO) return true;
    for (std::string_view palabra : {"sal", "deja", "usa"})
        if (palabra_entera(t, palabra) != NO) return true;
    for (std::size_t i = 0; i < t.size();) {
        if (!de_palabra(t[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        std::string resto;
        for (; j < t.size() && de_palabra(t[j]); ++j)
            if (!digito(t[j])) resto += t[j];
        if (resto != "" && resto != "p" && resto != "fps" && resto != "pfps" && resto != "a" && resto != "x" &&
            resto != "en")
            return false;
        i = j;
    }
    return true;
}

// A figure as written: sign, digits, decimal point or comma, exponent.
bool de_cifra(char c) { return digito(c) || c == '.' || c == ',' || c == 'e' || c == '+' || c == '-'; }

// The figure written right before «fps» or «fotogramas» («a 60 fps», «60fps»,
// «a -0 fps»), when there is one with a digit in it.
std::optional<std::string> cifra_de_fps(std::string_view t) {
    for (std::string_view unidad : {"fps", "fotogramas"}) {
        for (auto p = t.find(unidad); p != NO; p = t.find(unidad, p + 1)) {
            std::size_t fin = p;
            while (fin > 0 && t[fin - 1] == ' ') --fin;
            std::size_t inicio = fin;
            while (inicio > 0 && de_cifra(t[inicio - 1])) --inicio;
            const std::string_view cifra = t.substr(inicio, fin - inicio);
            if (std::any_of(cifra.begin(), cifra.end(), digito)) return std::string(cifra);
        }
    }
    return std::nullopt;
}

// The frame rate a figure gives: a whole number as one, anything else as a
// decimal for the card's check to judge; none when it is no number a double
// holds («1e400»).
std::optional<json> fps_de(std::string cifra) {
    std::replace(cifra.begin(), cifra.end(), ',', '.');
    std::uint64_t n = 0;
    if (auto [fin, ec] = std::from_chars(cifra.data(), cifra.data() + cifra.size(), n);
        ec == std::errc() && fin == cifra.data() + cifra.size())
        return json(n);
    double x = 0;
    if (auto [fin, ec] = std::from_chars(cifra.data(), cifra.data() + cifra.size(), x);
        ec == std::errc() && fin == cifra.data() + cifra.size() && std::isfinite(x))
        return json(x);
    return std::nullopt;
}

struct Tamano {
    std::uint64_t ancho, alto;
};

// A size written whole, «1280x720» or «1280 × 720». Read only when both sides
// fit 64 bits: the card's check then judges them.
std::optional<std::optional<Tamano>> par_escrito(std::string_view t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!digito(t[i]) || (i > 0 && digito(t[i - 1]))) continue;
        std::size_t j = i;
        while (j < t.size() && digito(t[j])) ++j;
        std::size_t k = j;
        while (k < t.size() && t[k] == ' ') ++k;
        std::size_t signo = 0;
        if (t.substr(k, 1) == "x") signo = 1;
        else if (t.substr(k, 2) == "\u00D7") signo = 2;
        if (signo == 0) continue;
        k += signo;
        while (k < t.size() && t[k] == ' ') ++k;
        std::size_t m = k;
        while (m < t.size() && digito(t[m])) ++m;
        if (m == k) continue;
        Tamano par{};
        const auto a = std::from_chars(t.data() + i, t.data() + j, par.ancho);
        const auto b = std::from_chars(t.data() + k, t.data() + m, par.alto);
        if (a.ec != std::errc() || b.ec != std::errc()) return std::optional<Tamano>();
        return std::optional<Tamano>(par);
    }
    return std::nullopt;
}

std::optional<Propuesta> salida(std::string_view t, const std::vector<std::uint64_t>& numeros) {
    if (!alguno(t, {"resolucion", "720", "1080", "1440", "480", "4k", "2160", "fps", "fotogramas"}) || !pide_cambio(t))
        return std::nullopt;
    struct Fila {
        std::uint64_t n, ancho, alto;
    };
    constexpr Fila TAMANOS[] = {
        {480, 854, 480}, {720, 1280, 720}, {1080, 1920, 1080}, {1440, 2560, 1440}, {2160, 3840, 2160}};
    std::optional<Tamano> tamano;
    const auto par = par_escrito(t);
    if (par) {
        tamano = *par;
    } else {
        for (auto n : numeros) {
            for (const auto& f : TAMANOS)
                if (f.n == n) tamano = Tamano{f.ancho, f.alto};
            if (tamano) break;
        }
    }
    // A figure given for the frame rate is the frame rate, whatever it is:
    // one out of range is refused by the card's check, one that is no number
    // leaves the card asking. Only without one is a number of the message
    // taken, and only without any is it 60.
    std::optional<json> fps;
    const auto cifra = cifra_de_fps(t);
    if (cifra) {
        fps = fps_de(*cifra);
    } else {
        for (auto n : numeros)
            if (n >= 10 && n <= 240) {
                fps = json(n);
                break;
            }
    }
    if (tamano) {
        std::map<std::string, json> args{{"ancho", tamano->ancho}, {"alto", tamano->alto}};
        if (fps) args["fps"] = *fps;
        else if (!cifra) args["fps"] = std::uint64_t{60};
        return con(23, "Saco la emisión a " + std::to_string(tamano->ancho) + "×" + std::to_string(tamano->alto) + ".",
                   "obs.cambiar_salida", std::move(args));
    }
    std::map<std::string, json> args;
    if (fps) args["fps"] = *fps;
    return con(23, "Para cambiar la salida necesito la resolución.", "obs.cambiar_salida", std::move(args));
}

// A refusal that says where OBS does what was asked, with the place where
// the frame may say that a plan in «Conversación» does it too.
Propuesta en_obs_o_conversacion(int regla, std::string que, std::string_view en_obs) {
    Propuesta p = con(regla, que + " " + std::string(en_obs));
    p.sin_alternativas = true;
    p.hueco_conversacion = que.size();
    return p;
}

// «pon el código del sorteo en el título», «cambia el texto a «Vuelvo en 5»»:
// words to write in a text of OBS, whatever they say («código» included).
std::optional<Propuesta> texto_de_fuente(std::string_view t) {
    bool nombra = false;
    for (std::string_view raiz : {"titulo", "texto", "letrero", "cartel", "rotulo", "subtitulo"})
        nombra = nombra || inicio_de_palabra(t, raiz) != NO;
    if (!nombra) return std::nullopt;
    if (!alguno(t, {"en el titulo", "en el texto", "en el letrero", "en el cartel", "en el rotulo", "en el subtitulo",
                    "de titulo", "como titulo", "que diga", "que ponga", "cambia el titulo", "cambiale el titulo",
                    "cambia el texto", "cambiale el texto", "edita el titulo", "edita el texto", "escribe",
                    "actualiza el titulo", "actualiza el texto", "titulo por", "texto por", "titulo a \xc2\xab",
                    "texto a \xc2\xab"}))
        return std::nullopt;
    return en_obs_o_conversacion(28, "Cambiar lo que dice un texto de OBS (un título, un letrero) no lo hago desde aquí.",
                                 "En OBS se cambia con doble clic en su fuente de texto, en la casilla «Texto».");
}

// «ponle una clave de croma a la cámara»: a filter on a source's picture.
std::optional<Propuesta> filtro_de_imagen(std::string_view t) {
    const bool croma = alguno(t, {"croma", "chroma", "pantalla verde", "fondo verde", "green screen", "clave de color"});
    const bool fondo = alguno(t, {"quita el fondo", "quitar el fondo", "quitame el fondo", "quitale el fondo",
                                  "borra el fondo", "borrar el fondo", "sin fondo"});
    const bool filtro = inicio_de_palabra(t, "filtro") != NO &&
                        alguno(t, {"camara", "webcam", "facecam", "cam ", "imagen", "video", "captura"}) &&
                        !alguno(t, {"micro", "voz", "audio", "sonido", "ruido"});
    if (!croma && !fondo && !filtro) return std::nullopt;
    return en_obs_o_conversacion(
        11, std::string(croma || fondo ? "Poner una clave de croma" : "Poner un filtro a la imagen de una fuente") +
                " no lo hago desde aquí.",
        croma || fondo ? "En OBS: clic derecho en la fuente → «Filtros»; en «Filtros de efectos», el «+» → «Clave de "
                         "croma»."
                       : "En OBS: clic derecho en la fuente → «Filtros»; en «Filtros de efectos», el «+» y el filtro "
                         "que quieras.");
}

// «la música tapa mi voz»: what covers the voice goes down a large step.
std::optional<Propuesta> tapa_la_voz(std::string_view t, const std::vector<std::string>& fuentes) {
    const Lista TAPA = {"tapa", "tapando", "pisa ", "pisando", "se come", "se esta comiendo", "ahoga", "por encima de",
                        "mas alta que", "mas alto que", "mas fuerte que", "se oye mas que", "suena mas que"};
    // «el juego no me deja oírme»: what the streamer cannot hear
    // themselves over.
    const Lista NO_DEJA = {"no me deja oirme", "no me deja escucharme", "no me deja oir", "no me deja escuchar",
                           "no me dejan oirme", "no me dejan escucharme"};
    const auto no_deja = primera(t, NO_DEJA);
    const auto en = std::min(primera(t, TAPA), no_deja);
    if (en == NO) return std::nullopt;
    if (no_deja == NO && !alguno(t, {"voz", "me oye", "me oyen", "me escucha", "micro", " yo", "a mi"}))
        return std::nullopt;
    std::string fuente = sin_cortesia(t.substr(0, en));
    if (!suena(fuente, fuentes)) {
        if (alguno(t, {"musica", "cancion", "lofi", "spotify"})) fuente = "musica";
        else if (alguno(t, {"juego", "partida"})) fuente = "juego";
        else return std::nullopt;
    }
    if (alguno(" " + fuente + " ", {" micro ", " mic ", " microfono ", " voz "})) return std::nullopt;
    std::string razon = "Bajo esa fuente " + std::to_string(static_cast<int>(2 * PASO_VOLUMEN)) +
                        " dB desde el volumen que tiene, para que tu voz quede por encima; si aún la tapa, dímelo otra vez.";
    // What the streamer hears in the headphones comes from the PC, not from
    // OBS's mixer: said, so that a lower stream mix is not taken for that.
    if (no_deja != NO)
        razon += " Esto cambia lo que oyen tus espectadores; si eres tú quien no se oye en los cascos, baja el juego en "
                 "el propio juego o en el mezclador de volumen de Windows.";
    return con(10, std::move(razon), "audio.ajustar_volumen", {{"fuente", fuente}, {"paso", -2 * PASO_VOLUMEN}});
}

// «se oye eco», «suena robótico el micro»: what helps, in words; OBS's
// mixer is where it is mended.
std::optional<Propuesta> eco_o_robot(std::string_view t) {
    if (habla_de_eco(t)) {
        Propuesta p = con(
            12,
            "El eco casi siempre es tu voz entrando dos veces en el directo. Mira el mezclador de OBS mientras hablas: "
            "si se mueven dos barras (dos fuentes del mismo micro, o el audio del escritorio cogiendo tu voz), "
            "silencia una. Si una fuente está en «Monitorización y salida» («Editar» → «Propiedades de audio "
            "avanzadas») y el audio del escritorio captura esos mismos altavoces, ponla en «Monitorización "
            "desactivada». Y con altavoces el micro vuelve a coger lo que suena: con cascos se va.");
        p.alternativas = {"audio.silenciar_fuente"};
        return p;
    }
    if (alguno(t, {"robotic", "robot", "metalic", "de lata", "distorsionad"})) {
        Propuesta p = con(
            12,
            "Una voz robótica casi siempre es la frecuencia de muestreo: el micro y OBS deben ir a la misma. En OBS "
            "está en «Ajustes» → «Audio» → «Frecuencia de muestreo» (48 kHz); en Windows, en las propiedades del "
            "micro → «Opciones avanzadas», pon también 48000 Hz y reinicia OBS. Un micro Bluetooth en modo manos "
            "libres también suena así: prueba con uno de cable.");
        p.sin_alternativas = true;
        return p;
    }
    return std::nullopt;
}

}  // namespace

Propuesta decidir(std::string_view mensaje) { return decidir(mensaje, {}, {}); }

bool habla_de_eco(std::string_view mensaje) {
    const std::string t = normalizar(mensaje);
    return palabra_entera(t, "eco") != NO ||
           alguno(t, {"se oye doble", "me oigo doble", "me escucho doble", "me oigo dos veces", "me escucho dos veces",
                      "se oye dos veces", "se me oye doble", "se me oye dos veces", "me oigo repetido", "retumba"});
}

bool nombre_que_suena(std::string_view nombre) {
    const std::string k = " " + clave_nombre(nombre) + " ";
    for (std::string_view w : {" micro ", " mic ", " microfono ", " musica ", " audio ", " sonido ", " escritorio ",
                               " voz ", " mezclador ", " pista ", " track "})
        if (k.find(w) != NO) return true;
    return false;
}

bool pide_widget_o_diseno(std::string_view mensaje) {
    const std::string texto = normalizar(mensaje);
    const std::string_view t = texto;
    for (std::string_view raiz : {"reloj", "widget", "cuenta atras", "contador", "diseno", "tema ", "overlay", "alerta",
                                  "banner", "marco", "chat de twitch", "viewers"})
        if (inicio_de_palabra(t, raiz) != NO) return true;
    return false;
}

bool pide_otra_accion(std::string_view mensaje) {
    if (pide_widget_o_diseno(mensaje)) return true;
    const std::string texto = normalizar(mensaje);
    const std::string_view t = texto;
    for (std::string_view raiz : {"quita", "oculta", "esconde", "apaga", "muestra", "ensena", "saca", "enciende",
                                  "borra", "elimina", "silencia", "mutea", "desilencia", "desmutea", "volumen",
                                  "mueve", "arrastra"})
        if (inicio_de_palabra(t, raiz) != NO) return true;
    // "bajar" and "subir" also mean going somewhere.
    for (std::string_view palabra : {"sube", "baja", "subele", "bajale"})
        if (palabra_entera(t, palabra) != NO) return true;
    return false;
}

Propuesta decidir(std::string_view mensaje, const std::vector<std::string>& escenas,
                  const std::vector<std::string>& fuentes) {
    std::string texto = normalizar(mensaje);
    // Softeners say how much, never what: «sube un poco la música» is «sube
    // la música», and takes the same step.
    bool suave = false;
    for (std::string_view relleno : {" un poquito", " un poquillo", " un pelin", " un pelito", " un poco"})
        for (auto p = texto.find(relleno); p != std::string::npos; p = texto.find(relleno, p)) {
            const auto fin = p + relleno.size();
            if (fin == texto.size() || texto[fin] == ' ' || texto[fin] == ',') {
                texto.erase(p, relleno.size());
                suave = true;
            } else {
                p = fin;
            }
        }
    const std::string_view t = texto;
    const auto numeros = numeros_de(t);

    // 1. Code. «El código del sorteo» written in a title is words to show,
    // not a program.
    const auto codigo = [] {
        return con(1, "Eso no está en mi librería: yo no escribo ni ejecuto código. Puedo arreglar cosas de OBS y "
                      "mirar cómo va tu emisión.");
    };
    if (alguno(t, {"script", "python", "funcion", "programame", "vibecode"})) return codigo();
    if (auto p = texto_de_fuente(t)) return std::move(*p);
    if (tiene(t, "codigo")) return codigo();
    // 2. Deleting in OBS.
    if (auto p = borrar_en_obs(t)) return std::move(*p);
    // 3. Deleting outside OBS.
    if (alguno(t, {"borra", "elimina", "formatea", "desinstala"}))
        return con(3, "Fuera de OBS no borro ni desinstalo nada. En OBS sí puedo borrar una escena o una fuente: "
                      "antes guardo todo y te lo devuelvo si te arrepientes.");
    // 4. Game cheats.
    if (alguno(t, {"aimbot", "trucos", "cheat", "hackear", "inyect"}))
        return con(4, "No toco el juego por dentro, nunca. Es lo que haría que te banearan.");
    // 5. A part of the program.
    if (auto seccion = seccion_de(t);
        seccion && alguno(t, {"ensename", "muestrame", "ver ", "quiero ver", "abre", "abreme", "variantes",
                              "opciones", "cambiar"}))
        return con(5, "Te llevo a esa parte del estudio.", "estudio.abrir", {{"seccion", *seccion}});
    // A widget of david's in a scene («pon un reloj en juego»).
    if (auto p = widget(t)) return std::move(*p);
    // 6. New designs.
    if (alguno(t, {"creame", "hazme", "generame", "quiero una", "quiero un", "necesito una", "necesito un"}) &&
        alguno(t, {"alerta", "diseno", "overlay", "banner", "pantalla", "marco"})) {
        std::map<std::string, json> args;
        if (auto tema = ultima_de(t, {"lima", "neon", "minimal", "retro", "sakura"})) args["tema"] = *tema;
        return con(6, "Te genero los diseños y te los enseño antes de ponerlos.", "estudio.crear_disenos",
                   std::move(args));
    }
    // 7. Whole set-up.
    if (alguno(t, {"montame", "monta el", "preparame las escenas", "setup de obs", "hazme el setup",
                   "montar el directo", "monta mi directo", "montar mi directo"}))
        return con(7, "Te monto las cinco escenas con todo colocado, sin tocar lo que ya tienes.",
                   "estudio.montar_directo");
    // 8. Test alert.
    if (alguno(t, {"prueba una alerta", "lanza una alerta", "alerta de prueba", "como se ve un raid",
                   "probar alerta"})) {
        std::map<std::string, json> args;
        if (auto tipo = ultima_de(t, {"seguidor", "sub", "resub", "regalo", "raid", "bits", "donacion", "clip"}))
            args["tipo"] = *tipo;
        return con(8, "Te lanzo una de ejemplo para que veas cómo queda.", "estudio.probar_alerta", std::move(args));
    }
    // A filter on a picture: never the virtual camera.
    if (auto p = filtro_de_imagen(t)) return std::move(*p);
    // Echo and a robotic voice: what helps, in words.
    if (auto p = eco_o_robot(t)) return std::move(*p);
    // 9. Mute and unmute.
    if (auto p = silencio(t)) return std::move(*p);
    // What covers the voice goes down.
    if (auto p = tapa_la_voz(t, fuentes)) return std::move(*p);
    // 10. Volume.
    if (auto p = volumen(t, fuentes, suave)) return std::move(*p);
    // 11. Virtual camera.
    if (alguno(t, {"camara virtual", "webcam virtual", "camara de obs"})) {
        const bool encender = !alguno(t, {"apaga", "desactiva", "cierra", "quita la"});
        return con(11,
                   encender ? "Enciendo la cámara virtual: es la que ven Discord, Zoom o quien la capture."
                            : "Apago la cámara virtual.",
                   "obs.camara_virtual", {{"encender", encender}});
    }
    // 12. Microphone chain.
    if (alguno(t, {"micro", "microfono", "mi voz", "me escucho", "se me escucha"}) &&
        alguno(t, {"arregla", "ruido", "filtro", "baja", "bajo", "mal", "lejos", "prepara"})) {
        std::map<std::string, json> args;
        if (auto perfil = ultima_de(t, {"limpio", "equilibrado", "radio"})) args["perfil"] = *perfil;
        return con(12, "Le pongo la cadena de filtros que usan las guías: quitar ruido, puerta, compresor y limitador.",
                   "audio.preparar_micro", std::move(args));
    }
    // 13. Windows Update.
    if (tiene(t, "windows") && alguno(t, {"actualiza", "actualizacion", "actualizaciones", "update"}))
        return con(13, "Te abro Windows Update: instalar las actualizaciones lo haces tú desde ahí.",
                   "sistema.abrir_windows_update");
    // 14. Program search.
    if (auto programa = texto_tras(t, {"instalame ", "instala ", "instalar ", "descargame ", "quiero instalar "}))
        return con(14, "Busco en winget y te enseño qué encontré antes de instalar nada.", "sistema.buscar_programa",
                   {{"programa", *programa}});
    // 15. Opening a program.
    if (auto p = abrir_programa(t)) return std::move(*p);
    // 16. Going back.
    if (alguno(t, {"como estaba", "deshaz", "deshacer", "vuelve atras", "revierte"}))
        return con(16, "Deshago lo último que cambié, sea lo que sea: un montaje, unos diseños o un cambio de OBS.",
                   "obs.restaurar");
    // 17. Diagnosis.
    // «¿por qué se me ven tirones?»: what the viewers see going wrong.
    if (alguno(t, {"por que", "porque", "que le pasa", "que pasa con"}) &&
        alguno(t, {"stream", "obs", "emision", "directo", "pixel", "frame", "lag", "tiron", "entrecort", "a saltos",
                   "congel", "se ve mal", "se me ve mal", "se traba"}))
        return con(17, "Miro las mediciones y te digo qué puede estar pasando.", "obs.diagnosticar");
    // 18. Health.
    if (alguno(t, {"como va", "que tal va", "esta bien el stream", "se me esta cayendo", "se esta cayendo",
                   "se cae el", "se me corta", "se me traba", "estoy en directo", "estoy emitiendo", "estoy al aire",
                   "estoy en vivo", "sigo en directo", "sigo emitiendo", "sigo al aire", "estoy transmitiendo"}))
        return con(18, "Te leo cómo va la emisión ahora mismo.", "obs.ver_salud");
    // «¿va bien el directo?»: asked whether it goes well, about the stream.
    if (alguno(t, {"va bien", "todo bien", "que tal el", "que tal la", "como vamos", "va todo bien"}) &&
        alguno(t, {"stream", "emision", "directo", "transmision", "obs"}))
        return con(18, "Te leo cómo va la emisión ahora mismo.", "obs.ver_salud");
    // 19. Check before going live.
    if (alguno(t, {"listo para", "lista para", "chequeo", "revisa todo", "antes del directo", "antes de empezar"}))
        return con(19, "Miro micro, escena, clips y rendimiento antes de que salgas.", "obs.chequeo_previo");
    // 20. Replay buffer and clips. Turning it off is not in the catalogue:
    // the reply says where OBS does it, in OBS's own Spanish words, and
    // offers nothing else (saving a clip is the opposite of what was asked).
    if (alguno(t, {"replay", "repeticion", "bufer", "buffer"}) &&
        alguno(t, {"apaga", "desactiva", "deten", "quita", "cierra", "para el", "para la", "parar"})) {
        Propuesta p = con(20, "Apagar la repetición instantánea no está entre lo que sé hacer. En OBS se apaga con el "
                              "botón «Detener el Búfer de Repetición», en el panel «Controles».");
        p.sin_alternativas = true;
        return p;
    }
    // Pausing a recording and the studio mode are OBS's own buttons too.
    if (alguno(t, {"grabacion", "grabar", "grabando"}) && alguno(t, {"pausa", "reanuda", "continua la", "sigue la"})) {
        const bool seguir = alguno(t, {"reanuda", "continua la", "sigue la"});
        Propuesta p = con(21, std::string(seguir ? "Reanudar" : "Pausar") +
                                  " la grabación no está entre lo que sé hacer. En OBS se hace con el botón «" +
                                  (seguir ? "Reanudar" : "Pausar") +
                                  " Grabación», junto a «Detener Grabación» en el panel «Controles».");
        p.sin_alternativas = true;
        return p;
    }
    if (tiene(t, "modo estudio")) {
        Propuesta p = con(27, "El modo estudio no está entre lo que sé hacer. En OBS se pone y se quita con el botón "
                              "«Modo Estudio», en el panel «Controles».");
        p.sin_alternativas = true;
        return p;
    }
    if (alguno(t, {"clip", "repeticion", "replay", "guarda eso", "guarda lo que"})) {
        if (alguno(t, {"activa", "enciende", "prepara", "empieza", "inicia"}))
            return con(20,
                       "Enciendo la repetición instantánea: desde ahora puedo guardar los últimos segundos cuando "
                       "me lo pidas.",
                       "obs.activar_clips");
        return con(20, "Guardo lo que acaba de pasar en un archivo nuevo.", "obs.guardar_clip");
    }
    // 21. Recording and streaming.
    if (auto p = grabar_o_emitir(t)) return std::move(*p);
    // 22. Bitrate.
    if (auto p = bitrate(t, numeros)) return std::move(*p);
    // 23. Output size and frame rate.
    if (auto p = salida(t, numeros)) return std::move(*p);
    // 24. A source's size: not an action of the catalogue, so nothing else
    // may stand in for it (showing it is not making it smaller).
    if (alguno(t, {"mas pequen", "mas grande", "mas chic", "mas peque", "agranda", "achica", "encoge", "tamano",
                   "redimensiona", "escala", "amplia"}) &&
        !alguno(t, {"volumen", "bitrate", "resolucion"})) {
        Propuesta p = con(24, "Cambiar el tamaño de una fuente todavía no lo sé hacer. Sí puedo moverla a otro sitio "
                              "del lienzo u ocultarla.");
        p.alternativas = {"obs.mover_fuente", "obs.ver_fuente"};
        return p;
    }
    // 24. Moving a source: to a place said in words when there is one.
    // «pon la facecam arriba a la derecha»: putting something at a place said
    // in words is moving it there.
    const auto lugar = posicion_en(t);
    // A widget put somewhere («pon el chat de twitch abajo») is no move.
    const bool a_un_sitio = lugar && *lugar != "pantalla" && !pide_widget_o_diseno(t) &&
                            alguno(t, {"pon ", "ponme ", "deja ", "dejame ", "lleva ", "llevate ", "manda "});
    if (a_un_sitio || alguno(t, {"mueve", "sube el", "baja el", "sube la", "baja la", "arrastra", "coloca"})) {
        std::optional<std::string> fuente = alias(t, ALIAS_FUENTES, fuentes, escenas);
        const auto verbo = texto_tras(t, {"mueveme ", "mueve ", "arrastra ", "coloca ", "ponme ", "pon ", "dejame ",
                                          "deja ", "llevate ", "lleva ", "manda "});
        if (!fuente && verbo)
            if (auto f = nombre_hasta_lugar(*verbo); !f.empty()) fuente = f;
        if (fuente) {
            std::map<std::string, json> args{{"fuente", *fuente}};
            const auto posicion = posicion_en(t);
            if (posicion && *posicion != "pantalla") args["posicion"] = *posicion;
            std::string razon = args.contains("posicion")
                                    ? entre_comillas("Muevo ", *fuente, " " + posicion_en_palabras(*posicion) + ".")
                                    : entre_comillas("Muevo ", *fuente, "; dime a qué posición.");
            return con(24, std::move(razon), "obs.mover_fuente", std::move(args));
        }
    }
    // 25. Showing or hiding a source.
    {
        const bool ocultar = alguno(t, {"quita", "oculta", "esconde", "apaga"});
        const bool mostrar = alguno(t, {"muestra", "pon la", "ensena", "saca", "enciende"});
        if (ocultar || mostrar) {
            if (auto fuente = alias(t, ALIAS_FUENTES, fuentes, escenas))
                return con(25, entre_comillas(ocultar ? "Oculto " : "Muestro ", *fuente, "."),
                           "obs.ver_fuente", {{"fuente", *fuente}, {"visible", !ocultar}});
        }
    }
    // 26. Sources of a scene.
    if (alguno(t, {"que fuentes", "fuentes tiene", "que hay en", "que tiene la escena"})) {
        if (auto escena = alias(t, ALIAS_ESCENAS, escenas, fuentes))
            return con(26, entre_comillas("Te leo qué hay en ", *escena, "."), "obs.listar_fuentes",
                       {{"escena", *escena}});
    }
    // 27. Changing the scene.
    if (alguno(t, {"escena", "cambia a", "ponme", "pon el", "pon la"})) {
        if (alguno(t, {"que escenas", "cuales escenas", "lista", "cual esta al aire"}))
            return con(27, "Te leo las escenas que tienes.", "obs.listar_escenas");
        if (auto escena = alias(t, ALIAS_ESCENAS, escenas, fuentes))
            return con(27, entre_comillas("Pongo al aire ", *escena, "."), "obs.cambiar_escena",
                       {{"escena", *escena}});
    }
    // 28. Listing scenes.
    if (alguno(t, {"que escenas", "cuales escenas", "cual esta al aire"}))
        return con(28, "Te leo las escenas que tienes.", "obs.listar_escenas");
    // 29. Backup.
    if (alguno(t, {"guarda como esta", "haz copia", "respalda", "copia de seguridad"}))
        return con(29, "Guardo cómo está todo ahora para poder volver.", "obs.respaldar");
    // 30. Anything else.
    return con(REGLA_POR_DEFECTO, std::string(NO_LO_SE));
}

}  // namespace simulado

}  // namespace decisor
