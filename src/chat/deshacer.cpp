#include "chat/deshacer.hpp"

#include <QCoroFuture>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <unordered_map>
#include <vector>

#include "lib/base/cuenta.hpp"
#include "lib/pool.hpp"
#include "obs/canal.hpp"
#include "obs/error.hpp"

#include "chat/ejecutar.hpp"
#include "chat/refrescar_disenos.hpp"
#include "estudio/disenos/previas.hpp"
#include "lib/base/gancho.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/acciones/restauracion.hpp"
#include "obs/audio/cadena.hpp"
#include "obs/montaje/quitar.hpp"
#include "obs/montaje/registro.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/diferencias.hpp"
#include "obs/respaldo/firma.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/respaldo/renombradas.hpp"
#include "obs/respaldo/solo.hpp"

namespace chat {

namespace {

lib::Gancho<DeshacerPlan>& gancho_plan() {
    static lib::Gancho<DeshacerPlan> g;
    return g;
}

lib::Gancho<PlanVuelveConRespaldo>& gancho_vuelve() {
    static lib::Gancho<PlanVuelveConRespaldo> g;
    return g;
}

lib::Gancho<PreviaPlan>& gancho_previa_plan() {
    static lib::Gancho<PreviaPlan> g;
    return g;
}

// A plan journal through the plans' own undo, which writes its history line.
QCoro::Task<lib::Resultado<Deshecho>> por_plan(std::string archivo, std::optional<std::string> titulo,
                                               std::shared_ptr<obs::EstadoObs> estado,
                                               std::optional<std::string> palabra,
                                               std::optional<std::string> confirmado) {
    DeshacerPlan deshacer_plan = gancho_plan().leer();
    if (!deshacer_plan) co_return lib::falla(std::string("Deshacer un plan todavía no está disponible en esta versión de david."));
    auto r = co_await deshacer_plan(archivo, std::move(estado), std::move(palabra), std::move(confirmado));
    if (!r.ok()) co_return lib::falla(r.error());
    ResultadoRestauracion informe = std::move(r).valor();
    auto recibo = obs::acciones::recibo(
        "obs.restaurar", titulo ? "Deshecho: " + *titulo : std::string("Dejado como estaba"),
        lib::cuenta(informe.pasos.size(), "paso", "pasos") + " por devolver",
        lib::cuenta(informe.aplicados, "aplicado", "aplicados") + ", " + lib::cuenta(informe.fallidos, "falló", "fallaron"),
        informe.fallidos == 0, archivo, false, obs::respaldo::ahora_unix());
    co_return Deshecho{std::move(informe), std::move(recibo)};
}

bool cifras(std::string_view t) {
    // Counters and Unix seconds fit in 20 digits; anything longer is not ours.
    if (t.empty() || t.size() > 20) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// <prefix><n>.json or <prefix><n>-<k>.json: the names the program gives to
// files named after a time or a counter.
bool numerado(std::string_view archivo, std::string_view prefijo) {
    constexpr std::string_view json = ".json";
    if (!archivo.starts_with(prefijo) || !archivo.ends_with(json)) return false;
    if (archivo.size() < prefijo.size() + json.size()) return false;
    std::string_view medio = archivo.substr(prefijo.size(), archivo.size() - prefijo.size() - json.size());
    const auto guion = medio.find('-');
    if (guion == std::string_view::npos) return cifras(medio);
    return cifras(medio.substr(0, guion)) && cifras(medio.substr(guion + 1));
}

bool id_de_plan(std::string_view archivo) {
    constexpr std::string_view prefijo = "plan-", json = ".json";
    if (!archivo.starts_with(prefijo) || !archivo.ends_with(json)) return false;
    if (archivo.size() <= prefijo.size() + json.size() || archivo.size() > 120) return false;
    for (char c : archivo.substr(prefijo.size(), archivo.size() - prefijo.size() - json.size())) {
        const bool bien = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!bien) return false;
    }
    return true;
}

lib::Falla<std::string> fallo(std::string_view texto) { return lib::falla(std::string(texto)); }

// One step per design page put back, removed or not: the designs by name.
std::vector<obs::respaldo::PasoRestauracion> pasos_de_paginas(const estudio::disenos::Devueltas& d) {
    std::vector<obs::respaldo::PasoRestauracion> pasos;
    const auto nombre = [](estudio::disenos::Pieza p) {
        return "«" + std::string(estudio::disenos::info_pieza(p).nombre) + "»";
    };
    for (auto p : d.puestas) pasos.push_back({"Volver a poner el diseño " + nombre(p) + " de antes", true, std::nullopt});
    for (auto p : d.quitadas)
        pasos.push_back({"Quitar el diseño " + nombre(p) + ", que antes no estaba", true, std::nullopt});
    for (auto p : d.fallidas) pasos.push_back({"Devolver el diseño " + nombre(p) + " a como estaba", false, std::nullopt});
    // What a later write replaced is that write's, and stays.
    for (auto p : d.conservadas)
        pasos.push_back({"Dejar el diseño " + nombre(p) + " como está", true,
                         std::string("lo escribiste otra vez después, y eso se queda")});
    if (d.ultimo_conservado)
        pasos.push_back({"Dejar como está el último diseño que escribiste", true,
                         std::string("es de una escritura de después, y eso se queda")});
    return pasos;
}

// Of those steps, the ones that leave something as it is: not put back.
std::size_t dejadas(const estudio::disenos::Devueltas& d) {
    return d.conservadas.size() + (d.ultimo_conservado ? 1 : 0);
}

obs::acciones::Recibo recibo_de(const std::optional<std::string>& titulo, std::string sin_titulo, std::string antes,
                                std::string despues, bool verificado, std::string archivo,
                                std::string_view accion = "obs.restaurar") {
    return obs::acciones::recibo(std::string(accion), titulo ? "Deshecho: " + *titulo : std::move(sin_titulo),
                                 std::move(antes), std::move(despues), verificado, std::move(archivo), false,
                                 obs::respaldo::ahora_unix());
}

// The undo's history line, written on the pool. Later undos, «Ya deshecho
// con …» and «Deshaz lo último» are told from it: a line that could not be
// written is said on the receipt, never passed over.
QCoro::Task<obs::acciones::Recibo> anotado(std::filesystem::path carpeta, obs::acciones::Recibo recibo,
                                           std::optional<std::string> deshace = std::nullopt,
                                           std::optional<std::string> deshaceSolo = std::nullopt) {
    auto escritura = lib::en_pool([&carpeta, &recibo, &deshace, &deshaceSolo] {
        return obs::acciones::historial::anotar(carpeta, recibo, deshace, deshaceSolo);
    });
    auto escrito = co_await std::move(escritura);
    if (!escrito.ok()) recibo.despues += textos::SIN_HISTORIAL;
    co_return recibo;
}

// The title of the undo that took back the change whose file is `archivo`
// (the oldest line that names it), or nothing.
std::optional<std::string> quien_lo_deshizo(const std::filesystem::path& respaldos, const std::string& archivo) {
    const auto historial = obs::acciones::historial::leer(respaldos);
    const auto marcas = deshechos(historial);
    for (std::size_t i = historial.size(); i-- > 0;) {
        if (historial[i].respaldo != archivo) continue;
        if (marcas[i]) return historial[*marcas[i]].titulo;
        return std::nullopt;
    }
    return std::nullopt;
}

// The snapshot road: read the file, then put OBS back under the lock and
// write the history line before the lock is released.
QCoro::Task<lib::Resultado<Deshecho>> por_respaldo(std::string archivo, std::optional<std::string> titulo,
                                                   std::shared_ptr<obs::EstadoObs> estado,
                                                   std::optional<std::string> confirmado) {
    if (!nombre_propio(Camino::respaldo, archivo)) co_return fallo(textos::SIN_ESE_RESPALDO);
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) co_return fallo(carpeta.error());
    const std::filesystem::path ruta = *carpeta / archivo;
    // A change an undo already took back: its snapshot holds, besides it,
    // what that undo took away, and putting it back would bring that back.
    {
        const std::filesystem::path respaldos = *carpeta;
        auto mirar = lib::en_pool([respaldos, archivo] { return quien_lo_deshizo(respaldos, archivo); });
        if (auto por = co_await std::move(mirar)) co_return fallo(textos::ya_deshecho(*por));
    }
    auto lectura = lib::en_pool([ruta, confirmado] { return obs::respaldo::leer_instantanea(ruta, confirmado); });
    auto leida = co_await std::move(lectura);
    if (!leida.ok()) co_return fallo(leida.error().ajeno ? leida.error().texto : std::string(textos::SIN_ESE_RESPALDO));

    if (!estado) co_return fallo(textos::SIN_OBS_PARA_DEVOLVER);
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return fallo(textos::SIN_OBS_PARA_DEVOLVER);
    auto r = co_await obs::respaldo::restaurar(std::move(leida).valor(), **conexion);
    if (!r.ok()) co_return fallo(r.error());
    ResultadoRestauracion informe = std::move(r).valor();
    // OBS as it was also shows the pages it showed then: the design writes
    // made since go back with it, the newest first, as its warning said.
    const std::filesystem::path respaldos = *carpeta;
    const std::filesystem::path disenos = estudio::disenos::carpeta_disenos();
    auto paginas = lib::en_pool([respaldos, disenos, archivo] {
        ResultadoRestauracion r;
        const auto despues = posteriores(obs::acciones::historial::leer(respaldos), archivo);
        for (auto e = despues.rbegin(); e != despues.rend(); ++e) {
            if (camino_de(e->respaldo) != Camino::disenos) continue;
            auto d = estudio::disenos::devolver_previas(respaldos, disenos, e->respaldo, std::nullopt);
            if (!d.ok()) {
                r.pasos.push_back({"Devolver " + e->titulo + " a como estaban", false, d.error().texto});
                r.fallidos += 1;
                continue;
            }
            for (auto& p : pasos_de_paginas(*d)) {
                (p.ok ? r.aplicados : r.fallidos) += 1;
                r.pasos.push_back(std::move(p));
            }
            r.aplicados -= dejadas(*d);
            if (d->fallidas.empty()) r.diferencias.push_back(e->titulo + ": como estaban antes");
        }
        return r;
    });
    ResultadoRestauracion con_paginas = co_await std::move(paginas);
    informe.aplicados += con_paginas.aplicados;
    informe.fallidos += con_paginas.fallidos;
    for (auto& p : con_paginas.pasos) informe.pasos.push_back(std::move(p));
    for (auto& d : con_paginas.diferencias) informe.diferencias.push_back(std::move(d));
    // The undo is itself undone through the snapshot of the present that
    // the restore wrote first.
    auto recibo = obs::acciones::recibo_restauracion(titulo ? "Deshecho: " + *titulo : std::string("Dejado como estaba"),
                                                     informe, obs::respaldo::ahora_unix());
    // The line names the snapshot put back: what it took back is told from it.
    recibo = co_await anotado(*carpeta, std::move(recibo), archivo);
    conexion.soltar();
    co_return Deshecho{std::move(informe), std::move(recibo)};
}

// The design pages road: the pages the write replaced go back first (they
// need no OBS) and the designs it created go; then, under the lock, the
// sources the write moved go back to their files (an older record's
// snapshot is put back whole, as that version's undo did).
QCoro::Task<lib::Resultado<Deshecho>> por_disenos(std::string archivo, std::optional<std::string> titulo,
                                                  std::shared_ptr<obs::EstadoObs> estado,
                                                  std::optional<std::string> confirmado) {
    if (!nombre_propio(Camino::disenos, archivo)) co_return fallo(textos::SIN_ESOS_DISENOS);
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) co_return fallo(carpeta.error());
    const std::filesystem::path respaldos = *carpeta;
    const std::filesystem::path disenos = estudio::disenos::carpeta_disenos();
    auto trabajo = lib::en_pool([respaldos, disenos, archivo, confirmado] {
        return estudio::disenos::devolver_previas(respaldos, disenos, archivo, confirmado);
    });
    auto devueltas = co_await std::move(trabajo);
    if (!devueltas.ok())
        co_return fallo(devueltas.error().ajeno ? devueltas.error().texto : std::string(textos::SIN_ESOS_DISENOS));

    std::vector<obs::respaldo::PasoRestauracion> pasos = pasos_de_paginas(*devueltas);
    const std::size_t paginas = pasos.size() - dejadas(*devueltas);
    ResultadoRestauracion informe = obs::respaldo::contar(std::move(pasos));
    informe.aplicados -= dejadas(*devueltas);
    bool en_obs = false;
    if (!devueltas->fuentes.empty()) {
        const auto sin_obs = [&informe, &devueltas](std::string_view detalle) {
            for (const auto& f : devueltas->fuentes)
                informe.pasos.push_back({"Devolver «" + f.nombre + "» a su página de antes", false, std::string(detalle)});
            informe.fallidos += devueltas->fuentes.size();
        };
        if (!estado) {
            sin_obs(textos::SIN_OBS_PARA_DEVOLVER);
        } else {
            auto conexion = co_await estado->conexion->tomar();
            if (!conexion->has_value()) {
                sin_obs(textos::SIN_OBS_PARA_DEVOLVER);
            } else {
                auto canal = obs::canal_de(**conexion);
                auto devolviendo = devolver_fuentes(*canal, disenos, devueltas->fuentes);
                const FuentesDevueltas vueltas = co_await std::move(devolviendo);
                canal.reset();
                for (const auto& [lista, ok] : {std::pair{&vueltas.puestas, true}, std::pair{&vueltas.fallidas, false}})
                    for (const auto& n : *lista)
                        informe.pasos.push_back({"Devolver «" + n + "» a su página de antes", ok,
                                                 ok ? std::nullopt : std::optional<std::string>(textos::FUENTE_CAMBIADA)});
                informe.aplicados += vueltas.puestas.size();
                informe.fallidos += vueltas.fallidas.size();
                // What OBS was read back for is checked in OBS.
                en_obs = vueltas.fallidas.empty();
            }
            conexion.soltar();
        }
    } else if (!devueltas->respaldo.empty()) {
        const auto sin_obs = [&informe](std::string detalle) {
            informe.pasos.push_back({"Devolver las fuentes de OBS a como estaban", false, std::move(detalle)});
            informe.fallidos += 1;
        };
        // Only a snapshot name of our own is opened, and only with its tag.
        std::optional<obs::respaldo::Instantanea> leida;
        if (nombre_propio(Camino::respaldo, devueltas->respaldo)) {
            const std::filesystem::path ruta = respaldos / devueltas->respaldo;
            auto lectura = lib::en_pool([ruta] { return obs::respaldo::leer_instantanea(ruta, std::nullopt); });
            auto r = co_await std::move(lectura);
            if (r.ok()) leida = std::move(r).valor();
        }
        if (!leida) {
            sin_obs(std::string(textos::SIN_ESE_RESPALDO));
        } else if (!estado) {
            sin_obs(std::string(textos::SIN_OBS_PARA_DEVOLVER));
        } else {
            auto conexion = co_await estado->conexion->tomar();
            if (!conexion->has_value()) {
                sin_obs(std::string(textos::SIN_OBS_PARA_DEVOLVER));
            } else {
                auto r = co_await obs::respaldo::restaurar(std::move(*leida), **conexion);
                if (!r.ok()) {
                    sin_obs(r.error());
                } else {
                    en_obs = true;
                    for (auto& p : r->pasos) informe.pasos.push_back(std::move(p));
                    informe.aplicados += r->aplicados;
                    informe.fallidos += r->fallidos;
                    informe.diferencias = std::move(r->diferencias);
                    informe.respaldoPrevio = std::move(r->respaldoPrevio);
                    // The restore's mark stays until the line below is written.
                    informe.marca = std::move(r->marca);
                }
            }
            conexion.soltar();
        }
    }
    // Only what OBS was read back for is checked in OBS: pages alone are not.
    auto recibo = recibo_de(titulo, "Diseños de antes devueltos", lib::cuenta(paginas, "diseño", "diseños") + " por devolver",
                            lib::cuenta(informe.aplicados, "devuelto", "devueltos") + ", " +
                                lib::cuenta(informe.fallidos, "falló", "fallaron"),
                            en_obs && informe.fallidos == 0, archivo, obs::acciones::historial::DESHACER_DISENOS);
    recibo = co_await anotado(respaldos, std::move(recibo));
    co_return Deshecho{std::move(informe), std::move(recibo)};
}

// The microphone road: the chain's receipt names the filters david put on;
// exactly those are removed, and the receipt is renamed only when all went.
QCoro::Task<lib::Resultado<Deshecho>> por_cadena(std::string archivo, std::optional<std::string> titulo,
                                                 std::shared_ptr<obs::EstadoObs> estado,
                                                 std::optional<std::string> confirmado) {
    if (!nombre_propio(Camino::micro, archivo)) co_return fallo(textos::SIN_ESA_CADENA);
    auto carpeta = obs::audio::carpeta_audio();
    if (!carpeta.ok()) co_return fallo(textos::SIN_ESA_CADENA);
    const std::filesystem::path ruta = *carpeta / archivo;
    auto lectura = lib::en_pool([ruta, confirmado] { return obs::audio::leer_cadena(ruta, confirmado); });
    auto leida = co_await std::move(lectura);
    if (!leida.ok()) co_return fallo(leida.error().ajeno ? leida.error().texto : std::string(textos::SIN_ESA_CADENA));
    const obs::audio::CadenaMicro cadena = std::move(leida).valor();

    if (!estado) co_return fallo(obs::textos::NO_CONECTADO);
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return fallo(obs::textos::NO_CONECTADO);
    auto canal = obs::canal_de(**conexion);
    const std::vector<std::string> fallos = co_await obs::audio::quitar_cadena(*canal, cadena);
    canal.reset();
    if (fallos.empty()) (void)obs::audio::marcar_quitada(*carpeta, archivo);
    conexion.soltar();

    ResultadoRestauracion informe;
    for (const auto& filtro : cadena.filtrosCreados) {
        bool ok = true;
        for (const auto& f : fallos)
            if (f.starts_with(filtro + ": ")) ok = false;
        informe.pasos.push_back({"Quitar «" + filtro + "» de «" + cadena.entrada + "»", ok, std::nullopt});
    }
    informe.fallidos = fallos.size();
    informe.aplicados = cadena.filtrosCreados.size() > fallos.size() ? cadena.filtrosCreados.size() - fallos.size() : 0;
    std::string despues = "sin la cadena de david";
    if (!fallos.empty()) {
        despues = "no se pudieron quitar: ";
        for (std::size_t i = 0; i < fallos.size(); ++i) despues += (i ? ", " : "") + fallos[i];
    }
    auto recibo = recibo_de(titulo, "Filtros del micro «" + cadena.entrada + "» quitados",
                            lib::cuenta(cadena.filtrosCreados.size(), "filtro", "filtros") + " de david en «" + cadena.entrada + "»",
                            std::move(despues), fallos.empty(), archivo);
    co_return Deshecho{std::move(informe), std::move(recibo)};
}

// The montage road: the record names what the montage created; exactly that
// is taken out of OBS, and the record is renamed only when all of it went.
QCoro::Task<lib::Resultado<Deshecho>> por_montaje(std::string archivo, std::optional<std::string> titulo,
                                                  std::shared_ptr<obs::EstadoObs> estado,
                                                  std::optional<std::string> confirmado) {
    if (!nombre_propio(Camino::montaje, archivo) || !obs::montaje::es_nombre_de_montaje(archivo))
        co_return fallo(textos::SIN_ESE_MONTAJE);
    auto carpeta = obs::montaje::carpeta_montajes();
    if (!carpeta.ok()) co_return fallo(textos::SIN_ESE_MONTAJE);
    const std::filesystem::path ruta = *carpeta / archivo;
    auto lectura = lib::en_pool([ruta, confirmado] { return obs::montaje::leer_montaje(ruta, confirmado); });
    auto leido = co_await std::move(lectura);
    if (!leido.ok()) co_return fallo(leido.error().ajeno ? leido.error().texto : std::string(textos::SIN_ESE_MONTAJE));

    if (!estado) co_return fallo(textos::SIN_OBS_PARA_QUITAR);
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return fallo(textos::SIN_OBS_PARA_QUITAR);
    auto canal = obs::canal_de(**conexion);
    auto r = co_await obs::montaje::deshacer_montaje(*canal, std::move(leido).valor());
    canal.reset();
    if (!r.ok()) co_return fallo(r.error().mensaje);
    const obs::montaje::Quitado quitado = std::move(r).valor();
    if (quitado.fallidas.empty()) (void)obs::montaje::marcar_deshecho(*carpeta, archivo);

    ResultadoRestauracion informe;
    for (const auto& q : quitado.quitadas) informe.pasos.push_back({"Quitar " + q, true, std::nullopt});
    for (const auto& f : quitado.fallidas) informe.pasos.push_back({"Quitar " + f, false, std::nullopt});
    for (const auto& c : quitado.conservadas)
        informe.pasos.push_back({"Dejar " + c + ": la usa una escena que no es del montaje", true, std::nullopt});
    informe.aplicados = quitado.quitadas.size();
    informe.fallidos = quitado.fallidas.size();
    auto recibo = recibo_de(titulo, "Montaje quitado",
                            lib::cuenta(informe.aplicados + informe.fallidos, "cosa puesta", "cosas puestas") +
                                " por david",
                            lib::cuenta(informe.aplicados, "quitada", "quitadas") + ", " +
                                lib::cuenta(informe.fallidos, "falló", "fallaron") + obs::montaje::cambio_al_aire(quitado),
                            quitado.fallidas.empty(), archivo);
    auto respaldos = obs::respaldo::carpeta_respaldos();
    if (respaldos.ok()) recibo = co_await anotado(*respaldos, std::move(recibo));
    else recibo.despues += textos::SIN_HISTORIAL;
    conexion.soltar();
    co_return Deshecho{std::move(informe), std::move(recibo)};
}

}  // namespace

void fijar_deshacer_plan(DeshacerPlan deshacer) { gancho_plan().fijar(std::move(deshacer)); }

void fijar_plan_vuelve_con_respaldo(PlanVuelveConRespaldo vuelve) { gancho_vuelve().fijar(std::move(vuelve)); }

void fijar_previa_plan(PreviaPlan previa) { gancho_previa_plan().fijar(std::move(previa)); }

bool nombre_valido(std::string_view archivo) {
    if (archivo.empty() || archivo.front() == '.') return false;
    return archivo.find_first_of(std::string_view("/:\\\0", 4)) == std::string_view::npos;
}

Camino camino_de(std::string_view archivo) {
    if (archivo.size() > 7 && archivo.starts_with("montaje-")) return Camino::montaje;
    if (archivo.size() >= 6 && archivo.starts_with("micro-") && archivo.ends_with(".json")) return Camino::micro;
    if (archivo.size() >= 5 && archivo.starts_with("plan-")) return Camino::plan;
    if (archivo.starts_with("disenos-")) return Camino::disenos;
    return Camino::respaldo;
}

bool nombre_propio(Camino camino, std::string_view archivo) {
    switch (camino) {
        case Camino::respaldo: return numerado(archivo, "obs-");
        case Camino::montaje: return numerado(archivo, "montaje-");
        case Camino::micro: return numerado(archivo, "micro-");
        case Camino::plan: return id_de_plan(archivo);
        case Camino::disenos: return estudio::disenos::es_nombre_de_previas(archivo);
    }
    return false;
}

QCoro::Task<lib::Resultado<Deshecho>> deshacer(std::string archivo, std::optional<std::string> titulo,
                                               std::shared_ptr<obs::EstadoObs> estado,
                                               std::optional<std::string> palabra,
                                               std::optional<std::string> confirmado) {
    if (!nombre_valido(archivo)) co_return fallo(textos::RESPALDO_NO_VALIDO);
    switch (camino_de(archivo)) {
        case Camino::respaldo: co_return co_await por_respaldo(std::move(archivo), std::move(titulo), std::move(estado), std::move(confirmado));
        case Camino::montaje:
            co_return co_await por_montaje(std::move(archivo), std::move(titulo), std::move(estado),
                                           std::move(confirmado));
        case Camino::micro:
            co_return co_await por_cadena(std::move(archivo), std::move(titulo), std::move(estado), std::move(confirmado));
        case Camino::disenos:
            co_return co_await por_disenos(std::move(archivo), std::move(titulo), std::move(estado),
                                           std::move(confirmado));
        case Camino::plan:
            if (!nombre_propio(Camino::plan, archivo)) co_return fallo("Ese plan no es válido.");
            co_return co_await por_plan(std::move(archivo), std::move(titulo), std::move(estado), std::move(palabra),
                                        std::move(confirmado));
    }
    co_return fallo(textos::RESPALDO_NO_VALIDO);
}

std::string instantanea_de(std::string_view archivo) {
    if (!nombre_valido(archivo)) return {};
    const Camino c = camino_de(archivo);
    if (c == Camino::respaldo) return std::string(archivo);
    if (c != Camino::disenos) return {};
    auto carpeta = obs::respaldo::carpeta_respaldos();
    return carpeta.ok() ? estudio::disenos::respaldo_obs_de(*carpeta, archivo) : std::string();
}

namespace {

using obs::acciones::historial::EntradaHistorial;

// Whether putting a whole snapshot back takes this line's change back.
bool vuelve_con_respaldo(const EntradaHistorial& e, const PlanVuelveConRespaldo& vuelve) {
    if (!e.reversible || e.respaldo.empty() || !nombre_valido(e.respaldo)) return false;
    const Camino c = camino_de(e.respaldo);
    if (c == Camino::plan) return vuelve && nombre_propio(c, e.respaldo) && vuelve(e.respaldo);
    return c == Camino::respaldo || c == Camino::disenos;
}

// A change the streamer can undo by itself: not an undo, with its file.
bool deshacible(const EntradaHistorial& e) {
    return !obs::acciones::historial::es_deshacer(e.accion) && e.reversible && !e.respaldo.empty() &&
           nombre_valido(e.respaldo);
}

constexpr std::string_view PREFIJO_DESHECHO = "Deshecho: ";

}  // namespace

std::string textos::ya_deshecho(std::string_view undo) {
    return "Este cambio ya está deshecho con «" + std::string(undo) +
           "»: no queda nada suyo por deshacer, así que no toco OBS.";
}

namespace {

// One undo as the history tells it, oldest-first positions: the line its
// work goes back to, and whether it put a whole snapshot back (else it took
// that one change back alone).
struct Deshacer {
    std::size_t momento = 0;
    bool entero = true;
};

// The work of deshechos, oldest first inside: position i is the moment just
// before line i. Each line is classified once (a plan's journal opened at
// most once), and each line's mark worked out once.
class Marcas {
public:
    explicit Marcas(const std::vector<EntradaHistorial>& historial)
        : historial_(historial), n_(historial.size()), vuelve_(n_), deshacer_(n_), sueltos_(n_), ultimo_entero_(n_ + 1) {
        const PlanVuelveConRespaldo plan = gancho_vuelve().leer();
        std::unordered_map<std::string, bool> plan_vuelve;
        for (std::size_t i = 0; i < n_; ++i) {
            const EntradaHistorial& e = h(i);
            primera_.try_emplace(e.respaldo, i);
            // A plan's journal is asked once, however many lines name it.
            const bool es_plan = e.reversible && !e.respaldo.empty() && nombre_valido(e.respaldo) &&
                                 camino_de(e.respaldo) == Camino::plan;
            if (es_plan && plan) {
                auto [it, nuevo] = plan_vuelve.try_emplace(e.respaldo, false);
                if (nuevo) it->second = vuelve_con_respaldo(e, plan);
                vuelve_[i] = it->second;
            } else {
                vuelve_[i] = !es_plan && vuelve_con_respaldo(e, plan);
            }
        }
        for (std::size_t k = 0; k < n_; ++k) {
            ultimo_entero_[k + 1] = ultimo_entero_[k];
            if (!obs::acciones::historial::es_deshacer(h(k).accion)) continue;
            deshacer_[k] = leer_deshacer(k);
            if (!deshacer_[k]) continue;
            if (deshacer_[k]->entero) ultimo_entero_[k + 1] = k;
            else sueltos_[deshacer_[k]->momento].push_back(k);
        }
    }

    // Newest first, as the history is.
    std::vector<std::optional<std::size_t>> todas() const {
        std::vector<std::optional<std::size_t>> r(n_);
        // A whole undo k going back to m leaves every line from m on taken
        // back by k, and every line before m as it stood at m: so the lines
        // are worked out a stretch at a time, from the newest, each stretch
        // at the moment its whole undo went back to. `ventana_` says, for
        // each undo position, the stretch in which an undo of one change
        // still counts (not overwritten by a whole undo after it).
        std::vector<bool> ventana(n_);
        std::size_t p = n_;
        while (p > 0) {
            const auto k = ultimo_entero_[p];
            const std::size_t desde = k ? deshacer_[*k]->momento : 0;
            for (std::size_t j = k ? *k + 1 : 0; j < p; ++j) ventana[j] = true;
            for (std::size_t i = desde; i < p; ++i) {
                std::optional<std::size_t> v;
                if (!vuelve_[i]) {
                    // Never touched by a whole undo: the newest undo of it.
                    if (!sueltos_[i].empty()) v = sueltos_[i].back();
                } else {
                    for (auto j = sueltos_[i].rbegin(); j != sueltos_[i].rend() && !v; ++j)
                        if (ventana[*j]) v = *j;
                    if (!v && k && i < *k) v = *k;
                }
                if (v) r[n_ - 1 - i] = n_ - 1 - *v;
            }
            p = desde;
        }
        return r;
    }

    // Whether putting a whole snapshot back takes back the change of line i
    // (newest first, as the history is).
    bool vuelve(std::size_t i) const { return vuelve_[n_ - 1 - i]; }

private:
    const EntradaHistorial& h(std::size_t i) const { return historial_[n_ - 1 - i]; }

    std::optional<std::size_t> primera(std::size_t k, const std::string& archivo) const {
        if (archivo.empty()) return std::nullopt;
        const auto it = primera_.find(archivo);
        if (it == primera_.end() || it->second >= k) return std::nullopt;
        return it->second;
    }

    // The undo line k: what it went back to, from what it names.
    std::optional<Deshacer> leer_deshacer(std::size_t k) const {
        const EntradaHistorial& u = h(k);
        // One setting put back alone: that change, and nothing else.
        if (u.deshaceSolo) return con(primera(k, *u.deshaceSolo), false);
        if (u.deshace) return con(primera(k, *u.deshace), true);
        // A record or a journal: the undo names the file it undid.
        if (!u.reversible) return con(primera(k, u.respaldo), false);
        // An older version's undo named the snapshot it put back.
        if (auto m = primera(k, u.respaldo); m && camino_de(u.respaldo) == Camino::respaldo) return Deshacer{*m, true};
        // An undo of the version before, which named nothing: the newest
        // snapshot change still standing with the title it undid, else the
        // newest snapshot change still standing.
        const std::string_view t = u.titulo;
        const bool con_titulo = t.starts_with(PREFIJO_DESHECHO);
        const std::string_view titulo = con_titulo ? t.substr(PREFIJO_DESHECHO.size()) : std::string_view{};
        const auto en_pie = [&](std::size_t i) {
            return h(i).reversible && nombre_valido(h(i).respaldo) && camino_de(h(i).respaldo) == Camino::respaldo &&
                   !en_el_momento(k, i);
        };
        for (std::size_t i = k; con_titulo && i-- > 0;)
            if (h(i).titulo == titulo && en_pie(i)) return Deshacer{i, true};
        for (std::size_t i = k; i-- > 0;)
            if (!obs::acciones::historial::es_deshacer(h(i).accion) && en_pie(i)) return Deshacer{i, true};
        return std::nullopt;
    }

    static std::optional<Deshacer> con(std::optional<std::size_t> m, bool entero) {
        if (!m) return std::nullopt;
        return Deshacer{*m, entero};
    }

    // The newest undo of line i alone, before position p and after `tras`.
    std::optional<std::size_t> suelto(std::size_t i, std::size_t p, std::optional<std::size_t> tras) const {
        const auto& s = sueltos_[i];
        auto j = std::lower_bound(s.begin(), s.end(), p);
        if (j == s.begin()) return std::nullopt;
        --j;
        if (tras && *j <= *tras) return std::nullopt;
        return *j;
    }

    // Line i's mark just before position p (only the undos before p count),
    // for the undos of an older version that went back to what still stood.
    std::optional<std::size_t> en_el_momento(std::size_t p, std::size_t i) const {
        for (;;) {
            const auto k = ultimo_entero_[p];
            if (!vuelve_[i] || !k || i >= *k) return suelto(i, p, std::nullopt);
            if (auto j = suelto(i, p, *k)) return j;
            if (i >= deshacer_[*k]->momento) return k;
            p = deshacer_[*k]->momento;
        }
    }

    const std::vector<EntradaHistorial>& historial_;
    std::size_t n_;
    std::vector<bool> vuelve_;
    std::vector<std::optional<Deshacer>> deshacer_;
    // For each line, the undos that took it back alone, oldest first.
    std::vector<std::vector<std::size_t>> sueltos_;
    // For each position p, the newest whole undo before it.
    std::vector<std::optional<std::size_t>> ultimo_entero_;
    std::unordered_map<std::string, std::size_t> primera_;
};

}  // namespace

std::vector<std::optional<std::size_t>> deshechos(const std::vector<EntradaHistorial>& historial) {
    return Marcas(historial).todas();
}

std::vector<EntradaHistorial> posteriores(const std::vector<EntradaHistorial>& historial, std::string_view archivo) {
    std::vector<EntradaHistorial> despues;
    if (archivo.empty()) return despues;
    // Newest first: walk back to the oldest line that names the file.
    std::size_t primera = historial.size();
    for (std::size_t i = 0; i < historial.size(); ++i)
        if (historial[i].respaldo == archivo) primera = i;
    if (primera == historial.size()) return despues;
    // The journals asked once, for the marks and for this list alike.
    const Marcas m(historial);
    const auto marcas = m.todas();
    for (std::size_t i = primera; i-- > 0;) {
        const auto& e = historial[i];
        // What an undo took back is back already: the restore leaves it so.
        // A later undo put back a moment after this change (else this one
        // would be taken back), which this restore goes behind anyway.
        if (e.respaldo == archivo || marcas[i] || obs::acciones::historial::es_deshacer(e.accion)) continue;
        if (m.vuelve(i)) despues.push_back(e);
    }
    return despues;
}

std::optional<EntradaHistorial> ultimo_cambio(const std::vector<EntradaHistorial>& historial) {
    const auto marcas = deshechos(historial);
    for (std::size_t i = 0; i < historial.size(); ++i)
        if (deshacible(historial[i]) && !marcas[i]) return historial[i];
    return std::nullopt;
}

nlohmann::ordered_json confirmar_en_json(const std::vector<EntradaHistorial>& lista,
                                         const std::vector<std::string>& diferencias, bool de_un_deshacer,
                                         const std::optional<std::string>& solo, const std::vector<std::string>& tuyos) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["tipo"] = "confirmar";
    o["aviso"] = lista.empty() && de_un_deshacer
                     ? std::string("Deshacer esto deja OBS como estaba antes de ese deshacer, así que vuelve a poner "
                                   "lo que quitó:")
                 : lista.empty()
                     ? std::string("Deshacer esto devuelve OBS entero a como estaba antes de este cambio, y eso cambia "
                                   "más cosas de las que dice esta línea:")
                 : lista.size() == 1
                     ? std::string("Deshacer esto devuelve OBS entero a como estaba antes, así que también deshace un "
                                   "cambio que hiciste después:")
                     : "Deshacer esto devuelve OBS entero a como estaba antes, así que también deshace los " +
                           std::to_string(lista.size()) + " cambios que hiciste después:";
    o["posteriores"] = posteriores_en_json(lista);
    o["diferencias"] = diferencias;
    if (solo) o["soloEsto"] = *solo;
    if (!tuyos.empty()) o["tuyos"] = tuyos;
    return o;
}

nlohmann::ordered_json posteriores_en_json(const std::vector<EntradaHistorial>& lista) {
    auto a = nlohmann::ordered_json::array();
    for (const auto& e : lista) {
        nlohmann::ordered_json x = nlohmann::ordered_json::object();
        x["titulo"] = e.titulo;
        x["antes"] = e.antes;
        x["despues"] = e.despues;
        x["cuando"] = e.cuando;
        a.push_back(std::move(x));
    }
    return a;
}

namespace {

// What the history says about the undo of `archivo`, read off the back-end thread.
struct Antes {
    std::vector<EntradaHistorial> posteriores;
    bool en_historial = false;   // a line names the file
    bool deshecho = false;       // an undo took that change back
    bool es_deshacer = false;    // that line is itself an undo
    std::optional<EntradaHistorial> linea;    // that line
    std::optional<std::string> deshecho_con;  // the title of the undo that took it back
    std::optional<obs::respaldo::Instantanea> objetivo;  // the snapshot the undo puts back
    // The snapshot taken right after the change, when a later line wrote one.
    bool hay_despues = false;
    std::optional<obs::respaldo::Instantanea> despues;
};

Antes leer_antes(const std::filesystem::path& respaldos, const std::string& archivo,
                 const std::optional<std::string>& confirmarAjeno) {
    Antes a;
    const auto historial = obs::acciones::historial::leer(respaldos);
    a.posteriores = posteriores(historial, archivo);
    const auto marcas = deshechos(historial);
    std::size_t linea = historial.size();
    for (std::size_t i = 0; i < historial.size(); ++i)
        if (historial[i].respaldo == archivo) linea = i;
    if (linea < historial.size()) {
        a.en_historial = true;
        a.deshecho = marcas[linea].has_value();
        if (marcas[linea]) a.deshecho_con = historial[*marcas[linea]].titulo;
        a.es_deshacer = obs::acciones::historial::es_deshacer(historial[linea].accion);
        a.linea = historial[linea];
        for (std::size_t i = linea; i-- > 0 && !a.hay_despues;) {
            const std::string& r = historial[i].respaldo;
            if (r == archivo || !nombre_propio(Camino::respaldo, r)) continue;
            a.hay_despues = true;
            if (auto d = obs::respaldo::leer_instantanea(respaldos / r); d.ok()) a.despues = std::move(d).valor();
        }
    }
    // Only the snapshot road puts a snapshot back by this name; a file not
    // david's is read only once the streamer said so (the undo asks first).
    if (camino_de(archivo) == Camino::respaldo && nombre_propio(Camino::respaldo, archivo))
        if (auto o = obs::respaldo::leer_instantanea(respaldos / archivo, confirmarAjeno); o.ok())
            a.objetivo = std::move(o).valor();
    return a;
}

// Whether the present value of the newest change's setting is still the one
// its receipt read back: otherwise the streamer set it again since, and that
// is theirs. A place is said in other figures on the receipt: not compared.
bool como_lo_dejo(const obs::respaldo::AjusteSolo& s, const std::string& hoy, const std::string& recibo) {
    if (s.ajuste == obs::respaldo::Ajuste::sitio) return true;
    return recibo.starts_with(hoy);
}

// The change as the history and the snapshots tell it: its line (none when
// no line names its file), the snapshot taken before it, and the one taken
// right after it when a later line wrote one (`hay_despues`: a later line
// did, whether or not it could be read).
struct Cambio {
    const EntradaHistorial* linea = nullptr;
    const obs::respaldo::Instantanea* objetivo = nullptr;
    const obs::respaldo::Instantanea* despues = nullptr;
    bool hay_despues = false;
};

Cambio cambio_de(const Antes& a) {
    return {a.linea ? &*a.linea : nullptr, a.objetivo ? &*a.objetivo : nullptr, a.despues ? &*a.despues : nullptr,
            a.hay_despues};
}

// The one setting the change touched, when it can go back alone: a change
// standing (not an undo, not undone), whose setting nothing since touched
// (OBS holds what the change left: the snapshot after it, or, for the newest
// change, what its receipt read back) and that is not back already. `ahora`
// names OBS's sources as the snapshot does (con_nombres_del_respaldo).
std::optional<obs::respaldo::AjusteSolo> solo_de(const Cambio& a, const obs::respaldo::Instantanea& ahora) {
    if (!a.linea || obs::acciones::historial::es_deshacer(a.linea->accion) || !a.objetivo) return std::nullopt;
    if (a.hay_despues && !a.despues) return std::nullopt;
    const obs::respaldo::Instantanea& despues = a.despues ? *a.despues : ahora;
    auto s = obs::respaldo::ajuste_de(a.linea->accion, a.linea->titulo, *a.objetivo, despues);
    if (!s) return std::nullopt;
    const auto hoy = obs::respaldo::valor_en(*s, ahora);
    if (!hoy || hoy != obs::respaldo::valor_en(*s, despues) || *hoy == obs::respaldo::valor_de(*s)) return std::nullopt;
    if (!a.despues && !como_lo_dejo(*s, *hoy, a.linea->despues)) return std::nullopt;
    return s;
}

// OBS now, with each source the streamer renamed since under the name the
// snapshot knows it by (renombradas.hpp), and those renames (now → then).
struct Visto {
    obs::respaldo::Instantanea instantanea;
    std::map<std::string, std::string> renombres;
};
Visto con_nombres_del_respaldo(const obs::respaldo::Instantanea& objetivo, const obs::respaldo::Instantanea& ahora) {
    auto r = obs::respaldo::reconocer(objetivo, ahora);
    return {obs::respaldo::con_nombres(ahora, r.renombres), std::move(r.renombres)};
}

// solo_de on OBS as it is now: the setting carries the name OBS gives its
// source now, so that it is sent to it and said by it.
std::optional<obs::respaldo::AjusteSolo> solo_ahora(const Cambio& a, const Visto& ahora) {
    auto s = solo_de(a, ahora.instantanea);
    if (!s) return s;
    for (const auto& [actual, antes] : ahora.renombres)
        if (antes == s->fuente) s->en_obs = actual;
    return s;
}

// "Volumen de «Música»: -20,0 dB → -8,0 dB": what putting it back changes.
std::string solo_en_texto(const obs::respaldo::AjusteSolo& s, const Visto& ahora) {
    return obs::respaldo::que_es(s) + ": " + obs::respaldo::valor_en(s, ahora.instantanea).value_or("?") + " → " +
           obs::respaldo::valor_de(s);
}

// Of the lines a whole return would change now, the ones the newest change
// made (no snapshot was taken after it): its own setting when it can go back
// alone, what its action changes otherwise. A rename, the scene on air the
// streamer chose, a sound or a source's settings the change did not touch
// are the streamer's since, never the change's.
std::vector<std::string> propias_del_ultimo(const EntradaHistorial& linea, const obs::respaldo::Instantanea& objetivo,
                                            const obs::respaldo::Instantanea& ahora,
                                            const std::vector<std::string>& diferencias,
                                            const std::optional<obs::respaldo::AjusteSolo>& solo) {
    std::vector<std::string> propias;
    const std::string_view accion = linea.accion;
    if (solo) {
        // What putting that setting back alone takes off the list.
        obs::respaldo::Instantanea devuelta = ahora;
        obs::respaldo::poner_en(devuelta, *solo);
        const auto quedan = obs::respaldo::diferencias(devuelta, objetivo);
        for (const auto& d : diferencias)
            if (std::find(quedan.begin(), quedan.end(), d) == quedan.end()) propias.push_back(d);
        return propias;
    }
    // A sound that cannot go back alone: gone, renamed beyond telling, or
    // set again since. Nothing of the list is the change's alone.
    if (accion == "audio.ajustar_volumen" || accion == "audio.silenciar_fuente") return propias;
    const auto empieza = [](std::string_view d, std::initializer_list<std::string_view> inicios) {
        return std::any_of(inicios.begin(), inicios.end(), [&](std::string_view i) { return d.starts_with(i); });
    };
    for (const auto& d : diferencias) {
        if (obs::respaldo::es_de_nombre(d)) continue;
        bool suya = false;
        if (d.starts_with(obs::respaldo::kEscenaAlAire)) {
            // Its scene, only while the one it put on air is still there.
            suya = accion == "obs.cambiar_escena" && ahora.escenaActual == linea.despues;
        } else if (accion == "obs.borrar_escena" || accion == "obs.borrar_fuente") {
            suya = empieza(d, {"Vuelve la escena «", "Vuelve la fuente «"}) ||
                   (d.starts_with("«") && d.find(" vuelve a «") != std::string::npos);
        } else if (accion == "obs.cambiar_bitrate") {
            suya = d.starts_with("Bitrate");
        } else if (accion == "obs.cambiar_salida") {
            suya = empieza(d, {"Lienzo", "Resolución de salida", "Fotogramas por segundo"});
        } else if (accion == "obs.cambiar_escena") {
            suya = false;
        } else if (accion == "obs.ver_fuente" || accion == "obs.mover_fuente") {
            // An item that cannot go back alone (one inside a group, which
            // OBS refits around it): the items' places or visibility, what
            // the move or the switch changes, and nothing else.
            suya = d.starts_with("«") && (accion == "obs.mover_fuente"
                                              ? d.ends_with(" vuelve a su sitio y tamaño")
                                              : d.ends_with(": vuelve a verse") || d.ends_with(": vuelve a ocultarse"));
        } else {
            // The widgets and the designs: what they build, not the sound.
            suya = !empieza(d, {"Volumen de «", "Sonido de «"});
        }
        if (suya) propias.push_back(d);
    }
    return propias;
}

// What undoing the change would do, worked out from OBS now without I/O:
// every difference a whole return makes, those that are not the change's
// own, and what «Deshacer solo esto» would change.
Previa juzgar(const Cambio& a, const obs::respaldo::Instantanea& ahora) {
    Previa p;
    if (!a.objetivo) return p;
    p.diferencias = obs::respaldo::diferencias(ahora, *a.objetivo);
    p.leido = true;
    const Visto visto = con_nombres_del_respaldo(*a.objetivo, ahora);
    const auto solo = solo_ahora(a, visto);
    if (solo) p.solo = solo_en_texto(*solo, visto);
    const bool es_deshacer = a.linea && obs::acciones::historial::es_deshacer(a.linea->accion);
    // What the change itself did: up to the snapshot after it; for the
    // newest change, what it touched (its receipt says what it left); the
    // newest undo none of it.
    std::vector<std::string> propias;
    if (!a.linea) propias = p.diferencias;
    else if (a.despues) propias = obs::respaldo::diferencias(*a.despues, *a.objetivo);
    else if (!a.hay_despues && !es_deshacer) propias = propias_del_ultimo(*a.linea, *a.objetivo, ahora, p.diferencias, solo);
    // A source renamed in OBS that gets its old name back, or comes back as
    // a second copy, is never the change's own: it is named before the click.
    for (const auto& d : p.diferencias)
        if (obs::respaldo::es_de_nombre(d) || std::find(propias.begin(), propias.end(), d) == propias.end())
            p.tuyos.push_back(d);
    p.mas = !p.tuyos.empty();
    // An undo's line has nothing of the streamer's to keep apart: it all goes back.
    if (es_deshacer) p.tuyos.clear();
    return p;
}

}  // namespace

QCoro::Task<Previa> previa_deshacer(std::string archivo, std::shared_ptr<obs::EstadoObs> estado,
                                    std::optional<std::string> confirmarAjeno) {
    Previa p;
    if (!nombre_valido(archivo) || instantanea_de(archivo).empty()) co_return p;
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) co_return p;
    const std::filesystem::path respaldos = *carpeta;
    auto lectura = lib::en_pool([respaldos, archivo, confirmarAjeno] { return leer_antes(respaldos, archivo, confirmarAjeno); });
    Antes a = co_await std::move(lectura);
    p.deshecho = a.deshecho;
    p.de_un_deshacer = a.es_deshacer;
    p.posteriores = std::move(a.posteriores);
    if (a.deshecho) co_return p;

    if (a.objetivo && estado) {
        auto conexion = co_await estado->conexion->tomar();
        if (conexion->has_value()) {
            auto canal = obs::canal_de(**conexion);
            auto ahora = co_await obs::respaldo::capturar(*canal, obs::respaldo::ahora_unix());
            canal.reset();
            conexion.soltar();
            if (ahora.ok()) {
                Previa juicio = juzgar(cambio_de(a), *ahora);
                p.diferencias = std::move(juicio.diferencias);
                p.tuyos = std::move(juicio.tuyos);
                p.solo = std::move(juicio.solo);
                p.mas = juicio.mas;
                p.leido = true;
            }
        }
    }
    co_return p;
}

Previa juzgar_deshacer(const std::optional<EntradaHistorial>& linea, const obs::respaldo::Instantanea& objetivo,
                      const std::optional<obs::respaldo::Instantanea>& despues, bool hay_despues,
                      const obs::respaldo::Instantanea& ahora) {
    return juzgar({linea ? &*linea : nullptr, &objetivo, despues ? &*despues : nullptr, hay_despues || despues}, ahora);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> aviso_antes_de_deshacer(std::string archivo,
                                                                           std::shared_ptr<obs::EstadoObs> estado,
                                                                           std::optional<std::string> confirmarAjeno) {
    if (nombre_valido(archivo) && camino_de(archivo) == Camino::plan) {
        // A plan's undo sends its own steps back: the list is those steps.
        auto previa = gancho_previa_plan().leer();
        if (!previa) co_return std::nullopt;
        auto lista = co_await previa(std::move(archivo), std::move(estado));
        if (lista.empty()) co_return std::nullopt;
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        o["tipo"] = "confirmar";
        o["aviso"] = std::string(textos::PLAN_DEVUELVE);
        o["posteriores"] = nlohmann::ordered_json::array();
        o["diferencias"] = std::move(lista);
        co_return o;
    }
    const Previa p = co_await previa_deshacer(std::move(archivo), std::move(estado), std::move(confirmarAjeno));
    if (p.deshecho || (p.posteriores.empty() && !p.mas)) co_return std::nullopt;
    co_return confirmar_en_json(p.posteriores, p.diferencias, p.de_un_deshacer, p.solo, p.tuyos);
}

bool Previa::sin_efecto() const { return leido && diferencias.empty() && posteriores.empty(); }

QCoro::Task<lib::Resultado<UltimoPorDeshacer>> ultimo_por_deshacer(std::shared_ptr<obs::EstadoObs> estado) {
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) co_return lib::falla(carpeta.error());
    const std::filesystem::path ruta = *carpeta;
    auto lectura = lib::en_pool([ruta] { return obs::acciones::historial::leer(ruta); });
    const auto historial = co_await std::move(lectura);
    auto ultimo = ultimo_cambio(historial);
    if (!ultimo) co_return lib::falla(std::string(textos::NADA_QUE_DESHACER));
    UltimoPorDeshacer u{std::move(*ultimo), {}};
    u.previa = co_await previa_deshacer(u.cambio.respaldo, std::move(estado));
    if (u.previa.sin_efecto()) co_return lib::falla(textos::nada_cambiaria(u.cambio.titulo));
    co_return u;
}

nlohmann::ordered_json UltimoPorDeshacer::en_json() const {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["titulo"] = cambio.titulo;
    o["cuando"] = cambio.cuando;
    o["posteriores"] = posteriores_en_json(previa.posteriores);
    o["diferencias"] = previa.diferencias;
    if (!previa.tuyos.empty()) o["tuyos"] = previa.tuyos;
    o["archivo"] = cambio.respaldo;
    // The streamer's own changes since stop the click as they stop a
    // receipt's undo: the card asks the same question, with the same choices.
    if (!previa.tuyos.empty())
        o["pregunta"] = confirmar_en_json(previa.posteriores, previa.diferencias, previa.de_un_deshacer, previa.solo,
                                          previa.tuyos);
    return o;
}

std::string textos::nada_cambiaria(std::string_view titulo) {
    return "OBS ya está como estaba antes de «" + std::string(titulo) +
           "»: deshacerlo no cambiaría nada, así que no toco OBS.";
}

QCoro::Task<lib::Resultado<Deshecho>> deshacer_solo(std::string archivo, std::optional<std::string> titulo,
                                                    std::shared_ptr<obs::EstadoObs> estado) {
    if (!nombre_valido(archivo) || !nombre_propio(Camino::respaldo, archivo)) co_return fallo(textos::SIN_ESE_RESPALDO);
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) co_return fallo(carpeta.error());
    const std::filesystem::path respaldos = *carpeta;
    auto lectura = lib::en_pool([respaldos, archivo] { return leer_antes(respaldos, archivo, std::nullopt); });
    const Antes a = co_await std::move(lectura);
    if (a.deshecho_con) co_return fallo(textos::ya_deshecho(*a.deshecho_con));
    if (!a.objetivo) co_return fallo(textos::SIN_ESE_RESPALDO);

    if (!estado) co_return fallo(textos::SIN_OBS_PARA_DEVOLVER);
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return fallo(textos::SIN_OBS_PARA_DEVOLVER);
    auto canal = obs::canal_de(**conexion);
    // Looked at again under the lock: OBS may have changed since the question.
    auto ahora = co_await obs::respaldo::capturar(*canal, obs::respaldo::ahora_unix());
    if (!ahora.ok())
        co_return fallo("No pude leer cómo está OBS ahora, así que no he devuelto nada: " + ahora.error().mensaje);
    const Visto visto = con_nombres_del_respaldo(*a.objetivo, *ahora);
    const auto s = solo_ahora(cambio_de(a), visto);
    if (!s) co_return fallo(textos::YA_NO_SOLO);
    // The way back from this undo is on disk before OBS is touched: written
    // on the pool like every other write, with the lock still held.
    auto escritura = lib::en_pool([&ahora, &respaldos] { return obs::respaldo::guardar(*ahora, respaldos); });
    auto escrito = co_await std::move(escritura);
    if (!escrito.ok())
        co_return fallo("No pude guardar cómo está OBS ahora, así que no he devuelto nada: " + escrito.error());
    const std::string que = obs::respaldo::que_es(*s);
    const std::string hoy = obs::respaldo::valor_en(*s, visto.instantanea).value_or("?");
    const std::string objetivo = obs::respaldo::valor_de(*s);
    auto r = co_await obs::respaldo::devolver_solo(*canal, *s);
    canal.reset();

    ResultadoRestauracion informe;
    informe.respaldoPrevio = obs::respaldo::nombre_de(*escrito);
    const bool puesto = r.ok() && *r == objetivo;
    std::optional<std::string> detalle;
    if (!r.ok()) detalle = r.error().mensaje;
    else if (!puesto) detalle = "OBS dice ahora " + *r;
    informe.pasos.push_back({"Devolver " + que + " a " + objetivo, puesto, detalle});
    (puesto ? informe.aplicados : informe.fallidos) = 1;
    // What OBS read back, not what was asked.
    const std::string leido = r.ok() ? *r : hoy;
    if (leido != hoy) informe.diferencias.push_back(que + ": " + hoy + " → " + leido);
    // The title says that this alone went back; the rest of OBS stayed.
    auto recibo = obs::acciones::recibo("obs.restaurar",
                                        titulo ? "Deshecho solo esto: " + *titulo : std::string("Devuelto solo esto"),
                                        que + ": " + hoy, leido, puesto, informe.respaldoPrevio, true,
                                        obs::respaldo::ahora_unix());
    // The line names the change it took back alone.
    recibo = co_await anotado(respaldos, std::move(recibo), std::nullopt, archivo);
    conexion.soltar();
    co_return Deshecho{std::move(informe), std::move(recibo)};
}

bool pide_confirmar_ajeno(const lib::Resultado<Deshecho>& r, std::string_view archivo) {
    return !r.ok() && !archivo.empty() && r.error() == obs::respaldo::aviso_ajeno(archivo);
}

nlohmann::ordered_json deshecho_en_json(const lib::Resultado<Deshecho>& r, std::string_view archivo) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    if (pide_confirmar_ajeno(r, archivo)) {
        o["tipo"] = "confirmarAjeno";
        o["archivo"] = std::string(archivo);
        o["aviso"] = r.error();
    } else if (r.ok()) {
        o["tipo"] = "hecho";
        o["informe"] = obs::respaldo::resultado_en_json(r->informe);
        o["recibo"] = obs::acciones::recibo_en_json(r->recibo);
    } else if (r.error() == textos::FALTA_PALABRA_DESHACER) {
        o["tipo"] = "faltaPalabra";
        o["palabra"] = textos::PALABRA_DESHACER;
        o["aviso"] = r.error();
    } else {
        o["tipo"] = "fallo";
        o["motivo"] = r.error();
    }
    return o;
}

}  // namespace chat
