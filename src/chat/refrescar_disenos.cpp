#include "chat/refrescar_disenos.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <system_error>

#include "json/escritor.hpp"
#include "obs/leer.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "estudio/disenos/escritura.hpp"
#include "estudio/disenos/tema.hpp"

namespace chat {

namespace {

constexpr std::string_view kNavegador = "browser_source";
constexpr std::string_view kRecargar = "refreshnocache";

std::filesystem::path ruta_de_texto(std::string_view texto) {
    return std::filesystem::path(std::u8string(texto.begin(), texto.end()));
}

// The last component of a path written with either slash, in its own case.
std::string ultimo_componente(std::string texto) {
    for (char& c : texto)
        if (c == '\\') c = '/';
    const auto barra = texto.rfind('/');
    return barra == std::string::npos ? texto : texto.substr(barra + 1);
}

// OBS may ignore the kind filter of GetInputList: only browser sources count.
bool es_navegador(const nlohmann::json& entrada) {
    return obs::leer::texto(entrada, "inputKind") == std::optional<std::string>(kNavegador);
}

// The `local_file` of a GetInputSettings answer, when it has a text there.
std::optional<std::string> archivo_local(const obs::Contestado& ajustes) {
    const nlohmann::json* s = obs::leer::miembro(obs::leer::datos(ajustes), "inputSettings");
    return s ? obs::leer::texto(*s, "local_file") : std::nullopt;
}

bool es_archivo(const std::filesystem::path& ruta) {
    std::error_code ec;
    return std::filesystem::is_regular_file(ruta, ec);
}

}  // namespace

QCoro::Task<DisenosEnObs> disenos_en_obs(obs::Canal& canal, std::filesystem::path disenos, std::string carpeta) {
    DisenosEnObs r;
    std::string prefijo = ruta_normalizada(estudio::disenos::texto_de_ruta(disenos / ruta_de_texto(carpeta)));
    if (prefijo.empty() || prefijo.back() != '/') prefijo += '/';
    nlohmann::json sin_version = nlohmann::json::object();
    sin_version["unversioned"] = false;
    nlohmann::json de_navegador = nlohmann::json::object();
    de_navegador["inputKind"] = std::string(kNavegador);
    std::vector<obs::Pedido> lecturas;
    lecturas.push_back(obs::pedido("GetInputKindList", std::move(sin_version)));
    lecturas.push_back(obs::pedido("GetInputList", std::move(de_navegador)));
    auto leidas = co_await obs::lote_por_pedido(canal, std::move(lecturas));
    // OBS's answers are read member by member: a missing, null or retyped
    // member leaves that input out, it never breaks the read.
    if (!leidas[0].ok() || !leidas[0]->is_object()) co_return r;
    for (const auto& t : obs::leer::lista(*leidas[0], "inputKinds"))
        if (t.is_string() && t.get_ref<const std::string&>() == kNavegador) r.navegador = true;
    r.leido = true;
    if (!r.navegador) co_return r;
    for (const auto& e : obs::leer::lista(obs::leer::datos(leidas[1]), "inputs")) {
        if (!es_navegador(e)) continue;
        auto nombre = obs::leer::texto(e, "inputName");
        if (!nombre) continue;
        nlohmann::json cual = nlohmann::json::object();
        cual["inputName"] = *nombre;
        obs::Pedido leer_ajustes = obs::pedido("GetInputSettings", std::move(cual));
        auto ajustes = co_await canal.una(std::move(leer_ajustes));
        const auto local = archivo_local(ajustes);
        if (local && ruta_normalizada(*local).starts_with(prefijo)) r.fuentes.push_back(std::move(*nombre));
    }
    co_return r;
}

std::string texto_disenos_en_obs(std::size_t n, std::string_view ruta, const DisenosEnObs& en_obs, bool conectado) {
    std::string t = lib::cuenta(n, "diseño escrito", "diseños escritos") + " en «" + std::string(ruta) + "»";
    if (!en_obs.fuentes.empty()) {
        t += "; OBS los muestra en ";
        for (std::size_t i = 0; i < en_obs.fuentes.size(); ++i) t += (i ? ", «" : "«") + en_obs.fuentes[i] + "»";
        return t;
    }
    if (!conectado || !en_obs.leido)
        return t + "; OBS todavía no los muestra (david no pudo mirarlo en OBS). Para verlos, pon en OBS una fuente "
                   "«Navegador» con «Archivo local» y una de estas páginas";
    if (!en_obs.navegador)
        return t + "; OBS todavía no los muestra, y este OBS no puede mostrar páginas web: le falta la fuente de "
                   "navegador. Ábrelos en un navegador para verlos, o usa un OBS que la tenga";
    return t + "; OBS todavía no los muestra. Para verlos, añade en OBS una fuente «Navegador», marca «Archivo local» "
               "y elige una de estas páginas";
}

std::string ruta_normalizada(std::string_view texto) {
    auto bajas = lib::utf8::codificar(lib::unicode::minusculas(lib::utf8::decodificar(texto)));
    for (char& c : bajas)
        if (c == '\\') c = '/';
    return bajas;
}

QCoro::Task<std::size_t> refrescar_disenos_en_obs(obs::Canal& canal, std::string carpeta) {
    co_return co_await refrescar_disenos_en_obs(canal, estudio::disenos::carpeta_disenos(), std::move(carpeta));
}

QCoro::Task<std::size_t> refrescar_disenos_en_obs(obs::Canal& canal, std::filesystem::path disenos,
                                                  std::string carpeta) {
    // The folder ends in a slash so that a sibling whose name merely starts
    // with the same letters ("disenos-viejos") is not taken for it.
    std::string prefijo = ruta_normalizada(estudio::disenos::texto_de_ruta(disenos));
    if (prefijo.empty() || prefijo.back() != '/') prefijo += '/';

    nlohmann::json filtro = nlohmann::json::object();
    filtro["inputKind"] = std::string(kNavegador);
    auto lista = co_await canal.una(obs::pedido("GetInputList", std::move(filtro)));
    if (!lista.ok()) co_return std::size_t{0};

    std::size_t cambiadas = 0;
    for (const auto& e : obs::leer::lista(*lista, "inputs")) {
        if (!es_navegador(e)) continue;
        const auto leido = obs::leer::texto(e, "inputName");
        if (!leido) continue;
        const std::string nombre = *leido;

        nlohmann::json cual = nlohmann::json::object();
        cual["inputName"] = nombre;
        auto ajustes = co_await canal.una(obs::pedido("GetInputSettings", cual));
        const auto archivo_actual = archivo_local(ajustes);
        if (!archivo_actual || archivo_actual->empty()) continue;
        const std::string& local = *archivo_actual;

        const std::string normal = ruta_normalizada(local);
        if (normal.compare(0, prefijo.size(), prefijo) != 0) continue;
        const std::string archivo = ultimo_componente(json::utf8_saneado(local));
        // The name comes from OBS: one plain component of a folder of ours,
        // never a way out of it (no "..", no drive).
        if (archivo.empty() || archivo == "." || archivo == ".." || archivo.find(':') != std::string::npos) continue;

        // Only a page the new set really has: a widget page or a design the
        // set lacks keeps its file and is not reloaded.
        const std::filesystem::path objetivo = disenos / ruta_de_texto(carpeta) / ruta_de_texto(archivo);
        if (!es_archivo(objetivo)) continue;
        const std::string texto_objetivo = estudio::disenos::texto_de_ruta(objetivo);

        if (ruta_normalizada(texto_objetivo) != normal) {
            nlohmann::json poner = cual;
            poner["inputSettings"] = nlohmann::json::object();
            poner["inputSettings"]["local_file"] = texto_objetivo;
            poner["overlay"] = true;
            auto puesto = co_await canal.una(obs::pedido("SetInputSettings", std::move(poner)));
            if (puesto.ok()) ++cambiadas;
        }
        // The page is read anew even when its path did not change: its
        // content did.
        nlohmann::json recargar = cual;
        recargar["propertyName"] = std::string(kRecargar);
        (void)co_await canal.una(obs::pedido("PressInputPropertiesButton", std::move(recargar)));
    }
    co_return cambiadas;
}

}  // namespace chat
