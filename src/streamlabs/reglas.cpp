#include "streamlabs/reglas.hpp"

#include "obs/reglas_ajustes.hpp"

namespace streamlabs {

namespace {

namespace reglas = obs::reglas_ajustes;
using Json = nlohmann::json;

// Options left out: none, null or an empty object.
bool sin_opciones(const Json& o) { return o.is_null() || (o.is_object() && o.empty()); }

}  // namespace

std::optional<FuenteNueva> fuente_nueva(std::string_view metodo, const std::vector<Json>& args) {
    // Scene.createAndAddSource(name, type, settings?, options?) and
    // SourcesService.createSource(name, type, settings?, options?).
    if (metodo != "createAndAddSource" && metodo != "createSource") return std::nullopt;
    FuenteNueva f;
    if (args.size() > 1 && args[1].is_string()) f.tipo = args[1].get<std::string>();
    f.ajustes = args.size() > 2 ? args[2] : Json();
    return f;
}

std::optional<std::string> revisar_llamada(std::string_view metodo, const std::vector<Json>& args) {
    if (auto f = fuente_nueva(metodo, args)) {
        // Every argument is judged: the name, the kind, the settings by the
        // table, and the options, where Streamlabs lets a source's own
        // manager (an icon library, a widget) read a folder it names: none.
        if (args.empty() || !args[0].is_string() || args[0].get_ref<const std::string&>().empty())
            return "la fuente nueva necesita un nombre";
        if (args.size() > 4) return "esa llamada lleva más datos de los que sé revisar";
        if (args.size() > 3 && !sin_opciones(args[3]))
            return "las opciones de una fuente nueva de Streamlabs pueden abrir carpetas y archivos, y no las mando";
        // A kind the call does not name is one the table does not name.
        if (f->tipo.empty()) return "no toco esa clase de fuente";
        if (auto e = reglas::revisar(reglas::Clase::entrada, f->tipo, f->ajustes)) return e;
        return std::nullopt;
    }
    // Source.updateSettings(settings): the kind is Streamlabs' to know, so
    // each setting passes by any kind's row of it.
    if (metodo == "updateSettings") {
        if (args.empty() || !args[0].is_object()) return "los ajustes tienen que ser un objeto";
        if (auto e = reglas::revisar(reglas::Clase::entrada, "", args[0])) return e;
        return std::nullopt;
    }
    // Scene.addSource(sourceId, options?): an existing source, placed with
    // Streamlabs' own defaults.
    if (metodo == "addSource") {
        if (args.size() > 2 || (args.size() == 2 && !sin_opciones(args[1])))
            return "las opciones al poner una fuente en Streamlabs no las mando";
        return std::nullopt;
    }
    // Scene.addFile(path) makes a source of any file, and
    // setPropertiesFormData writes settings in the shape of Streamlabs'
    // settings window: neither can be judged by the table.
    if (metodo == "addFile" || metodo == "setPropertiesFormData")
        return "eso abre un archivo o cambia ajustes de una forma que no puedo revisar";
    return std::nullopt;
}

}  // namespace streamlabs
