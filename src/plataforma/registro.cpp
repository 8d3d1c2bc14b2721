#include "plataforma/registro.hpp"

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "json/analizador.hpp"
#include "lib/base/archivos.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/config_aplicacion.hpp"
#include "plataforma/windows_raiz.hpp"

namespace plataforma {
namespace {

using nlohmann::json;

constexpr int kNoEncontrado = 2;  // ERROR_FILE_NOT_FOUND on Windows, ENOENT elsewhere

// Keys that exist on every Windows installation, so they exist in the store too.
constexpr std::string_view kClavesDeSiempre[] = {
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKCU\\Control Panel\\International",
    "HKLM\\SOFTWARE\\Microsoft\\Cryptography",
};

ErrorRegistro error_os(int codigo) { return {codigo, lib::texto_error_os(codigo)}; }

bool iguales(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string nombre_completo(Raiz raiz, std::string_view clave) {
    while (!clave.empty() && clave.front() == '\\') clave.remove_prefix(1);
    while (!clave.empty() && clave.back() == '\\') clave.remove_suffix(1);
    return std::string(raiz == Raiz::UsuarioActual ? "HKCU\\" : "HKLM\\") + std::string(clave);
}

// The member of `objeto` named `nombre` without regard to case, or end().
json::iterator buscar(json& objeto, std::string_view nombre) {
    for (auto it = objeto.begin(); it != objeto.end(); ++it)
        if (iguales(it.key(), nombre)) return it;
    return objeto.end();
}

std::string a_hex(std::string_view bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

std::optional<std::string> de_hex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int a = nib(hex[i]), b = nib(hex[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        out += static_cast<char>(a * 16 + b);
    }
    return out;
}

json valor_a_json(const ValorRegistro& v) {
    json dato;
    switch (v.tipo) {
        case TipoValor::Texto:
        case TipoValor::TextoExpandible: dato = v.texto; break;
        case TipoValor::TextoMultiple: dato = v.textos; break;
        case TipoValor::Dword:
        case TipoValor::Qword: dato = v.numero; break;
        case TipoValor::Binario: dato = a_hex(v.bytes); break;
    }
    return json{{"tipo", nombre_tipo(v.tipo)}, {"dato", dato}};
}

std::optional<ValorRegistro> valor_de_json(const json& j) {
    if (!j.is_object() || !j.contains("tipo") || !j.contains("dato") || !j["tipo"].is_string()) return std::nullopt;
    auto tipo = tipo_por_nombre(j["tipo"].get<std::string>());
    if (!tipo) return std::nullopt;
    const json& d = j["dato"];
    ValorRegistro v;
    v.tipo = *tipo;
    switch (*tipo) {
        case TipoValor::Texto:
        case TipoValor::TextoExpandible:
            if (!d.is_string()) return std::nullopt;
            v.texto = d.get<std::string>();
            break;
        case TipoValor::TextoMultiple:
            if (!d.is_array()) return std::nullopt;
            for (const auto& s : d) {
                if (!s.is_string()) return std::nullopt;
                v.textos.push_back(s.get<std::string>());
            }
            break;
        case TipoValor::Dword:
        case TipoValor::Qword:
            if (!d.is_number_unsigned()) return std::nullopt;
            v.numero = d.get<std::uint64_t>();
            if (*tipo == TipoValor::Dword && v.numero > UINT32_MAX) return std::nullopt;
            break;
        case TipoValor::Binario: {
            if (!d.is_string()) return std::nullopt;
            auto b = de_hex(d.get<std::string>());
            if (!b) return std::nullopt;
            v.bytes = std::move(*b);
            break;
        }
    }
    return v;
}

// One writer at a time within the process: each change is a read, a change and
// a whole-file write.
std::mutex& cerrojo_almacen() {
    static std::mutex m;
    return m;
}

// Changes made by this process so far (under the lock): a parsed copy of the
// store is never trusted across one of them, however alike the files look.
std::uint64_t cambios_almacen = 0;

enum class EstadoAlmacen { Bien, Danado };

struct Almacen {
    EstadoAlmacen estado = EstadoAlmacen::Bien;
    json claves = json::object();
};

// The store holds a handful of values; anything near this is not ours.
constexpr std::size_t kTopeAlmacen = 1u << 20;

lib::Resultado<Almacen, ErrorRegistro> cargar(const std::filesystem::path& ruta) {
    Almacen a;
    // A store that cannot be read (a folder or a link in its place, no rights)
    // is an error of the registry, as an unopenable key is on Windows: never
    // a crash, and never set aside as damaged.
    auto texto = lib::leer_archivo_codigo(ruta, kTopeAlmacen);
    if (!texto.ok()) {
        if (texto.error() == ENOENT) return a;  // no store yet: empty
        return lib::falla(error_os(texto.error()));
    }
    // The strict reader with its nesting limit: a value nested deeper than any
    // we write makes the store damaged, never a crash at every launch.
    auto leido = ::json::interpretar(*texto);
    json raiz = leido ? std::move(*leido) : json();
    if (!leido || !raiz.is_object() || !raiz.contains("claves") || !raiz["claves"].is_object()) {
        a.estado = EstadoAlmacen::Danado;
        return a;
    }
    for (auto& [nombre, valores] : raiz["claves"].items())
        if (!valores.is_object()) {
            a.estado = EstadoAlmacen::Danado;
            return a;
        }
    a.claves = std::move(raiz["claves"]);
    return a;
}

#ifndef _WIN32
// What tells one version of the store file from another: a change replaces
// the file (a new inode), and an edit in place moves its size or times.
struct Sello {
    dev_t dispositivo;
    ino_t nodo;
    off_t tamano;
    timespec modificado, cambiado;
    bool operator==(const Sello& o) const {
        return dispositivo == o.dispositivo && nodo == o.nodo && tamano == o.tamano &&
               modificado.tv_sec == o.modificado.tv_sec && modificado.tv_nsec == o.modificado.tv_nsec &&
               cambiado.tv_sec == o.cambiado.tv_sec && cambiado.tv_nsec == o.cambiado.tv_nsec;
    }
};

std::optional<Sello> sello_de(const std::filesystem::path& ruta) {
    struct stat st {};
    if (::stat(ruta.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Sello{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}
#endif

// The store for reading: the copy last parsed, shared while its file stays
// the same. Reading the installed programs asks the registry a dozen times
// in a row, and parsing a large store for each would cost far more than the
// answers. Callers hold the store's lock, which also guards the copy; changes
// always read the file afresh (cargar).
struct Leido {
    std::shared_ptr<Almacen> almacen;
    ErrorRegistro fallo;
    explicit operator bool() const { return almacen != nullptr; }
    Almacen* operator->() const { return almacen.get(); }
    const ErrorRegistro& error() const { return fallo; }
};

Leido cargar_para_leer(const std::filesystem::path& ruta) {
#ifndef _WIN32
    struct Ultimo {
        std::filesystem::path ruta;
        Sello sello;
        std::uint64_t cambios;
        std::shared_ptr<Almacen> almacen;
    };
    static std::optional<Ultimo> ultimo;
    const auto antes = sello_de(ruta);
    if (antes && ultimo && ultimo->ruta == ruta && ultimo->sello == *antes && ultimo->cambios == cambios_almacen)
        return {ultimo->almacen, {}};
    auto a = cargar(ruta);
    if (!a) {
        ultimo.reset();
        return {nullptr, a.error()};
    }
    auto almacen = std::make_shared<Almacen>(std::move(*a));
    // Kept only when the file did not change while it was read.
    if (antes && sello_de(ruta) == antes)
        ultimo = Ultimo{ruta, *antes, cambios_almacen, almacen};
    else
        ultimo.reset();
    return {almacen, {}};
#else
    auto a = cargar(ruta);
    if (!a) return {nullptr, a.error()};
    return {std::make_shared<Almacen>(std::move(*a)), {}};
#endif
}

// `clave` lies under `padre` (any depth): "padre\\…".
bool debajo_de(std::string_view clave, std::string_view padre) {
    return clave.size() > padre.size() + 1 && clave[padre.size()] == '\\' &&
           iguales(clave.substr(0, padre.size()), padre);
}

// A key exists when it was made, is one of every Windows' keys, or holds one
// of those (its parents exist as on Windows).
bool clave_existe(json& claves, std::string_view completo) {
    if (buscar(claves, completo) != claves.end()) return true;
    for (auto k : kClavesDeSiempre)
        if (iguales(k, completo) || debajo_de(k, completo)) return true;
    for (auto it = claves.begin(); it != claves.end(); ++it)
        if (debajo_de(it.key(), completo)) return true;
    return false;
}

lib::Resultado<void, ErrorRegistro> guardar(const std::filesystem::path& ruta, const Almacen& a) {
    ++cambios_almacen;
    // Folders made here are the user's alone, and so is the file, new or replaced.
    if (auto r = lib::crear_carpetas(ruta.parent_path()); !r) return lib::falla(ErrorRegistro{0, r.error()});
    json raiz = {{"formato", 1}, {"claves", a.claves}};
    std::string texto;
    try {
        texto = raiz.dump(2) + "\n";
    } catch (const json::exception&) {
        // A text that is not UTF-8 (a program path in another encoding)
        // cannot be stored; the registry answers that, it does not crash.
        return lib::falla(error_os(EILSEQ));
    }
    auto escrito = lib::escribir_archivo_atomico(ruta, texto);
    if (!escrito) return lib::falla(ErrorRegistro{0, escrito.error()});
    return {};
}

// Loads the store for a change. A damaged store is set aside first.
lib::Resultado<Almacen, ErrorRegistro> cargar_para_cambiar(const std::filesystem::path& ruta) {
    auto a = cargar(ruta);
    if (a && a->estado == EstadoAlmacen::Danado) {
        std::error_code ec;
        std::filesystem::rename(ruta, ruta.parent_path() / "registro-danado.json", ec);
        return Almacen{};
    }
    return a;
}

}  // namespace

std::string_view nombre_tipo(TipoValor tipo) {
    switch (tipo) {
        case TipoValor::Texto: return "REG_SZ";
        case TipoValor::TextoExpandible: return "REG_EXPAND_SZ";
        case TipoValor::TextoMultiple: return "REG_MULTI_SZ";
        case TipoValor::Dword: return "REG_DWORD";
        case TipoValor::Qword: return "REG_QWORD";
        case TipoValor::Binario: return "REG_BINARY";
    }
    return "REG_NONE";
}

std::optional<TipoValor> tipo_por_nombre(std::string_view nombre) {
    for (auto t : {TipoValor::Texto, TipoValor::TextoExpandible, TipoValor::TextoMultiple, TipoValor::Dword,
                   TipoValor::Qword, TipoValor::Binario})
        if (nombre_tipo(t) == nombre) return t;
    return std::nullopt;
}

ValorRegistro ValorRegistro::sz(std::string texto) {
    ValorRegistro v;
    v.tipo = TipoValor::Texto;
    v.texto = std::move(texto);
    return v;
}
ValorRegistro ValorRegistro::expand_sz(std::string texto) {
    ValorRegistro v = sz(std::move(texto));
    v.tipo = TipoValor::TextoExpandible;
    return v;
}
ValorRegistro ValorRegistro::multi_sz(std::vector<std::string> textos) {
    ValorRegistro v;
    v.tipo = TipoValor::TextoMultiple;
    v.textos = std::move(textos);
    return v;
}
ValorRegistro ValorRegistro::dword(std::uint32_t n) {
    ValorRegistro v;
    v.tipo = TipoValor::Dword;
    v.numero = n;
    return v;
}
ValorRegistro ValorRegistro::qword(std::uint64_t n) {
    ValorRegistro v;
    v.tipo = TipoValor::Qword;
    v.numero = n;
    return v;
}
ValorRegistro ValorRegistro::binario(std::string bytes) {
    ValorRegistro v;
    v.tipo = TipoValor::Binario;
    v.bytes = std::move(bytes);
    return v;
}

bool ValorRegistro::es_texto() const {
    return tipo == TipoValor::Texto || tipo == TipoValor::TextoExpandible || tipo == TipoValor::TextoMultiple;
}

std::optional<std::string> ValorRegistro::como_texto() const {
    if (tipo == TipoValor::Texto || tipo == TipoValor::TextoExpandible) return texto;
    if (tipo != TipoValor::TextoMultiple) return std::nullopt;
    std::string unido;
    for (std::size_t i = 0; i < textos.size(); ++i) {
        if (i) unido += '\0';
        unido += textos[i];
    }
    return unido;
}

bool ErrorRegistro::no_encontrado() const { return codigo == kNoEncontrado; }

RegistroEnArchivo::RegistroEnArchivo(std::filesystem::path ruta) : ruta_(std::move(ruta)) {}

lib::Resultado<ValorRegistro, ErrorRegistro> RegistroEnArchivo::leer(Raiz raiz, std::string_view clave,
                                                                     std::string_view nombre) {
    std::lock_guard lock(cerrojo_almacen());
    auto a = cargar_para_leer(ruta_);
    if (!a) return lib::falla(a.error());
    auto completo = nombre_completo(raiz, clave);
    auto k = buscar(a->claves, completo);
    if (k == a->claves.end()) return lib::falla(error_os(kNoEncontrado));
    auto v = buscar(*k, nombre);
    if (v == k->end()) return lib::falla(error_os(kNoEncontrado));
    auto valor = valor_de_json(*v);
    if (!valor) return lib::falla(error_os(kNoEncontrado));
    return *valor;
}

lib::Resultado<void, ErrorRegistro> RegistroEnArchivo::escribir(Raiz raiz, std::string_view clave,
                                                                std::string_view nombre, const ValorRegistro& valor) {
    std::lock_guard lock(cerrojo_almacen());
    auto a = cargar_para_cambiar(ruta_);
    if (!a) return lib::falla(a.error());
    auto completo = nombre_completo(raiz, clave);
    if (!clave_existe(a->claves, completo)) return lib::falla(error_os(kNoEncontrado));
    auto k = buscar(a->claves, completo);
    if (k == a->claves.end()) k = a->claves.emplace(completo, json::object()).first;
    auto v = buscar(*k, nombre);
    if (v != k->end()) k->erase(v);
    (*k)[std::string(nombre)] = valor_a_json(valor);
    return guardar(ruta_, *a);
}

lib::Resultado<void, ErrorRegistro> RegistroEnArchivo::borrar(Raiz raiz, std::string_view clave,
                                                              std::string_view nombre) {
    std::lock_guard lock(cerrojo_almacen());
    auto a = cargar_para_cambiar(ruta_);
    if (!a) return lib::falla(a.error());
    auto completo = nombre_completo(raiz, clave);
    auto k = buscar(a->claves, completo);
    if (k == a->claves.end()) return lib::falla(error_os(kNoEncontrado));
    auto v = buscar(*k, nombre);
    if (v == k->end()) return lib::falla(error_os(kNoEncontrado));
    k->erase(v);
    return guardar(ruta_, *a);
}

lib::Resultado<void, ErrorRegistro> RegistroEnArchivo::crear_clave(Raiz raiz, std::string_view clave) {
    std::lock_guard lock(cerrojo_almacen());
    auto a = cargar_para_cambiar(ruta_);
    if (!a) return lib::falla(a.error());
    auto completo = nombre_completo(raiz, clave);
    if (buscar(a->claves, completo) != a->claves.end()) return {};
    a->claves[completo] = json::object();
    return guardar(ruta_, *a);
}

bool RegistroEnArchivo::existe_clave(Raiz raiz, std::string_view clave) {
    std::lock_guard lock(cerrojo_almacen());
    auto a = cargar_para_leer(ruta_);
    return a && clave_existe(a->claves, nombre_completo(raiz, clave));
}

lib::Resultado<std::vector<std::string>, ErrorRegistro> RegistroEnArchivo::subclaves(Raiz raiz,
                                                                                     std::string_view clave,
                                                                                     std::size_t maximo) {
    std::lock_guard lock(cerrojo_almacen());
    auto a = cargar_para_leer(ruta_);
    if (!a) return lib::falla(a.error());
    auto completo = nombre_completo(raiz, clave);
    if (!clave_existe(a->claves, completo)) return lib::falla(error_os(kNoEncontrado));
    std::vector<std::string> nombres;
    auto anadir = [&](std::string_view otra) {
        if (!debajo_de(otra, completo)) return;
        auto resto = otra.substr(completo.size() + 1);
        auto hijo = resto.substr(0, resto.find('\\'));
        for (const auto& n : nombres)
            if (iguales(n, hijo)) return;
        nombres.emplace_back(hijo);
    };
    for (auto it = a->claves.begin(); it != a->claves.end(); ++it) anadir(it.key());
    for (auto k : kClavesDeSiempre) anadir(k);
    if (nombres.size() > maximo) nombres.resize(maximo);
    return nombres;
}

lib::Resultado<std::vector<std::pair<std::string, ValorRegistro>>, ErrorRegistro> RegistroEnArchivo::valores(
    Raiz raiz, std::string_view clave) {
    std::lock_guard lock(cerrojo_almacen());
    auto a = cargar_para_leer(ruta_);
    if (!a) return lib::falla(a.error());
    auto completo = nombre_completo(raiz, clave);
    if (!clave_existe(a->claves, completo)) return lib::falla(error_os(kNoEncontrado));
    std::vector<std::pair<std::string, ValorRegistro>> lista;
    auto k = buscar(a->claves, completo);
    if (k == a->claves.end()) return lista;
    for (auto it = k->begin(); it != k->end(); ++it)
        if (auto v = valor_de_json(it.value())) lista.emplace_back(it.key(), std::move(*v));
    return lista;
}

lib::Resultado<std::vector<std::pair<std::string, Registro::Valores>>, ErrorRegistro>
RegistroEnArchivo::subclaves_con_valores(Raiz raiz, std::string_view clave, std::size_t maximo) {
    std::lock_guard lock(cerrojo_almacen());
    auto a = cargar_para_leer(ruta_);
    if (!a) return lib::falla(a.error());
    auto completo = nombre_completo(raiz, clave);
    if (!clave_existe(a->claves, completo)) return lib::falla(error_os(kNoEncontrado));
    // The same names in the same order as subclaves, each child found by its
    // lower-case name instead of a walk over the names seen so far.
    std::vector<std::pair<std::string, Valores>> lista;
    std::unordered_map<std::string, std::size_t> indice;
    auto hijo_de = [&](std::string_view otra) -> std::optional<std::pair<std::size_t, bool>> {
        if (!debajo_de(otra, completo)) return std::nullopt;
        auto resto = otra.substr(completo.size() + 1);
        const auto barra = resto.find('\\');
        auto hijo = resto.substr(0, barra);
        std::string bajo(hijo);
        for (char& c : bajo)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        auto [it, nuevo] = indice.emplace(std::move(bajo), lista.size());
        if (nuevo) lista.emplace_back(std::string(hijo), Valores{});
        return std::pair{it->second, barra == std::string_view::npos};
    };
    for (auto it = a->claves.begin(); it != a->claves.end(); ++it) {
        auto h = hijo_de(it.key());
        if (!h || !h->second) continue;
        for (auto v = it->begin(); v != it->end(); ++v)
            if (auto valor = valor_de_json(v.value())) lista[h->first].second.emplace_back(v.key(), std::move(*valor));
    }
    for (auto k : kClavesDeSiempre) hijo_de(k);
    if (lista.size() > maximo) lista.resize(maximo);
    return lista;
}

lib::Resultado<std::filesystem::path> ruta_almacen_registro() {
    auto carpeta = carpeta_config_aplicacion();
    if (!carpeta) return lib::falla(carpeta.error());
    return *carpeta / "registro.json";
}

#ifndef _WIN32
namespace {

// Used when the configuration folder cannot be found: every call fails as an
// unopenable key would.
class RegistroInaccesible final : public Registro {
public:
    lib::Resultado<ValorRegistro, ErrorRegistro> leer(Raiz, std::string_view, std::string_view) override {
        return lib::falla(error_os(kNoEncontrado));
    }
    lib::Resultado<void, ErrorRegistro> escribir(Raiz, std::string_view, std::string_view,
                                                 const ValorRegistro&) override {
        return lib::falla(error_os(kNoEncontrado));
    }
    lib::Resultado<void, ErrorRegistro> borrar(Raiz, std::string_view, std::string_view) override {
        return lib::falla(error_os(kNoEncontrado));
    }
    lib::Resultado<void, ErrorRegistro> crear_clave(Raiz, std::string_view) override {
        return lib::falla(error_os(kNoEncontrado));
    }
    bool existe_clave(Raiz, std::string_view) override { return false; }
    lib::Resultado<std::vector<std::string>, ErrorRegistro> subclaves(Raiz, std::string_view,
                                                                     std::size_t) override {
        return lib::falla(error_os(kNoEncontrado));
    }
    lib::Resultado<std::vector<std::pair<std::string, ValorRegistro>>, ErrorRegistro> valores(
        Raiz, std::string_view) override {
        return lib::falla(error_os(kNoEncontrado));
    }
};

}  // namespace

Registro& registro_del_sistema() {
    // The path follows the environment; each thread keeps its own object, and
    // the store's own lock orders the file accesses.
    thread_local std::optional<RegistroEnArchivo> almacen;
    thread_local RegistroInaccesible inaccesible;
    lib::Resultado<std::filesystem::path> ruta = lib::falla("");
    if (auto raiz = raiz_windows())
        ruta = *raiz / "registro.json";
    else
        ruta = ruta_almacen_registro();
    if (!ruta) return inaccesible;
    if (!almacen || almacen->ruta() != *ruta) almacen.emplace(*ruta);
    return *almacen;
}
#endif

}  // namespace plataforma
