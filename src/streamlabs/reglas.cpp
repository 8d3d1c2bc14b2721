#include "streamlabs/reglas.hpp"

#include "obs/reglas_ajustes.hpp"

namespace streamlabs {

namespace {

namespace reglas = obs::reglas_ajustes;
using Json = nlohmann::json;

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
    // Scene.addFile(path) makes a source of any file, and
    // setPropertiesFormData writes settings in the shape of Streamlabs'
    // settings window: neither can be judged by the table.
    if (metodo == "addFile" || metodo == "setPropertiesFormData")
        return "eso abre un archivo o cambia ajustes de una forma que no puedo revisar";
    return std::nullopt;
}

}  // namespace streamlabs
