/*
 * Decides what the front end may ask of the shell: built-in commands, addresses to open and paths
 * to show in their folder. comandos_permitidos flattens the grants in concesion into a sorted
 * table, which admitir_integrado searches by key before matching the window label with
 * coincide_glob. admitir_url parses an address and runs the same matcher over the scope in
 * alcance_abridor, while admitir_mostrar compares resolved paths. Each check refuses unless a rule
 * admits the request.
 */
#include "contexto/permisos.hpp"

#include <QUrl>

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

namespace contexto {
namespace {

// Commands of each module that the main window is granted, in the order of the
// module's default set (window: its default set and the four chrome commands).
const std::vector<std::pair<std::string_view, std::vector<std::string_view>>>& concesion() {
    // The views point at string literals, so they stay valid for the whole run. The order of
    // entries has no effect on lookups, which use the sorted copy.
    static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> c = {
        {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
        {"event", {"listen", "unlisten", "emit", "emit_to"}},
        {"window",
         {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
          "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
          "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
          "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme",
          "is_always_on_top", "internal_toggle_maximize", "minimize", "toggle_maximize", "close", "start_dragging"}},
        {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
        {"app", {"version", "name", "appshell_version", "identifier", "bundle_type", "register_listener", "remove_listener"}},
        {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
        {"resources", {"close"}},
        {"menu",
         {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
          "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
          "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
        {"tray",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
          "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
        {"opener", {"open_url", "reveal_item_in_dir"}},
        {"process", {"exit", "restart"}},
        {"updater", {"check", "download", "install", "download_and_install"}},
    };
    return c;
}

}  // namespace

const std::vector<std::pair<std::string, EntradaPermitida>>& comandos_permitidos() {
    static const auto tabla = [] {
        // The map puts the keys in byte order, which the binary search in admitir_integrado
        // depends on, and folds a command listed twice into one row. Module "path" with command
        // "join" becomes the key "plugin:path|join".
        std::map<std::string, EntradaPermitida> porClave;
        for (const auto& [modulo, comandos] : concesion()) {
            for (auto comando : comandos) {
                porClave["plugin:" + std::string(modulo) + "|" + std::string(comando)] =
                    EntradaPermitida{{std::string(VENTANA_PRINCIPAL)}, true};
            }
        }
        return std::vector<std::pair<std::string, EntradaPermitida>>(porClave.begin(), porClave.end());
    }();
    return tabla;
}

bool es_integrado(std::string_view nombre) { return nombre.starts_with("plugin:"); }

bool coincide_glob(std::string_view patron, std::string_view texto) {
    // Iterative matcher with one backtrack point for the last `*`.
    std::size_t p = 0, t = 0, estrella = std::string_view::npos, marca = 0;
    // A mismatch after a `*` returns to it and lets it take one more character. With "a*bc" and
    // "abbc", the star first takes nothing, "b" matches and "c" fails against the second "b";
    // marca moves from 1 to 2, the star now holds one "b", and "bc" matches the rest.
    while (t < texto.size()) {
        if (p < patron.size() && (patron[p] == '?' || patron[p] == texto[t])) {
            ++p;
            ++t;
        } else if (p < patron.size() && patron[p] == '*') {
            estrella = p++;
            marca = t;
        } else if (estrella != std::string_view::npos) {
            p = estrella + 1;
            t = ++marca;
        } else {
            return false;
        }
    }
    while (p < patron.size() && patron[p] == '*') ++p;
    return p == patron.size();
}

lib::Resultado<void> admitir_integrado(std::string_view nombre, std::string_view etiqueta, bool local) {
    const auto& tabla = comandos_permitidos();
    // lower_bound gives the first key not less than nombre, which for an unknown command is a
    // neighbour or the end, so equality is tested before the entry is used.
    auto it = std::lower_bound(tabla.begin(), tabla.end(), nombre,
                               [](const auto& fila, std::string_view n) { return fila.first < n; });
    if (it != tabla.end() && it->first == nombre && (local || !it->second.solo_local)) {
        for (const auto& patron : it->second.ventanas) {
            if (coincide_glob(patron, etiqueta)) return {};
        }
    }
    return lib::falla("Command " + std::string(nombre) + " not allowed by ACL");
}

const std::vector<std::string>& alcance_abridor() {
    static const std::vector<std::string> alcance = {"mailto:*", "tel:*", "http://*", "https://*"};
    return alcance;
}

lib::Resultado<void> admitir_url(std::string_view url, std::string_view con) {
    auto rechazo = [&] {
        std::string texto = "Not allowed to open url " + std::string(url);
        if (!con.empty()) texto += " with " + std::string(con);
        return lib::falla(std::move(texto));
    };
    if (!con.empty()) return rechazo();
    // Match the address as the system will receive it, not as typed: a text that
    // does not parse strictly, or whose parsed form leaves the scope, is refused.
    const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return rechazo();
    if ((parsed.scheme() == "http" || parsed.scheme() == "https") && parsed.host().isEmpty()) return rechazo();
    // QUrl lower-cases the scheme while parsing, so an address typed with "HTTP:" reaches the
    // case-sensitive glob as "http:" and is judged by the same pattern.
    const std::string normal = parsed.toString(QUrl::FullyEncoded).toStdString();
    for (const auto& patron : alcance_abridor()) {
        if (coincide_glob(patron, normal)) return {};
    }
    return rechazo();
}

namespace {

// `ruta` as the system would reach it: absolute, with "..", "." and links
// resolved as far as the path exists.
std::optional<std::filesystem::path> resuelta(const std::filesystem::path& ruta) {
    std::error_code ec;
    // weakly_canonical accepts a path whose tail does not exist, so a missing file can still be
    // placed inside or outside a folder; canonical would fail on it.
    auto r = std::filesystem::weakly_canonical(ruta, ec);
    if (ec) return std::nullopt;
    return r.lexically_normal();
}

// Compares whole components, not text: "/datos/david2" is not inside "/datos/david", because
// "david2" differs from "david" although the text is a prefix. Both paths must already be
// resolved, or ".." and links would mislead it.
bool dentro_de(const std::filesystem::path& ruta, const std::filesystem::path& carpeta) {
    auto r = ruta.begin();
    for (auto c = carpeta.begin(); c != carpeta.end(); ++c, ++r) {
        if (c->empty()) continue;  // a trailing separator
        if (r == ruta.end() || *r != *c) return false;
    }
    return true;
}

}  // namespace

lib::Resultado<std::filesystem::path> admitir_mostrar(std::string_view ruta,
                                                      const std::vector<std::filesystem::path>& propias) {
    const auto fuera = [] { return lib::falla("Esa ruta queda fuera de las carpetas de david."); };
    // Going through u8string makes the path read the bytes as UTF-8; a plain char string would be
    // taken in the system's own encoding on Windows.
    const std::filesystem::path pedida(std::u8string(ruta.begin(), ruta.end()));
    if (ruta.empty() || !pedida.is_absolute() || ruta.find('\0') != std::string_view::npos) return fuera();
    const auto real = resuelta(pedida);
    if (!real) return fuera();
    const bool propia = std::any_of(propias.begin(), propias.end(), [&](const std::filesystem::path& p) {
        // The program's folders are resolved too, so one reached through a link still matches the
        // resolved request. One that cannot be resolved admits nothing.
        const auto carpeta = resuelta(p);
        return carpeta && dentro_de(*real, *carpeta);
    });
    if (!propia) return fuera();
    std::error_code ec;
    // Must stay after the folder test, since its answer tells whether the path exists. The
    // error_code overload does not throw on a failed query, which counts as missing.
    if (!std::filesystem::exists(*real, ec)) return lib::falla("No existe la ruta " + std::string(ruta));
    return real->parent_path();
}

}  // namespace contexto
