#include "obs/reglas_ajustes.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "obs/leer.hpp"
#include "obs/rangos.hpp"
#include "obs/reglas_efectivas.hpp"
#include "plataforma/datos.hpp"
#include "plataforma/rutas.hpp"

namespace obs::reglas_ajustes {

using nlohmann::json;

namespace {

// Filter kinds that load code from a file: named so the refusal says why.
constexpr std::array<std::string_view, 4> CARGAN_PLUGIN = {"vst_filter", "vst3_filter", "clap_filter",
                                                             "shader_filter"};

constexpr std::string_view RUTA_NO_VALE =
    "esa ruta no vale: tiene que ser la ruta completa de un archivo de este equipo (nada de carpetas de red, "
    "dispositivos ni «..»)";
constexpr std::string_view RUTA_PRIVADA =
    "ese archivo no lo abro: está en una carpeta del sistema, de configuración o escondida, y podría salir en "
    "directo algo privado";
constexpr std::string_view SOLO_ARCHIVOS = "una fuente multimedia sólo abre archivos de este equipo";

// Any number that no row names: what a 32-bit setting holds, signed or not.
constexpr double OTRO_MINIMO = -2147483648.0;
constexpr double OTRO_MAXIMO = 4294967295.0;
// The table's deepest shape is two levels (a slideshow's list of objects);
// at the wire, where a snapshot this program signed may hold OBS's own
// nested settings, a number deeper than this is refused, never let through.
constexpr int HONDO_MAXIMO = 8;
// The largest letter OBS's own settings window offers, for what a snapshot of
// this program's own puts back as OBS held it.
constexpr double LETRA_DE_LA_VENTANA = 1024;

std::string minusculas(std::string_view t) {
    std::string s(t);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool es_dispositivo(std::string_view pieza) {
    // A Windows device name, alone or with an extension ("nul.txt" is NUL too).
    std::string base = minusculas(pieza.substr(0, pieza.find('.')));
    while (!base.empty() && (base.back() == ' ')) base.pop_back();
    for (std::string_view n : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (base == n) return true;
    if (base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
        ((base[3] >= '0' && base[3] <= '9') || base[3] == '\xb9' || base[3] == '\xb2' || base[3] == '\xb3')) {
        return true;
    }
    return false;
}

std::vector<std::string_view> piezas_de_ruta(std::string_view resto) {
    // "." and empty pieces ("/./dev", "/home//ana") name nothing: the path is
    // judged by what is left, the way the system will resolve it.
    std::vector<std::string_view> piezas;
    std::size_t i = 0;
    while (i <= resto.size()) {
        const auto fin = resto.find_first_of("/\\", i);
        const std::string_view pieza = resto.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        if (!pieza.empty() && pieza != ".") piezas.push_back(pieza);
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
    return piezas;
}

std::string_view que_es(Clase clase) {
    switch (clase) {
        case Clase::entrada: return "esa clase de fuente";
        case Clase::filtro: return "esa clase de filtro";
        case Clase::transicion: return "esa transición";
    }
    return "eso";
}

const std::string& texto(const json& v) { return v.get_ref<const std::string&>(); }

std::string recorte(std::string_view t, std::size_t n = 40) {
    // Cut on a character boundary, so the refusal stays valid text.
    if (t.size() <= n) return std::string(t);
    std::size_t i = n;
    while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    return std::string(t.substr(0, i)) + "…";
}

std::optional<std::string> numero_de_fila(const Fila& f, const json& v) {
    const bool entero = f.tipo == Tipo::entero;
    if (rangos::dentro_de(v, f.minimo, f.maximo, entero)) return std::nullopt;
    if (!v.is_number()) return std::string(f.nombre) + " tiene que ser un número";
    return rangos::texto_fuera(f.nombre, v, f.minimo, f.maximo, entero);
}

bool en_opciones(const Fila& f, const json& v) {
    std::string como;
    if (v.is_string()) como = texto(v);
    else if (v.is_boolean()) como = v.get<bool>() ? "true" : "false";
    else if (v.is_number_integer()) como = v.dump();
    else return false;
    for (auto o : partes(f.opciones, '|'))
        if (o == como) {
            // A text option is a text, a number or yes/no option its own type.
            const bool numero = !o.empty() && (std::isdigit(static_cast<unsigned char>(o[0])) || o[0] == '-');
            const bool si_no = o == "true" || o == "false";
            if (v.is_string()) return !si_no && !(numero && std::all_of(o.begin() + 1, o.end(), ::isdigit));
            return true;
        }
    return false;
}

// "1280x720" (each side in the row's bound) or, where OBS takes one, a
// proportion "16:9" (each part 1–100), read as OBS reads it (leer::resolucion):
// the size judged is the size OBS will draw, the one the memory model counts.
// A text with no digit at all is OBS's own word for "automatic"; for the
// scale filter, a text OBS reads no numbers from and that does not start
// with a digit or a sign is its "none" or "canvas".
std::optional<std::string> tamano_de_fila(const Fila& f, const json& v) {
    const std::string tope = std::to_string(static_cast<long>(f.maximo));
    const std::string minimo = std::to_string(static_cast<long>(f.minimo));
    if (!v.is_string()) return std::string(f.nombre) + " tiene que ser ancho x alto, como 1280x720";
    std::string_view t = texto(v);
    const bool proporcion = f.tipo == Tipo::tamano_o_proporcion;
    std::string mal = std::string(f.nombre) + " «" + recorte(t) + "» tiene que ser ancho x alto, cada uno entre " +
                      minimo + " y " + tope + " (como 1280x720)";
    if (proporcion) mal += ", o una proporción como 16:9, cada parte entre 1 y 100";
    if (t.size() > f.largo) return mal;
    const bool sin_digitos = std::none_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (sin_digitos) return std::nullopt;
    const auto r = obs::leer::resolucion(t);
    if (!r) {
        std::string_view resto = t;
        while (!resto.empty() && obs::leer::blanco(resto.front())) resto.remove_prefix(1);
        const bool numero = !resto.empty() && ((resto.front() >= '0' && resto.front() <= '9') || resto.front() == '-' ||
                                               resto.front() == '+');
        return proporcion && !numero ? std::nullopt : std::optional<std::string>(mal);
    }
    if (!r->limpia || (r->proporcion && !proporcion)) return mal;
    const long bajo = r->proporcion ? 1 : static_cast<long>(f.minimo);
    const long alto = r->proporcion ? 100 : static_cast<long>(f.maximo);
    if (r->ancho < bajo || r->alto < bajo || r->ancho > alto || r->alto > alto) return mal;
    return std::nullopt;
}

std::optional<std::string> texto_de_fila(const Fila& f, const json& v) {
    if (!v.is_string()) return std::string(f.nombre) + " tiene que ser un texto";
    if (texto(v).size() > f.largo)
        return std::string(f.nombre) + " es demasiado largo: " + std::to_string(texto(v).size()) +
               " bytes, y caben " + std::to_string(f.largo);
    return std::nullopt;
}

std::string extension(std::string_view ruta) {
    const auto barra = ruta.find_last_of("/\\");
    const std::string_view nombre = barra == std::string_view::npos ? ruta : ruta.substr(barra + 1);
    const auto punto = nombre.rfind('.');
    if (punto == std::string_view::npos || punto == 0) return {};
    return minusculas(nombre.substr(punto + 1));
}

std::optional<std::string> archivo_de_fila(const Fila& f, const json& v, bool vacio_vale) {
    if (!v.is_string()) return std::string(RUTA_NO_VALE);
    const std::string& r = texto(v);
    if (r.empty() && vacio_vale) return std::nullopt;
    if (r.size() > f.largo) return std::string(f.nombre) + ": esa ruta es demasiado larga";
    if (auto e = por_que_no_ruta(r, lugares())) return e;
    const std::string ext = extension(r);
    const auto exts = partes(f.extensiones, ' ');
    if (ext.empty() || std::find(exts.begin(), exts.end(), ext) == exts.end()) {
        std::string lista;
        for (auto e : exts) lista += (lista.empty() ? "" : ", ") + std::string(e);
        return std::string(f.nombre) + " tiene que ser un archivo de uno de estos tipos: " + lista;
    }
    return std::nullopt;
}

std::optional<std::string> archivos_de_fila(const Fila& f, const json& v) {
    if (!v.is_array()) return std::string(RUTA_NO_VALE);
    if (v.size() > f.largo)
        return std::string(f.nombre) + " son demasiadas: " + std::to_string(v.size()) + ", y caben " +
               std::to_string(f.largo);
    for (const auto& e : v) {
        if (!e.is_object()) return std::string(RUTA_NO_VALE);
        auto valor = e.find("value");
        if (valor == e.end()) return std::string(RUTA_NO_VALE);
        if (auto x = archivo_de_fila(f, *valor, false)) return x;
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() == "value") continue;
            if ((it.key() != "hidden" && it.key() != "selected") || !it->is_boolean())
                return std::string(f.nombre) + " llevan algo que no es una imagen («" + recorte(it.key()) + "»)";
        }
    }
    return std::nullopt;
}

std::optional<std::string> direccion_de_fila(const Fila& f, const json& v) {
    if (!v.is_string()) return std::string(f.nombre) + " tiene que ser un texto";
    const std::string& u = texto(v);
    if (u.size() > f.largo) return std::string(f.nombre) + " es demasiado larga";
    if (std::all_of(u.begin(), u.end(), [](unsigned char c) { return c <= 0x20; })) return std::nullopt;
    return revisar_direccion(u);
}

std::optional<std::string> identificador_de_fila(const Fila& f, const json& v) {
    if (auto e = texto_de_fila(f, v)) return e;
    const std::string& t = texto(v);
    for (unsigned char c : t)
        if (c < 0x20 || c == 0x7f) return std::string(f.nombre) + " lleva caracteres de control";
    const auto prefijos = partes(f.opciones, '|');
    if (prefijos.empty() || t.empty()) return std::nullopt;
    const bool empieza = std::any_of(prefijos.begin(), prefijos.end(), [&](auto p) { return t.starts_with(p); });
    if (!empieza || t.find("..") != std::string::npos) return std::string(f.nombre) + " no es uno de los que lista OBS";
    return std::nullopt;
}

// The font: {face, size, style, flags} and nothing else.
std::optional<std::string> letra_de_fila(const Fila& f, const json& v) {
    if (!v.is_object()) return std::string(f.nombre) + " tiene que llevar su nombre y su tamaño";
    const Fila tam{f.clase, f.tipos, "size", Tipo::entero, f.minimo, f.maximo, 0, {}, {}, "el tamaño de la letra", {}};
    const Fila cara{f.clase, f.tipos, "face", Tipo::texto, 0, 0, f.largo, {}, {}, "el nombre de la letra", {}};
    const Fila estilo{f.clase, f.tipos, "style", Tipo::texto, 0, 0, f.largo, {}, {}, "el estilo de la letra", {}};
    const Fila marcas{f.clase, f.tipos, "flags", Tipo::entero, 0, 15, 0, {}, {}, "la negrita y la cursiva", {}};
    for (auto it = v.begin(); it != v.end(); ++it) {
        std::optional<std::string> e;
        if (it.key() == "size") e = numero_de_fila(tam, *it);
        else if (it.key() == "face") e = texto_de_fila(cara, *it);
        else if (it.key() == "style") e = texto_de_fila(estilo, *it);
        else if (it.key() == "flags") e = numero_de_fila(marcas, *it);
        else e = std::string(f.nombre) + " lleva algo que no es suyo («" + recorte(it.key()) + "»)";
        if (e) return e;
    }
    return std::nullopt;
}

std::optional<std::string> valor_de_fila(const Fila& f, const json& v) {
    switch (f.tipo) {
        case Tipo::entero:
        case Tipo::numero: return numero_de_fila(f, v);
        case Tipo::si_no:
            if (v.is_boolean()) return std::nullopt;
            return std::string(f.nombre) + " tiene que ser sí o no";
        case Tipo::opcion:
            if (en_opciones(f, v)) return std::nullopt;
            if (f.clave == "is_local_file") return std::string(SOLO_ARCHIVOS);
            return std::string(f.nombre) + " tiene que ser una de las opciones que ofrece OBS";
        case Tipo::tamano:
        case Tipo::tamano_o_proporcion: return tamano_de_fila(f, v);
        case Tipo::color:
            if (rangos::dentro_de(v, 0, 4294967295.0, true)) return std::nullopt;
            if (!v.is_number()) return std::string(f.nombre) + " tiene que ser un color";
            return rangos::texto_fuera(f.nombre, v, 0, 4294967295.0, true);
        case Tipo::letra: return letra_de_fila(f, v);
        case Tipo::texto: return texto_de_fila(f, v);
        case Tipo::letras:
            if (auto e = texto_de_fila(f, v)) return e;
            if (auto fuera = letra_fuera_del_juego(texto(v)))
                return std::string(f.nombre) + " lleva " + *fuera +
                       ", y sólo escribo letras del español y del inglés, números y los signos de uso común";
            return std::nullopt;
        case Tipo::archivo: return archivo_de_fila(f, v, true);
        case Tipo::archivos: return archivos_de_fila(f, v);
        case Tipo::direccion: return direccion_de_fila(f, v);
        case Tipo::identificador: return identificador_de_fila(f, v);
    }
    return std::string(f.nombre) + " no lo toco";
}

bool tipo_conocido(Clase clase, std::string_view tipo) {
    const auto t = tipos_de(clase);
    return std::find(t.begin(), t.end(), tipo) != t.end();
}

std::string ajuste_sin_fila(std::string_view clave) { return "el ajuste «" + recorte(clave) + "»"; }

// ---- The wire's numbers --------------------------------------------------------------

// Every number inside a value that is an object or a list, against the
// 32-bit bound; too deep is refused.
std::optional<std::string> numeros_dentro(std::string_view nombre, const json& v, int hondo = 0) {
    if (v.is_number()) {
        if (rangos::dentro_de(v, OTRO_MINIMO, OTRO_MAXIMO, false)) return std::nullopt;
        return rangos::texto_fuera(nombre, v, OTRO_MINIMO, OTRO_MAXIMO, false);
    }
    if (v.is_object() || v.is_array()) {
        if (hondo >= HONDO_MAXIMO) return std::string(nombre) + " lleva valores anidados demasiado hondo";
        for (const auto& x : v)
            if (auto e = numeros_dentro(nombre, x, hondo + 1)) return e;
    }
    return std::nullopt;
}

// A setting's numbers against the rows that name it (any kind's when the
// kind is not known: the widest passes).
std::optional<std::string> numeros_de(Clase clase, std::string_view tipo, std::string_view clave, const json& v) {
    const auto filas = filas_de(clase, tipo, clave);
    const std::string nombre = filas.empty() ? ajuste_sin_fila(clave) : std::string(filas.front()->nombre);
    std::optional<std::string> primero;
    bool alguna = false;
    for (const Fila* f : filas) {
        std::optional<std::string> e;
        switch (f->tipo) {
            case Tipo::entero:
            case Tipo::numero:
            case Tipo::color:
                if (!v.is_number()) continue;
                e = valor_de_fila(*f, v);
                break;
            case Tipo::tamano:
            case Tipo::tamano_o_proporcion:
                if (!v.is_string()) continue;
                e = tamano_de_fila(*f, v);
                break;
            case Tipo::letra:
                if (!v.is_object()) continue;
                if (auto s = v.find("size"); s != v.end() && s->is_number()) {
                    // What OBS's own window offers, whatever the kind: a
                    // snapshot of this program's own puts back the streamer's
                    // letter as OBS held it; plans and planted files meet the
                    // kind's narrower bound before they get here.
                    double maximo = std::max(f->maximo, LETRA_DE_LA_VENTANA);
                    const Fila tam{f->clase, f->tipos, "size", Tipo::entero, f->minimo, maximo, 0, {}, {},
                                   "el tamaño de la letra", {}};
                    e = numero_de_fila(tam, *s);
                }
                if (!e) e = numeros_dentro(nombre, v);
                break;
            default: continue;
        }
        alguna = true;
        if (!e) return std::nullopt;
        if (!primero) primero = e;
    }
    if (alguna) {
        // Out of every row: say it with the widest range among them.
        const Fila* ancha = nullptr;
        for (const Fila* f : filas)
            if ((f->tipo == Tipo::entero || f->tipo == Tipo::numero) && v.is_number() &&
                (!ancha || f->maximo - f->minimo > ancha->maximo - ancha->minimo))
                ancha = f;
        return ancha ? valor_de_fila(*ancha, v) : primero;
    }
    return numeros_dentro(nombre, v);
}

}  // namespace

std::optional<Forma> forma_de(std::string_view p) {
    if (p == "CreateInput") return Forma{Clase::entrada, "inputSettings", "inputKind"};
    if (p == "SetInputSettings") return Forma{Clase::entrada, "inputSettings", ""};
    if (p == "CreateSourceFilter") return Forma{Clase::filtro, "filterSettings", "filterKind"};
    if (p == "SetSourceFilterSettings") return Forma{Clase::filtro, "filterSettings", ""};
    if (p == "SetCurrentSceneTransitionSettings") return Forma{Clase::transicion, "transitionSettings", ""};
    return std::nullopt;
}

std::string nombre_de(Clase clase, std::string_view tipo, std::string_view clave) {
    // A kind's own words, never another kind's: a camera's resolution is not
    // the scale filter's. An unknown kind takes the first row's.
    if (const Fila* f = fila_de(clase, tipo_conocido(clase, tipo) ? tipo : std::string_view(), clave))
        return std::string(f->nombre);
    return ajuste_sin_fila(clave);
}

namespace {

bool es_color(std::string_view clave) { return clave == "color" || clave.ends_with("_color") || clave.starts_with("color"); }

// OBS keeps a colour as 0xAABBGGRR; the streamer reads it as #RRGGBB.
std::string color_en_palabras(const json& v) {
    if (!v.is_number_unsigned() && !v.is_number_integer()) return {};
    const auto n = v.get<std::int64_t>();
    if (n < 0 || n > 0xFFFFFFFFll) return {};
    const auto c = static_cast<std::uint32_t>(n);
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string t = "#";
    for (std::uint32_t byte : {c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu}) {
        t += HEX[byte >> 4];
        t += HEX[byte & 0xF];
    }
    return t;
}

std::string valor_en_palabras(const Fila* fila, std::string_view clave, const json& v) {
    if (es_color(clave)) {
        if (auto c = color_en_palabras(v); !c.empty()) return c;
    }
    if (v.is_boolean()) return v.get<bool>() ? "sí" : "no";
    // A file or a web address is shown whole: its end says what it opens.
    const bool entero = fila && (fila->tipo == Tipo::archivo || fila->tipo == Tipo::direccion);
    if (v.is_string()) return "«" + (entero ? v.get<std::string>() : recorte(v.get<std::string>(), 80)) + "»";
    if (fila && fila->tipo == Tipo::archivos && v.is_array()) {
        std::string t;
        for (const auto& e : v) {
            const auto valor = e.is_object() ? e.find("value") : e.end();
            if (!e.is_object() || valor == e.end() || !valor->is_string()) continue;
            t += (t.empty() ? "«" : ", «") + valor->get<std::string>() + "»";
        }
        if (!t.empty()) return t;
    }
    if (v.is_number()) return v.dump();
    if (v.is_object() && clave == "font") {
        std::string t;
        if (auto f = v.find("face"); f != v.end() && f->is_string()) t = "«" + recorte(f->get<std::string>(), 60) + "»";
        if (auto s = v.find("size"); s != v.end() && s->is_number()) t += (t.empty() ? "" : " ") + ("tamaño " + s->dump());
        if (!t.empty()) return t;
    }
    return "varios valores";
}

}  // namespace

std::string en_palabras(Clase clase, std::string_view tipo, const json& ajustes) {
    if (!ajustes.is_object()) return {};
    std::string t;
    for (auto it = ajustes.begin(); it != ajustes.end(); ++it) {
        if (!t.empty()) t += "; ";
        const Fila* fila = fila_de(clase, tipo_conocido(clase, tipo) ? tipo : std::string_view(), it.key());
        t += nombre_de(clase, tipo, it.key()) + ": " + valor_en_palabras(fila, it.key(), it.value());
    }
    return t;
}

std::optional<std::string> tipo_vetado(Clase clase, std::string_view tipo) {
    if (clase != Clase::filtro) return std::nullopt;
    for (auto p : CARGAN_PLUGIN)
        if (tipo == p) return std::string("ese filtro carga un complemento de fuera: no lo pongo");
    return std::nullopt;
}

std::optional<std::string> revisar_valor(Clase clase, std::string_view tipo, std::string_view clave, const json& v) {
    const auto filas = filas_de(clase, tipo, clave);
    if (filas.empty()) {
        return "el ajuste «" + recorte(clave) + "» no lo toco" +
               (tipo.empty() ? std::string() : " en " + std::string(que_es(clase)));
    }
    // A kind not known yet: any kind's row of that setting may take it.
    std::optional<std::string> primero;
    for (const Fila* f : filas) {
        auto e = valor_de_fila(*f, v);
        if (!e) return std::nullopt;
        if (!primero) primero = std::move(e);
    }
    if (filas.size() > 1 && v.is_number()) {
        const Fila* ancha = filas.front();
        for (const Fila* f : filas)
            if ((f->tipo == Tipo::entero || f->tipo == Tipo::numero) && f->maximo - f->minimo > ancha->maximo - ancha->minimo)
                ancha = f;
        return valor_de_fila(*ancha, v);
    }
    return primero;
}

std::optional<std::string> revisar(Clase clase, std::string_view tipo, const json& ajustes) {
    if (auto e = tipo_vetado(clase, tipo)) return e;
    // The kind first: a kind the table does not name is refused with or
    // without settings.
    if (!tipo.empty() && !tipo_conocido(clase, tipo)) return "no toco " + std::string(que_es(clase));
    if (ajustes.is_null()) return std::nullopt;
    if (!ajustes.is_object()) return std::string("los ajustes tienen que ser un objeto JSON");
    for (auto it = ajustes.begin(); it != ajustes.end(); ++it)
        if (auto e = revisar_valor(clase, tipo, it.key(), it.value())) return e;
    return std::nullopt;
}

namespace {

const json& miembro(const json& datos, std::string_view clave) {
    static const json nulo;
    if (!datos.is_object() || clave.empty()) return nulo;
    auto it = datos.find(std::string(clave));
    return it == datos.end() ? nulo : *it;
}

std::string tipo_de(const json& datos, const Forma& f, std::optional<std::string_view> tipo_real) {
    if (tipo_real) return std::string(*tipo_real);
    const json& t = miembro(datos, f.tipo);
    return t.is_string() ? t.get<std::string>() : std::string();
}

}  // namespace

std::optional<std::string> revisar_peticion(std::string_view peticion, const json& datos,
                                            std::optional<std::string_view> tipo_real) {
    const auto f = forma_de(peticion);
    if (!f) return std::nullopt;
    return revisar(f->clase, tipo_de(datos, *f, tipo_real), miembro(datos, f->ajustes));
}

Depurados depurar(Clase clase, std::string_view tipo, const json& ajustes) {
    Depurados d;
    if (!ajustes.is_object()) return d;
    for (auto it = ajustes.begin(); it != ajustes.end(); ++it) {
        if (auto e = revisar_valor(clase, tipo, it.key(), it.value()))
            d.fuera.emplace_back(nombre_de(clase, tipo, it.key()), *e);
        else
            d.ajustes[it.key()] = it.value();
    }
    return d;
}

std::optional<std::string> revisar_numeros(std::string_view peticion, const json& datos) {
    const auto f = forma_de(peticion);
    if (!f) return std::nullopt;
    const json& ajustes = miembro(datos, f->ajustes);
    if (!ajustes.is_object()) return std::nullopt;
    std::string tipo = tipo_de(datos, *f, std::nullopt);
    // A kind the table does not name has no rows: each setting by any kind's.
    if (!tipo_conocido(f->clase, tipo)) tipo.clear();
    for (auto it = ajustes.begin(); it != ajustes.end(); ++it)
        if (auto e = numeros_de(f->clase, tipo, it.key(), it.value())) return e;
    return std::nullopt;
}

// ---- Paths ---------------------------------------------------------------------------

bool ruta_local(std::string_view r) {
    if (r.empty()) return false;
    for (unsigned char c : r)
        if (c < 0x20 || c == 0x7f) return false;
    if (r.find("..") != std::string_view::npos) return false;
    std::string_view resto;
    bool posix = false;
    if (r.size() >= 3 && std::isalpha(static_cast<unsigned char>(r[0])) && r[1] == ':' && (r[2] == '\\' || r[2] == '/')) {
        resto = r.substr(3);
        if (resto.find(':') != std::string_view::npos) return false;  // alternate data streams
    } else if (r[0] == '/' && (r.size() < 2 || (r[1] != '/' && r[1] != '\\'))) {
        resto = r.substr(1);
        posix = true;
    } else {
        return false;  // relative, "\\host\…", "//host/…", "\\?\…", "\\.\…", "file://…"
    }
    const auto piezas = piezas_de_ruta(resto);
    if (posix && !piezas.empty()) {
        const std::string primera = minusculas(piezas.front());
        for (std::string_view sistema : {"dev", "proc", "sys", "run"})
            if (primera == sistema) return false;
    }
    // Every piece of the path is checked for device names.
    for (auto pieza : piezas)
        if (es_dispositivo(pieza)) return false;
    return true;
}

namespace {

constexpr std::string_view RUTA_CORTA =
    "esa ruta lleva un nombre corto de Windows (como «OBS-ST~1»), que puede ser cualquier carpeta: escríbela con "
    "los nombres enteros";

// A path's piece as Windows opens it: "obs-studio." and "obs-studio " are
// the folder "obs-studio". Judging only: the path sent is the one written.
std::string como_windows(std::string_view pieza) {
    std::string p = minusculas(pieza);
    while (!p.empty() && (p.back() == '.' || p.back() == ' ')) p.pop_back();
    return p;
}

// A path as pieces to compare: separators either way, "." and empty pieces
// gone, lower case (Windows' folders are, and on Linux a folder spelled
// otherwise is another folder, refused at worst), each piece as Windows
// reads it. A piece of nothing but dots and spaces stays, empty.
std::vector<std::string> normalizada(std::string_view ruta) {
    std::vector<std::string> r;
    std::string_view resto = ruta;
    if (resto.size() >= 2 && resto[1] == ':') {
        r.push_back(minusculas(resto.substr(0, 2)));
        resto.remove_prefix(2);
    }
    for (auto p : piezas_de_ruta(resto)) r.push_back(como_windows(p));
    return r;
}

bool dentro_de_carpeta(const std::vector<std::string>& ruta, const std::string& carpeta) {
    const auto c = normalizada(carpeta);
    if (c.empty() || c.size() > ruta.size()) return false;
    return std::equal(c.begin(), c.end(), ruta.begin());
}

// A Windows 8.3 short name: a "~" followed by a digit ("PROGRA~1", "OBS-ST~1.INI").
bool nombre_corto(std::string_view pieza) {
    for (std::size_t i = 0; i + 1 < pieza.size(); ++i)
        if (pieza[i] == '~' && pieza[i + 1] >= '0' && pieza[i + 1] <= '9') return true;
    return false;
}

// System folders: Linux's from the root, Windows' from the drive.
constexpr std::array<std::string_view, 16> SISTEMA_LINUX = {"etc", "usr", "bin", "sbin", "lib", "lib32", "lib64",
                                                             "libx32", "boot", "var", "root", "dev", "proc", "sys",
                                                             "run", "srv"};
constexpr std::array<std::string_view, 6> SISTEMA_WINDOWS = {"windows", "program files", "program files (x86)",
                                                              "programdata", "$recycle.bin",
                                                              "system volume information"};

std::optional<std::string> por_que_no_escrita(std::string_view ruta, const Lugares& l) {
    if (!ruta_local(ruta)) return std::string(RUTA_NO_VALE);
    const auto piezas = normalizada(ruta);
    const bool unidad = ruta.size() >= 2 && ruta[1] == ':';
    const std::size_t primera = unidad ? 1 : 0;
    for (std::size_t i = primera; i < piezas.size(); ++i)
        if (piezas[i].empty()) return std::string(RUTA_NO_VALE);
    // A Windows path only: on Linux "~1" is part of an ordinary name.
    if (unidad || ruta.find('\\') != std::string_view::npos) {
        for (auto p : piezas_de_ruta(ruta))
            if (nombre_corto(p)) return std::string(RUTA_CORTA);
    }
    const bool en_casa = std::any_of(l.casas.begin(), l.casas.end(),
                                     [&](const std::string& c) { return dentro_de_carpeta(piezas, c); });
    if (piezas.size() > primera && !en_casa) {
        const std::string& p = piezas[primera];
        if (!unidad && std::find(SISTEMA_LINUX.begin(), SISTEMA_LINUX.end(), p) != SISTEMA_LINUX.end())
            return std::string(RUTA_PRIVADA);
        if (unidad && std::find(SISTEMA_WINDOWS.begin(), SISTEMA_WINDOWS.end(), p) != SISTEMA_WINDOWS.end())
            return std::string(RUTA_PRIVADA);
    }
    const bool permitida = std::any_of(l.permitidos.begin(), l.permitidos.end(),
                                       [&](const std::string& c) { return dentro_de_carpeta(piezas, c); });
    if (permitida) return std::nullopt;
    for (const auto& c : l.vetados)
        if (dentro_de_carpeta(piezas, c)) return std::string(RUTA_PRIVADA);
    for (std::size_t i = primera; i < piezas.size(); ++i) {
        const std::string& p = piezas[i];
        // OBS's own configuration (profiles hold the stream key) in every
        // form it is installed in, and anything hidden.
        if (p == "obs-studio" || p == "com.obsproject.studio" || p.starts_with(".")) return std::string(RUTA_PRIVADA);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> por_que_no_ruta(std::string_view ruta, const Lugares& l) {
    if (auto e = por_que_no_escrita(ruta, l)) return e;
    if (!l.resolver) return std::nullopt;
    // Where it really leads: a link inside an allowed folder may point
    // anywhere, and is judged by where it points. The folders are taken
    // where they lead too, so that a data folder behind a link stays closed.
    const auto real = l.resolver(ruta);
    if (!real || *real == ruta) return std::nullopt;
    Lugares resueltos;
    resueltos.casas = l.casas;
    auto con_resueltas = [&](const std::vector<std::string>& de, std::vector<std::string>& a) {
        for (const auto& c : de) {
            a.push_back(c);
            if (auto rc = l.resolver(c); rc && *rc != c) a.push_back(*rc);
        }
    };
    con_resueltas(l.vetados, resueltos.vetados);
    con_resueltas(l.permitidos, resueltos.permitidos);
    return por_que_no_escrita(*real, resueltos);
}

bool ruta_permitida(std::string_view ruta, const Lugares& l) { return !por_que_no_ruta(ruta, l); }

Lugares lugares() {
    // Read on every call, as the data folder is: from the environment alone.
    Lugares r;
    const std::string datos = plataforma::texto(plataforma::carpeta_datos());
    if (!datos.empty()) {
        r.vetados.push_back(datos);
        r.permitidos.push_back(datos + "/disenos");
    }
    r.resolver = [](std::string_view ruta) -> std::optional<std::string> {
        // Only a path this system reads as complete: "C:\\…" is no path on Linux.
        const std::filesystem::path p = plataforma::ruta(ruta);
        if (!p.is_absolute()) return std::nullopt;
        std::error_code ec;
        const auto real = std::filesystem::weakly_canonical(p, ec);
        if (ec) return std::nullopt;
        return plataforma::texto(real);
    };
    for (const char* variable : {"HOME", "USERPROFILE"}) {
        const char* casa = std::getenv(variable);
        if (!casa || !*casa) continue;
        // A home two folders deep at least: "/root" stays a system folder.
        auto real = r.resolver(casa);
        if (real && normalizada(*real).size() >= 2) r.casas.push_back(*real);
    }
    return r;
}

bool ruta_permitida(std::string_view ruta) { return ruta_permitida(ruta, lugares()); }

}  // namespace obs::reglas_ajustes

// ---- Web addresses -------------------------------------------------------------------

namespace obs::reglas_ajustes {

namespace {

constexpr std::string_view SOLO_WEB = "una fuente de navegador sólo abre direcciones http o https";
constexpr std::string_view DIRECCION_ILEGIBLE =
    "esa dirección no la entiendo: escríbela entera, como https://ejemplo.com/pagina";
constexpr std::string_view DIRECCION_DISCO =
    "esa dirección abre archivos de tu disco a través de OBS, y podría salir en directo algo privado: sólo pongo "
    "páginas de internet";

int hexadecimal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool es_ipv6(std::string_view h) {
    // "[…]" with hex digits, ":" and "." only: the browser reads nothing else there.
    if (h.size() < 3 || h.front() != '[' || h.back() != ']') return false;
    return std::all_of(h.begin() + 1, h.end() - 1,
                       [](char c) { return hexadecimal(c) >= 0 || c == ':' || c == '.'; });
}

}  // namespace

std::optional<DireccionWeb> leer_direccion(std::string_view url) {
    // The browser drops blanks and control characters at both ends, and tabs
    // and line breaks anywhere ("abso<TAB>lute" is "absolute"): none is left
    // inside an address judged here.
    while (!url.empty() && static_cast<unsigned char>(url.front()) <= 0x20) url.remove_prefix(1);
    while (!url.empty() && static_cast<unsigned char>(url.back()) <= 0x20) url.remove_suffix(1);
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    const auto dos_puntos = url.find(':');
    if (dos_puntos == std::string_view::npos || dos_puntos == 0) return std::nullopt;
    DireccionWeb d;
    d.esquema = minusculas(url.substr(0, dos_puntos));
    if (!std::all_of(d.esquema.begin(), d.esquema.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
                                         c == '.'; }))
        return std::nullopt;
    std::string_view resto = url.substr(dos_puntos + 1);
    // "http:absolute/…", "http:\\absolute\…" and "http:////absolute" all name the host "absolute".
    while (!resto.empty() && (resto.front() == '/' || resto.front() == '\\')) resto.remove_prefix(1);
    const auto fin = resto.find_first_of("/\\?#");
    std::string_view autoridad = resto.substr(0, fin);
    d.resto = fin == std::string_view::npos ? std::string() : std::string(resto.substr(fin));
    if (const auto arroba = autoridad.rfind('@'); arroba != std::string_view::npos) {
        d.con_usuario = true;
        autoridad.remove_prefix(arroba + 1);
    }
    std::string_view host = autoridad;
    std::string_view puerto;
    if (host.starts_with('[')) {
        const auto cierre = host.find(']');
        if (cierre == std::string_view::npos) return std::nullopt;
        puerto = host.substr(cierre + 1);
        host = host.substr(0, cierre + 1);
        if (!puerto.empty() && puerto.front() != ':') return std::nullopt;
        if (!puerto.empty()) puerto.remove_prefix(1);
    } else if (const auto c = host.rfind(':'); c != std::string_view::npos) {
        puerto = host.substr(c + 1);
        host = host.substr(0, c);
    }
    if (puerto.size() > 5 || !std::all_of(puerto.begin(), puerto.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    for (char c : puerto) d.puerto = d.puerto * 10 + static_cast<unsigned>(c - '0');
    if (d.puerto > 65535) return std::nullopt;
    // The host's escapes as the browser undoes them ("%61bsolute" is "absolute").
    std::string h;
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (host[i] != '%') {
            h += host[i];
            continue;
        }
        if (i + 2 >= host.size()) return std::nullopt;
        const int a = hexadecimal(host[i + 1]);
        const int b = hexadecimal(host[i + 2]);
        if (a < 0 || b < 0) return std::nullopt;
        h += static_cast<char>(a * 16 + b);
        i += 2;
    }
    d.host = minusculas(h);
    while (!d.host.empty() && d.host.back() == '.') d.host.pop_back();
    return d;
}

std::optional<std::string> revisar_direccion(std::string_view url) {
    const auto d = leer_direccion(url);
    if (!d) return std::string(DIRECCION_ILEGIBLE);
    if (d->esquema != "http" && d->esquema != "https") return std::string(SOLO_WEB);
    if (d->con_usuario)
        return std::string("esa dirección lleva un usuario delante del servidor: quítalo y escribe sólo el servidor");
    const std::string& h = d->host;
    if (h.empty()) return std::string(DIRECCION_ILEGIBLE);
    if (es_ipv6(h)) return std::nullopt;
    // Only plain letters, digits, "-", "_" and dots: any other letter would
    // be mapped by the browser onto a plain one ("ａｂｓｏｌｕｔｅ" is "absolute").
    for (unsigned char c : h)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
            return std::string("el servidor de esa dirección lleva letras que no sé comprobar: escríbelo con letras "
                               "sin acentos");
    if (h.find("..") != std::string::npos || h.front() == '.') return std::string(DIRECCION_ILEGIBLE);
    if (h == "absolute") return std::string(DIRECCION_DISCO);
    if (h != "localhost" && h.find('.') == std::string::npos)
        return "«" + recorte(h) + "» no es un servidor de internet: escribe la dirección entera, como https://ejemplo.com";
    return std::nullopt;
}

}  // namespace obs::reglas_ajustes
