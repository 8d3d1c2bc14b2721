/*
 * Copies the plugin files embedded in the program into the Stream Deck application's folder and
 * deletes whatever else is there. instalar_plugin finds the folder and passes it to
 * instalar_plugin_en, which accepts any folder and works in three passes: write the carried files,
 * remove leftover files, remove folders left empty. Only the folder lookup and the writes can fail
 * an install; errors in the cleanup are ignored.
 */
#include "streamdeck/plugin.hpp"

#include <set>
#include <system_error>

#include "lib/base/archivos.hpp"
#include "plataforma/entorno.hpp"

namespace streamdeck {

namespace {
#include "streamdeck/plugin_archivos.inc"

struct Fila {
    const char* ruta;
    const unsigned char* bytes;
    std::size_t largo;
};
const Fila kFilas[] = {DAVID_ARCHIVOS_PLUGIN};

constexpr std::string_view PREFIJO = "No se pudo copiar el plugin: ";
constexpr std::string_view REINICIA =
    "Plugin copiado. Cierra la aplicación Stream Deck y vuelve a abrirla para que cargue las teclas de david; "
    "luego pega el token en los ajustes de cualquier tecla de david.";
}  // namespace

const std::vector<ArchivoPlugin>& archivos_plugin() {
    static const std::vector<ArchivoPlugin> lista = [] {
        std::vector<ArchivoPlugin> v;
        // The length goes along with the pointer because an image may contain zero bytes, which
        // would end a text built from the pointer alone.
        for (const Fila& f : kFilas)
            v.push_back({f.ruta, std::string_view(reinterpret_cast<const char*>(f.bytes), f.largo)});
        return v;
    }();
    return lista;
}

lib::Resultado<std::filesystem::path> carpeta_plugin() {
    auto base = plataforma::entorno::leer("APPDATA");
#ifndef _WIN32
    // The Stream Deck application lives on Windows (and Mac): there is no
    // folder of it here to put the plugin in.
    if (!base || base->empty())
        return lib::falla(std::string("el plugin se instala desde Windows, donde está la aplicación Stream Deck: abre "
                                      "david en ese PC y pulsa «Instalar plugin» allí"));
#endif
    // An empty APPDATA counts as unset: joined with the rest it would give a relative path, and
    // the plugin would land under the current directory.
    if (!base || base->empty())
        return lib::falla(std::string("no encuentro la carpeta de la aplicación Stream Deck en tu usuario de Windows"));
    return std::filesystem::path(*base) / "Elgato" / "StreamDeck" / "Plugins" /
           (std::string(UUID_PLUGIN) + ".sdPlugin");
}

lib::Resultado<Instalado> instalar_plugin() {
    auto carpeta = carpeta_plugin();
    if (!carpeta) return lib::falla(std::string(PREFIJO) + carpeta.error());
    return instalar_plugin_en(*carpeta);
}

lib::Resultado<Instalado> instalar_plugin_en(const std::filesystem::path& carpeta) {
    namespace fs = std::filesystem;
    std::set<fs::path> nuestros;
    for (const ArchivoPlugin& a : archivos_plugin()) {
        const fs::path destino = carpeta / fs::path(std::string(a.ruta)).make_preferred();
        // A failed write returns before any cleanup, so the files already replaced stay and
        // nothing old is deleted.
        if (auto r = lib::escribir_archivo_atomico(destino, a.bytes); !r)
            return lib::falla(std::string(PREFIJO) + r.error());
        nuestros.insert(destino.lexically_normal());
    }
    // What an older version left and this one does not carry. A file that is
    // in use stays until the next install; it is not ours to fail on.
    std::error_code e;
    // Collected first and deleted after the walk, so the iterator never runs over a tree that is
    // changing.
    std::vector<fs::path> sobran;
    for (auto it = fs::recursive_directory_iterator(carpeta, e); !e && it != fs::recursive_directory_iterator();
         it.increment(e)) {
        // A link counts as a file even when it points to a folder: the link itself is removed,
        // never what it points to.
        if (it->is_symlink(e) || !it->is_directory(e)) {
            if (!nuestros.count(it->path().lexically_normal())) sobran.push_back(it->path());
        }
    }
    for (const auto& p : sobran) fs::remove(p, e);
    // Empty folders of what was removed.
    std::vector<fs::path> carpetas;
    for (auto it = fs::recursive_directory_iterator(carpeta, e); !e && it != fs::recursive_directory_iterator();
         it.increment(e))
        if (!it->is_symlink(e) && it->is_directory(e)) carpetas.push_back(it->path());
    // The walk lists a folder before its contents, so going backwards handles "a/b" before "a",
    // and "a" can be empty by its turn.
    for (auto c = carpetas.rbegin(); c != carpetas.rend(); ++c)
        if (fs::is_empty(*c, e)) fs::remove(*c, e);
    return Instalado{carpeta, std::string(REINICIA)};
}

}  // namespace streamdeck
