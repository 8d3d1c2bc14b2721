/*
 * Lists top-level windows and minimises or restores one by its id. On Windows each call acts on
 * the live desktop; elsewhere the state is a JSON file read afresh on each call, with one mutex
 * covering both listing and the read-change-write of an update. The ids given back by the listing
 * are the ones the other calls take, and 0 matches no window.
 */
#include "plataforma/ventanas.hpp"

#include "plataforma/windows_raiz.hpp"

#ifdef _WIN32
#include <windows.h>

#include "plataforma/utf16.hpp"
#else
#include <nlohmann/json.hpp>

#include <mutex>

#include "json/analizador.hpp"
#include "lib/base/archivos.hpp"
#endif

namespace plataforma {

#ifdef _WIN32

namespace {

BOOL CALLBACK anotar(HWND h, LPARAM datos) {
    auto* lista = reinterpret_cast<std::vector<Ventana>*>(datos);
    Ventana v;
    v.id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
    const int largo = GetWindowTextLengthW(h);
    if (largo > 0) {
        std::wstring texto(static_cast<std::size_t>(largo) + 1, L'\0');
        // The extra unit is for the terminating null. The title may change between the two calls,
        // so the count returned here sets the length, not largo.
        const int leido = GetWindowTextW(h, texto.data(), largo + 1);
        v.titulo = a_utf8(std::wstring_view(texto.data(), static_cast<std::size_t>(leido > 0 ? leido : 0)));
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    v.pid = pid;
    v.visible = IsWindowVisible(h) != 0;
    v.minimizada = IsIconic(h) != 0;
    lista->push_back(std::move(v));
    // FALSE would end the enumeration at this window.
    return TRUE;
}

HWND ventana(std::uint64_t id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }

}  // namespace

std::vector<Ventana> ventanas() {
    std::vector<Ventana> lista;
    EnumWindows(anotar, reinterpret_cast<LPARAM>(&lista));
    return lista;
}

bool minimizar_ventana(std::uint64_t id) {
    HWND h = ventana(id);
    if (!id || !IsWindow(h)) return false;
    // ShowWindow's result tells whether the window was visible before, not whether this worked, so
    // it is not used as the answer.
    ShowWindow(h, SW_MINIMIZE);
    return true;
}

bool restaurar_ventana(std::uint64_t id) {
    HWND h = ventana(id);
    if (!id || !IsWindow(h)) return false;
    ShowWindow(h, SW_RESTORE);
    return true;
}

#else

namespace {

using nlohmann::json;

// Guards the file among the threads of this process; another process is not held back by it.
std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

std::optional<std::filesystem::path> archivo() {
    auto raiz = raiz_windows();
    if (!raiz) return std::nullopt;
    return *raiz / "ventanas.json";
}

// The fixture's array; anything else reads as no windows.
json leer(const std::filesystem::path& ruta) {
    auto texto = lib::leer_archivo(ruta, 4u << 20);
    if (!texto) return json::array();
    auto j = ::json::interpretar(*texto);
    if (!j || !j->is_array()) return json::array();
    return std::move(*j);
}

std::optional<Ventana> de_json(const json& j) {
    if (!j.is_object()) return std::nullopt;
    Ventana v;
    try {
        // A missing key takes its default, so {"id": 7} is a hidden window with no title. A value
        // of the wrong type, such as "id": "7", throws and drops the whole entry.
        v.id = j.value("id", std::uint64_t{0});
        v.titulo = j.value("titulo", "");
        v.pid = j.value("pid", std::uint32_t{0});
        v.visible = j.value("visible", false);
        v.minimizada = j.value("minimizada", false);
    } catch (const json::exception&) {
        return std::nullopt;
    }
    return v;
}

bool cambiar(std::uint64_t id, bool minimizada) {
    auto ruta = archivo();
    if (!ruta || id == 0) return false;
    std::lock_guard lock(cerrojo());
    json lista = leer(*ruta);
    bool hallada = false;
    for (auto& j : lista) {
        auto v = de_json(j);
        if (!v || v->id != id) continue;
        // The raw JSON is edited rather than rebuilt from Ventana, so other keys of the entry
        // survive the rewrite. The loop goes on, so entries sharing an id all change.
        j["minimizada"] = minimizada;
        hallada = true;
    }
    // With no match nothing is written, so a file that read as an empty list is not overwritten.
    if (!hallada) return false;
    return lib::escribir_archivo_atomico(*ruta, lista.dump(2)).ok();
}

}  // namespace

std::vector<Ventana> ventanas() {
    std::vector<Ventana> lista;
    auto ruta = archivo();
    if (!ruta) return lista;
    std::lock_guard lock(cerrojo());
    for (const auto& j : leer(*ruta))
        if (auto v = de_json(j)) lista.push_back(std::move(*v));
    return lista;
}

bool minimizar_ventana(std::uint64_t id) { return cambiar(id, true); }
bool restaurar_ventana(std::uint64_t id) { return cambiar(id, false); }

#endif

}  // namespace plataforma
