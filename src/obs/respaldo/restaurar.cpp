#include "obs/respaldo/restaurar.hpp"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <system_error>

#include "json/analizador.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/corte.hpp"
#include "lib/base/gancho.hpp"
#include "obs/politica_peticiones.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/diferencias.hpp"

namespace obs::respaldo {

using completo::paso_de_resultado;

ResultadoRestauracion contar(std::vector<PasoRestauracion> pasos) {
    ResultadoRestauracion r;
    for (const auto& p : pasos) (p.ok ? r.aplicados : r.fallidos) += 1;
    r.pasos = std::move(pasos);
    return r;
}

nlohmann::ordered_json pasos_en_json(const std::vector<PasoRestauracion>& pasos) {
    auto a = nlohmann::ordered_json::array();
    for (const auto& p : pasos) {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        o["que"] = p.que;
        o["ok"] = p.ok;
        o["detalle"] = p.detalle ? nlohmann::ordered_json(*p.detalle) : nlohmann::ordered_json(nullptr);
        a.push_back(std::move(o));
    }
    return a;
}

nlohmann::ordered_json resultado_en_json(const ResultadoRestauracion& r) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["pasos"] = pasos_en_json(r.pasos);
    o["aplicados"] = r.aplicados;
    o["fallidos"] = r.fallidos;
    o["diferencias"] = r.diferencias;
    o["respaldoPrevio"] = r.respaldoPrevio;
    return o;
}

std::string texto_otro_formato(std::uint32_t version) {
    return "Ese respaldo es de un formato anterior (v" + std::to_string(version) +
           ") y david ya no sabe aplicarlo entero";
}

namespace {

using leer::datos;

// A profile parameter's value text, or nothing (failed, no data, not a text).
std::optional<std::string> valor_parametro(const Contestado& c) { return leer::texto(datos(c), "parameterValue"); }

bool activa(const Contestado& c) { return leer::booleano(datos(c), "outputActive").value_or(false); }

// The one profile parameter a capture records is the simple-mode bitrate, a
// whole number of kbps. A snapshot file may have been put in the folder by
// someone else: any other parameter (the recording path, the stream server)
// or any other value is refused with the reason, not written into OBS's
// profile.
std::optional<std::string> motivo_rechazo(const ParametroPerfil& p) {
    if (p.categoria != "SimpleOutput" || p.nombre != "VBitrate")
        return "Los respaldos de david solo guardan el bitrate de la emisión: este ajuste del perfil no se aplica";
    const bool cifras = !p.valor.empty() && p.valor.size() <= 7 &&
                        std::all_of(p.valor.begin(), p.valor.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!cifras) return "El bitrate guardado no es un número de kbps: no se aplica";
    return std::nullopt;
}

std::string etiqueta_perfil(const ParametroPerfil& p) {
    if (!motivo_rechazo(p)) return "Bitrate a " + p.valor + " kbps";
    return "Ajuste del perfil «" + p.categoria + " · " + p.nombre + "»";
}

const std::string PUENTE(politica_peticiones::PERFIL_PUENTE);

// Requests are built outside the coroutines: GCC 12 miscompiles brace-built
// JSON inside a co_await expression.
// The bridge's removal names itself at the last gate, which lets it take
// that one profile away and no other.
Pedido con_perfil(const char* tipo, const std::string& perfil) {
    Pedido p = pedido(tipo, {{"profileName", perfil}});
    if (std::string_view(tipo) == "RemoveProfile") p.origen = protocolo::Origen::perfil_puente;
    return p;
}
Pedido fijar_bitrate(const std::string& kbps) {
    return pedido("SetProfileParameter",
                  {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", kbps}});
}

QCoro::Task<lib::Resultado<std::string>> perfil_actual(Canal& canal) {
    auto r = co_await canal.una(pedido("GetProfileList"));
    if (!r.ok()) co_return lib::falla(r.error().mensaje);
    co_return leer::texto(r.valor(), "currentProfileName").value_or("");
}

QCoro::Task<lib::Resultado<void>> esperar_perfil(Canal& canal, std::string nombre) {
    for (int intento = 0; intento < 60; ++intento) {
        auto actual = co_await perfil_actual(canal);
        if (!actual.ok()) co_return lib::falla(actual.error());
        if (*actual == nombre) co_return lib::Nada{};
        co_await canal.pausa(std::chrono::milliseconds(100));
    }
    co_return lib::falla("OBS no cambió al perfil «" + nombre + "» a tiempo");
}

}  // namespace

QCoro::Task<lib::Resultado<void>> bitrate_en_directo(Canal& canal) {
    auto perfil = co_await perfil_actual(canal);
    if (!perfil.ok()) co_return lib::falla(perfil.error());
    if (perfil->empty() || *perfil == PUENTE) co_return lib::falla("No sé en qué perfil está OBS");
    const std::string mio = *perfil;
    auto bitrate = valor_parametro(co_await canal.una(pedido_parametro("SimpleOutput", "VBitrate")));
    // A leftover of an interrupted earlier switch.
    (void)co_await canal.una(con_perfil("RemoveProfile", PUENTE));
    auto creado = co_await canal.una(con_perfil("CreateProfile", PUENTE));
    if (!creado.ok()) co_return lib::falla(creado.error().mensaje);

    lib::Resultado<void> resultado = lib::Nada{};
    {
        auto r = co_await esperar_perfil(canal, PUENTE);
        if (!r.ok()) resultado = lib::falla(r.error());
    }
    if (resultado.ok() && bitrate) {
        auto r = co_await canal.una(fijar_bitrate(*bitrate));
        if (!r.ok()) resultado = lib::falla(r.error().mensaje);
    }
    if (resultado.ok()) {
        auto r = co_await canal.una(con_perfil("SetCurrentProfile", mio));
        if (!r.ok()) resultado = lib::falla(r.error().mensaje);
    }
    if (resultado.ok()) {
        auto r = co_await esperar_perfil(canal, mio);
        if (!r.ok()) resultado = lib::falla(r.error());
    }
    // Whatever happened, OBS ends on the user's profile and without the bridge.
    auto ahora = co_await perfil_actual(canal);
    if (!ahora.ok() || *ahora != mio) {
        (void)co_await canal.una(con_perfil("SetCurrentProfile", mio));
        (void)co_await esperar_perfil(canal, mio);
    }
    (void)co_await canal.una(con_perfil("RemoveProfile", PUENTE));
    co_return resultado;
}

QCoro::Task<lib::Resultado<ResultadoRestauracion>> aplicar(Instantanea inst, Canal& canal) {
    if (inst.version != VERSION_FORMATO) co_return lib::falla(texto_otro_formato(inst.version));

    // First batch: everything the decisions below read, and nothing else, so
    // the last gate has nothing to judge in it. Every change goes in the last
    // batch, judged once as a whole.
    std::vector<Pedido> p1 = {
        pedido("GetVideoSettings"),
        pedido("GetStreamStatus"),
        pedido("GetRecordStatus"),
        pedido("GetVirtualCamStatus"),
        pedido_parametro("SimpleOutput", "VBitrate"),
    };
    std::optional<completo::RestauracionCompleta> rc;
    const std::size_t primera_completa = p1.size();
    if (inst.completo) {
        rc.emplace(*inst.completo, inst.procedencia.firmada);
        rc->con_items(respaldo::items_de(inst));
        for (auto& x : rc->lecturas()) p1.push_back(std::move(x));
    }
    auto r1 = co_await lote_por_pedido(canal, std::move(p1));

    // The profile parameters first in the last batch, the bitrate read right
    // after them: they depend on nothing.
    std::vector<Pedido> final;
    std::vector<PasoRestauracion> pasos;
    std::vector<std::optional<std::size_t>> pedido_perfil;  // each accepted parameter's place in it
    for (const auto& par : inst.perfil) {
        if (motivo_rechazo(par)) {
            pedido_perfil.push_back(std::nullopt);
            continue;
        }
        pedido_perfil.push_back(final.size());
        final.push_back(pedido("SetProfileParameter", {{"parameterCategory", par.categoria},
                                                       {"parameterName", par.nombre},
                                                       {"parameterValue", par.valor}}));
    }
    const std::size_t bitrate_despues = final.size();
    final.push_back(pedido_parametro("SimpleOutput", "VBitrate"));

    // Video settings.
    const Video& v = inst.video;
    const char* VIDEO = "Resolución y fotogramas";
    std::optional<std::size_t> pedido_video, paso_video;
    {
        const Contestado& actual = r1[0];
        bool iguales = false;
        if (actual.ok() && !actual.valor().is_null()) {
            auto u = [&](const char* k) { return leer::entero_positivo(actual.valor(), k).value_or(0); };
            iguales = u("baseWidth") == v.anchoBase && u("baseHeight") == v.altoBase &&
                      u("outputWidth") == v.anchoSalida && u("outputHeight") == v.altoSalida &&
                      u("fpsNumerator") == v.fpsNumerador && u("fpsDenominator") == v.fpsDenominador;
        }
        const char* salida = activa(r1[1])   ? "emitiendo"
                             : activa(r1[2]) ? "grabando"
                             : activa(r1[3]) ? "con la cámara virtual encendida"
                                             : nullptr;
        if (iguales) {
            pasos.push_back({VIDEO, true, "ya estaban así"});
        } else if (salida) {
            // OBS does not change video settings while an output runs.
            pasos.push_back({VIDEO, false, std::string("estás ") + salida + ": se devuelve al acabar"});
        } else if (v.anchoBase != 0) {
            pedido_video = final.size();
            paso_video = pasos.size();
            pasos.push_back({VIDEO, false, std::nullopt});  // filled from the last batch
            final.push_back(pedido("SetVideoSettings", {{"baseWidth", v.anchoBase},
                                                        {"baseHeight", v.altoBase},
                                                        {"outputWidth", v.anchoSalida},
                                                        {"outputHeight", v.altoSalida},
                                                        {"fpsNumerator", v.fpsNumerador},
                                                        {"fpsDenominator", v.fpsDenominador}}));
        }
    }

    // Bitrate: each parameter's step, filled from the last batch.
    const std::size_t primer_paso_perfil = pasos.size();
    for (const auto& par : inst.perfil) pasos.push_back({etiqueta_perfil(par), false, motivo_rechazo(par)});

    // Scenes and items.
    struct Simple {
        std::string que;
        std::size_t indice;
    };
    std::vector<Simple> simples;
    std::size_t inicio_completo = final.size();
    if (rc) {
        rc->leer(std::span<const Contestado>(r1).subspan(primera_completa));
        co_await rc->crear(canal);
        inicio_completo = final.size();
        for (auto& x : rc->ajustes()) final.push_back(std::move(x));
    } else {
        // A group's items are set by the group's name, as a scene's by the scene's.
        std::vector<const EscenaGuardada*> contenedores;
        for (const auto& e : inst.escenas) contenedores.push_back(&e);
        for (const auto& g : inst.grupos) contenedores.push_back(&g);
        for (const auto* e : contenedores) {
            const auto& escena = *e;
            for (const auto& f : escena.fuentes) {
                const std::string base = escena.nombre + " · " + f.nombre;
                Json d = {{"sceneName", escena.nombre}, {"sceneItemId", f.id}};
                if (f.posicion) {
                    Json dt = d;
                    dt["sceneItemTransform"] = {{"positionX", numero_o_nulo((*f.posicion)[0])},
                                                {"positionY", numero_o_nulo((*f.posicion)[1])}};
                    simples.push_back({base + " a su sitio", final.size()});
                    final.push_back(pedido("SetSceneItemTransform", std::move(dt)));
                }
                d["sceneItemEnabled"] = f.visible;
                simples.push_back({base, final.size()});
                final.push_back(pedido("SetSceneItemEnabled", std::move(d)));
            }
        }
        // OBS refits a group around its items on a video frame of its own,
        // moving the group one way and its items the other. A frame that
        // falls after the group was put back and before its items were would
        // leave the group off by the refit: each group is put back again
        // after its items (a frame after that finds them as they were fitted,
        // and moves nothing).
        for (const auto& e : inst.escenas)
            for (const auto& f : e.fuentes) {
                const bool es_grupo = std::any_of(inst.grupos.begin(), inst.grupos.end(),
                                                  [&](const EscenaGuardada& g) { return g.nombre == f.nombre; });
                if (!es_grupo || !f.posicion) continue;
                Json dt = {{"sceneName", e.nombre}, {"sceneItemId", f.id}};
                dt["sceneItemTransform"] = {{"positionX", numero_o_nulo((*f.posicion)[0])},
                                            {"positionY", numero_o_nulo((*f.posicion)[1])}};
                simples.push_back({e.nombre + " · " + f.nombre + " a su sitio, tras lo que hay dentro", final.size()});
                final.push_back(pedido("SetSceneItemTransform", std::move(dt)));
            }
    }
    const std::size_t fin_completo = final.size();

    // The scene on air, always last.
    std::optional<std::size_t> pedido_escena;
    if (!inst.escenaActual.empty()) {
        pedido_escena = final.size();
        final.push_back(pedido("SetCurrentProgramScene", {{"sceneName", inst.escenaActual}}));
    }

    std::vector<Contestado> rf = co_await lote_por_pedido(canal, std::move(final));

    if (pedido_video) pasos[*paso_video] = paso_de_resultado(VIDEO, rf[*pedido_video]);
    for (std::size_t i = 0; i < inst.perfil.size(); ++i)
        if (pedido_perfil[i]) pasos[primer_paso_perfil + i] = paso_de_resultado(etiqueta_perfil(inst.perfil[i]), rf[*pedido_perfil[i]]);
    {
        // A new bitrate reaches a running stream only through a profile switch.
        auto antes = valor_parametro(r1[4]);
        auto despues = valor_parametro(rf[bitrate_despues]);
        bool igual = (antes && despues && *antes == *despues) || (!antes && !despues);
        if (!igual && activa(r1[1])) {
            auto r = co_await bitrate_en_directo(canal);
            pasos.insert(pasos.begin() + static_cast<std::ptrdiff_t>(primer_paso_perfil + inst.perfil.size()),
                         r.ok() ? PasoRestauracion{"Bitrate en el directo", true, std::nullopt}
                                : PasoRestauracion{"Bitrate en el directo", false, r.error()});
        }
    }
    if (rc) {
        rc->anotar(std::span<const Contestado>(rf).subspan(inicio_completo, fin_completo - inicio_completo), pasos);
    } else {
        for (const auto& s : simples) pasos.push_back(paso_de_resultado(s.que, rf[s.indice]));
    }
    if (pedido_escena)
        pasos.push_back(paso_de_resultado("Volver a la escena «" + inst.escenaActual + "»", rf[*pedido_escena]));
    co_return contar(std::move(pasos));
}

namespace {

constexpr std::size_t TOPE_MARCA = 4096;

std::filesystem::path ruta_marca(const std::filesystem::path& carpeta, std::string_view previo) {
    return carpeta / std::filesystem::path(std::u8string(previo.begin(), previo.end()) +
                                           std::u8string(SUFIJO_RESTAURANDO.begin(), SUFIJO_RESTAURANDO.end()));
}

std::string nota_restauracion(std::uint64_t cuando) {
    nlohmann::json j = nlohmann::json::object();
    j["cuando"] = cuando;
    j["desde"] = ahora_unix();
    return j.dump();
}

// The marks of the restores running in this process: not interrupted ones,
// whoever looks at the folder meanwhile.
struct EnMarcha {
    std::mutex cerrojo;
    std::set<std::filesystem::path> marcas;
};
EnMarcha& en_marcha() {
    static EnMarcha m;
    return m;
}
bool corre(const std::filesystem::path& marca) {
    auto& m = en_marcha();
    std::lock_guard g(m.cerrojo);
    return m.marcas.contains(marca);
}

}  // namespace

// The mark of one restore, on disk and in this process's list, from before
// its first change until its line is written; a kill leaves the file.
class MarcaRestauracion {
public:
    explicit MarcaRestauracion(std::filesystem::path ruta) : ruta_(std::move(ruta)) {
        auto& m = en_marcha();
        std::lock_guard g(m.cerrojo);
        m.marcas.insert(ruta_);
    }
    ~MarcaRestauracion() {
        std::error_code ec;
        std::filesystem::remove(ruta_, ec);
        auto& m = en_marcha();
        std::lock_guard g(m.cerrojo);
        m.marcas.erase(ruta_);
    }
    MarcaRestauracion(const MarcaRestauracion&) = delete;
    MarcaRestauracion& operator=(const MarcaRestauracion&) = delete;

private:
    std::filesystem::path ruta_;
};

std::vector<RestauracionInterrumpida> restauraciones_interrumpidas(const std::filesystem::path& carpeta) {
    std::vector<RestauracionInterrumpida> r;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = nombre_de(it->path());
        if (!nombre.ends_with(SUFIJO_RESTAURANDO)) continue;
        std::error_code e;
        if (!std::filesystem::is_regular_file(it->symlink_status(e)) || e) continue;
        RestauracionInterrumpida i;
        i.previo = nombre.substr(0, nombre.size() - SUFIJO_RESTAURANDO.size());
        if (!nombre_respaldo_valido(i.previo) || !i.previo.starts_with("obs-") || !tiene_extension_json(i.previo) ||
            corre(it->path()))
            continue;
        if (auto bytes = lib::leer_archivo(it->path(), TOPE_MARCA); bytes.ok()) {
            if (auto j = json::interpretar(*bytes); j.ok() && j->is_object()) {
                i.cuando = leer::entero_positivo(*j, "cuando").value_or(0);
                i.desde = leer::entero_positivo(*j, "desde").value_or(0);
            }
        }
        r.push_back(std::move(i));
    }
    return r;
}

void quitar_marca_restauracion(const std::filesystem::path& carpeta, std::string_view previo) {
    std::error_code ec;
    std::filesystem::remove(ruta_marca(carpeta, previo), ec);
}

std::string titulo_restauracion(std::uint64_t cuando) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(cuando));
    return "Volver al respaldo del " + t.toString("d/M").toStdString() + " a las " + t.toString("HH:mm").toStdString();
}

QCoro::Task<lib::Resultado<ResultadoRestauracion>> restaurar(Instantanea inst, Canal& canal,
                                                             std::filesystem::path carpeta) {
    if (inst.version != VERSION_FORMATO) co_return lib::falla(texto_otro_formato(inst.version));
    auto ahora = co_await capturar(canal, ahora_unix());
    if (!ahora.ok())
        co_return lib::falla("No pude leer cómo está OBS ahora, así que no he devuelto nada: " + ahora.error().mensaje);
    // Written while the caller holds the lock: nothing changes OBS before the
    // way back from this restore is safe on disk.
    auto escrito = guardar(*ahora, carpeta);
    if (!escrito.ok())
        co_return lib::falla("No pude guardar cómo está OBS ahora, así que no he devuelto nada: " + escrito.error());
    std::vector<std::string> cambios = diferencias(*ahora, inst);
    // Noted before the first change: a kill from here on leaves the mark,
    // and the next start gives the restore its line and its undo.
    const std::string previo = nombre_de(*escrito);
    const auto marca = ruta_marca(carpeta, previo);
    if (auto anotada = lib::escribir_archivo_atomico(marca, nota_restauracion(inst.cuando)); !anotada.ok())
        co_return lib::falla("No pude anotar que empiezo a devolver OBS, así que no he devuelto nada: " + anotada.error());
    auto en_curso = std::make_shared<const MarcaRestauracion>(marca);
    lib::punto_de_corte("restauracion-anotada");
    auto r = co_await aplicar(std::move(inst), canal);
    lib::punto_de_corte("restauracion-aplicada");
    if (!r.ok()) co_return r;
    if (r->fallidos > 0) {
        // Some of it did not go back: what changed is what OBS holds now, not
        // what the snapshot said. Without that read nothing is claimed.
        auto despues = co_await capturar(canal, ahora_unix());
        cambios = despues.ok() ? diferencias(*ahora, *despues) : std::vector<std::string>{};
    }
    r->diferencias = std::move(cambios);
    r->respaldoPrevio = previo;
    // The mark stays while the caller writes the line from this result.
    r->marca.marca = std::move(en_curso);
    co_return r;
}

QCoro::Task<lib::Resultado<ResultadoRestauracion>> restaurar(Instantanea instantanea, ClienteObs& cliente) {
    auto carpeta = carpeta_respaldos();
    if (!carpeta.ok())
        co_return lib::falla("No pude guardar cómo está OBS ahora, así que no he devuelto nada: " + carpeta.error());
    auto canal = canal_de(cliente);
    co_return co_await restaurar(std::move(instantanea), *canal, *carpeta);
}

namespace {
lib::Gancho<AnotarRestauracion>& gancho_anotar() {
    static lib::Gancho<AnotarRestauracion> g;
    return g;
}
}  // namespace

void fijar_anotar_restauracion(AnotarRestauracion anotar) { gancho_anotar().fijar(std::move(anotar)); }

void anotar_restauracion(std::string titulo, std::string archivo, const ResultadoRestauracion& resultado) {
    if (auto anotar = gancho_anotar().leer()) anotar(std::move(titulo), std::move(archivo), resultado);
}

}  // namespace obs::respaldo
