#include "chat/refrescar_disenos.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <system_error>

#include "json/escritor.hpp"
#include "obs/leer.hpp"
#include "obs/reglas_ajustes.hpp"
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

// The local file a browser source shows, as OBS reads it; nothing when OBS
// does not answer, answers in another shape, or the source has none.
QCoro::Task<std::optional<std::string>> archivo_local(obs::Canal& canal, std::string nombre) {
    nlohmann::json cual = nlohmann::json::object();
    cual["inputName"] = std::move(nombre);
    auto ajustes = co_await canal.una(obs::pedido("GetInputSettings", std::move(cual)));
    const nlohmann::json* s = obs::leer::miembro(obs::leer::datos(ajustes), "inputSettings");
    co_return s ? obs::leer::texto(*s, "local_file") : std::nullopt;
}

// Points the source at `archivo` when one is given, then has OBS read its
// page anew. Answers whether the file was set (never when none was given). A
// file the table of what may be written refuses is neither set nor reloaded.
QCoro::Task<bool> poner_y_recargar(obs::Canal& canal, std::string nombre, std::optional<std::string> archivo) {
    nlohmann::json cual = nlohmann::json::object();
    cual["inputName"] = std::move(nombre);
    bool puesto = false;
    if (archivo) {
        // The path may come from a design record on disk, which a planted
        // file can fill: it goes through the same table as every other
        // setting, so a network share or a private file never reaches OBS,
        // and the source is left as it is.
        nlohmann::json ajustes = nlohmann::json::object();
        ajustes["local_file"] = *archivo;
        if (obs::reglas_ajustes::revisar(obs::reglas_ajustes::Clase::entrada, kNavegador, ajustes)) co_return false;
        nlohmann::json poner = cual;
        poner["inputSettings"] = nlohmann::json::object();
        poner["inputSettings"]["local_file"] = std::move(*archivo);
        poner["overlay"] = true;
        auto hecho = co_await canal.una(obs::pedido("SetInputSettings", std::move(poner)));
        puesto = hecho.ok();
    }
    cual["propertyName"] = std::string(kRecargar);
    (void)co_await canal.una(obs::pedido("PressInputPropertiesButton", std::move(cual)));
    co_return puesto;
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
        auto leido = obs::leer::texto(e, "inputName");
        if (!leido) continue;
        // Each call in a statement of its own, its argument a named value: no
        // temporary of this line lives across the wait (GCC 12 destroys some
        // of those twice).
        std::string nombre = std::move(*leido);
        auto leyendo = archivo_local(canal, nombre);
        const auto local = co_await std::move(leyendo);
        if (local && ruta_normalizada(*local).starts_with(prefijo)) r.fuentes.push_back(std::move(nombre));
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

QCoro::Task<std::size_t> refrescar_disenos_en_obs(obs::Canal& canal, std::string carpeta,
                                                  std::vector<estudio::disenos::FuenteMovida>* movidas) {
    co_return co_await refrescar_disenos_en_obs(canal, estudio::disenos::carpeta_disenos(), std::move(carpeta),
                                                movidas);
}

QCoro::Task<std::size_t> refrescar_disenos_en_obs(obs::Canal& canal, std::filesystem::path disenos,
                                                  std::string carpeta,
                                                  std::vector<estudio::disenos::FuenteMovida>* movidas) {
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

        auto leyendo = archivo_local(canal, nombre);
        const auto actual = co_await std::move(leyendo);
        if (!actual || actual->empty()) continue;
        const std::string local = *actual;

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

        // The page is read anew even when its path did not change: its
        // content did.
        std::optional<std::string> nuevo;
        if (ruta_normalizada(texto_objetivo) != normal) nuevo = texto_objetivo;
        auto poniendo = poner_y_recargar(canal, nombre, std::move(nuevo));
        if (co_await std::move(poniendo)) {
            ++cambiadas;
            if (movidas) movidas->push_back({nombre, local});
        }
    }
    co_return cambiadas;
}

QCoro::Task<FuentesDevueltas> devolver_fuentes(obs::Canal& canal, std::filesystem::path disenos,
                                        std::vector<estudio::disenos::FuenteMovida> fuentes) {
    std::string prefijo = ruta_normalizada(estudio::disenos::texto_de_ruta(disenos));
    if (prefijo.empty() || prefijo.back() != '/') prefijo += '/';
    FuentesDevueltas r;
    for (auto& f : fuentes) {
        auto leyendo = archivo_local(canal, f.nombre);
        const auto ahora = co_await std::move(leyendo);
        // Gone, or pointed by the streamer at something that is not ours: left alone.
        if (!ahora || !ruta_normalizada(*ahora).starts_with(prefijo)) {
            r.fallidas.push_back(std::move(f.nombre));
            continue;
        }
        // OBS may write the path in its own case and slashes: the same file
        // is compared as Windows compares paths, before and after.
        const std::string suyo = ruta_normalizada(f.archivo);
        std::optional<std::string> antiguo;
        if (ruta_normalizada(*ahora) != suyo) antiguo = f.archivo;
        auto poniendo = poner_y_recargar(canal, f.nombre, std::move(antiguo));
        (void)co_await std::move(poniendo);
        auto releyendo = archivo_local(canal, f.nombre);
        const auto despues = co_await std::move(releyendo);
        if (despues && ruta_normalizada(*despues) == suyo) r.puestas.push_back(std::move(f.nombre));
        else r.fallidas.push_back(std::move(f.nombre));
    }
    co_return r;
}

}  // namespace chat
