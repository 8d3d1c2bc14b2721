/*
 * Turns a kit into files under the designs folder and takes its pages away again. A save runs in a
 * fixed order: the old folder is copied aside if asked, then come the pages, kit.txt and
 * origen.json, and the first failed write ends it. kit.txt is the form that can be read back into
 * a kit, and its presence also decides whether there is an old kit to copy aside. The text
 * builders touch no files, so their output can be used without saving.
 */
#include "estudio/a_medida/guardar.hpp"

#include <system_error>
#include <vector>

#include "estudio/a_medida/pagina.hpp"
#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "lib/base/archivos.hpp"

namespace estudio::a_medida {

namespace fs = std::filesystem;

namespace {

// 16 MiB, the limit handed to each read while copying the old kit.
constexpr std::size_t kTopeCopia = 16 * 1024 * 1024;

// What kit/ holds goes to kit.anterior/, replacing the copy made before. Only
// regular files are copied (read without following links, written whole); one
// that cannot be read or written is left out.
lib::Resultado<void> guardar_anterior(const fs::path& disenos) {
    const auto kit = carpeta_kit(disenos);
    std::error_code ec;
    // symlink_status does not follow links, so a kit.txt that is a link counts as no kit, just
    // like a missing one. That is a success with nothing to do, and it is decided before the
    // removal below, so an older copy survives.
    if (!fs::is_regular_file(fs::symlink_status(kit / "kit.txt", ec))) return {};
    const auto anterior = carpeta_kit_anterior(disenos);
    // The old copy goes first; otherwise files the newer kit lacks would stay mixed in with it.
    fs::remove_all(anterior, ec);
    if (auto r = lib::crear_carpetas(anterior); !r) return r;
    fs::directory_iterator it(kit, ec);
    if (ec) return lib::falla(lib::texto_error_os(ec.value()));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // is_regular_file looks through a link at its target, so links need the second test to be
        // left out.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        auto bytes = lib::leer_archivo(it->path(), kTopeCopia);
        if (!bytes) continue;
        (void)lib::escribir_archivo_atomico(anterior / it->path().filename(), *bytes);
    }
    return {};
}

}  // namespace

lib::Resultado<void> quitar_paginas_kit(const fs::path& disenos) {
    const auto kit = carpeta_kit(disenos);
    std::error_code ec;
    if (fs::symlink_status(kit, ec).type() != fs::file_type::directory) return {};
    // Paths are gathered first and removed afterwards, because removing entries during a directory
    // walk leaves it unspecified whether the walk still sees them.
    std::vector<fs::path> paginas;
    fs::directory_iterator it(kit, ec);
    if (ec) return lib::falla(lib::texto_error_os(ec.value()));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return lib::falla(lib::texto_error_os(ec.value()));
        if (it->path().extension() == ".html") paginas.push_back(it->path());
    }
    for (const auto& p : paginas) {
        // A page that is already gone is not an error here: remove reports it through its result,
        // not through ec.
        fs::remove(p, ec);
        if (ec) return lib::falla(lib::texto_error_os(ec.value()));
    }
    return {};
}

std::string kit_json_bonito(const Kit& kit) { return json::bonito(json::a_ordenado(kit.json)); }

std::string origen_bonito(const Origen& origen) { return json::bonito(json::a_ordenado(origen)); }

std::string texto_kit(const Kit& kit) {
    std::string t;
    t += "=== kit.json ===\n";
    t += kit_json_bonito(kit);
    // The style sheet is written as one block, with no separate block for the parts held in mas.
    t += "\n=== estilo.css ===\n";
    t += css_del_kit(kit);
    t += '\n';
    for (auto pieza : disenos::kPiezas) {
        const std::string id(disenos::id_pieza(pieza));
        t += "=== " + id + ".html ===\n";
        // An absent design still gets its header, since cargar_kit refuses a text that lacks the
        // block of any design.
        if (auto m = kit.piezas.find(id); m != kit.piezas.end()) t += m->second;
        t += '\n';
    }
    return t;
}

lib::Resultado<disenos::ConjuntoDisenos> escribir_kit(const fs::path& disenos, const Kit& kit,
                                                      const disenos::Datos& datos, const Origen& origen,
                                                      Anterior anterior) {
    if (anterior == Anterior::Guardar) {
        if (auto r = guardar_anterior(disenos); !r) return lib::falla(r.error());
    }
    const auto carpeta = carpeta_kit(disenos);
    if (auto r = lib::crear_carpetas(carpeta); !r) return lib::falla(r.error());
    disenos::ConjuntoDisenos conjunto;
    for (auto pieza : disenos::kPiezas) {
        const auto ruta = carpeta / (std::string(disenos::id_pieza(pieza)) + ".html");
        if (auto r = lib::escribir_archivo_atomico(ruta, html_pieza(pieza, kit, datos)); !r) return lib::falla(r.error());
        conjunto.emplace_back(pieza, ruta);
    }
    // Written after the pages, so when a page fails the earlier kit.txt is still in place.
    if (auto r = lib::escribir_archivo_atomico(carpeta / "kit.txt", texto_kit(kit)); !r) return lib::falla(r.error());
    if (auto r = lib::escribir_archivo_atomico(carpeta / "origen.json", origen_bonito(origen)); !r)
        return lib::falla(r.error());
    return conjunto;
}

}  // namespace estudio::a_medida
