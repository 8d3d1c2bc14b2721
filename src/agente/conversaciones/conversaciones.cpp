/*
 * Turns a conversation into JSON text and back, and moves that text between the current file, an
 * archive name and the "ilegible" name. Reading runs from texto_actual through desde_texto, which
 * evens out the accepted shapes before the leer_json functions fill the structs. leer_actual
 * reports an unreadable or damaged file as an error, while archivar answers the same two cases by
 * setting the file aside. guardar writes the struct as it gets it, so redactar has to run before
 * it for the file to hold redacted text.
 */
#include "agente/conversaciones/conversaciones.hpp"

#include <cerrno>
#include <system_error>

#include "json/analizador.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/base/archivos.hpp"
#include "lib/redactor.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace agente::conversaciones {

namespace {

// A record written as an array of its fields in key order counts as the
// object with those keys.
nlohmann::json como_objeto(const nlohmann::json& v, std::initializer_list<const char*> claves) {
    // An array with more items than keys stays an array, since the extra items have no key to go
    // under. A shorter one fills the first keys: ["usuario", "hola"] becomes {"de": "usuario",
    // "texto": "hola"} with no "visible".
    if (!v.is_array() || v.size() > claves.size()) return v;
    nlohmann::json o = nlohmann::json::object();
    std::size_t i = 0;
    for (const char* clave : claves) {
        if (i >= v.size()) break;
        o[clave] = v[i++];
    }
    return o;
}

nlohmann::json normalizar_forma(nlohmann::json v) {
    // The outer record goes first: an array has no "recuerdos" key to look up until it has become
    // an object.
    v = como_objeto(v, {"id", "empezada", "tokens", "recuerdos"});
    if (v.is_object() && v.contains("recuerdos") && v["recuerdos"].is_array())
        for (auto& r : v["recuerdos"]) r = como_objeto(r, {"de", "texto", "visible"});
    return v;
}

}  // namespace

void leer_json(json::Objeto& o, Recuerdo& r) {
    o.requerido("de", r.de);
    o.requerido("texto", r.texto);
    o.nulo_o("visible", r.visible);
}

void leer_json(json::Objeto& o, Conversacion& c) {
    o.requerido("id", c.id);
    o.requerido("empezada", c.empezada);
    o.requerido("tokens", c.tokens);
    o.requerido("recuerdos", c.recuerdos);
}

nlohmann::ordered_json a_json(const Conversacion& c) {
    nlohmann::ordered_json o;
    o["id"] = c.id;
    o["empezada"] = c.empezada;
    o["tokens"] = c.tokens;
    o["recuerdos"] = nlohmann::ordered_json::array();
    for (const auto& r : c.recuerdos) {
        nlohmann::ordered_json x;
        x["de"] = r.de;
        x["texto"] = r.texto;
        if (r.visible) x["visible"] = *r.visible;
        o["recuerdos"].push_back(std::move(x));
    }
    return o;
}

// Judges the value in the shape it has: normalizar_forma is not applied here, unlike in
// desde_texto.
std::optional<std::string> revisar(const nlohmann::json& valor) {
    auto r = json::desde<Conversacion>(valor);
    if (!r) return r.error();
    return std::nullopt;
}

void redactar(Conversacion& c) {
    const std::vector<std::string> conocidos = lib::secretos_conocidos();
    // Both lists get one entry per message of the streamer, in the same order. A message without
    // `visible` lends its `texto` to the second list, so that redaction across neighbouring
    // messages sees the whole conversation there too.
    std::vector<std::string> textos, vistos;
    for (const Recuerdo& r : c.recuerdos) {
        if (r.de != "usuario") continue;
        textos.push_back(r.texto);
        vistos.push_back(r.visible.value_or(r.texto));
    }
    textos = lib::redactar_conversacion(textos, conocidos);
    vistos = lib::redactar_conversacion(vistos, conocidos);
    // Counts the streamer's messages alone, not all of them. This needs the redacted lists to keep
    // one entry per input, in order.
    std::size_t u = 0;
    for (Recuerdo& r : c.recuerdos) {
        if (r.de == "usuario") {
            r.texto = std::move(textos[u]);
            // Written back where a `visible` existed; otherwise the borrowed `texto` would turn up
            // as a new field. The index moves on in both cases.
            if (r.visible) r.visible = std::move(vistos[u]);
            ++u;
            continue;
        }
        r.texto = lib::sin_secretos_conocidos(r.texto, conocidos);
        if (r.visible) r.visible = lib::sin_secretos_conocidos(*r.visible, conocidos);
    }
}

lib::Resultado<std::filesystem::path> carpeta_conversaciones() {
    auto respaldos = obs::respaldo::carpeta_respaldos();
    if (!respaldos) return lib::falla(respaldos.error());
    return respaldos->parent_path() / "conversaciones";
}

namespace {

// Why a saved conversation that is there cannot be read, in the streamer's words.
std::string motivo_lectura(int codigo) {
    // ENOENT does not arrive here, because texto_actual has already turned it into "no file".
    switch (codigo) {
        case ELOOP: return "actual.json es un enlace, no un archivo";
        case EISDIR: return "actual.json es una carpeta, no un archivo";
        case EFBIG: return "actual.json es demasiado grande";
        case EINVAL: return "actual.json no es un archivo normal";
        case EACCES:
        case EPERM: return "el sistema no deja leer actual.json";
        default: return "el sistema no pudo leer actual.json (" + lib::texto_error_os(codigo) + ")";
    }
}

constexpr std::string_view DANADA = "actual.json está dañada";

// Bad JSON and JSON of the wrong shape both end as none; the caller decides whether that is an
// error or a reason to set the file aside.
std::optional<Conversacion> desde_texto(std::string_view texto) {
    auto valor = json::interpretar(texto);
    if (!valor) return std::nullopt;
    auto c = json::desde<Conversacion>(normalizar_forma(std::move(*valor)));
    if (!c) return std::nullopt;
    return std::move(c).valor();
}

// The text of `actual.json`: none when there is no such file.
lib::Resultado<std::optional<std::string>> texto_actual(const std::filesystem::path& carpeta) {
    auto texto = lib::leer_archivo_codigo(carpeta / std::string(ACTUAL), MAXIMO_BYTES);
    if (!texto) {
        // Three outcomes must stay apart: a failure means the file is there but unreadable, an
        // empty optional means there is no file, and a string is its content, even when that is
        // empty.
        if (texto.error() == ENOENT) return std::optional<std::string>();
        return lib::falla(motivo_lectura(texto.error()));
    }
    return std::optional<std::string>(std::move(texto).valor());
}

// Sets `actual.json` aside as it is, under the first free "ilegible" name.
lib::Resultado<void> apartar_ilegible(const std::filesystem::path& carpeta) {
    const auto destino = lib::nombre_libre(carpeta, ILEGIBLE, ".json");
    std::error_code ec;
    // A rename works on the folder entry and does not open the file, so it also moves one whose
    // content could not be read; a link is moved itself, not its target.
    std::filesystem::rename(carpeta / std::string(ACTUAL), destino, ec);
    if (ec) return lib::falla(lib::texto_error_os(ec.value()));
    return {};
}

}  // namespace

lib::Resultado<std::optional<Conversacion>> leer_actual(const std::filesystem::path& carpeta) {
    auto texto = texto_actual(carpeta);
    if (!texto) return lib::falla(texto.error());
    if (!*texto) return std::optional<Conversacion>();
    auto c = desde_texto(**texto);
    if (!c) return lib::falla(std::string(DANADA));
    return c;
}

lib::Resultado<void> guardar(const std::filesystem::path& carpeta, Conversacion c) {
    if (auto hecho = lib::crear_carpetas(carpeta); !hecho) return hecho;
    // With 2003 messages the first 3 go. The size check also keeps `end() - MAXIMO_RECUERDOS` from
    // pointing before the beginning.
    if (c.recuerdos.size() > MAXIMO_RECUERDOS)
        c.recuerdos.erase(c.recuerdos.begin(), c.recuerdos.end() - MAXIMO_RECUERDOS);
    std::string texto = json::compacto(a_json(c));
    if (texto.size() > MAXIMO_BYTES) {
        // The oldest messages go until what is left fits; each one's share
        // is its own compact text and the comma before it.
        std::size_t sobra = texto.size() - MAXIMO_BYTES;
        std::size_t quitar = 0;
        // With 250 bytes too many and shares of 100, 120 and 90, `sobra` goes 250, 150, 30, 0 and
        // three messages are removed.
        while (quitar < c.recuerdos.size() && sobra > 0) {
            // The message is wrapped in an otherwise empty conversation so that a_json writes it
            // exactly as in the full text, escapes included.
            Conversacion uno{"", 0, 0, {c.recuerdos[quitar]}};
            const std::size_t parte = json::compacto(a_json(uno)["recuerdos"][0]).size() + 1;
            // `sobra` is unsigned: without the comparison, a share larger than the rest would wrap
            // round to a huge number.
            sobra = parte >= sobra ? 0 : sobra - parte;
            ++quitar;
        }
        c.recuerdos.erase(c.recuerdos.begin(), c.recuerdos.begin() + static_cast<std::ptrdiff_t>(quitar));
        texto = json::compacto(a_json(c));
        // Still possible once every message is gone, for instance with a huge `id`. Returning here
        // leaves the previous file untouched.
        if (texto.size() > MAXIMO_BYTES) return lib::falla(std::string("La conversación es demasiado grande para guardarla."));
    }
    return lib::escribir_archivo_atomico(carpeta / std::string(ACTUAL), texto);
}

// Works byte by byte, so every byte of a non-ASCII letter is dropped, and so are "/" and ".",
// which keeps the id from adding a folder to the path. With `empezada` 1700 and id "a/b_1" the
// name is "1700-ab1".
std::string nombre_archivo(const Conversacion& c) {
    std::string id;
    for (char ch : c.id) {
        const bool ascii = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
        if (ascii) id += ch;
    }
    return std::to_string(c.empezada) + "-" + id;
}

lib::Resultado<void> archivar(const std::filesystem::path& carpeta) {
    const auto actual = carpeta / std::string(ACTUAL);
    auto texto = texto_actual(carpeta);
    if (!texto) return apartar_ilegible(carpeta);
    if (!*texto) return {};
    auto c = desde_texto(**texto);
    if (!c) return apartar_ilegible(carpeta);
    // Written under a name nobody holds (taken atomically), then the current
    // file goes: an older archive of the same name stays as it was.
    auto escrito = lib::escribir_archivo_nuevo(carpeta, nombre_archivo(*c), ".json", **texto);
    if (!escrito) return lib::falla(escrito.error());
    std::error_code ec;
    std::filesystem::remove(actual, ec);
    // The archive is already written at this point, so a failed removal loses nothing: the text is
    // then under both names.
    if (ec) return lib::falla(lib::texto_error_os(ec.value()));
    return {};
}

}  // namespace agente::conversaciones
