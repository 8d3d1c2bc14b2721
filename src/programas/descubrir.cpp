// The installed programs, gathered afresh from every place Windows keeps them.
// Paths are built as Windows writes them (backslashes, drive letters) and
// only turned into local paths at the moment a file or folder is touched, so
// the same code reads a real PC and the small Windows the tests build.

#include "programas/descubrir.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "lib/base/archivos.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/accesos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/unidades.hpp"
#include "plataforma/windows_raiz.hpp"
#include "lib/base/ascii.hpp"

namespace programas {

namespace fs = std::filesystem;
using plataforma::Raiz;

namespace {

// Deeper than this under a Start Menu folder is never read; a desktop folder
// starts at 3, so only its first level of subfolders is.
constexpr unsigned kProfundidadMaxima = 4;
// The folder scan stops starting new folders past this many entries.
constexpr std::size_t kTopeAccesos = 2000;
constexpr std::size_t kTopeSubclaves = 4000;
// A registry text must fit 2048 bytes of UTF-16 with its terminating NUL.
constexpr std::size_t kUnidadesRegistro = 1023;

constexpr std::string_view kDesinstalar = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::string_view kDesinstalar32 = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::string_view kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr std::string_view kSufijoObs = "\\bin\\64bit\\obs64.exe";

// Where OBS Studio is usually put on a drive, in the order they are tried.
constexpr std::array<std::string_view, 11> kCarpetasObs = {
    "Program Files\\obs-studio",
    "Program Files (x86)\\obs-studio",
    "Program Files\\OBS Studio",
    "obs-studio",
    "OBS Studio",
    "OBS",
    "Programas\\obs-studio",
    "Programs\\obs-studio",
    "Games\\obs-studio",
    "SteamLibrary\\steamapps\\common\\OBS Studio",
    "Steam\\steamapps\\common\\OBS Studio",
};

// Folders directly under a drive's root that only administrators (or
// Windows itself) can create or write into.
constexpr std::array<std::string_view, 5> kCarpetasDelSistema = {
    "program files", "program files (x86)", "windows", "programdata", "users",
};

bool termina_en(std::string_view s, std::string_view fin) {
    return s.size() >= fin.size() && s.substr(s.size() - fin.size()) == fin;
}

bool es_separador(char c) { return c == '\\' || c == '/'; }

// The text of a file name, or nothing when it is not valid Unicode.
std::optional<std::string> nombre_de(const fs::path& p) {
    try {
        const auto u8 = p.filename().u8string();
        std::string s(reinterpret_cast<const char*>(u8.data()), u8.size());
        if (!lib::utf8::valido(s)) return std::nullopt;
        return s;
    } catch (...) {
        return std::nullopt;
    }
}

bool es_archivo(std::string_view ruta_windows) {
    std::error_code ec;
    return fs::is_regular_file(plataforma::a_local(ruta_windows), ec);
}

std::size_t unidades_utf16(std::string_view texto) {
    std::size_t n = 0;
    for (char32_t c : lib::utf8::decodificar(texto)) n += c >= 0x10000 ? 2 : 1;
    return n;
}

std::mutex& cerrojo_dueno() {
    static std::mutex m;
    return m;
}

ComprobacionDueno& comprobacion_dueno() {
    static ComprobacionDueno actual;
    return actual;
}

// Adds {nombre, ruta} when the path names a program we may start and the file is there.
void anadir_si_existe(std::vector<ProgramaInstalado>& lista, std::string nombre, std::string ruta,
                      std::string acceso = "") {
    if (es_programa(ruta) && es_archivo(ruta)) lista.push_back({std::move(nombre), std::move(ruta), std::move(acceso)});
}

void desde_desinstalar(Raiz raiz, std::string_view clave, std::vector<ProgramaInstalado>& lista) {
    // One pass over the key: every entry with its values.
    auto entradas = plataforma::registro_del_sistema().subclaves_con_valores(raiz, clave, kTopeSubclaves);
    if (!entradas) return;
    for (auto& [sub, valores] : *entradas) {
        std::optional<std::string> nombre, icono;
        for (const auto& [n, v] : valores) {
            if (lib::ascii::iguales(n, "DisplayName"))
                nombre = texto_de_registro(v);
            else if (lib::ascii::iguales(n, "DisplayIcon"))
                icono = texto_de_registro(v);
        }
        if (!nombre || !icono) continue;
        if (auto ruta = exe_de_valor(*icono)) anadir_si_existe(lista, std::move(*nombre), std::move(*ruta));
    }
}

void desde_app_paths(Raiz raiz, std::vector<ProgramaInstalado>& lista) {
    auto entradas = plataforma::registro_del_sistema().subclaves_con_valores(raiz, kAppPaths, kTopeSubclaves);
    if (!entradas) return;
    for (auto& [sub, valores] : *entradas) {
        std::optional<std::string> valor;
        for (const auto& [n, v] : valores)
            if (n.empty()) valor = texto_de_registro(v);  // the key's default value
        if (!valor) continue;
        auto ruta = exe_de_valor(*valor);
        if (!ruta) continue;
        std::string nombre = sub;
        while (termina_en(nombre, ".exe")) nombre.resize(nombre.size() - 4);
        while (termina_en(nombre, ".EXE")) nombre.resize(nombre.size() - 4);
        anadir_si_existe(lista, std::move(nombre), std::move(*ruta));
    }
}

// The folders that may hold OBS Studio by what the registry and Steam say.
std::vector<std::string> carpetas_obs_conocidas() {
    std::vector<std::string> carpetas;
    for (auto clave : {std::string_view("SOFTWARE\\OBS Studio"), std::string_view("SOFTWARE\\WOW6432Node\\OBS Studio")})
        if (auto c = leer_texto_registro(Raiz::Maquina, clave, "")) carpetas.push_back(std::move(*c));

    auto steam = leer_texto_registro(Raiz::UsuarioActual, "Software\\Valve\\Steam", "SteamPath");
    if (!steam) return carpetas;
    std::replace(steam->begin(), steam->end(), '/', '\\');
    std::vector<std::string> bibliotecas{*steam};
    auto texto = lib::leer_archivo(plataforma::a_local(*steam + "\\steamapps\\libraryfolders.vdf"));
    if (texto && lib::utf8::valido(*texto))
        for (auto& b : bibliotecas_steam(*texto)) bibliotecas.push_back(std::move(b));
    for (const auto& b : bibliotecas) carpetas.push_back(b + "\\steamapps\\common\\OBS Studio");
    return carpetas;
}

void desde_candidatos_obs(std::vector<ProgramaInstalado>& lista) {
    const auto candidatos =
        candidatos_obs(carpetas_obs_conocidas(), plataforma::unidades_fijas(), plataforma::unidad_sistema());
    for (const auto& c : candidatos) {
        if (!es_programa(c.ruta) || !es_archivo(c.ruta)) continue;
        // "C:\OBS" and the like are guesses any account can make come true:
        // a folder there counts only when the user or the system made it.
        if (c.carpeta_vigilada && !dueno_confiable(*c.carpeta_vigilada)) continue;
        lista.push_back({"OBS Studio", c.ruta});
    }
}

}  // namespace

std::string minusculas(std::string_view texto) {
    const bool solo_ascii =
        std::all_of(texto.begin(), texto.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (solo_ascii) return lib::ascii::minusculas(texto);
    return lib::utf8::codificar(lib::unicode::minusculas(lib::utf8::decodificar(texto)));
}

std::optional<std::string> exe_de_valor(std::string_view valor) {
    std::string_view t = lib::utf8::recortar(valor);
    // An icon index after the last comma (",0", ",-101") is not part of the path.
    if (auto coma = t.rfind(','); coma != std::string_view::npos) {
        std::string_view indice = lib::utf8::recortar(t.substr(coma + 1));
        while (!indice.empty() && indice.front() == '-') indice.remove_prefix(1);
        if (std::all_of(indice.begin(), indice.end(), [](char c) { return c >= '0' && c <= '9'; }))
            t = lib::utf8::recortar(t.substr(0, coma));
    }
    while (!t.empty() && t.front() == '"') t.remove_prefix(1);
    while (!t.empty() && t.back() == '"') t.remove_suffix(1);
    t = lib::utf8::recortar(t);
    if (t.size() < 4) return std::nullopt;
    const std::string_view fin = t.substr(t.size() - 4);
    if (!lib::ascii::iguales(fin, ".exe")) return std::nullopt;
    return std::string(t);
}

std::vector<std::string> bibliotecas_steam(std::string_view texto) {
    constexpr std::string_view kClave = "\"path\"";
    std::vector<std::string> rutas;
    std::size_t inicio = 0;
    while (inicio <= texto.size()) {
        auto fin = texto.find('\n', inicio);
        std::string_view linea = texto.substr(inicio, fin == std::string_view::npos ? std::string_view::npos : fin - inicio);
        inicio = fin == std::string_view::npos ? texto.size() + 1 : fin + 1;
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        linea = lib::utf8::recortar(linea);
        if (linea.substr(0, kClave.size()) != kClave) continue;
        std::string_view valor = lib::utf8::recortar(linea.substr(kClave.size()));
        if (valor.size() < 2 || valor.front() != '"' || valor.back() != '"') continue;
        valor = valor.substr(1, valor.size() - 2);
        std::string ruta;
        for (std::size_t i = 0; i < valor.size(); ++i) {
            ruta += valor[i];
            if (valor[i] == '\\' && i + 1 < valor.size() && valor[i + 1] == '\\') ++i;
        }
        if (!ruta.empty()) rutas.push_back(std::move(ruta));
    }
    return rutas;
}

std::optional<std::string> texto_de_registro(const plataforma::ValorRegistro& valor) {
    if (valor.tipo != plataforma::TipoValor::Texto) return std::nullopt;
    std::string texto = lib::utf8::valido(valor.texto) ? valor.texto
                                                       : lib::utf8::codificar(lib::utf8::decodificar(valor.texto));
    if (unidades_utf16(texto) > kUnidadesRegistro) return std::nullopt;
    if (auto nul = texto.find('\0'); nul != std::string::npos) texto.resize(nul);
    std::string_view recortado = lib::utf8::recortar(texto);
    if (recortado.empty()) return std::nullopt;
    return std::string(recortado);
}

std::optional<std::string> leer_texto_registro(Raiz raiz, std::string_view clave, std::string_view nombre) {
    auto valor = plataforma::registro_del_sistema().leer(raiz, clave, nombre);
    if (!valor) return std::nullopt;
    return texto_de_registro(*valor);
}

void buscar_accesos(const std::string& carpeta, unsigned profundidad, std::vector<ProgramaInstalado>& lista) {
    if (profundidad > kProfundidadMaxima || lista.size() > kTopeAccesos) return;
    std::error_code ec;
    fs::directory_iterator it(plataforma::a_local(carpeta), ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const auto& entrada = *it;
        auto nombre = nombre_de(entrada.path());
        std::error_code ec_tipo;
        if (entrada.is_directory(ec_tipo)) {
            if (nombre) buscar_accesos(carpeta + "\\" + *nombre, profundidad + 1, lista);
            continue;
        }
        if (ec_tipo || !nombre || *nombre == "..") continue;
        // "A.b.LNK" is a shortcut named "A.b"; ".lnk" alone has no extension.
        const auto punto = nombre->rfind('.');
        if (punto == std::string::npos || punto == 0) continue;
        if (!lib::ascii::iguales(std::string_view(*nombre).substr(punto + 1), "lnk")) continue;
        auto leido = plataforma::leer_acceso(entrada.path());
        if (!leido) continue;
        // A target that needs its arguments is opened through the shortcut.
        std::string acceso = lib::utf8::recortar(leido->argumentos).empty() ? "" : carpeta + "\\" + *nombre;
        anadir_si_existe(lista, nombre->substr(0, punto), std::move(leido->destino), std::move(acceso));
    }
}

std::vector<CandidatoObs> candidatos_obs(const std::vector<std::string>& carpetas, const std::vector<char>& unidades,
                                         char unidad_sistema) {
    std::vector<CandidatoObs> candidatos;
    for (std::string c : carpetas) {
        while (!c.empty() && es_separador(c.back())) c.pop_back();
        candidatos.push_back({c + std::string(kSufijoObs), std::nullopt});
    }
    for (char letra : unidades)
        for (auto carpeta : kCarpetasObs) {
            std::string ruta = std::string(1, letra) + ":\\" + std::string(carpeta) + std::string(kSufijoObs);
            auto vigilada = carpeta_bajo_raiz(ruta, unidad_sistema);
            candidatos.push_back({std::move(ruta), std::move(vigilada)});
        }
    return candidatos;
}

std::optional<std::string> carpeta_bajo_raiz(std::string_view ruta) {
    return carpeta_bajo_raiz(ruta, plataforma::unidad_sistema());
}

std::optional<std::string> carpeta_bajo_raiz(std::string_view ruta, char unidad_sistema) {
    ruta = lib::utf8::recortar(ruta);
    const bool letra = ruta.size() >= 3 && ((ruta[0] >= 'A' && ruta[0] <= 'Z') || (ruta[0] >= 'a' && ruta[0] <= 'z'));
    if (!letra || ruta[1] != ':' || !es_separador(ruta[2])) return std::nullopt;
    // The folder the path really ends in, "." and ".." resolved as Windows
    // does, so "C:\Program Files\..\OBS\obs64.exe" is judged as C:\OBS.
    std::vector<std::string_view> partes;
    std::size_t i = 2;
    while (i < ruta.size()) {
        while (i < ruta.size() && es_separador(ruta[i])) ++i;
        std::size_t j = i;
        while (j < ruta.size() && !es_separador(ruta[j])) ++j;
        std::string_view parte = ruta.substr(i, j - i);
        i = j;
        if (parte.empty() || parte == ".") continue;
        if (parte == "..") {
            if (!partes.empty()) partes.pop_back();
            continue;
        }
        partes.push_back(parte);
    }
    // A file directly under the root has no folder of its own to judge.
    if (partes.size() < 2) return std::nullopt;
    // Windows drops trailing dots and spaces of a name: "Windows. " is Windows.
    std::string_view primera = partes.front();
    while (!primera.empty() && (primera.back() == '.' || primera.back() == ' ')) primera.remove_suffix(1);
    // Those names are Windows' own only on the drive Windows runs from.
    const bool del_sistema = lib::ascii::iguales(ruta.substr(0, 1), std::string_view(&unidad_sistema, 1));
    for (auto sistema : kCarpetasDelSistema)
        if (del_sistema && lib::ascii::iguales(primera, sistema)) return std::nullopt;
    return std::string(1, ruta[0]) + ":\\" + std::string(partes.front());
}

bool dueno_confiable(const std::string& carpeta_windows) {
    ComprobacionDueno propia;
    {
        std::lock_guard l(cerrojo_dueno());
        propia = comprobacion_dueno();
    }
    if (propia) return propia(carpeta_windows);
    return plataforma::de_dueno_confiable(plataforma::a_local(carpeta_windows));
}

ComprobacionDueno usar_dueno_confiable(ComprobacionDueno nueva) {
    std::lock_guard l(cerrojo_dueno());
    return std::exchange(comprobacion_dueno(), std::move(nueva));
}

void ordenar_sin_duplicados(std::vector<ProgramaInstalado>& lista) {
    std::unordered_set<std::string> vistas;
    vistas.reserve(lista.size());
    std::vector<std::pair<std::string, ProgramaInstalado>> con_clave;
    con_clave.reserve(lista.size());
    for (auto& p : lista)
        if (vistas.insert(minusculas(p.ruta)).second) con_clave.emplace_back(minusculas(p.nombre), std::move(p));
    std::stable_sort(con_clave.begin(), con_clave.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    lista.clear();
    for (auto& [clave, p] : con_clave) lista.push_back(std::move(p));
}

std::vector<ProgramaInstalado> listar_instalados() {
    std::vector<ProgramaInstalado> lista;
    for (auto variable : {"ProgramData", "APPDATA"})
        if (auto base = plataforma::entorno::leer(variable))
            buscar_accesos(*base + "\\Microsoft\\Windows\\Start Menu\\Programs", 0, lista);

    if (auto perfil = plataforma::entorno::leer("USERPROFILE"))
        for (auto escritorio : {"Desktop", "Escritorio", "OneDrive\\Desktop", "OneDrive\\Escritorio"})
            buscar_accesos(*perfil + "\\" + escritorio, 3, lista);
    if (auto publico = plataforma::entorno::leer("PUBLIC")) buscar_accesos(*publico + "\\Desktop", 3, lista);

    for (auto raiz : {Raiz::Maquina, Raiz::UsuarioActual}) {
        desde_desinstalar(raiz, kDesinstalar, lista);
        desde_desinstalar(raiz, kDesinstalar32, lista);
        desde_app_paths(raiz, lista);
    }

    desde_candidatos_obs(lista);
    ordenar_sin_duplicados(lista);
    return lista;
}

nlohmann::ordered_json escribir_apertura(const ProgramaInstalado& p) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["nombre"] = p.nombre;
    j["ruta"] = p.ruta;
    return j;
}

nlohmann::ordered_json escribir_aperturas(const std::vector<ProgramaInstalado>& lista) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto& p : lista) a.push_back(escribir_apertura(p));
    return a;
}

}  // namespace programas
