#include "obs/respaldo/instantanea.hpp"

#include <algorithm>
#include <cctype>

#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/base/archivos.hpp"

namespace obs::respaldo {

using OJson = nlohmann::ordered_json;

const std::vector<std::string>& cobertura_fija() {
    static const std::vector<std::string> textos = {
        "La escena que está al aire",
        "Las escenas y las fuentes —también si se borraron: se vuelven a crear",
        "Los ajustes de cada fuente, sus filtros y su audio",
        "La posición, escala, rotación, recorte, visibilidad, bloqueo y orden de capas",
        "Resolución y fotogramas por segundo",
        "El bitrate de la emisión (modo de salida «Sencillo»)",
    };
    return textos;
}

// ---- Writing -------------------------------------------------------------------
// Records go into an ordered tree in their declared key order; OBS's own values
// are copied in as they are (their keys already in byte order).

namespace {

OJson valor(const Json& j) { return OJson(j); }

template <class T>
OJson opcional(const std::optional<T>& v) {
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, Json>) return valor(*v);
    else return OJson(*v);
}

OJson escribir(const FuenteGuardada& f) {
    OJson o = OJson::object();
    o["id"] = f.id;
    o["nombre"] = f.nombre;
    o["visible"] = f.visible;
    if (f.posicion) o["posicion"] = OJson::array({(*f.posicion)[0], (*f.posicion)[1]});
    else o["posicion"] = nullptr;
    return o;
}

OJson escribir(const EscenaGuardada& e) {
    OJson o = OJson::object();
    o["nombre"] = e.nombre;
    o["fuentes"] = OJson::array();
    for (const auto& f : e.fuentes) o["fuentes"].push_back(escribir(f));
    return o;
}

OJson escribir(const Video& v) {
    OJson o = OJson::object();
    o["anchoBase"] = v.anchoBase;
    o["altoBase"] = v.altoBase;
    o["anchoSalida"] = v.anchoSalida;
    o["altoSalida"] = v.altoSalida;
    o["fpsNumerador"] = v.fpsNumerador;
    o["fpsDenominador"] = v.fpsDenominador;
    return o;
}

OJson escribir(const ParametroPerfil& p) {
    OJson o = OJson::object();
    o["categoria"] = p.categoria;
    o["nombre"] = p.nombre;
    o["valor"] = p.valor;
    return o;
}

OJson escribir(const Elemento& e) {
    OJson o = OJson::object();
    o["fuente"] = e.fuente;
    o["transformacion"] = valor(e.transformacion);
    o["visible"] = e.visible;
    o["bloqueado"] = e.bloqueado;
    return o;
}

OJson escribir(const EscenaCompleta& e) {
    OJson o = OJson::object();
    o["nombre"] = e.nombre;
    o["elementos"] = OJson::array();
    for (const auto& el : e.elementos) o["elementos"].push_back(escribir(el));
    return o;
}

OJson escribir(const AudioCompleto& a) {
    OJson o = OJson::object();
    o["volumenDb"] = a.volumenDb;
    o["silenciada"] = a.silenciada;
    o["balance"] = opcional(a.balance);
    o["desfaseMs"] = opcional(a.desfaseMs);
    o["monitor"] = opcional(a.monitor);
    o["pistas"] = opcional(a.pistas);
    return o;
}

OJson escribir(const FiltroCompleto& f) {
    OJson o = OJson::object();
    o["nombre"] = f.nombre;
    o["tipo"] = f.tipo;
    o["ajustes"] = valor(f.ajustes);
    o["activado"] = f.activado;
    return o;
}

OJson escribir(const EntradaCompleta& e) {
    OJson o = OJson::object();
    o["nombre"] = e.nombre;
    o["tipo"] = e.tipo;
    o["ajustes"] = valor(e.ajustes);
    o["audio"] = e.audio ? escribir(*e.audio) : OJson(nullptr);
    o["filtros"] = OJson::array();
    for (const auto& f : e.filtros) o["filtros"].push_back(escribir(f));
    return o;
}

OJson escribir(const Completo& c) {
    OJson o = OJson::object();
    o["escenas"] = OJson::array();
    for (const auto& e : c.escenas) o["escenas"].push_back(escribir(e));
    o["entradas"] = OJson::array();
    for (const auto& e : c.entradas) o["entradas"].push_back(escribir(e));
    return o;
}

OJson escribir(const Instantanea& i) {
    OJson o = OJson::object();
    o["version"] = i.version;
    o["cuando"] = i.cuando;
    o["versionObs"] = i.versionObs;
    o["escenaActual"] = i.escenaActual;
    o["escenas"] = OJson::array();
    for (const auto& e : i.escenas) o["escenas"].push_back(escribir(e));
    o["video"] = escribir(i.video);
    o["perfil"] = OJson::array();
    for (const auto& p : i.perfil) o["perfil"].push_back(escribir(p));
    o["cobertura"] = OJson::array();
    for (const auto& c : i.cobertura) o["cobertura"].push_back(c);
    o["completo"] = i.completo ? escribir(*i.completo) : OJson(nullptr);
    return o;
}

}  // namespace

std::string a_texto(const Instantanea& instantanea) { return json::bonito(escribir(instantanea)); }

// ---- Reading ------------------------------------------------------------------
// Required keys are asked for in declared order, so the first missing one is
// the one reported; keys the record does not know are skipped.

void leer_json(json::Objeto& o, FuenteGuardada& f) {
    o.requerido("id", f.id);
    o.requerido("nombre", f.nombre);
    o.requerido("visible", f.visible);
    o.nulo_o("posicion", f.posicion);
}

void leer_json(json::Objeto& o, EscenaGuardada& e) {
    o.requerido("nombre", e.nombre);
    o.requerido("fuentes", e.fuentes);
}

void leer_json(json::Objeto& o, Video& v) {
    o.requerido("anchoBase", v.anchoBase);
    o.requerido("altoBase", v.altoBase);
    o.requerido("anchoSalida", v.anchoSalida);
    o.requerido("altoSalida", v.altoSalida);
    o.requerido("fpsNumerador", v.fpsNumerador);
    o.requerido("fpsDenominador", v.fpsDenominador);
}

void leer_json(json::Objeto& o, ParametroPerfil& p) {
    o.requerido("categoria", p.categoria);
    o.requerido("nombre", p.nombre);
    o.requerido("valor", p.valor);
}

void leer_json(json::Objeto& o, Elemento& e) {
    o.requerido("fuente", e.fuente);
    o.requerido("transformacion", e.transformacion);
    o.requerido("visible", e.visible);
    o.requerido("bloqueado", e.bloqueado);
}

void leer_json(json::Objeto& o, EscenaCompleta& e) {
    o.requerido("nombre", e.nombre);
    o.requerido("elementos", e.elementos);
}

void leer_json(json::Objeto& o, AudioCompleto& a) {
    o.requerido("volumenDb", a.volumenDb);
    o.requerido("silenciada", a.silenciada);
    o.nulo_o("balance", a.balance);
    o.nulo_o("desfaseMs", a.desfaseMs);
    o.nulo_o("monitor", a.monitor);
    o.nulo_o("pistas", a.pistas);
}

void leer_json(json::Objeto& o, FiltroCompleto& f) {
    o.requerido("nombre", f.nombre);
    o.requerido("tipo", f.tipo);
    o.requerido("ajustes", f.ajustes);
    o.requerido("activado", f.activado);
}

void leer_json(json::Objeto& o, EntradaCompleta& e) {
    o.requerido("nombre", e.nombre);
    o.requerido("tipo", e.tipo);
    o.requerido("ajustes", e.ajustes);
    o.nulo_o("audio", e.audio);
    o.opcional("filtros", e.filtros);
}

void leer_json(json::Objeto& o, Completo& c) {
    o.requerido("escenas", c.escenas);
    o.requerido("entradas", c.entradas);
}

void leer_json(json::Objeto& o, Instantanea& i) {
    o.requerido("version", i.version);
    o.requerido("cuando", i.cuando);
    o.requerido("versionObs", i.versionObs);
    o.requerido("escenaActual", i.escenaActual);
    o.requerido("escenas", i.escenas);
    o.requerido("video", i.video);
    o.opcional("perfil", i.perfil);
    o.requerido("cobertura", i.cobertura);
    o.nulo_o("completo", i.completo);
}

lib::Resultado<Instantanea> desde_texto(std::string_view texto) { return json::leer<Instantanea>(texto); }

// ---- The file ------------------------------------------------------------------

// A second snapshot in the same second gets "-2", "-3", … and the name is
// taken atomically, so a snapshot never replaces another: replacing it would
// make the earlier change's undo restore the wrong state.
lib::Resultado<std::filesystem::path> guardar(const Instantanea& instantanea, const std::filesystem::path& carpeta) {
    return lib::escribir_archivo_nuevo(carpeta, "obs-" + std::to_string(instantanea.cuando), ".json",
                                       a_texto(instantanea));
}

lib::Resultado<Instantanea> leer_instantanea(const std::filesystem::path& ruta) {
    auto texto = lib::leer_archivo(ruta);
    if (!texto.ok()) return lib::falla(texto.error());
    return desde_texto(*texto);
}

// ---- Names ---------------------------------------------------------------------

std::string nombre_archivo(std::uint64_t cuando) { return "obs-" + std::to_string(cuando) + ".json"; }

namespace {

// Windows opens these names (with any extension) as devices, not files.
bool es_nombre_de_dispositivo(std::string_view nombre) {
    std::string base(nombre.substr(0, nombre.find('.')));
    while (!base.empty() && (base.back() == ' ')) base.pop_back();
    for (auto& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const fijos[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* f : fijos)
        if (base == f) return true;
    if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
    const std::string_view cifra = std::string_view(base).substr(3);
    // COM0–COM9 and LPT0–LPT9, and the superscript ¹ ² ³ that Windows also
    // reads as those ports' numbers.
    if (cifra.size() == 1 && std::isdigit(static_cast<unsigned char>(cifra[0]))) return true;
    return cifra == "\u00B9" || cifra == "\u00B2" || cifra == "\u00B3";
}

}  // namespace

bool nombre_respaldo_valido(std::string_view archivo) {
    if (archivo.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
    if (!archivo.empty() && archivo.front() == '.') return false;
    if (!archivo.empty() && es_nombre_de_dispositivo(archivo)) return false;
    return true;
}

bool tiene_extension_json(std::string_view nombre) {
    auto punto = nombre.rfind('.');
    if (punto == std::string_view::npos || punto == 0) return false;
    return nombre.substr(punto + 1) == "json";
}

// ---- Summaries -----------------------------------------------------------------

ResumenRespaldo resumir(std::string archivo, const Instantanea& instantanea) {
    ResumenRespaldo r;
    r.archivo = std::move(archivo);
    r.cuando = instantanea.cuando;
    r.escenaActual = instantanea.escenaActual;
    r.escenas = instantanea.escenas.size();
    for (const auto& e : instantanea.escenas) r.fuentes += e.fuentes.size();
    return r;
}

void ordenar_respaldos(std::vector<ResumenRespaldo>& lista) {
    std::stable_sort(lista.begin(), lista.end(),
                     [](const ResumenRespaldo& a, const ResumenRespaldo& b) { return a.cuando > b.cuando; });
}

nlohmann::ordered_json resumen_en_json(const ResumenRespaldo& r) {
    OJson o = OJson::object();
    o["archivo"] = json::utf8_saneado(r.archivo);
    o["cuando"] = r.cuando;
    o["escenaActual"] = r.escenaActual;
    o["escenas"] = r.escenas;
    o["fuentes"] = r.fuentes;
    return o;
}

}  // namespace obs::respaldo
