/*
 * Builds a temporary folder laid out as a Windows installation and fills it with what a test
 * needs. The constructor makes the folder, points DAVID_RAIZ_WINDOWS at it and writes the console
 * code page to its registry file; the destructor deletes the tree. The other methods exchange
 * plain files under that root with the code under test: copies of the fake tool, their scripted
 * answers, the log of calls, the registry, the window list and the consent. Windows paths go
 * through plataforma::a_local, which needs the variable already set.
 */
#include "soporte/raiz_windows.hpp"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "lib/base/archivos.hpp"
#include "plataforma/accesos.hpp"
#include "plataforma/consola.hpp"
#include "plataforma/windows_raiz.hpp"
#include "soporte/rutas.hpp"

namespace prueba {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

fs::path carpeta_nueva() {
    std::string plantilla = (fs::temp_directory_path() / "david-raiz-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string itself, so the path may be built from it only
    // after this call.
    if (!::mkdtemp(plantilla.data())) throw std::runtime_error("no se pudo crear la raíz de Windows");
    fs::path raiz(plantilla);
    for (const char* sub : {"C", "Windows/System32", "WindowsApps", "guion"}) fs::create_directories(raiz / sub);
    return raiz;
}

void escribir_entero(const fs::path& ruta, std::string_view bytes) {
    if (!lib::escribir_archivo_atomico(ruta, bytes)) throw std::runtime_error("no se pudo escribir " + ruta.string());
}

}  // namespace

// raiz_ is declared before variable_ in the class, so the folder exists by the time its path goes
// into the environment. Swapping the two members would read raiz_ before it is constructed.
RaizWindows::RaizWindows() : raiz_(carpeta_nueva()), variable_("DAVID_RAIZ_WINDOWS", raiz_.string()) {
    // A Spanish Windows: its console tools write in code page 850.
    auto reg = registro();
    if (!reg.crear_clave(plataforma::Raiz::Maquina, plataforma::kClavePaginas) ||
        !reg.escribir(plataforma::Raiz::Maquina, plataforma::kClavePaginas, "OEMCP", plataforma::ValorRegistro::sz("850")))
        throw std::runtime_error("no se pudo escribir el registro de la raíz de Windows");
}

RaizWindows::~RaizWindows() {
    std::error_code ec;
    // The error_code overload keeps a failed deletion from throwing out of the destructor.
    // variable_ is destroyed after this body, so the environment is put back once the tree has
    // been dealt with.
    fs::remove_all(raiz_, ec);
}

fs::path RaizWindows::instalar_herramienta(std::string_view nombre) {
    fs::path destino;
    // A colon or a slash of either kind marks a full Windows path; a bare name such as
    // "tasklist.exe" falls through to System32.
    if (nombre.find_first_of(":\\/") != std::string_view::npos) {
        destino = plataforma::a_local(nombre);
    } else if (nombre == "winget.exe") {
        // winget lives in its package's folder; WindowsApps holds only its
        // App Execution Alias, a link nothing but process creation follows.
        const fs::path alias = raiz_ / "WindowsApps" / std::string(nombre);
        // kWingetReal contains backslashes, so this call takes the first branch and recurses only
        // once.
        instalar_herramienta(kWingetReal);
        std::error_code ec;
        // create_symlink fails when the name is taken, so an alias from an earlier call goes
        // first.
        fs::remove(alias, ec);
        fs::create_symlink(std::string(kWingetReal), alias);
        return alias;
    } else {
        destino = raiz_ / "Windows" / "System32" / std::string(nombre);
    }
    fs::create_directories(destino.parent_path());
    // A copy, not a link: the process list shows the image where it lies. It
    // takes its place by a rename, so a copy that still runs is not in the way.
    const fs::path nueva = destino.string() + ".nueva";
    // Overwriting lets a .nueva left by an interrupted install be reused.
    fs::copy_file(ruta_herramienta_falsa(), nueva, fs::copy_options::overwrite_existing);
    fs::permissions(nueva, fs::perms::owner_all);
    fs::rename(nueva, destino);
    return destino;
}

void RaizWindows::guion(std::string_view herramienta, const std::vector<RespuestaHerramienta>& respuestas) {
    json lista = json::array();
    for (const auto& r : respuestas)
        lista.push_back({{"salida", r.salida}, {"error", r.error}, {"codigo", r.codigo}, {"espera_ms", r.espera_ms},
                        {"terminar_pid", r.terminar_pid}});
    const std::string nombre(herramienta);
    escribir_entero(raiz_ / "guion" / (nombre + ".json"), json{{"respuestas", lista}}.dump());
    std::error_code ec;
    // Dropping the counter makes the new script begin at its first answer; for winget.exe the pair
    // is winget.exe.json and winget.exe.contador. A missing counter is no error.
    fs::remove(raiz_ / "guion" / (nombre + ".contador"), ec);
}

// With no log yet the stream does not open and the list comes back empty; a line that is not valid
// JSON, or lacks a field, throws.
std::vector<Llamada> RaizWindows::llamadas() const {
    std::vector<Llamada> lista;
    std::ifstream f(raiz_ / "llamadas.jsonl", std::ios::binary);
    std::string linea;
    while (std::getline(f, linea)) {
        if (linea.empty()) continue;
        json j = json::parse(linea);
        lista.push_back({j.at("herramienta").get<std::string>(), j.at("argumentos").get<std::vector<std::string>>(),
                         j.at("carpeta").get<std::string>()});
    }
    return lista;
}

fs::path RaizWindows::escribir(std::string_view ruta_windows, std::string_view bytes) {
    fs::path local = plataforma::a_local(ruta_windows);
    fs::create_directories(local.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are handed over
    // before the path is returned.
    std::ofstream(local, std::ios::binary | std::ios::trunc) << bytes;
    return local;
}

fs::path RaizWindows::acceso(std::string_view ruta_windows_lnk, const std::string& destino,
                             const std::string& argumentos) {
    return escribir(ruta_windows_lnk, plataforma::acceso_binario(destino, argumentos));
}

// Each call makes a new object over the same registro.json, so callers share the file and not the
// object.
plataforma::RegistroEnArchivo RaizWindows::registro() const {
    return plataforma::RegistroEnArchivo(raiz_ / "registro.json");
}

void RaizWindows::ajuste_oculto(std::string_view subgrupo, std::string_view ajuste) {
    const std::string clave = "SYSTEM\\CurrentControlSet\\Control\\Power\\PowerSettings\\" + std::string(subgrupo) +
                              "\\" + std::string(ajuste);
    auto reg = registro();
    if (!reg.crear_clave(plataforma::Raiz::Maquina, clave) ||
        !reg.escribir(plataforma::Raiz::Maquina, clave, "Attributes", plataforma::ValorRegistro::dword(1)))
        throw std::runtime_error("no se pudo escribir el registro de la raíz de Windows");
}

void RaizWindows::consentimiento(bool si) { escribir_entero(raiz_ / "consentimiento", si ? "si" : "no"); }

// Replaces the whole list; an empty one writes "[]", a desktop with no windows.
void RaizWindows::ventanas(const std::vector<plataforma::Ventana>& lista) {
    json arr = json::array();
    for (const auto& v : lista)
        arr.push_back({{"id", v.id}, {"titulo", v.titulo}, {"pid", v.pid}, {"visible", v.visible},
                       {"minimizada", v.minimizada}});
    escribir_entero(raiz_ / "ventanas.json", arr.dump(2));
}

}  // namespace prueba
